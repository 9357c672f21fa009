// The form helpers every dialog reads and fills its fields with, and the preset outlines the
// shape galleries draw.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "dialog_fields.hpp"
#include "kstv_platform/utf8.hpp"
#include "shape_geometry.hpp"

namespace kestova::slides::test {
namespace {

// The leading number counts and the rest is ignored, so "  7 ms" reads 7 and "1,5" reads 1. Text
// without a number, and anything not finite, becomes 0 before the clamp: "inf" in 0 to 100 gives 0
// rather than 100, and an empty text in 3 to 9 gives 3.
TEST(DialogFields, NumbersReadWithADotAndClamped) {
    struct Case {
        const char* text;
        double lo, hi, expected;
    } cases[] = {
        {"12.5", 0, 100, 12.5},    {"  7 ms", 0, 100, 7},    {"-5", 0, 60000, 0},      {"70000", 0, 60000, 60000},
        {"", 3, 9, 3},             {"abc", -10, 10, 0},      {"nan", 0, 100, 0},       {"-nan", -5, 5, 0},
        {"inf", 0, 100, 0},        {"-infinity", -9, 9, 0},  {"1e999", 0, 100, 0},     {"0x10", 0, 100, 16},
        {"1,5", 0, 100, 1},        {"12345678901234567890", 0, 360, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const double v = ::slides::field_number(c.text, c.lo, c.hi);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(v, c.expected);
    }
    // A locale with a decimal comma does not change what "2.5" means.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // The string setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string saved = before != nullptr ? before : "C";
    // The second locale is tried only when the first is not installed. With neither present the
    // check is skipped rather than failed.
    if (std::setlocale(LC_NUMERIC, "es_ES.UTF-8") != nullptr || std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_DOUBLE_EQ(::slides::field_number("2.5", 0, 10), 2.5);
    }
    // The locale belongs to the whole process, and later tests would inherit the comma without
    // this.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// The limit counts bytes, and a character that does not fit whole is dropped whole. With 17
// letters and a two-byte "é", a limit of 18 would split it, so 17 bytes remain; a four-byte emoji
// under a limit of 3 leaves nothing.
TEST(DialogFields, TextsCutOnACharacterBoundary) {
    struct Case {
        std::string text;
        size_t max;
        std::string expected;
    } cases[] = {
        {"short", 18, "short"},
        {"exactly eighteen!!", 18, "exactly eighteen!!"},
        {std::string(17, 'a') + "\xC3\xA9z", 18, std::string(17, 'a')},  // "é" straddles byte 18
        {std::string(16, 'a') + "\xE2\x82\xAC", 18, std::string(16, 'a')},  // "€" at bytes 17..19
        {"\xF0\x9F\x98\x80", 3, ""},
        {"", 32, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string cut = ::slides::cut_text(c.text, c.max);
        EXPECT_EQ(cut, c.expected);
        EXPECT_TRUE(kstv::platform::is_valid_utf8(cut));

        // A field buffer holds capacity - 1 bytes and its zero.
        char buffer[19];
        // The buffer starts full of 'x', so the terminating zero can only come from fill_field.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        ::slides::fill_field(buffer, sizeof buffer, c.text);
        // The limit here is the buffer's 18 bytes and not the case's own max, so every text is
        // tried against the same field.
        EXPECT_EQ(std::string(buffer), ::slides::cut_text(c.text, 18));
    }
    // With room for one byte only the terminator fits.
    char one[1] = {'x'};
    ::slides::fill_field(one, sizeof one, "abc");
    EXPECT_EQ(one[0], '\0');
}

// The comparison is of text and not of value: "10 " counts as edited although it reads as the same
// number. A null text counts as not edited.
TEST(DialogFields, OnlyChangedTextsCountAsEdited) {
    struct Case {
        const char* edited;
        const char* shown;
        bool expected;
    } cases[] = {{"1.2", "1.2", false}, {"1.24", "1.2", true}, {"", "", false}, {"", "0", true},
                 {"10 ", "10", true},  {nullptr, "1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited != nullptr ? c.edited : "(null)");
        EXPECT_EQ(::slides::field_edited(c.edited, c.shown), c.expected);
    }
}

// The buffer is filled with 7 so that any write shows, even when the returned count is 0. The
// kinds include gaps inside the table, such as 9 and 27, as well as negative and very large
// values.
TEST(ShapeOutlines, KindsWithoutAPolygonWriteNothing) {
    for (const int32_t kind : {0, 1, 2, 3, 9, 27, 30, 31, 99, -1, 1000000}) {
        SCOPED_TRACE(kind);
        float out[2 * kMaxOutlinePoints];
        std::fill(std::begin(out), std::end(out), 7.0f);
        EXPECT_EQ(shape_outline_points(kind, 0, 0, 100, 100, out), 0);
        for (const float v : out) EXPECT_EQ(v, 7.0f);
    }
}

// Ten points are five tips and five inner corners around the centre (50, 50). The tip at -90
// degrees is the top because y grows downwards, and the next point lies 36 degrees on, at -54, on
// the inner radius of 24.
TEST(ShapeOutlines, FivePointStarStartsAtTheTopTipAndAlternatesRadii) {
    float out[2 * kMaxOutlinePoints];
    ASSERT_EQ(shape_outline_points(17, 0, 0, 100, 100, out), 10);
    EXPECT_NEAR(out[0], 50, 1e-3);
    EXPECT_NEAR(out[1], 0, 1e-3);
    const float dx = out[2] - 50, dy = out[3] - 50;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 24, 1e-3);
    EXPECT_NEAR(std::atan2(dy, dx) * 180 / 3.14159265f, -54, 1e-3);
    // Counts of the kinds table, also for a degenerate rectangle.
    const int32_t counts[][2] = {{4, 3},  {5, 3},  {6, 4},  {7, 5},  {8, 6},  {10, 4}, {11, 4}, {12, 7},
                                 {13, 7}, {14, 7}, {15, 7}, {16, 8}, {18, 12}, {19, 8}, {20, 4}, {21, 4},
                                 {22, 18}, {23, 4}, {24, 7}, {25, 7}, {26, 16}, {28, 7}, {29, 20}};
    for (const auto& k : counts) {
        // The rectangle has no width or height, so the count must depend on the kind alone.
        EXPECT_EQ(shape_outline_points(k[0], 5, 5, 0, 0, out), k[1]) << "kind " << k[0];
    }
}

// The radius is half the shorter side: 40 x 200 gives 20 around the centre (20, 100). The points
// therefore span y from 80 to 120 at most and do not reach the top or bottom edge.
TEST(ShapeOutlines, TerminatorOfATallRectangleIsACircleOfItsWidth) {
    float out[2 * kMaxOutlinePoints];
    ASSERT_EQ(shape_outline_points(22, 0, 0, 40, 200, out), 18);
    for (int i = 0; i < 18; ++i) {
        const float dx = out[2 * i] - 20, dy = out[2 * i + 1] - 100;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 20, 1e-3) << "point " << i;
    }
}

}  // namespace
}  // namespace kestova::slides::test

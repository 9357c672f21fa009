#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "fontconfig_counter.hpp"
#include "kstv_ui.h"
#include "render_support.hpp"
#include "support/temp_dir.hpp"

namespace {

using kstv::test::Frame;
using kstv::test::kBlack;
using kstv::test::kWhite;
using kstv::test::render;

// Renders through a PNG file and decodes it back, as a program saving a frame would.
Frame render_via_png(int32_t width, int32_t height, kstv::test::Paint paint) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "text.png").string();
    EXPECT_EQ(kstv_ui_render_to_png(kstv::test::paint_trampoline, width, height, 1.0f, &paint, path.c_str()), KSTV_OK);
    uint32_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    EXPECT_EQ(kstv_ui_image_decode_file(path.c_str(), &pixels, &w, &h), KSTV_OK);
    Frame frame{w, h, std::vector<uint32_t>(pixels, pixels + static_cast<std::size_t>(w) * h)};
    kstv_ui_image_free(pixels);
    return frame;
}

TEST(CanvasText, UnderlineAndStrikeSpanTheMeasuredAdvance) {
    // Capitals without descenders: below the baseline only the underline has ink.
    const char* text = "HELLO";
    const float x = 10, y = 40, size = 24;
    const float advance = kstv_canvas_measure_text_styled(nullptr, text, -1, size, 0);
    ASSERT_GT(advance, 40.0f);
    const Frame f = render_via_png(160, 60, [&](kstv_canvas* cv) {
        kstv_canvas_draw_text_styled(cv, text, -1, x, y, size, kWhite, KSTV_TEXT_UNDERLINE | KSTV_TEXT_STRIKE);
    });
    int first = 0, last = 0;
    ASSERT_TRUE(f.ink_columns(41, 46, kBlack, first, last)) << "no underline";
    EXPECT_NEAR(first, x, 1.0);
    EXPECT_NEAR(last + 1, x + advance, 1.0);
    const int strike_row = static_cast<int>(std::floor(y - size * 0.28f)) + 1;
    ASSERT_TRUE(f.ink_columns(strike_row, strike_row + 1, kBlack, first, last)) << "no strike-through";
    EXPECT_NEAR(first, x, 1.0);
    EXPECT_NEAR(last + 1, x + advance, 1.0);
    // The glyphs themselves are drawn, above the baseline.
    ASSERT_TRUE(f.ink_columns(static_cast<int>(y - 15), static_cast<int>(y - 10), kBlack, first, last));
}

TEST(CanvasText, PlainTextHasNoLines) {
    const Frame f = render(160, 60, [](kstv_canvas* cv) { kstv_canvas_draw_text(cv, "HELLO", -1, 10, 40, 24, kWhite); });
    int first = 0, last = 0;
    EXPECT_FALSE(f.ink_columns(41, 46, kBlack, first, last));
    EXPECT_GT(f.count_not(kBlack), 50);
}

TEST(CanvasText, LengthRules) {
    EXPECT_EQ(kstv_canvas_measure_text(nullptr, "Hello", 0, 20), 0.0f);
    EXPECT_EQ(kstv_canvas_measure_text(nullptr, nullptr, 5, 20), 0.0f);
    EXPECT_EQ(kstv_canvas_measure_text(nullptr, "Hello", 2, 20), kstv_canvas_measure_text(nullptr, "He", -1, 20));
    const Frame empty = render(80, 40, [](kstv_canvas* cv) { kstv_canvas_draw_text(cv, "Hello", 0, 5, 30, 20, kWhite); });
    EXPECT_EQ(empty.count_not(kBlack), 0);
    const Frame to_nul = render(80, 40, [](kstv_canvas* cv) { kstv_canvas_draw_text(cv, "He", -1, 5, 30, 20, kWhite); });
    const Frame counted = render(80, 40, [](kstv_canvas* cv) { kstv_canvas_draw_text(cv, "Hello", 2, 5, 30, 20, kWhite); });
    EXPECT_EQ(to_nul.pixels, counted.pixels);
    EXPECT_GT(to_nul.count_not(kBlack), 0);
}

TEST(CanvasText, MeasuringIgnoresTheCanvasAndFollowsStyle) {
    float with_canvas = 0;
    render(10, 10, [&](kstv_canvas* cv) { with_canvas = kstv_canvas_measure_text(cv, "Measure me", -1, 18); });
    EXPECT_GT(with_canvas, 0.0f);
    EXPECT_EQ(kstv_canvas_measure_text(nullptr, "Measure me", -1, 18), with_canvas);
    const float regular = kstv_canvas_measure_text_styled(nullptr, "Measure me", -1, 18, 0);
    EXPECT_EQ(regular, with_canvas);
    EXPECT_GT(kstv_canvas_measure_text_styled(nullptr, "Measure me", -1, 18, KSTV_TEXT_BOLD), regular);
    // Underline and strike-through do not change the advance.
    EXPECT_EQ(kstv_canvas_measure_text_styled(nullptr, "Measure me", -1, 18, 12), regular);
    EXPECT_NEAR(kstv_canvas_measure_text(nullptr, "Measure me", -1, 36), 2 * regular, 1e-3);
}

TEST(CanvasText, FamiliesResolveToThemselvesOrMetricAliases) {
    auto width = [](const char* family, int32_t style = 0) {
        return kstv_canvas_measure_text_font(nullptr, "The quick brown fox", -1, 20, style, family);
    };
    const float ui = kstv_canvas_measure_text_styled(nullptr, "The quick brown fox", -1, 20, 0);
    // fontconfig names Liberation Sans for Arial and Carlito for Calibri, metric for metric.
    EXPECT_EQ(width("Arial"), width("Liberation Sans"));
    EXPECT_EQ(width("arial"), width("Liberation Sans"));
    EXPECT_EQ(width("Calibri"), width("Carlito"));
    EXPECT_EQ(width("Times New Roman"), width("Liberation Serif"));
    EXPECT_NE(width("Carlito"), ui);
    EXPECT_NE(width("DejaVu Sans"), ui);
    // An empty, null or unknown family is the UI typeface (Arial's alias on this system).
    EXPECT_EQ(width(""), ui);
    EXPECT_EQ(width(nullptr), ui);
    EXPECT_EQ(width("No Such Family Kestova"), ui);
    EXPECT_EQ(ui, width("Liberation Sans"));
    // Bold and regular are separate entries.
    EXPECT_GT(width("Carlito", KSTV_TEXT_BOLD), width("Carlito"));
}

TEST(CanvasText, UnknownFamilyDrawsTheUiFaceAndIsLookedUpOnce) {
    auto ui = render(200, 50, [](kstv_canvas* cv) { kstv_canvas_draw_text_styled(cv, "Unknown", -1, 5, 35, 24, kWhite, 1); });
    const int before = kstv::test::fontconfig_matches();
    auto unknown = render(200, 50, [](kstv_canvas* cv) {
        kstv_canvas_draw_text_font(cv, "Unknown", -1, 5, 35, 24, kWhite, 1, "Zzyzx Unknown Family");
    });
    kstv_canvas_measure_text_font(nullptr, "Unknown", -1, 24, 1, "Zzyzx Unknown Family");
    EXPECT_EQ(kstv::test::fontconfig_matches() - before, 1);
    EXPECT_EQ(unknown.pixels, ui.pixels);
    EXPECT_GT(ui.count_not(kBlack), 100);
}

// Whether any installed scalable font has a glyph for `code`.
bool some_font_has(FcChar32 code) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, code);
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const bool found = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcCharSetDestroy(set);
    FcPatternDestroy(pattern);
    return found;
}

// A character the UI face lacks (the gear, U+2699, not in Arial's metric twin) is drawn with the
// glyph of a face that has it instead of the missing-glyph box; its neighbours keep the UI face,
// widths add up, and each character is looked up once.
TEST(CanvasText, CharactersTheUiFaceLacksComeFromAFaceThatHasThem) {
    const char* gear = "\xE2\x9A\x99";
    const char* nowhere = "\xF4\x8F\xBF\xBD";  // U+10FFFD, a private character no font draws
    if (!some_font_has(0x2699)) GTEST_SKIP() << "no installed font has U+2699";
    const auto draw = [](const char* text) {
        return render(80, 50, [text](kstv_canvas* cv) { kstv_canvas_draw_text(cv, text, -1, 5, 35, 24, kWhite); });
    };
    const Frame box = draw(nowhere);
    const Frame drawn = draw(gear);
    EXPECT_NE(drawn.pixels, box.pixels);
    EXPECT_GT(drawn.count_not(kBlack), 20);

    const float a = kstv_canvas_measure_text(nullptr, "a", -1, 24);
    const float g = kstv_canvas_measure_text(nullptr, gear, -1, 24);
    EXPECT_GT(g, 0.0f);
    const std::string mixed = std::string("a") + gear + "a";
    EXPECT_NEAR(kstv_canvas_measure_text(nullptr, mixed.c_str(), -1, 24), 2 * a + g, 1e-3);
    // The first "a" of "a<gear>a" is the lone "a", pixel for pixel, up to the gear's start.
    const Frame lone = draw("a");
    const Frame both = draw(mixed.c_str());
    const auto left = static_cast<int32_t>(5 + a) - 1;
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < left; ++x) ASSERT_EQ(both.at(x, y), lone.at(x, y)) << x << "," << y;

    const int before = kstv::test::fontconfig_matches();
    draw(gear);
    draw(nowhere);
    kstv_canvas_measure_text(nullptr, mixed.c_str(), -1, 24);
    EXPECT_EQ(kstv::test::fontconfig_matches(), before);
}

TEST(CanvasText, FontMetricsArePositive) {
    float ascent = -1, descent = -1;
    kstv_canvas_font_metrics(nullptr, 20, &ascent, &descent);
    EXPECT_GT(ascent, 10.0f);
    EXPECT_LT(ascent, 25.0f);
    EXPECT_GT(descent, 2.0f);
    EXPECT_LT(descent, ascent);
    float only = 0;
    kstv_canvas_font_metrics(nullptr, 40, &only, nullptr);
    EXPECT_NEAR(only, 2 * ascent, 1e-3);
    kstv_canvas_font_metrics(nullptr, 20, nullptr, nullptr);
}

TEST(CanvasText, RotatedTextRunsDownwardsAndLeavesNoSave) {
    const float advance = kstv_canvas_measure_text(nullptr, "HELLO", -1, 20);
    const Frame f = render(60, 160, [](kstv_canvas* cv) {
        kstv_canvas_draw_text_rotated(cv, "HELLO", -1, 30, 10, 20, kWhite, 0, 90);
        kstv_canvas_restore(cv);  // nothing counted to restore
        kstv_canvas_fill_rect(cv, 0, 150, 1, 1, 0xFFFF0000);
    });
    int top = 160, bottom = -1, left = 60, right = -1;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 60; ++x)
            if (f.at(x, y) != kBlack) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    EXPECT_GT(bottom - top, advance - 6);
    EXPECT_LT(right - left, 20);
    EXPECT_GE(left, 29);  // clockwise: the glyphs' tops point right, so the ink lies right of x
    EXPECT_EQ(f.at(0, 150), 0xFFFF0000u);
}

TEST(CanvasText, HugeSizesDrawTheirGlyphsAndLeaveThePaintWhole) {
    // FreeType makes no glyph of 65,536 device pixels or more. Such text is drawn as outlines:
    // a 32 x 32 frame looking through one pixel of a 64 px "H" blown up 2000 times is all ink where
    // that pixel was fully inked and all dark where it was empty, whether the size is given or
    // comes from the canvas's scale; a rectangle drawn afterwards still shows.
    const Frame small = render(64, 64, [](kstv_canvas* cv) { kstv_canvas_draw_text(cv, "H", -1, 8, 56, 64, kWhite); });
    const auto uniform = [&](int32_t x, int32_t y, uint32_t colour) {
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (small.at(x + dx, y + dy) != colour) return false;
        return true;
    };
    int32_t inked_x = -1, inked_y = -1, empty_x = -1, empty_y = -1;
    int32_t first_ink = 64, last_ink = -1;
    for (int32_t y = 1; y < 63; ++y)
        for (int32_t x = 1; x < 63; ++x) {
            if (small.at(x, y) != kBlack) first_ink = std::min(first_ink, x), last_ink = std::max(last_ink, x);
            if (inked_x < 0 && uniform(x, y, kWhite)) inked_x = x, inked_y = y;
        }
    for (int32_t y = 20; y < 50 && empty_x < 0; ++y)  // between the stems
        for (int32_t x = first_ink + 2; x < last_ink - 2 && empty_x < 0; ++x)
            if (uniform(x, y, kBlack)) empty_x = x, empty_y = y;
    ASSERT_GE(inked_x, 0);
    ASSERT_GE(empty_x, 0);

    constexpr float kZoom = 2000;
    const struct {
        const char* what;
        float size, scale;
    } cases[] = {{"size 128,000", 64 * kZoom, 1}, {"size 640 under a scale of 200", 64 * kZoom / 200, 200}};
    for (const auto& c : cases) {
        for (const bool inked : {true, false}) {
            const float px = (inked ? inked_x : empty_x) + 0.5f, py = (inked ? inked_y : empty_y) + 0.5f;
            const Frame f = render(32, 32, [&](kstv_canvas* cv) {
                kstv_canvas_save(cv);
                kstv_canvas_scale(cv, c.scale, c.scale);
                // The text's origin placed so that the small pixel's centre falls on the frame's.
                const float ox = (16 - (px - 8) * kZoom) / c.scale, oy = (16 - (py - 56) * kZoom) / c.scale;
                kstv_canvas_draw_text(cv, "H", -1, ox, oy, c.size, kWhite);
                kstv_canvas_restore(cv);
                kstv_canvas_fill_rect(cv, 0, 0, 2, 2, 0xFFFF0000);
            });
            EXPECT_EQ(f.at(0, 0), 0xFFFF0000u) << c.what << ": the paint goes on after the text";
            const uint32_t expected = inked ? kWhite : kBlack;
            int others = 0;
            for (int32_t y = 4; y < 32; ++y)
                for (int32_t x = 4; x < 32; ++x) others += f.at(x, y) != expected;
            EXPECT_EQ(others, 0) << c.what << (inked ? ": inside a stem" : ": between the stems");
        }
    }
}

TEST(CanvasText, HugeSizesLeakNothing) {
    // In a process of its own (started afresh, not forked from this threaded one), so that the
    // sanitizers' leak check at exit (exit code 23 on a leak) covers these calls alone: every
    // drawing call and style at sizes FreeType refuses.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (float size : {65536.0f, 1e9f, 3e38f})
                render(16, 16, [&](kstv_canvas* cv) {
                    kstv_canvas_draw_text(cv, "Ab", -1, 0, 8, size, kWhite);
                    kstv_canvas_draw_text_styled(cv, "Ab", -1, 0, 8, size, kWhite, KSTV_TEXT_UNDERLINE);
                    kstv_canvas_draw_text_font(cv, "Ab", -1, 0, 8, size, kWhite, KSTV_TEXT_BOLD, "Liberation Serif");
                    kstv_canvas_draw_text_rotated(cv, "Ab", -1, 0, 8, size, kWhite, 0, 30);
                });
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
}  // namespace

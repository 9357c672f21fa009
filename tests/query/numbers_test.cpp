// Number recognition, the lenient parse and number texts, also under a comma-decimal locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>

#include "numbers.hpp"
#include "query_table.hpp"
#include "query_fixture.hpp"

namespace kestova::query {
namespace {

// Checks how cell texts are read as numbers and how computed numbers become text again. The strict
// parse is tried on plain notation, the lenient one on texts with group and decimal separators.
// The writing side is held to the reading side: a finite number's text must read back to the same
// double, and a cell built from a number must equal the cell built from its text. The last test
// repeats part of this under a locale whose decimal sign is a comma.
struct StrictCase {
    const char* text;
    bool number;
    double value;
};

// Blanks around the number and a leading tab are accepted, a trailing line end is not. Overflow
// (1e999) is refused while underflow (1e-400) is read as 0. The value is not compared where number
// is false.
const StrictCase kStrict[] = {
    {" 42 ", true, 42},   {"+.5", true, 0.5},    {"-0", true, 0},       {"0x1A", false, 0}, {"-0X1", false, 0},
    {"1e999", false, 0},  {"1e-400", true, 0},   {"1,", false, 0},      {"5\n", false, 0},  {"\t7", true, 7},
    {".", false, 0},      {"", false, 0},        {"inf", false, 0},     {"-inf", false, 0}, {"nan", false, 0},
    {"+-5", false, 0},    {"++5", false, 0},     {"+inf", false, 0},    {"1e5", true, 1e5}, {"1e", false, 0},
    {"5.", true, 5},      {"-.25", true, -0.25}, {"1 2", false, 0},     {"5\r", false, 0},  {"$5", false, 0},
    {"007", true, 7},     {"  ", false, 0},      {"1.5e+3 ", true, 1500}, {"-", false, 0},  {"1_000", false, 0},
};

TEST(Numbers, StrictRecognition) {
    for (const StrictCase& c : kStrict) {
        const auto got = parse_number_strict(c.text);
        EXPECT_EQ(got.has_value(), c.number) << '"' << c.text << '"';
        if (got && c.number) {
            EXPECT_DOUBLE_EQ(*got, c.value) << c.text;
        }
    }
}

TEST(Numbers, LenientSeparators) {
    // When both signs occur, the last one is the decimal sign: 1.234,5 is 1234.5. A lone comma
    // groups thousands if three digits follow, so 2,500 is 2500 but 2,5 is 2.5. Several commas are
    // all grouping, even in 1,2,5, whereas several dots without a comma are refused.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.234,5", true, 1234.5}, {"1,234.5", true, 1234.5}, {"2,5", true, 2.5},     {"2,500", true, 2500},
        {"1 234", true, 1234},     {"word", false, 0},        {"", false, 0},         {"1.000.000", false, 0},
        {"1 000.5", true, 1000.5}, {"1.234.567,8", true, 1234567.8}, {"1,2.3,4", false, 0}, {"3,5", true, 3.5},
        {"12,50", true, 12.5},     {"1,2,5", true, 125},      {"1,234,567", true, 1234567}, {" \t ", false, 0},
    };
    for (const auto& c : cases) {
        const auto got = parse_number_lenient(c.text);
        EXPECT_EQ(got.has_value(), c.ok) << c.text;
        if (got && c.ok) {
            EXPECT_DOUBLE_EQ(*got, c.value) << c.text;
        }
    }
}

// Integral values as integers, any other value as the shortest text that reads back to it.
TEST(Numbers, NumberTexts) {
    // Integral values are written with all their digits only within the 64-bit integer range,
    // which ends near 9.22e18: 9.19e18 is spelled out, 9.3e18 gets an exponent. Negative zero
    // loses its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {123456789.01 + 0.02, "123456789.03"},
        {12345678.905, "12345678.905"},
        {1e-4, "1e-04"},
        {5e-324, "5e-324"},
        {1e20, "1e+20"},
        {1e19, "1e+19"},
        {9007199254740992.0, "9007199254740992"},
        {-12.5, "-12.5"},
        {9.19e18, "9190000000000000000"},
        {9.3e18, "9.3e+18"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        const std::string text = query_number_text(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        // NaN equals nothing, itself included, so it cannot pass this check; -0.0 can, because it
        // compares equal to 0.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
        }
    }
    EXPECT_EQ(canonical_number_text("1.50"), "1.5");
    EXPECT_EQ(canonical_number_text(" 7 "), "7");
    EXPECT_EQ(canonical_number_text("1e3"), "1000");
    EXPECT_EQ(canonical_number_text("abc"), "abc");
    // Converting NaN or 1e10 to int32_t directly is undefined in C++, so both are given the
    // smallest value instead.
    EXPECT_EQ(truncate_to_int32(std::nan("")), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(truncate_to_int32(1e10), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(truncate_to_int32(-2.9), -2);
}

// A computed number's cell is the cell its text makes.
TEST(Numbers, NumberCellsAreTheCellsOfTheirTexts) {
    const double values[] = {0, -0.0, 1, -7, 0.1, 1.0 / 3, 2.5e-320, 1e300, -1e19, 9.2e18, 123456789.125,
                             std::numeric_limits<double>::infinity(), std::nan(""), 4e18, -3.999999999999};
    for (double x : values) {
        const QueryCell a = number_cell(x), b = make_cell(query_number_text(x));
        EXPECT_EQ(a.text, b.text) << x;
        EXPECT_EQ(a.is_number, b.is_number) << x;
        // Bits are compared because == would take 0 and -0.0 as equal and NaN as different from
        // itself.
        EXPECT_EQ(std::memcmp(&a.number, &b.number, sizeof(double)), 0) << x;
    }
}

// The process locale must not change how numbers are read or written.
TEST(Numbers, IndependentOfTheProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, as a later setlocale call may overwrite the string it points to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // value_or turns a failed parse into a plain mismatch instead of reading an empty optional.
    EXPECT_DOUBLE_EQ(parse_number_strict("1.5").value_or(-1), 1.5);
    EXPECT_FALSE(parse_number_strict("1,5"));
    EXPECT_DOUBLE_EQ(parse_number_strict("1e-400").value_or(-1), 0);
    EXPECT_EQ(query_number_text(0.25), "0.25");
    EXPECT_EQ(number_text_17g(0.1), "0.10000000000000001");
    EXPECT_EQ(fixed_number_text(2.5, 2), "2.50");
    testing::Query q("a\n1.5\n");
    EXPECT_TRUE(q.number(0, 0));
    EXPECT_EQ(kstv_query_add_computed(q, "h", "[a] / 3"), 1);
    EXPECT_EQ(q.cell(0, 1), "0.5");
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are EXPECT, not ASSERT, so that a failure still reaches this line.
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace kestova::query

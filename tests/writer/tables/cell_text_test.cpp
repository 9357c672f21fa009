// The text helpers of the table commands: dimensions as typed into prompts, cell numbers, the
// sort order of cell texts (and that it is an order), and the width estimate of autofit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cell_text.hpp"

namespace kestova::writer::tables {
namespace {

// Feeds literal texts to each helper and compares the result with a hand-worked value; most checks
// also print the text, so a failing row can be found. The tests share no state and run in any
// order. The comparator is tested twice: on chosen pairs with a known order, then on every triple
// from a mixed list, where only the ordering laws are checked and no result is listed.
TEST(CellText, DimensionsAsTyped) {
    struct Case {
        const char* text;
        int32_t cap, first, second;
    } cases[] = {
        {"3x4", 999, 3, 4},       {"3 x 4", 999, 3, 4},   {"3,4", 999, 3, 4},
        {"5", 999, 5, -1},        {"x4", 999, 4, -1},     {"200x50", 999, 200, 50},
        {"150x3", 99, 99, 3},     {"", 999, -1, -1},      {"no digits", 999, -1, -1},
        {"99999999999999999999x7", 999, 999, 7},  // saturates after each digit, never overflows
        {"007x0", 999, 7, 0},
    };
    for (const Case& c : cases) {
        int32_t a = -1, b = -1;
        size_t pos = 0;
        // Both calls share pos, so the second resumes where the first stopped. A call that finds
        // no digits leaves its output at -1, as with "5". Digits past the cap are still consumed:
        // "150x3" with cap 99 gives 99 and then 3, not a leftover 0.
        read_dimension(c.text, pos, a, c.cap);
        read_dimension(c.text, pos, b, c.cap);
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
    }
}

TEST(CellText, CellNumbers) {
    struct Case {
        const char* text;
        bool number;
        double value;
    } cases[] = {
        {"7", true, 7},         {" 7 ", true, 7},        {"\t-2.5\n", true, -2.5}, {" +2.5", true, 2.5},
        {"1e3", true, 1000},    {"0x1A", true, 26},      {"inf", true, INFINITY},  {"-inf", true, -INFINITY},
        {"", false, 0},         {"   ", false, 0},       {"10a", false, 0},        {"a10", false, 0},
        {"nan", false, 0},      {"NaN", false, 0},       {"-nan", false, 0},       {"7 7", false, 0},
        {"1,5", false, 0},  // "." is the decimal point whatever the locale
    };
    for (const Case& c : cases) {
        // -99 is no row's value, so it shows that a rejected text leaves the output untouched.
        double v = -99;
        EXPECT_EQ(parse_cell_number(c.text, &v), c.number) << c.text;
        if (c.number) EXPECT_EQ(v, c.value) << c.text;
        else EXPECT_EQ(v, -99) << c.text;
    }
    // The explicit length keeps the NUL in the string; built from the bare literal it would be
    // just "7", which parses.
    double v = 0;
    EXPECT_FALSE(parse_cell_number(std::string("7\0", 2), &v)) << "a NUL byte is not white space";
}

TEST(CellText, Comparisons) {
    struct Case {
        const char *a, *b;
        int32_t order;
    } cases[] = {
        {"10", "9", 1},     {"9", "10", -1},      {" 7 ", "7", 0},      {"7", "7.0", 0},
        {"10a", "9", 1},    // numbers come before texts
        {"9", "b", -1},     {"b", "10", 1},       {"abc", "ABC", 0},    {"ab", "abc", -1},
        {"abc", "abd", -1}, {"", "a", -1},        {"", "", 0},          {"nan", "1", 1},
        {"inf", "1e308", 1}, {"-inf", "-1e308", -1}, {"0x1A", "26", 0}, {"\xC3\xA9", "z", 1},  // bytes unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare_cell_texts(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign exactly, and equal texts must give 0 both
        // ways.
        EXPECT_EQ(compare_cell_texts(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
    EXPECT_TRUE(cell_text_less("9", "10", false));
    EXPECT_FALSE(cell_text_less("9", "10", true));
    EXPECT_TRUE(cell_text_less("b", "10", true));
    // Equal values are less in neither direction. Descending order therefore can't be the negation
    // of ascending, which would return true here and break a sort.
    EXPECT_FALSE(cell_text_less("7", " 7", false));
    EXPECT_FALSE(cell_text_less("7", " 7", true));
}

// A sort may only be given a strict weak order: irreflexive, transitive, and with incomparability
// transitive too. Texts that are numbers, texts that look like numbers, and plain texts mixed.
TEST(CellText, TheComparatorIsAStrictWeakOrder) {
    std::vector<std::string> texts = {"10", "9", "10a", "9a", "nan", "NaN", "inf", "-inf", "infinity", "0x1A", "26",
                                      "1e3", "1000", " 7 ", "7", "abc", "ABC", "ab", "", " ", "b", "B", "-0", "0",
                                      "1,5", "\xC3\xA9", "a10", "0x", "1e", "+", "-"};
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(63);
    // These characters can spell "nan", "inf", hex and exponent forms, so random texts often fall
    // close to the line between number and text.
    const std::string alphabet = "0123456789aAbenfix.+- ";
    for (int i = 0; i < 40; ++i) {
        std::string t;
        for (int n = std::uniform_int_distribution<int>(0, 5)(rng); n > 0; --n)
            t += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
        texts.push_back(t);
    }
    const size_t n = texts.size();
    // Each pair is compared once and stored: 71 texts need 5041 comparisons, while the loops below
    // look at 357911 triples.
    std::vector<int32_t> order(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) order[i * n + j] = compare_cell_texts(texts[i], texts[j]);
    const auto less = [&](size_t a, size_t b) { return order[a * n + b] < 0; };
    const auto equiv = [&](size_t a, size_t b) { return !less(a, b) && !less(b, a); };
    for (size_t a = 0; a < n; ++a) {
        EXPECT_FALSE(less(a, a)) << texts[a];
        for (size_t b = 0; b < n; ++b) {
            ASSERT_EQ(order[a * n + b], -order[b * n + a]) << texts[a] << "|" << texts[b];
            for (size_t c = 0; c < n; ++c) {
                // Comparing numbers by value but mixed pairs as plain text would fail here: "9" <
                // "10" < "10a" < "9" is a cycle.
                if (less(a, b) && less(b, c)) {
                    ASSERT_TRUE(less(a, c)) << texts[a] << "<" << texts[b] << "<" << texts[c];
                }
                if (equiv(a, b) && equiv(b, c)) {
                    ASSERT_TRUE(equiv(a, c)) << texts[a] << "~" << texts[b] << "~" << texts[c];
                }
            }
        }
    }
}

TEST(CellText, WidthEstimateCountsCharacters) {
    // About 7.63 per character at size 11.
    const float one = 11.0f * 96 / 72 * 0.52f;
    EXPECT_NEAR(estimate_text_width("0123456789", 11, 1), 10 * one, 1e-3);
    // Ten bytes but five characters: 5 * 7.63 * 2 is about 76.3, while counting bytes would double
    // it.
    EXPECT_NEAR(estimate_text_width("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 11, 2), 5 * one * 2, 1e-3);
    EXPECT_EQ(estimate_text_width("", 11, 1), 0);
}

// Unlike parse_cell_number, this reads a leading decimal integer and ignores the rest, so "1e3" is
// 1 here and 1000 there.
TEST(CellText, AtoiSaturates) {
    EXPECT_EQ(atoi_saturated(" 12abc"), 12);
    EXPECT_EQ(atoi_saturated("-3"), -3);
    EXPECT_EQ(atoi_saturated("1e3"), 1);
    EXPECT_EQ(atoi_saturated("0x10"), 0);
    EXPECT_EQ(atoi_saturated("x"), 0);
    // The limit is 2147483648, one more than int32_t holds, so callers must not narrow the result
    // unchecked.
    EXPECT_EQ(atoi_saturated("99999999999999999999999"), int64_t{1} << 31);
}

}  // namespace
}  // namespace kestova::writer::tables

// Column letters, typed numbers and dates, folded words, file names, formula references and edit
// distance.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "text_helpers.hpp"

namespace kestova::calc {
namespace {

// There is no zero digit, so AA follows Z. For column 52, 53 = 2*26 + 1 gives B then A; 702 is the
// first with three letters. A negative column gives an empty string.
TEST(ColumnLetters, BijectiveBase26) {
    const struct { int32_t col; const char* letters; } cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}, {-1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(column_letters(c.col), c.letters) << c.col;
    // Both indexes count from zero while the written row counts from one, so row 1048575 prints as
    // 1048576.
    EXPECT_EQ(a1_reference(0, 0), "A1");
    EXPECT_EQ(a1_reference(16383, 1048575), "XFD1048576");
}

// Outer blanks, a sign, an exponent and a bare leading or trailing point are accepted; hex, nan,
// infinity and non-ASCII digits are not. The range ends differ: 1e-400 underflows to an accepted
// 0, while 1e999 overflows and is refused.
TEST(ParseNumber, DecimalSyntaxOnly) {
    const struct { const char* text; bool ok; double value; } cases[] = {
        {"12.5", true, 12.5},   {"  12.5\t\r\n", true, 12.5}, {"1e3", true, 1000},  {"-.5", true, -0.5},
        {"+7.", true, 7},       {"1E-2", true, 0.01},         {"1e-400", true, 0},  {"0", true, 0},
        {"12,5", false, 0},     {"12abc", false, 0},          {"", false, 0},       {"   ", false, 0},
        {"nan", false, 0},      {"NaN", false, 0},            {"inf", false, 0},    {"-Infinity", false, 0},
        {"0x1A", false, 0},     {"0x1p3", false, 0},          {"1e999", false, 0},  {"-1e309", false, 0},
        {"1e", false, 0},       {".", false, 0},              {"+", false, 0},      {"1 2", false, 0},
        {"1.2.3", false, 0},    {"--1", false, 0},            {"1e+", false, 0},    {"\xEF\xBC\x91", false, 0},
    };
    for (const auto& c : cases) {
        // No case has -99 as its value, so finding it afterwards proves that a refusal left the
        // output alone.
        double v = -99;
        EXPECT_EQ(parse_number(c.text, &v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_TRUE(std::isfinite(v));
        } else {
            EXPECT_EQ(v, -99) << "refused text wrote a value: " << c.text;
        }
    }
}

// Typed numbers and prompt answers keep "." as the point when the user's locale uses ",".
TEST(ParseNumber, CommaLocaleKeepsThePoint) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale(LC_ALL, "es_ES.UTF-8") == nullptr) GTEST_SKIP() << "es_ES.UTF-8 is not installed";
    double v = 0;
    EXPECT_TRUE(parse_number(" 12.5e1 ", &v));
    EXPECT_EQ(v, 125);
    EXPECT_FALSE(parse_number("12,5", &v));
    // Reads the longest numeric start and ignores the rest. Under this locale a locale-aware
    // reader would take the comma as the point and give 2.5.
    EXPECT_EQ(leading_number("2,5"), 2);
    EXPECT_EQ(leading_number(" -2.5x"), -2.5);
    EXPECT_EQ(leading_number("x"), 0);
    std::setlocale(LC_ALL, saved.c_str());
}

// Serial 60 is skipped: 2/28/1900 is 59 and 3/1/1900 is 61. A day past its month's end rolls
// forward, so 2024-02-30 becomes March 1, but day 32 or month 13 is refused. A leading separator
// and a fourth part are ignored.
TEST(ParseDateText, SerialsAndOrders) {
    const struct { const char* text; bool day_first; bool ok; double serial; } cases[] = {
        {"31/12/2024", true, true, 45657},  {"12/31/2024", false, true, 45657}, {"2024-12-31", false, true, 45657},
        {"1/1/1900", false, true, 1},       {"2/28/1900", false, true, 59},     {"3/1/1900", false, true, 61},
        {"2/29/1900", false, true, 61},     {"2024-02-30", false, true, 45352}, {" 1 . 2 . 2000 ", true, true, 36557},
        {"/1/2/2000", false, true, 36527},  {"1/2/2000/7", false, true, 36527}, {"1/2", false, false, 0},
        {"13/13/2000", false, false, 0},    {"1/1/1899", false, false, 0},      {"1/1/10000", false, false, 0},
        {"0/1/2000", false, false, 0},      {"1/32/2000", false, false, 0},     {"1-a-2000", false, false, 0},
        {"", false, false, 0},              {"99999999999999999999/1/1", false, false, 0},
    };
    for (const auto& c : cases) {
        double serial = -1;
        EXPECT_EQ(parse_date_text(c.text, c.day_first, &serial), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(serial, c.serial) << c.text;
        }
    }
}

TEST(TextHelpers, FoldBaseNameAndDistance) {
    EXPECT_EQ(fold_word("Ca\xC3\xB1\xC3\xB3n-42!"), "canon42");
    // The letters b and e are written as escapes because, as hex digits, they would otherwise be
    // read as part of \x9C.
    EXPECT_EQ(fold_word("\xC3\x9C\x62\x65r \xE2\x82\xAC"), "uber");
    EXPECT_EQ(fold_word("\xC3"), "");  // a cut UTF-8 lead byte is dropped
    EXPECT_EQ(base_name("C:\\data\\book.xlsx"), "book.xlsx");
    EXPECT_EQ(base_name("/home/a\\b/c.csv"), "c.csv");
    EXPECT_EQ(base_name("plain"), "plain");
    // Three steps: k becomes s, e becomes i, and g is added.
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3);
    EXPECT_EQ(edit_distance("", "abc"), 3);
    EXPECT_EQ(edit_distance("same", "same"), 0);
}

// LOG10 has the shape of a cell reference, and only the parenthesis after it marks it as a
// function. References keep their typed case and dollar signs, come in order of first appearance,
// and the repeated A1:B2 is listed once.
TEST(CollectFormulaRefs, CellsRangesNotFunctions) {
    std::vector<std::string> refs;
    collect_formula_refs("=SUM(A1:B2)+LOG10(C3)+$D$4+a1+A1:B2+Sheet+x", refs);
    EXPECT_EQ(refs, (std::vector<std::string>{"A1:B2", "C3", "$D$4", "a1"}));
    refs.clear();
    collect_formula_refs("=LOG10(5)+ATAN2(1;2)", refs);
    EXPECT_TRUE(refs.empty());
}

}  // namespace
}  // namespace kestova::calc

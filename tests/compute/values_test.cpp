// Values: conversions, the comparison order, element-wise operators and payload sharing.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "formula_fixture.hpp"
#include "unicode_text.hpp"

namespace kestova::compute::internal {
namespace values_cases {

using testing::describe;

// Checks Value and its helpers against tables of literals: operands built by arr, n and t go
// through a conversion, a comparison or a broadcast function, and the outcome is compared with an
// exact value or with the text from describe. That text joins kind, shape and contents, as in
// "array 1x2: 3 8", so a wrong kind fails as plainly as a wrong number. Arrays keep their elements
// behind a shared_ptr, whose owners the sharing test counts. The locale test changes a
// process-wide setting and has to put it back.
Value arr(int32_t rows, int32_t cols, std::vector<Value> values) {
    auto d = std::make_shared<ArrayData>();
    d->rows = rows;
    d->cols = cols;
    d->values = std::move(values);
    return Value::array(d);
}
Value n(double x) { return Value::number(x); }
Value t(const char* s) { return Value::text(s); }

TEST(ValueConversion, TextToNumberAcceptsOnlyPlainDecimals) {
    struct Case { const char* text; bool ok; double expected; };
    // Blanks around digits are accepted and the empty text is 0, yet a lone space is refused.
    // Exponents beyond the range of a double fail both ways: 1e999 does not become infinity, nor
    // 1e-999 zero.
    const Case cases[] = {
        {"12", true, 12},       {"  12\t", true, 12},  {"-3.5", true, -3.5}, {"+4", true, 4},
        {".5", true, 0.5},      {"5.", true, 5},       {"1e3", true, 1000},  {"2.5E-2", true, 0.025},
        {"", true, 0},          {"0x1A", false, 0},    {"inf", false, 0},    {"-infinity", false, 0},
        {"nan", false, 0},      {"1e999", false, 0},   {"1e-999", false, 0}, {"12abc", false, 0},
        {".", false, 0},        {"1.2.3", false, 0},   {"1e", false, 0},     {"--1", false, 0},
        {"1 2", false, 0},      {"1,5", false, 0},     {" ", false, 0},
    };
    for (const Case& c : cases) {
        // No accepted row expects -42, so a failed conversion that wrote 0 would show.
        double out = -42;
        EXPECT_EQ(to_number(Value::text(c.text), out), c.ok) << '"' << c.text << '"';
        if (c.ok) EXPECT_DOUBLE_EQ(out, c.expected) << c.text;
        else EXPECT_EQ(out, -42) << "output must stay unchanged for " << c.text;
    }
}

TEST(ValueConversion, OtherKindsToNumber) {
    double out = 0;
    EXPECT_TRUE(to_number(Value(), out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(to_number(Value::boolean(true), out));
    EXPECT_EQ(out, 1);
    // An array converts through its first element, which may itself be a text: {"7", 1} gives 7.
    // With no elements there is nothing to convert, so the empty array below fails.
    EXPECT_TRUE(to_number(arr(1, 2, {t("7"), n(1)}), out));
    EXPECT_EQ(out, 7);
    EXPECT_FALSE(to_number(Value::error("#N/A"), out));
    EXPECT_FALSE(to_number(Value::array(std::make_shared<ArrayData>()), out));
}

TEST(ValueConversion, NumberText) {
    struct Case { double x; const char* text; };
    // These follow from 15 significant digits: 0.1 + 0.2 is stored as 0.30000000000000004 and
    // rounds to 0.3. Negative zero loses its sign.
    const Case cases[] = {{3, "3"},           {-0.0, "0"},     {1.0 / 3, "0.333333333333333"},
                          {1e19, "1e+19"},    {4096, "4096"},  {0.1 + 0.2, "0.3"},
                          {1e20, "1e+20"},    {-2.5, "-2.5"},  {123456789012, "123456789012"}};
    for (const Case& c : cases) EXPECT_EQ(number_to_text(c.x), c.text);
    EXPECT_EQ(Value::boolean(false).to_text(), "FALSE");
    EXPECT_EQ(Value::number(std::nan("")).is_logical, false);
}

TEST(ValueConversion, NumbersIgnoreTheLocale) {
    const char* had = std::setlocale(LC_ALL, nullptr);
    // Copied because the next setlocale call may overwrite the string that had points to.
    const std::string saved = had ? had : "C";
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
    double out = 0;
    EXPECT_TRUE(to_number(t("1.5"), out));
    EXPECT_EQ(out, 1.5);
    // The comma is the decimal sign in this locale, so a parser that followed it would take 1.5
    // from this text.
    EXPECT_FALSE(to_number(t("1,5"), out));
    EXPECT_EQ(number_to_text(0.25), "0.25");
    const TokenVector toks = tokenize("2.5");
    EXPECT_EQ(toks[0].number, 2.5);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ValueOrder, CompareValues) {
    struct Case { Value a; Value b; int expected; const char* why; };
    // Kind decides before content: 2 comes before "1" because it is a number, and TRUE counts as
    // the number 1. A blank adapts to the other side and equals both "" and 0.
    const Case cases[] = {
        {t("abc"), t("ABD"), -1, "case-insensitive text order"},
        {t("a"), t("A"), 0, "case-insensitive equality"},
        {t(""), Value(), 0, "empty text equals blank"},
        {Value(), n(0), 0, "blank equals 0"},
        {n(2), t("1"), -1, "numbers before texts"},
        {Value::boolean(true), n(1), 0, "TRUE equals 1"},
        {Value::boolean(true), t("1"), -1, "a logical is a number"},
        {t("ab"), t("abc"), -1, "prefix is less"},
        {arr(1, 2, {n(5), n(9)}), n(5), 0, "array by its first element"},
        // Errors equal only the same error, but keep the place of the text "0".
        {Value::error("#N/A"), n(0), 1, "error is not 0"},
        {n(0), Value::error("#N/A"), -1, "0 is not an error"},
        {Value::error("#N/A"), t("0"), 1, "error is not the text 0"},
        {Value::error("#N/A"), Value(), 1, "error is not blank"},
        {Value::error("#N/A"), Value::error("#N/A"), 0, "same error"},
        {Value::error("#DIV/0!"), Value::error("#N/A"), -1, "errors order by code"},
        {Value::error("#N/A"), n(5), -1, "error sorts as 0 before 5"},
        {Value::error("#N/A"), t("a"), -1, "error sorts as 0 before a"},
    };
    // The result must be exactly -1, 0 or 1; another negative or positive number fails.
    for (const Case& c : cases) EXPECT_EQ(compare_values(c.a, c.b), c.expected) << c.why;
}

TEST(ValueOperators, ElementRules) {
    struct Case { Value a; Value b; char op; const char* expected; };
    // Texts convert as in to_number, so " 3 " + 1 is 4 and "3x" gives #VALUE!. A power with no
    // finite real result is #NUM!, as for 2^1024, while a product that overflows stays inf. With
    // two errors the left one wins.
    const Case cases[] = {
        {Value::boolean(true), n(1), '+', "number 2"},
        {t(" 3 "), n(1), '+', "number 4"},
        {t(""), n(1), '+', "number 1"},
        {t("3x"), n(1), '+', "error #VALUE!"},
        {n(1), n(0), '/', "error #DIV/0!"},
        {n(1), n(-0.0), '/', "error #DIV/0!"},
        {n(0), n(0), '^', "number 1"},
        {n(0), n(-1), '^', "error #NUM!"},
        {n(-8), n(1.0 / 3), '^', "error #NUM!"},
        {n(2), n(1024), '^', "error #NUM!"},
        {n(1e308), n(10), '*', "number inf"},
        {Value::error("#N/A"), Value::error("#DIV/0!"), '+', "error #N/A"},
        {n(1), n(2), '?', "error #ERROR!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(broadcast_arith(c.a, c.b, c.op)), c.expected) << c.op;
}

TEST(ValueOperators, Broadcasting) {
    const Value row12 = arr(1, 2, {n(1), n(2)});
    EXPECT_EQ(describe(broadcast_arith(row12, arr(1, 2, {n(3), n(4)}), '*')), "array 1x2: 3 8");
    // A row and a column of two elements do not expand into a 2x2 table; differing array shapes
    // give one #VALUE! for the whole result.
    EXPECT_EQ(describe(broadcast_arith(row12, arr(2, 1, {n(1), n(2)}), '*')), "error #VALUE!");
    EXPECT_EQ(describe(broadcast_arith(arr(1, 3, {n(1), n(2), n(3)}), arr(2, 1, {n(10), n(20)}), '+')),
              "error #VALUE!");
    EXPECT_EQ(describe(broadcast_concat(row12, t("x"))), "array 1x2: 1x 2x");
    // A single value is paired with every element, from either side: 10 - 1 and 10 - 2.
    EXPECT_EQ(describe(broadcast_arith(t("10"), row12, '-')), "array 1x2: 9 8");
    EXPECT_EQ(describe(broadcast_arith(Value::error("#N/A"), row12, '+')), "array 1x2: #N/A #N/A");
    // An error operand passes through the comparison instead of yielding a logical, unlike in
    // compare_values, which ranks errors.
    EXPECT_EQ(describe(broadcast_compare(Value::error("#N/A"), Value::error("#REF!"), "=")), "error #N/A");
    // Comparison does not convert the text "1", though arithmetic would.
    EXPECT_EQ(describe(broadcast_compare(Value::boolean(true), t("1"), "=")), "logical FALSE");
    EXPECT_EQ(describe(broadcast_divide(row12, n(100))), "array 1x2: 0.01 0.02");
    EXPECT_EQ(describe(broadcast_divide(t("abc"), n(100))), "error #VALUE!");
    EXPECT_EQ(describe(broadcast_arith(arr(1, 0, {}), arr(1, 0, {}), '+')), "error #CALC!");
    const Value neg = broadcast_negate(Value::boolean(true));
    EXPECT_EQ(describe(neg), "number -1");
    // The logical mark must go, or -1 would still count as a logical.
    EXPECT_FALSE(neg.is_logical);
    // -0.0 == 0 holds, so the sign bit is the way to see that zero was negated.
    EXPECT_TRUE(std::signbit(broadcast_negate(n(0)).num));
    EXPECT_EQ(describe(broadcast_negate(t("x"))), "error #VALUE!");
    EXPECT_EQ(describe(concat_values(Value::boolean(true), t(""))), "text TRUE");
}

TEST(ValueSharing, CopiesShareArraysAndMovesEmpty) {
    std::vector<Value> many(100000, n(1));
    Value a = arr(1, 100000, std::move(many));
    Value b = a;
    EXPECT_EQ(a.arr.get(), b.arr.get());
    // The two owners are a and b; the pointer local to arr is gone by now.
    EXPECT_EQ(a.arr.use_count(), 2);
    Value c = std::move(b);
    EXPECT_TRUE(b.is_empty());
    EXPECT_FALSE(b.arr);
    EXPECT_EQ(c.arr.get(), a.arr.get());
    Value s = Value::text("abc");
    Value moved = std::move(s);
    // A moved-from std::string has an unspecified value, so the move must itself reset the source
    // to blank.
    EXPECT_TRUE(s.is_empty());
    EXPECT_EQ(moved.str, "abc");
}

TEST(ValueArrays, ArrayValueShapes) {
    // A 1x1 array collapses to its element, and one without elements becomes #CALC!.
    EXPECT_EQ(describe(array_value(ArrayData{1, 1, {n(5)}})), "number 5");
    EXPECT_EQ(describe(array_value(ArrayData{0, 0, {}})), "error #CALC!");
    EXPECT_EQ(describe(array_value(ArrayData{2, 1, {n(1), n(2)}})), "array 2x1: 1; 2");
}

TEST(ValueText, HelpersAndColumnLetters) {
    // Indexes start at 0 and the letters have no zero digit: Z is 25, AA is 26, and the 26 + 676
    // names of one or two letters end at 701.
    const std::pair<int32_t, const char*> cols[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"},
                                                    {702, "AAA"}, {16383, "XFD"}};
    for (auto [c, letters] : cols) EXPECT_EQ(column_letters_from_index(c), letters);
    EXPECT_EQ(column_name(27), "AB");
    EXPECT_EQ(cell_address_text(27, 9), "AB10");
    // Every letter changes case; a byte that starts no character stays.
    EXPECT_EQ(to_upper("aé-z\xC3"), "AÉ-Z\xC3");
    // The sigma that ends the word becomes σ, not the final form ς, so lowering does not depend on
    // position.
    EXPECT_EQ(to_lower("ÉCOLE ΣΑΣ"), "école σασ");
    // Texts equal without regard to case share their hash (the Kelvin sign's lower case is k).
    const std::pair<const char*, const char*> same[] = {
        {"École", "éCOLE"}, {"ΣΑΣ", "σασ"}, {"\xE2\x84\xAA", "k"}, {"ab\xC3", "AB\xC3"}};
    for (const auto& [a, b] : same) {
        EXPECT_EQ(compare_case_blind(a, b), 0) << a;
        EXPECT_EQ(hash_case_blind(a), hash_case_blind(b)) << a;
    }
    EXPECT_NE(hash_case_blind("\xC3\xA9"), hash_case_blind("e"));
    EXPECT_GT(compare_case_blind("ab\xC3", "ab\xC3\xA9"), 0);  // a stray byte after every character
    EXPECT_EQ(compare_values(Value::text("É"), Value::text("é")), 0);
    // A letter after a non-letter is raised, hence the N in 2Nd.
    EXPECT_EQ(unicode_proper("ÉLAN vital 2nd"), "Élan Vital 2Nd");
    std::string s = "  a b \t ";
    trim_spaces(s);
    // The tab is not a space, so it stops the trim and shields the space before it.
    EXPECT_EQ(s, "a b \t");
    const auto chars = utf8_chars("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2");
    ASSERT_EQ(chars.size(), 5u);
    EXPECT_EQ(chars[1], "\xC3\xA9");
    EXPECT_EQ(chars[3].size(), 4u);
    EXPECT_EQ(chars[4], "\xE2");  // cut sequence: the lead byte alone
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_TRUE(is_leap_year(2024));
    EXPECT_FALSE(is_leap_year(1900));
    EXPECT_FALSE(is_leap_year(2023));
}

}  // namespace values_cases
}  // namespace kestova::compute::internal

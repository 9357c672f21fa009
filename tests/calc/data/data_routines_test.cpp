// The data tools' routines that need no grid: the filters' criterion language, the Text to Columns
// splitters and positions, sort keys, the subtotal range text, outline levels, formula escaping
// and the validation check.
#include <gtest/gtest.h>

#include <chrono>

#include "criteria.hpp"
#include "data_routines.hpp"
#include "sort_keys.hpp"
#include "text_split.hpp"
#include "validation_rule.hpp"

namespace kestova::calc {
namespace {

TEST(Criteria, TableOfCriteriaAgainstCells) {
    const struct {
        const char* criterion;
        const char* display;
        bool numeric;
        double x;
        bool matches;
    } cases[] = {
        // Numbers against numbers; texts and empty cells only pass "<>".
        {">=10", "12", true, 12, true},
        {">=10", "10", true, 10, true},
        {">=10", "ten", false, 0, false},
        {">=10", "", false, 0, false},
        {"<>10", "12", true, 12, true},
        {"<>10", "ten", false, 0, true},
        {"<>10", "", false, 0, true},
        {"<>10", "10", true, 10, false},
        {" >= 10 ", "10", true, 10, true},  // blanks around the criterion and the operand
        {"=5", "5.00", true, 5, true},      // the value, not the shown text
        {">1e2", "150", true, 150, true},
        // Texts compared after lowering A-Z.
        {">b", "apple", false, 0, false},
        {">b", "Banana", false, 0, true},
        {">b", "cherry", false, 0, true},
        {"=an", "an", false, 0, true},
        {"=an", "AN", false, 0, true},
        {"=an", "ant", false, 0, false},
        {"=", "", false, 0, true},  // "=" alone: empty cells
        {"=", "x", false, 0, false},
        {"<>", "x", false, 0, true},  // "<>" alone: filled cells
        {"<>", "", false, 0, false},
        {"<=b", "b", false, 0, true},
        {"<b", "Apple", false, 0, true},
        // Without an operator: begins with, or a whole-text wildcard match.
        {"an", "Andes", false, 0, true},
        {"an", "ant", false, 0, true},
        {"an", "an", false, 0, true},
        {"an", "plan", false, 0, false},
        {"an*", "Andes", false, 0, true},
        {"an*", "ant", false, 0, true},
        {"an*", "plan", false, 0, false},
        {"a?t", "ant", false, 0, true},
        {"a?t", "art", false, 0, true},
        {"a?t", "at", false, 0, false},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", false, 0, false},
        {"*a*a*a*a*a*b", "xaxaxaxaxab", false, 0, true},
        {"", "anything", false, 0, true},
        {"  ", "", false, 0, true},
        // Non-ASCII letters compare as bytes.
        {"=Ñu", "ñu", false, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(advanced_criterion_match(c.criterion, c.display, c.numeric, c.x), c.matches)
            << "'" << c.criterion << "' vs '" << c.display << "'";
}

TEST(Criteria, WildcardRunsStayLinear) {
    // A pattern of many stars against a long text that nearly matches: a backtracking matcher
    // would take exponential time; this one answers at once.
    std::string pattern;
    for (int i = 0; i < 200; ++i) pattern += "*a";
    pattern += "*b";
    const std::string text(20000, 'a');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(wildcard_match(text, pattern));
    EXPECT_TRUE(wildcard_match(text + "b", pattern));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(wildcard_match("", "***"));
    EXPECT_FALSE(wildcard_match("", "?"));
    EXPECT_EQ(trim_criterion(" \t x y \t"), "x y");
    EXPECT_EQ(trim_criterion("\nx"), "\nx");  // only spaces and tabs
}

TEST(TextSplit, DelimitedPieces) {
    DelimiterSet comma{};
    comma[','] = true;
    DelimiterSet comma_space = comma;
    comma_space[' '] = true;
    const struct {
        const char* text;
        const DelimiterSet* set;
        bool consecutive;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", &comma, true, {"a", "b"}},
        {"a,,b", &comma, false, {"a", "", "b"}},
        {",a", &comma, true, {"", "a"}},  // a leading delimiter always gives an empty piece
        {"a,", &comma, true, {"a", ""}},  // and a trailing one an empty last piece
        {"", &comma, true, {""}},
        {"\"a,b\"", &comma, false, {"\"a", "b\""}},  // quotes mean nothing
        {"a , b", &comma_space, true, {"a", "b"}},
        {"a , b", &comma_space, false, {"a", "", "", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_delimited(c.text, *c.set, c.consecutive), c.pieces) << c.text;
}

TEST(TextSplit, PositionsAndFixedWidthPieces) {
    EXPECT_EQ(parse_break_positions("5, 10,10;0"), (std::vector<int64_t>{0, 5, 10}));
    EXPECT_EQ(parse_break_positions("x, 7abc, -3"), (std::vector<int64_t>{0, 7}));  // no leading digits: 0
    EXPECT_TRUE(parse_break_positions(" ,; ").empty());
    EXPECT_EQ(parse_break_positions("99999999999999999999999999").size(), 1u);  // saturates, no overflow
    EXPECT_EQ(split_fixed_width("abcdefghijkl", {0, 5, 10}), (std::vector<std::string>{"", "abcde", "fghij", "kl"}));
    EXPECT_EQ(split_fixed_width("abc", {5, 10}), (std::vector<std::string>{"abc", "", ""}));
    EXPECT_EQ(split_fixed_width("abc", {-4, 1}), (std::vector<std::string>{"", "a", "bc"}));
    EXPECT_EQ(split_fixed_width("abc", {int64_t{1} << 40}), (std::vector<std::string>{"abc", ""}));
    // Positions count bytes: "ñ" is two.
    EXPECT_EQ(split_fixed_width("ñx", {2}), (std::vector<std::string>{"ñ", "x"}));
}

TEST(SortKeys, NumbersBeforeTextsPrefixFirst) {
    const SortKey one{true, 1, ""}, three{true, 3, ""}, empty{}, a{false, 0, "a"}, ab{false, 0, "ab"};
    EXPECT_EQ(compare_sort_keys(one, three), -1);
    EXPECT_EQ(compare_sort_keys(three, one), 1);
    EXPECT_EQ(compare_sort_keys(one, one), 0);
    EXPECT_EQ(compare_sort_keys(three, empty), -1);  // a number before an empty cell
    EXPECT_EQ(compare_sort_keys(empty, a), -1);      // the empty text is a prefix of every text
    EXPECT_EQ(compare_sort_keys(a, ab), -1);
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE((SortKey{true, 0, ""}).empty());  // zero is a number, not an empty cell
}

TEST(DataRoutines, SubtotalRangesLevelsAndEscapes) {
    EXPECT_EQ(subtotal_range_ref(1, 1, 9), "B2:B10");
    EXPECT_EQ(subtotal_range_ref(27, 0, 0), "AB1:AB1");
    std::vector<OutlineGroup> groups;
    EXPECT_EQ(outline_level(groups, 2, 5), 1);
    groups.push_back({1, 10, 1, false});
    groups.push_back({2, 8, 2, false});
    EXPECT_EQ(outline_level(groups, 3, 4), 3);
    EXPECT_EQ(outline_level(groups, 0, 4), 1);  // no group holds the whole span
    groups.push_back({3, 4, 7, false});
    EXPECT_EQ(outline_level(groups, 3, 4), 7);  // never above 7
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"-5", "'-5"}, {"+x", "'+x"}, {"=A1", "'=A1"}, {"@me", "'@me"}, {"", ""}, {"North", "North"}, {"'a", "'a"}})
        EXPECT_EQ(escape_formula_text(in), out) << in;
}

TEST(ValidationRuleCheck, TableOfEntries) {
    ValidationRule whole;
    whole.kind = 0;
    whole.has_min = whole.has_max = true;
    whole.min = 1;
    whole.max = 10;
    ValidationRule list;
    list.kind = 2;
    list.list_items = "Yes; No ;maybe";
    ValidationRule enye = list;
    enye.list_items = "Ñandú";
    ValidationRule length;
    length.kind = 3;
    length.has_min = length.has_max = true;
    length.min = 1;
    length.max = 3;
    const struct {
        const ValidationRule* rule;
        const char* entry;
        bool accepted;
    } cases[] = {
        {&whole, "7", true},   {&whole, " 7 ", true}, {&whole, "7.0", true}, {&whole, "7.5", false},
        {&whole, "11", false}, {&whole, "", true},    {&whole, " \t", true}, {&whole, "1e400", false},
        {&list, "yes", true},  {&list, "NO", true},   {&list, "Maybe", true}, {&list, "No ", true},
        {&list, "nope", false}, {&enye, "ñandú", false}, {&enye, "Ñandú", true},
        {&length, "ño", true},  // three bytes
        {&length, "ññ", false},  // four bytes
    };
    for (const auto& c : cases) EXPECT_EQ(c.rule->accepts(c.entry), c.accepted) << c.entry;
}

}  // namespace
}  // namespace kestova::calc

// Criteria and wildcard matching, and the functions that count, add and take extremes under them.
#include <gtest/gtest.h>

#include <chrono>

#include "formula_fixture.hpp"
#include "kernels/criteria.hpp"

namespace kestova::compute::internal {
namespace criteria_cases {

using testing::outcome;
using testing::TestSheet;

// The criterion's type and text decide the kind of comparison. A text that reads fully as a finite
// decimal number compares with numbers; "5 ", "50%", "0x1A" and "1e999" do not, and stay text. An
// ordering compares only values of the same kind, so "zzz" is not above 5, but a blank counts as 0
// there. Errors match only their own code, and the ? in #NAME? is then taken literally.
TEST(Criteria, ValueAgainstCriterion) {
    const Value blank;
    const Value t = Value::boolean(true);
    struct Case { Value v; Value k; bool expected; const char* what; };
    const Case cases[] = {
        {blank, Value::text(""), true, "empty criterion matches blank"},
        {Value::text(""), Value::text("="), true, "= matches empty text"},
        {Value::number(0), Value::text(""), false, "empty criterion not 0"},
        {Value::number(0), Value::text("<>"), true, "<> matches numbers"},
        {blank, Value::text("<>"), false, "<> not blank"},
        {blank, Value(), true, "blank criterion matches blank"},
        {Value::number(0), Value(), true, "blank criterion matches 0"},
        {blank, Value::text("<5"), true, "blank as 0"},
        {blank, Value::text(">0"), false, "blank not above 0"},
        {Value::number(5), Value::text("=5"), true, "=5"},
        {Value::text("5"), Value::text("5"), false, "text 5 is no number"},
        {t, Value::text("5"), false, "TRUE is not 5"},
        {Value::number(1), t, true, "TRUE matches 1"},
        {t, Value::text("TRUE"), false, "text TRUE never a logical"},
        {Value::text("true"), Value::text("TRUE"), true, "text TRUE matches text"},
        {Value::text("zzz"), Value::text(">5"), false, "kind guard"},
        {Value::number(9), Value::text(">a"), false, "kind guard text operand"},
        {Value::text("bc"), Value::text(">=b"), true, ">=b"},
        {Value::text("a"), Value::text(">=b"), false, ">=b not a"},
        {Value::text("Apron"), Value::text("ap*"), true, "ap*"},
        {Value::text("ac"), Value::text("a?c"), false, "a?c needs a char"},
        {Value::text(""), Value::text("*"), true, "* matches empty text"},
        {Value::number(1), Value::text("*"), false, "* no number"},
        {Value::number(1), Value::text("<>*"), true, "<>* numbers"},
        {Value::text("*"), Value::text("~*"), true, "~*"},
        {Value::text("x"), Value::text("~*"), false, "~* only the star"},
        {Value::text("a?"), Value::text("a~?"), true, "a~?"},
        {Value::text("ab"), Value::text("a~?"), false, "a~? not ab"},
        {Value::text("~"), Value::text("=~"), true, "final tilde"},
        {Value::number(1000), Value::text(">=1e3"), true, "exponent"},
        {Value::number(5), Value::text(">= 5"), true, "blank after operator"},
        {Value::number(5), Value::text("5 "), false, "trailing blank stays text"},
        {Value::text("5 "), Value::text("5 "), true, "trailing blank text"},
        {Value::text("50%"), Value::text("50%"), true, "percent stays text"},
        {Value::text("Nan"), Value::text("Nan"), true, "nan is text"},
        {Value::text("inf"), Value::text("inf"), true, "inf is text"},
        {Value::number(26), Value::text("0x1A"), false, "hex is text"},
        {Value::text("1e999"), Value::text("1e999"), true, "out of range is text"},
        {Value::error("#N/A"), Value::number(0), false, "error is not 0"},
        {Value::error("#N/A"), Value::text("0"), false, "error is not text 0"},
        {Value::error("#N/A"), Value::text("<1"), false, "error kind guard"},
        {Value::error("#N/A"), Value::text("#N/A"), true, "error code criterion"},
        {Value::error("#NAME?"), Value::text("#NAME?"), true, "error code with ? is no wildcard"},
        {Value::error("#DIV/0!"), Value::text("<>#DIV/0!"), false, "error code inverted"},
        {Value::error("#DIV/0!"), Value::text("#N/A"), false, "other error code"},
        {Value::text("#N/A"), Value::text("#N/A"), false, "the text is no error"},
        {Value::error("#N/A"), Value::error("#N/A"), true, "error criterion value"},
    };
    // The description is printed on failure, since the two values alone would not tell which rule
    // broke.
    for (const Case& c : cases) EXPECT_EQ(criteria_match(c.v, c.k), c.expected) << c.what;
}

TEST(Criteria, WildcardMatchAndFindCharacters) {
    EXPECT_FALSE(wildcard_match("\xC3\xA9", "??"));  // one letter of two bytes
    EXPECT_TRUE(wildcard_match("\xC3\xA9", "?"));
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, and the c of "cole" is one.
    EXPECT_TRUE(wildcard_match("\xC3\xA9" "cole", "\xC3\x89" "COLE"));  // école, ÉCOLE
    EXPECT_TRUE(wildcard_match("\xC3\xA9" "cole", "\xC3\x89*"));
    EXPECT_TRUE(wildcard_match("x\xC3y", "x?y"));  // a stray byte is one character
    EXPECT_TRUE(criteria_match(Value::text("\xC3\xA9" "cole"), Value::text("=\xC3\x89" "COLE")));
    // The comparison ignores case: "été" starts with the letters of "ÉT" and is longer, so it
    // sorts after it.
    EXPECT_TRUE(criteria_match(Value::text("\xC3\xA9" "t\xC3\xA9"), Value::text(">\xC3\x89" "T")));
    EXPECT_TRUE(wildcard_match("a~", "a~"));
    // wildcard_find works on characters split beforehand, so the start and the result count
    // characters, not bytes.
    const auto chars = [](const char* s) { return utf8_chars(s); };
    EXPECT_EQ(wildcard_find(chars("\xC3\xA9x"), chars("?x"), 0), 0);
    EXPECT_EQ(wildcard_find(chars("abc"), chars("b*"), 0), 1);
    // The star takes up "ab", so the match already starts at 0 and not at the c.
    EXPECT_EQ(wildcard_find(chars("abc"), chars("*c"), 0), 0);
    EXPECT_EQ(wildcard_find(chars("abc"), chars("x*"), 0), -1);
    EXPECT_EQ(wildcard_find(chars("a"), chars("*b"), 0), -1);
    // An empty pattern matches right where the search starts, even at the very end of the text. A
    // start beyond the end finds nothing.
    EXPECT_EQ(wildcard_find(chars("abc"), chars(""), 3), 3);
    EXPECT_EQ(wildcard_find(chars("abc"), chars("a"), 4), -1);
    EXPECT_EQ(wildcard_find(chars("a*c"), chars("~*"), 0), 1);
    EXPECT_EQ(wildcard_find(chars("ABC"), chars("bc"), 0), 1);
}

// A matcher that tried every way to share the text among the stars would not finish: eight of them
// over 20000 letters leave an astronomic number of splits. The patterns ending in b fail only at
// their last character, which is the worst case for such retries.
TEST(Criteria, HostilePatternsStayLinear) {
    const std::string text(20000, 'a');
    const std::string stars(5000, '*');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(wildcard_match(text, stars + "b"));
    EXPECT_TRUE(wildcard_match(text, stars + "a"));
    EXPECT_FALSE(wildcard_match(text, "*a*a*a*a*a*a*a*a*b"));
    // A tilde with nothing after it to escape is an ordinary character, also behind a star or a
    // long run of question marks.
    EXPECT_TRUE(criteria_match(Value::text(text + "~"), Value::text("*~")));
    EXPECT_FALSE(criteria_match(Value::text(text), Value::text(std::string(3000, '?') + "~")));
    // The limit is wide enough for slow machines, as it need only tell a workable running time
    // from an explosive one. The steady clock is not moved by changes to the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// A6 stays blank beside the 7 in B6, so that row matches an empty criterion and "<>west". B4 holds
// text within the numbers, which sums and extremes must pass over. "West" stands in rows 1, 3 and
// 5 in differing case, giving 10 + 5 + 30 = 45.
void regions(TestSheet& s) {
    const char* names[] = {"west", "East", "WEST", "north", "west"};
    for (int i = 0; i < 5; ++i) s.set("A" + std::to_string(i + 1), Value::text(names[i]));
    s.set("B1", Value::number(10));
    s.set("B2", Value::number(20));
    s.set("B3", Value::number(5));
    s.set("B4", Value::text("n/a"));
    s.set("B5", Value::number(30));
    s.set("B6", Value::number(7));
}

TEST(CriteriaFunctions, Results) {
    TestSheet s;
    regions(s);
    // In SUMIF(A1,"west",C1) the logical is added as 1.
    s.set("C1", Value::boolean(true));
    // Both numbers are negative so that a maximum started from 0 would be noticed: the answer must
    // be -2. When nothing matches, MAXIFS does give 0.
    s.set("D1", Value::number(-5));
    s.set("D2", Value::number(-2));
    // The error sits in the criteria range to show when it spreads. With criterion 0 only E2
    // matches, and SUMIF returns B2 = 20 undisturbed. With "<>1" the error cell itself matches and
    // is also summed, so the result is #N/A.
    s.set("E1", Value::error("#N/A"));
    s.set("E2", Value::number(0));
    s.set("E3", Value::number(5));
    s.set("F1", Value::text("Nan"));
    s.set("F2", Value::number(1));
    // Case is ignored but accents count: "ÉCOLE" finds only I1, while "?COLE" finds I1 and I2. The
    // Greek word checks that case folding goes beyond Latin letters.
    s.set("I1", Value::text("école"));
    s.set("I2", Value::text("Ecole"));
    s.set("I3", Value::text("ΣΑΣ"));
    struct Case { const char* formula; const char* expected; };
    // A sum range given as the single cell B1 grows to the size of the criteria range. COUNTIFS
    // needs equal cell counts but not equal shapes: A1:A6 and B1:C3 pair up as six cells each, of
    // which four pass. SUMPRODUCT takes text as 0, so B4:B6 gives 0 + 30 + 7 = 37, and it refuses
    // ranges of unequal length.
    const Case cases[] = {
        {"SUMIFS(B1:B6,A1:A6,\"west\")", "ok number 45"},
        {"COUNTIFS(A1:A6,\"west\",B1:B6,\">=10\")", "ok number 2"},
        {"AVERAGEIFS(B1:B6,A1:A6,\"w*\")", "ok number 15"},
        {"MAXIFS(B1:B6,A1:A6,\"<>west\")", "ok number 20"},
        {"MINIFS(B1:B6,A1:A6,\"<>west\")", "ok number 7"},
        {"MAXIFS(B1:B6,A1:A6,\"zz\")", "ok number 0"},
        {"MAXIFS(D1:D2,A1:A2,\"*\")", "ok number -2"},
        {"COUNTIF(A1:A6,\"\")", "ok number 1"},
        {"COUNTIFS(A1:A3,\">1\",B1:B4,\"x\")", "ok error #VALUE!"},
        {"COUNTIFS(A1:A6,\"*\",B1:C3,\"<>\")", "ok number 4"},
        {"SUMIF(A1:A6,\"west\",B1:B6)", "ok number 45"},
        {"SUMIF(A1:A6,\"west\",B1)", "ok number 45"},
        {"SUMIF(A1:A3,\"x\",)", "ok error #REF!"},
        {"SUMIF(B1:B6,\">6\")", "ok number 67"},
        {"SUMIF(A1,\"west\",C1)", "ok number 1"},
        {"AVERAGEIF(A1:A6,\"north\",B1:B6)", "ok number 0"},
        {"AVERAGEIF(A1:A6,\"south\",B1:B6)", "ok error #DIV/0!"},
        {"COUNTIF(B1:B6,\"<8\")", "ok number 2"},
        {"COUNTIF(G1:G5,\"<5\")", "ok number 5"},
        {"COUNTIF({1,2,3},1)", "ok error #REF!"},
        {"SUMIF(A1:A6,1/0,B1:B6)", "ok error #DIV/0!"},
        {"SUMIFS({1,2},A1:A2,\"x\")", "ok error #REF!"},
        {"SUMIF(E1:E3,\"<>1\",E1:E3)", "ok error #N/A"},
        {"COUNTIF(E1:E3,0)", "ok number 1"},
        {"COUNTIF(E1:E3,\"#N/A\")", "ok number 1"},
        {"SUMIF(E1:E3,0,B1:B3)", "ok number 20"},
        {"COUNTIF(F1:F2,\"Nan\")", "ok number 1"},
        {"SUMPRODUCT({1,2},{3,4})", "ok number 11"},
        {"SUMPRODUCT((B1:B3>6)*B1:B3)", "ok number 30"},
        {"SUMPRODUCT(B1:B3,B1:B3)", "ok number 525"},
        {"SUMPRODUCT(B1:B3,B1:B2)", "ok error #VALUE!"},
        {"SUMPRODUCT(E1:E3)", "ok error #N/A"},
        {"SUMPRODUCT(B4:B6)", "ok number 37"},
        {"SUMPRODUCT(3)", "ok number 3"},
        {"COUNTIF(I1:I3,\"ÉCOLE\")", "ok number 1"},
        {"COUNTIF(I1:I3,\"?COLE\")", "ok number 2"},
        {"COUNTIF(I1:I3,\"σ*\")", "ok number 1"},
        {"SUMIF(I1:I3,\"<>école\",B1:B3)", "ok number 25"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

// Too few arguments make the whole evaluation fail, unlike the cases that return an error value. A
// lone range after the target is not enough either, because each criteria range needs its
// criterion.
TEST(CriteriaFunctions, ArityMessages) {
    TestSheet s;
    struct Case { const char* formula; const char* message; };
    const Case cases[] = {
        {"COUNTIF(A1)", "COUNTIF needs args"},
        {"COUNTIFS(A1:A3)", "COUNTIFS needs criteria pairs"},
        {"SUMIFS(A1:A3,B1:B3)", "SUMIFS needs criteria pairs"},
        {"MAXIFS(A1:A3,B1:B3)", "MAXIFS needs target + criteria pairs"},
        {"SUMPRODUCT()", "SUMPRODUCT needs args"},
    };
    for (const Case& c : cases) {
        // Both sides of the failure are checked: the message for the user and the #ERROR! value
        // that the cell would show.
        const EvalResult r = s.eval(c.formula);
        EXPECT_EQ(r.error_text, c.message) << c.formula;
        EXPECT_EQ(testing::describe(r.value), "error #ERROR!") << c.formula;
    }
}

// The formula's own sheet holds 5 in the same three cells. Were the sheet name dropped, the first
// count would be 3 instead of 2.
TEST(CriteriaFunctions, ReadTheSheetWrittenOnTheReference) {
    TestSheet s;
    s.set("A1", Value::number(5));
    s.set("A2", Value::number(5));
    s.set("A3", Value::number(5));
    s.set_other("Sheet2", "A1", Value::number(1));
    s.set_other("Sheet2", "A2", Value::number(2));
    s.set_other("Sheet2", "A3", Value::number(3));
    s.set_other("Sheet2", "B2", Value::number(20));
    EXPECT_EQ(outcome(s.eval("COUNTIF(Sheet2!A1:A3,\">1\")")), "ok number 2");
    // Both ranges must follow their sheet name: the 2 is found in A2 of Sheet2, and the 20 is read
    // beside it in B2.
    EXPECT_EQ(outcome(s.eval("SUMIF(Sheet2!A1:A3,2,Sheet2!B1:B3)")), "ok number 20");
    // Raising this cell from 1 to 7 brings all three above 1, so the same formula must read the
    // cells again and not repeat its earlier answer.
    s.set_other("Sheet2", "A1", Value::number(7));
    EXPECT_EQ(outcome(s.eval("COUNTIF(Sheet2!A1:A3,\">1\")")), "ok number 3");

    FormulaRefs refs;
    std::string error;
    // The recorded range must carry the sheet name as well, or a change on Sheet2 could not be
    // traced to this formula.
    ASSERT_TRUE(analyze_formula("COUNTIF(Sheet2!A1:A3,\">1\")", refs, error)) << error;
    // The size is asserted first, so the element read below exists.
    ASSERT_EQ(refs.ranges.size(), 1u);
    EXPECT_EQ(refs.ranges[0].sheet, "Sheet2");
}

}  // namespace criteria_cases
}  // namespace kestova::compute::internal

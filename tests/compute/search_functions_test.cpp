// FIND, SEARCH, TEXTBEFORE, TEXTAFTER, TEXTSPLIT and the regular-expression functions: the
// ECMAScript grammar as a table of patterns, the iteration rule for empty matches, replacement
// expansion, and expressions and splits that would otherwise hang or exhaust memory.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"
#include "kernels/regex_engine.hpp"

namespace kestova::compute::internal {
namespace search_functions_cases {

using testing::outcome;
using testing::Case;
using testing::check;
using testing::TestSheet;

TEST(SearchFunctions, FindAndSearch) {
    TestSheet s;
    const Case cases[] = {
        {"FIND(\"\",\"abc\",4)", "ok number 4"},
        {"FIND(\"\",\"abc\",5)", "ok error #VALUE!"},
        {"FIND(\"B\",\"abc\")", "ok error #VALUE!"},
        {"SEARCH(\"B\",\"abc\")", "ok number 2"},
        {"SEARCH(\"b*d\",\"abcd\")", "ok number 2"},
        {"SEARCH(\"~*\",\"a*b\")", "ok number 2"},
        {"SEARCH(\"?c\",\"abc\")", "ok number 2"},
        {"FIND(\"é\",\"café\")", "ok number 4"},
        {"FIND(\"É\",\"café\")", "ok error #VALUE!"},
        {"SEARCH(\"É\",\"café\")", "ok number 4"},
        {"SEARCH(\"?É\",\"CAFÉ\")", "ok number 3"},
        {"SEARCH(\"Σ*Σ\",\"xσασ\")", "ok number 2"},
        {"FINDB(\"b\",\"日b\")", "ok number 2"},
        {"FIND(\"a\",\"aba\",2)", "ok number 3"},
        {"FIND(\"a\",\"abc\",0)", "ok error #VALUE!"},
        {"FIND(\"a\",\"abc\",3e9)", "ok error #VALUE!"},
        {"FIND(1/0,\"abc\")", "ok error #DIV/0!"},
        {"SEARCHB(\"x\",\"abc\")", "ok error #VALUE!"},
    };
    check(s, std::begin(cases), std::end(cases));
}

TEST(SearchFunctions, TextBeforeAfterAndSplit) {
    TestSheet s;
    const Case cases[] = {
        {"TEXTBEFORE(\"A-B-C\",\"-\")", "ok text A"},
        {"TEXTBEFORE(\"A-B-C\",\"-\",2)", "ok text A-B"},
        {"TEXTBEFORE(\"A-B-C\",\"-\",-1)", "ok text A-B"},
        {"TEXTBEFORE(\"A-B-C\",\"-\",3)", "ok error #N/A"},
        {"TEXTBEFORE(\"A-B-C\",\"-\",-3)", "ok error #N/A"},
        {"TEXTBEFORE(\"ABC\",\"b\")", "ok text A"},
        {"TEXTBEFORE(\"CAFÉ-Ü\",\"é-\")", "ok text CAF"},
        {"TEXTAFTER(\"CAFÉ-Ü\",\"é-\")", "ok text Ü"},
        {"TEXTAFTER(\"xİy\",\"I\")", "ok text y"},  // lower case İ is i: a byte fewer
        {"TEXTAFTER(\"xİyİz\",\"İ\",-1)", "ok text z"},
        {"TEXTAFTER(\"aaa\",\"aa\",-2)", "ok text a"},
        {"TEXTAFTER(\"aaa\",\"aa\",2)", "ok error #N/A"},
        {"TEXTAFTER(\"A-B-C\",\"-\",-1)", "ok text C"},
        {"TEXTAFTER(\"A-B\",\"\")", "ok error #VALUE!"},
        {"TEXTAFTER(\"A-B\",\"-\",0)", "ok error #VALUE!"},
        {"TEXTAFTER(\"A-B\",\"-\",3e9)", "ok error #N/A"},  // saturates, never wraps to 0
        {"TEXTBEFORE(\"A-B\",\"-\",-3e9)", "ok error #N/A"},
        {"TEXTSPLIT(\"a,b;c\",\",\",\";\")", "ok array 2x2: a b; c "},
        {"TEXTSPLIT(\"abc\",\",\")", "ok text abc"},
        {"TEXTSPLIT(\"a,,b\",\",\")", "ok array 1x3: a  b"},
        {"TEXTSPLIT(\"a;b\",\"\",\";\")", "ok array 2x1: a; b"},
        {"TEXTSPLIT(REPT(\",\",2000)&REPT(\";\",1000),\",\",\";\")", "ok error #NUM!"},
        {"TEXTSPLIT(REPT(\",\",999)&REPT(\";\",1000),\",\",\";\")", "ok error #NUM!"},  // 1001 x 1000
        {"LEN(CONCAT(TEXTSPLIT(REPT(\"a,b;\",999)&\"a,b\",\",\",\";\")))", "ok number 2000"},
    };
    check(s, std::begin(cases), std::end(cases));
    // The filler of a short row is an empty text, not an empty cell.
    const EvalResult r = s.eval("TEXTSPLIT(\"a,b;c\",\",\",\";\")");
    ASSERT_TRUE(r.ok && r.value.is_array());
    EXPECT_TRUE(r.value.arr->values[3].is_text());
}

// The grammar: each pattern against a text, as REGEXTEST and REGEXEXTRACT see them.
TEST(RegexFunctions, EcmaScriptPatternTable) {
    struct Pattern { const char* pattern; const char* text; bool matches; const char* extract; };
    const Pattern patterns[] = {
        {"[0-9]+", "abc123", true, "123"},
        {"\\d+\\s\\w+", "x 12 ab!", true, "12 ab"},
        {"\\bcat\\b", "concat cat", true, "cat"},
        {"a.c", "a\nc", false, ""},            // "." stops at line ends
        {"a.c", "a\xC3\xA9" "c", false, ""},   // "." is one byte: é is two
        {"a..c", "a\xC3\xA9" "c", true, "a\xC3\xA9" "c"},
        {"^abc$", "abc\n", false, ""},        // "$" only at the very end
        {"(?=b)", "ab", true, ""},
        {"a(?!b).", "abac", true, "ac"},
        {"(?<=a)b", "cbab", true, "b"},
        {"a+?", "aaa", true, "a"},
        {"(a)?b\\1", "b", true, "b"},        // a backreference to an unset group matches nothing
        {"(\\w)\\1", "abccd", true, "c"},
        {"[]", "abc", false, ""},             // the empty class matches nothing
        {"[^]", "\n", true, "\n"},            // and its complement everything
        {"\\u0041", "xA", true, "A"},
        {"\\x41", "xA", true, "A"},
        {"a{2,3}", "caaaa", true, "aaa"},
        {"cat|dog", "hotdog", true, "dog"},
        {"[^a-c]+", "abcxyz", true, "xyz"},
        {"(?:ab)+", "ababx", true, "abab"},
        {"x*", "abc", true, ""},
        {"\\.", "a.b", true, "."},
        {"[\\x80-\\xff]+", "a\xC3\xA9" "b", true, "\xC3\xA9"},
    };
    for (const Pattern& p : patterns) {
        const std::unique_ptr<Regex> re = Regex::compile(p.pattern, false);
        ASSERT_NE(re, nullptr) << p.pattern;
        RegexMatch m;
        EXPECT_EQ(re->search(p.text, 0, m), p.matches) << p.pattern;
        if (p.matches) {
            // The whole match, or group 1 for the patterns with groups.
            const std::string got = re->group_count() >= 1 && m.groups[1].matched() ? m.text(p.text, 1) : m.text(p.text, 0);
            EXPECT_EQ(got, p.extract) << p.pattern;
        }
    }
    for (const char* bad : {"(", "[a", "a{2,1}", "*a", "a)", "\\C", "(?<n>a)(?<n>b)"})
        EXPECT_EQ(Regex::compile(bad, false), nullptr) << bad;
    // Ignoring case folds ASCII only.
    RegexMatch m;
    EXPECT_TRUE(Regex::compile("ABC", true)->search("xabc", 0, m));
    EXPECT_FALSE(Regex::compile("\xC3\x89", true)->search("\xC3\xA9", 0, m));  // É against é
    // Nesting and length budgets refuse at compile time.
    EXPECT_EQ(Regex::compile(std::string(300, '(') + "a" + std::string(300, ')'), false), nullptr);
    EXPECT_EQ(Regex::compile(std::string(70000, 'a'), false), nullptr);
}

TEST(RegexFunctions, IterationAndReplacement) {
    const std::unique_ptr<Regex> re = Regex::compile("a*", false);
    std::vector<std::string> seen;
    const std::string text = "baac";
    re->for_each_match(text, [&](const RegexMatch& m) {
        seen.push_back(std::to_string(m.groups[0].begin) + ":" + m.text(text, 0));
        return true;
    });
    // An empty match at 0, "aa" at 1, then the empty matches after it and at the end.
    EXPECT_EQ(seen, (std::vector<std::string>{"0:", "1:aa", "3:", "4:"}));

    const std::unique_ptr<Regex> groups = Regex::compile("(b)(c)?", false);
    RegexMatch m;
    const std::string subject = "abd";
    ASSERT_TRUE(groups->search(subject, 0, m));
    struct Expand { const char* replacement; const char* expected; };
    const Expand expands[] = {
        {"[$&]", "[b]"}, {"$1", "b"}, {"$2", ""}, {"$3", "$3"}, {"$01", "b"}, {"$10", "b0"},
        {"$`|$'", "a|d"}, {"$$1", "$1"}, {"$", "$"}, {"$x", "$x"}, {"$0", "$0"},
    };
    for (const Expand& x : expands) {
        CappedText out;
        EXPECT_TRUE(expand_replacement(x.replacement, m, subject, groups->group_count(), out));
        EXPECT_EQ(out.text(), x.expected) << x.replacement;
    }
}

TEST(RegexFunctions, Results) {
    TestSheet s;
    s.set("A1", Value::error("#N/A"));
    const Case cases[] = {
        {"REGEXTEST(\"abc\",\"B\")", "ok logical FALSE"},
        {"REGEXTEST(\"abc\",\"B\",1)", "ok logical TRUE"},
        {"REGEXTEST(\"abc\",\"B\",\"x\")", "ok error #VALUE!"},
        {"REGEXTEST(\"x\",\"(\")", "ok error #VALUE!"},
        {"REGEXTEST(A1,\"a\")", "ok error #N/A"},
        {"REGEXEXTRACT(\"abc123\",\"[0-9]+\")", "ok text 123"},
        {"REGEXEXTRACT(\"abc\",\"[a-z]\",1)", "ok array 3x1: a; b; c"},
        {"REGEXEXTRACT(\"a\",\"(a)(x)?\",2)", "ok array 1x3: a a "},
        {"REGEXEXTRACT(\"k=v\",\"(\\w)=(\\w)\")", "ok text k"},
        {"REGEXEXTRACT(\"abc\",\"\\d\")", "ok error #N/A"},
        {"REGEXEXTRACT(\"abc\",\"b\",3)", "ok error #VALUE!"},
        {"REGEXEXTRACT(\"abc\",\"B\",0,1)", "ok text b"},
        {"REGEXREPLACE(\"aaa\",\"a\",\"b\",2)", "ok text aba"},
        {"REGEXREPLACE(\"aaa\",\"a\",\"b\")", "ok text bbb"},
        {"REGEXREPLACE(\"aaa\",\"a\",\"b\",4)", "ok text aaa"},
        {"REGEXREPLACE(\"aaa\",\"a\",\"b\",1e300)", "ok text aaa"},
        {"REGEXREPLACE(\"aaa\",\"a\",\"b\",-1)", "ok error #VALUE!"},
        {"REGEXREPLACE(\"abc\",\"x*\",\"-\")", "ok text -a-b-c-"},
        {"REGEXREPLACE(\"John Smith\",\"(\\w+) (\\w+)\",\"$2, $1\")", "ok text Smith, John"},
        {"REGEXREPLACE(\"ab\",\"b\",\"[$`$'$&$$]\")", "ok text a[ab$]"},
        {"REGEXREPLACE(\"ABC\",\"b\",\"x\",0,1)", "ok text AxC"},
    };
    check(s, std::begin(cases), std::end(cases));
}

TEST(RegexFunctions, HostileExpressionsEndCleanly) {
    TestSheet s;
    // Long alternation loops neither recurse on the stack nor give up.
    EXPECT_EQ(outcome(s.eval("REGEXTEST(REPT(\"ab\",16000)&\"c\",\"(a|b)*c\")")), "ok logical TRUE");
    // Catastrophic backtracking hits the budget and ends the formula with the message.
    EXPECT_EQ(outcome(s.eval("REGEXTEST(REPT(\"a\",40)&\"!\",\"^(a+)+$\")")),
              "fail regular expression too complex | error #ERROR!");
    EXPECT_EQ(outcome(s.eval("REGEXREPLACE(REPT(\"a\",30)&\"!\",\"(a|aa)+$\",\"x\")")),
              "fail regular expression too complex | error #ERROR!");
    EXPECT_EQ(outcome(s.eval("IFERROR(REGEXTEST(REPT(\"a\",40)&\"!\",\"^(a+)+$\"),1)")),
              "fail regular expression too complex | error #ERROR!");
    // Each start position stays under its own step limit, but together they would run for
    // minutes: the budget shared by all positions ends them.
    EXPECT_EQ(outcome(s.eval("REGEXTEST(REPT(REPT(\"a\",28)&\"b\",1129),\"(a|aa)*$\")")),
              "fail regular expression too complex | error #ERROR!");
    // Many matches over a long text stay linear.
    EXPECT_EQ(outcome(s.eval("LEN(REGEXREPLACE(REPT(\"ab\",16000),\"b\",\"\"))")), "ok number 16000");
}

}  // namespace search_functions_cases
}  // namespace kestova::compute::internal

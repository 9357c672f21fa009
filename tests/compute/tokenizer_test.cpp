// Tokenizer, whole-reference rewriting and the token cache.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace tokenizer_cases {

// "Name SUM | LParen | Ref A1 | RParen | End"; numbers by number_to_text, sheets as sheet=.
std::string lex(const std::string& text) {
    // Expands whole columns and rows first and then tokenizes, so the expected texts describe both
    // stages together. A:C, for example, appears as two cell references with a colon between them.
    std::string out;
    for (const Tok& t : tokenize(expand_whole_refs(text))) {
        if (!out.empty()) out += " | ";
        out += tok_kind_name(t.kind);
        // A number is printed from its parsed value, not from its spelling, so "1.5e3" shows as
        // 1500. Strings are quoted even when empty, which keeps an empty string visible; other
        // kinds print their text only when they have one.
        if (t.kind == TokKind::Number) out += " " + number_to_text(t.number);
        else if (t.kind == TokKind::String) out += " \"" + t.text + "\"";
        else if (!t.text.empty()) out += " " + t.text;
        // Printed for any kind of token, since a sheet can qualify a name as well as a cell
        // reference.
        if (!t.sheet.empty()) out += " sheet=" + t.sheet;
    }
    return out;
}

std::string lex_error(const std::string& text) {
    // Only LexError is turned into a text. Any other exception leaves the function and fails the
    // calling test, so number conversion failures have to arrive as LexError too.
    try {
        tokenize(expand_whole_refs(text));
    } catch (const LexError& e) {
        return e.what();
    }
    // Matches none of the expected messages, so a formula that wrongly tokenizes is reported as a
    // mismatch.
    return "(no error)";
}

TEST(Tokenizer, Tokens) {
    struct Case { const char* text; const char* tokens; };
    // LOG10 is both a function and a valid cell address. A following "(" makes it a name, even
    // after a space; without one, or with a "$" in front, it is a reference. TAX2023 is a
    // reference because column TAX lies before XFD. A number takes only what fits: "1.5e" gives
    // back the "e", and "1.2.3" splits into 1.2 and 0.3.
    const Case cases[] = {
        {"", "End"},
        {"\"\"", "String \"\" | End"},
        {"\"say \"\"hi\"\"\"", "String \"say \"hi\"\" | End"},
        {"1.5e3", "Number 1500 | End"},
        {"1.5e", "Number 1.5 | Name E | End"},
        {"1.2.3", "Number 1.2 | Number 0.3 | End"},
        {".5", "Number 0.5 | End"},
        {"$A$1+A$1", "Ref A1 | Op + | Ref A1 | End"},
        {"sum(a1)", "Name SUM | LParen | Ref A1 | RParen | End"},
        {"Sheet1!$B$2", "Ref B2 sheet=Sheet1 | End"},
        {"'My ''Q'' sheet'!c3", "Ref C3 sheet=My 'Q' sheet | End"},
        {"Table1[[#Headers],[Qty]]", "StructRef Table1[[#Headers],[Qty]] | End"},
        {"[Qty]*2", "StructRef [Qty] | Op * | Number 2 | End"},
        {"BIN2DEC(1)", "Name BIN2DEC | LParen | Number 1 | RParen | End"},
        {"BIN2DEC", "Name BIN2DEC | End"},
        {"LOG10 (100)", "Name LOG10 | LParen | Number 100 | RParen | End"},
        {"LOG10", "Ref LOG10 | End"},
        {"$LOG10(1)", "Ref LOG10 | LParen | Number 1 | RParen | End"},
        {"TAX2023", "Ref TAX2023 | End"},
        {"norm.s.dist(1)", "Name NORM.S.DIST | LParen | Number 1 | RParen | End"},
        {"T.DIST.2T(1)", "Name T.DIST.2T | LParen | Number 1 | RParen | End"},
        {"T.DIST.2T", "Name T.DIST.2T | End"},
        {"a<=b<>c>=d", "Name A | Op <= | Name B | Op <> | Name C | Op >= | Name D | End"},
        {"{1,2;3}", "LBrace | Number 1 | Comma | Number 2 | Semicolon | Number 3 | RBrace | End"},
        {"50%&\"x\"", "Number 50 | Op % | Op & | String \"x\" | End"},
        {" \t\r\n1", "Number 1 | End"},
        {"\"\xC3\xA9\"", "String \"\xC3\xA9\" | End"},
    };
    for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

// Names follow the file format's rules: letters of any script, digits, "_", "." and "\\", and
// never a cell reference; sheet names before "!" may hold the same letters unquoted.
TEST(Tokenizer, NamesSheetsErrorsAndSpills) {
    struct Case { const char* text; const char* tokens; };
    // What only looks like a cell becomes a name: XFE is one column past the last, XFD, and A0 has
    // no valid row. Names and error literals are put in upper case, "ñ" included, while sheet
    // names keep their spelling. A "#" directly after a reference is a spill mark, not the start
    // of an error.
    const Case cases[] = {
        {"tax_rate*100", "Name TAX_RATE | Op * | Number 100 | End"},
        {"Sales.2024*2", "Name SALES.2024 | Op * | Number 2 | End"},
        {"rate2", "Name RATE2 | End"},
        {"\\net_rate+_x", "Name \\NET_RATE | Op + | Name _X | End"},
        {"XFE1+A0", "Name XFE1 | Op + | Name A0 | End"},
        {"A1", "Ref A1 | End"},
        {"R1C1", "Name R1C1 | End"},
        {"_xlfn.STDEV.S(1)", "Name _XLFN.STDEV.S | LParen | Number 1 | RParen | End"},
        {"a\xC3\xb1o", "Name A\xC3\x91O | End"},
        {"A\xC3\xB1o!B2", "Ref B2 sheet=A\xC3\xB1o | End"},
        {"Data!qtys", "Name QTYS sheet=Data | End"},
        {"'My Sheet'!Total", "Name TOTAL sheet=My Sheet | End"},
        {"Sheet1!XFE1+Sheet1!A4B", "Name XFE1 sheet=Sheet1 | Op + | Name A4B sheet=Sheet1 | End"},
        {"Sheet2!#REF!*2", "Error #REF! | Op * | Number 2 | End"},
        {"ISNA(#n/a)", "Name ISNA | LParen | Error #N/A | RParen | End"},
        {"{1,#DIV/0!;#NULL!,#CALC!}",
         "LBrace | Number 1 | Comma | Error #DIV/0! | Semicolon | Error #NULL! | Comma | Error #CALC! | RBrace | End"},
        {"#VALUE!&#REF!&#NAME?&#NUM!&#SPILL!",
         "Error #VALUE! | Op & | Error #REF! | Op & | Error #NAME? | Op & | Error #NUM! | Op & | Error #SPILL! | End"},
        {"SUM(A1#)", "Name SUM | LParen | Ref A1 | Spill | RParen | End"},
        {"Sheet2!$B$3#", "Ref B3 sheet=Sheet2 | Spill | End"},
        {"Data!B:B", "Ref B1 sheet=Data | Colon | Ref B1048576 | End"},
        {"'My Sheet'!1:2", "Ref A1 sheet=My Sheet | Colon | Ref XFD2 | End"},
    };
    for (const Case& c : cases) EXPECT_EQ(lex(c.text), c.tokens) << c.text;
}

TEST(Tokenizer, WholeColumnsAndRows) {
    struct Case { const char* text; const char* rewritten; };
    // The added half is always absolute and the written half keeps its own "$" or lack of one: A:C
    // becomes A$1:C$1048576, and 3:$3 becomes $A3:$XFD$3. Text is left alone when a side is not a
    // bare column or row (A:C1, ABCD:E, 1.5:2) and inside strings, quoted sheet names and
    // structured references.
    const Case cases[] = {
        {"A:C", "A$1:C$1048576"},
        {"$B:$B", "$B$1:$B$1048576"},
        {"SUM(A:A)", "SUM(A$1:A$1048576)"},
        {"3:3", "$A3:$XFD3"},
        {"3:$3", "$A3:$XFD$3"},
        {"2:5*1", "$A2:$XFD5*1"},
        {"Sheet1!A:A", "Sheet1!A$1:A$1048576"},
        {"'My Sheet'!$1:$3", "'My Sheet'!$A$1:$XFD$3"},
        {"Table1[A:B]", "Table1[A:B]"},
        {"A:C$1", "A:C$1"},
        {"a\xC3\xB1oA:B", "a\xC3\xB1oA:B"},
        {"\"A:C\"&'x:y'!A1", "\"A:C\"&'x:y'!A1"},
        {"ABCD:E", "ABCD:E"},
        {"A:C1", "A:C1"},
        {"$1:$3", "$A$1:$XFD$3"},
        {"1.5:2", "1.5:2"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_whole_refs(c.text), c.rewritten) << c.text;
    // The "$" signs added by the rewriting do not reach the token text, so both spellings end as
    // plain references.
    EXPECT_EQ(lex("A:C"), "Ref A1 | Colon | Ref C1048576 | End");
    EXPECT_EQ(lex("3:$3"), "Ref A3 | Colon | Ref XFD3 | End");
}

TEST(Tokenizer, Failures) {
    struct Case { const char* text; const char* message; };
    // The messages are compared word for word. A number too small for a double, 1e-999, is refused
    // just like one too large, and "$A" fails because the "$" commits to a cell reference that
    // then has no row.
    const Case cases[] = {
        {"\"abc", "unterminated string"},
        {"1&\"", "unterminated string"},
        {"'Sheet", "bad sheet ref"},
        {"'Sheet'A1", "bad sheet ref"},
        {"'Sheet'!", "bad sheet ref target"},
        {"Sheet1!(", "bad sheet ref target"},
        {"Sheet1!$", "bad sheet ref target"},
        {"Sheet1!#x", "bad sheet ref target"},  // a "#" that starts no error literal
        {"Sheet1!#", "bad sheet ref target"},
        {"Table1[Qty", "bad structured ref"},
        {"[[a]", "bad structured ref"},
        {"$A", "bad token near $"},
        {"$", "bad token near $"},
        {".", "invalid stod argument"},
        {"1+.", "invalid stod argument"},
        {"1e999", "stod argument out of range"},
        {"1e-999", "stod argument out of range"},
        {"1#", "bad char: #"},
        {"A1 #", "bad char: #"},
        {"#N/B", "bad char: #"},
        // Outside strings a character that is no letter is shown whole, a broken byte as \xHH.
        {"\xC2\xB1", "bad char: \xC2\xB1"},
        {"1+\xE2\x82\xAC", "bad char: \xE2\x82\xAC"},
        {"\xC3", "bad char: \\xC3"},
        {"\xFF\xFE", "bad char: \\xFF"},
        {"\xE2\x82", "bad char: \\xE2"},
        {"\x01", "bad char: \\x01"},
    };
    for (const Case& c : cases) EXPECT_EQ(lex_error(c.text), c.message) << c.text;
}

TEST(TokenCache, RepeatedTextLexesOnce) {
    const std::string text = "1+2*TokenCacheRepeat";  // unique to this test
    // The counter keeps running across tests, so only the difference from this point means
    // anything.
    const uint64_t before = lex_pass_count();
    const CellGetter cells = [](int32_t, int32_t) { return Value(); };
    for (int i = 0; i < 5000; ++i) evaluate_formula(text, cells);
    // The first evaluation misses and tokenizes; the other 4,999 must find the stored tokens.
    EXPECT_EQ(lex_pass_count() - before, 1u);
    SharedTokens a = tokenize_cached(text);
    SharedTokens b = tokenize_cached(text);
    // Equal pointers show that a hit hands out the stored vector itself and not a copy.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(tokens_of(text).size(), a->size());
}

TEST(TokenCache, FailedTextsAreNotStored) {
    const uint64_t before = lex_pass_count();
    for (int i = 0; i < 3; ++i) EXPECT_THROW(tokenize_cached("\"never closed"), LexError);
    // Each attempt tokenizes again, so the counter also includes passes that end in an exception.
    // A stored failure would leave the difference at 1.
    EXPECT_EQ(lex_pass_count() - before, 3u);
}

TEST(TokenCache, FullCacheIsEmptiedOnTheNextMiss) {
    // Fill past the limit with distinct texts, then one more miss empties it.
    // Each miss adds one entry or, past the limit, empties the cache: this reaches 8191 exactly.
    for (int i = 0; token_cache_size() != 8191; ++i) tokenize_cached("1+" + std::to_string(i) + "+CacheFill");
    // The steps below depend on this exact size, so the test stops if it is not reached.
    ASSERT_EQ(token_cache_size(), 8191u);
    tokenize_cached("CacheFillLast");  // 8191 entries are not more than 8191: nothing emptied
    ASSERT_EQ(token_cache_size(), 8192u);
    // The cache is now over its limit, but the limit is looked at only on a miss, so finding this
    // text removes nothing. The returned pointer also shares ownership of the tokens, which the
    // last two checks rely on.
    SharedTokens kept = tokenize_cached("CacheFillLast");  // a hit keeps everything
    EXPECT_GT(token_cache_size(), 8191u);
    tokenize_cached("CacheFillNextMiss");
    // The miss empties the cache before storing its own entry, so exactly that one is left.
    EXPECT_EQ(token_cache_size(), 1u);
    // A holder keeps its vector after the cache was emptied.
    EXPECT_EQ(kept->back().kind, TokKind::End);
    // The name and the End token.
    EXPECT_EQ(kept->size(), 2u);
}

}  // namespace tokenizer_cases
}  // namespace kestova::compute::internal

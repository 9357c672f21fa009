// VLOOKUP to COUNTBLANK: scans, positions, addresses and the guards on huge indexes.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace lookup_functions_cases {

using testing::outcome;
using testing::TestSheet;

// A1:B5 first column 1, 3, 7, 4, 6 and B the texts b1..b5; D1:E4 10..40 with e1..e4;
// G1:H4 1..4 with h1..h4; J1:J3 =1/0, 0, 5.
void fill(TestSheet& s) {
    // The order is deliberately not ascending, which shows how the approximate scan stops.
    // VLOOKUP(5,A1:B5,2) passes 1 and 3, meets 7 and stops, so it answers b2; choosing the largest
    // value not above 5 from the whole column would find the 4 in row 4 and answer b4.
    const double a[] = {1, 3, 7, 4, 6};
    for (int i = 0; i < 5; ++i) {
        const std::string r = std::to_string(i + 1);
        s.set("A" + r, Value::number(a[i]));
        s.set("B" + r, Value::text("b" + r));
    }
    for (int i = 0; i < 4; ++i) {
        const std::string r = std::to_string(i + 1);
        s.set("D" + r, Value::number(10.0 * (i + 1)));
        s.set("E" + r, Value::text("e" + r));
        s.set("G" + r, Value::number(i + 1));
        s.set("H" + r, Value::text("h" + r));
    }
    // The error stands ahead of the 0 to show that searches step over it: MATCH, XMATCH and
    // XLOOKUP find 0 at position 2, and COUNTIF counts one cell. TEXTJOIN over the same cells
    // passes the error on instead.
    s.set("J1", Value::error("#DIV/0!"));
    s.set("J2", Value::number(0));
    s.set("J3", Value::number(5));
    s.set("L1", Value::text("ABC"));
    // A literal star. The exact VLOOKUP for "a*" must return this cell; if it read the key as a
    // wildcard, ABC one row above would match first.
    s.set("L2", Value::text("a*"));
    s.set("L3", Value::text("Banana"));
    // M1:P1 falls from 9 to 3. MATCH(6,M1:P1,-1) therefore stops at 7, position 2. The ascending
    // scan of HLOOKUP(7,M1:P1,1) meets 9 at once and finds nothing, while a key of 10 runs through
    // to the final 3.
    s.set("M1", Value::number(9));
    s.set("N1", Value::number(7));
    s.set("O1", Value::number(5));
    s.set("P1", Value::number(3));
    // R2 is left unset between the two texts, so TEXTJOIN gives x-z when it ignores empties and
    // x--z when it keeps them.
    s.set("R1", Value::text("x"));
    s.set("R3", Value::text("z"));
    // COUNTBLANK(R1:S3) reaches 3 through this empty text and the unset R2 and S3. The single
    // space in S2 is not blank.
    s.set("S1", Value::text(""));
    s.set("S2", Value::text(" "));
}

TEST(LookupFunctions, Results) {
    TestSheet s;
    fill(s);
    struct Case { const char* formula; const char* expected; };
    // Indexes outside the range give #REF!, including 0, 3e9 and -2147483648, so a large number
    // must be tested before it is narrowed to an integer. With a single row, the one index of
    // INDEX counts columns: INDEX(M1:P1,3) is 5. ADDRESS quotes a sheet name holding a space or an
    // apostrophe and doubles the apostrophe, and its row limit shows at 1048577.
    const Case cases[] = {
        {"VLOOKUP(5,A1:B5,2)", "ok text b2"},
        {"VLOOKUP(6,A1:B5,2,FALSE)", "ok text b5"},
        {"VLOOKUP(5,A1:B5,2,0)", "ok error #N/A"},
        {"VLOOKUP(5,A1:B5,0)", "ok error #REF!"},
        {"VLOOKUP(5,A1:B5,3)", "ok error #REF!"},
        {"VLOOKUP(1,A1:B3,1e12)", "ok error #REF!"},
        {"VLOOKUP(1,{1,2},1)", "ok number 1"},
        {"VLOOKUP(1/0,A1:B5,1)", "ok error #DIV/0!"},
        {"VLOOKUP(\"abc\",L1:L3,1,0)", "ok text ABC"},
        {"VLOOKUP(\"a*\",L1:L3,1,0)", "ok text a*"},
        {"HLOOKUP(7,M1:P1,1)", "ok error #N/A"},
        {"HLOOKUP(10,M1:P1,1)", "ok number 3"},
        {"HLOOKUP(9,M1:P1,1,0)", "ok number 9"},
        {"HLOOKUP(9,M1:P1,2,0)", "ok error #REF!"},
        {"MATCH(0,J1:J3,0)", "ok number 2"},
        {"MATCH(\"ÉCOLE\",{\"x\",\"école\"},0)", "ok number 2"},
        {"XMATCH(\"É*\",{\"a\",\"été\"},2)", "ok number 2"},
        {"VLOOKUP(\"ÉTÉ\",{\"été\",1},2,FALSE)", "ok number 1"},
        {"MATCH(6,M1:P1,-1)", "ok number 2"},
        {"MATCH(25,D1:D4)", "ok number 2"},
        {"MATCH(5,D1:D4)", "ok error #N/A"},
        {"MATCH(10,D1:E4,0)", "ok number 1"},
        {"COUNTIF(J1:J3,0)", "ok number 1"},
        {"INDEX(A1:B5,2,3)", "ok error #REF!"},
        {"INDEX(A1:B5,2,2)", "ok text b2"},
        {"INDEX(M1:P1,3)", "ok number 5"},
        {"INDEX(A1:A5,3)", "ok number 7"},
        {"INDEX(A1:B5,1,3e9)", "ok error #REF!"},
        {"INDEX(A1:B5,-2147483648,1)", "ok error #REF!"},
        {"INDEX(A1:B5,0,1)", "ok error #REF!"},
        {"ROW(B5:C9)", "ok number 5"},
        {"ROW()", "ok error #N/A"},
        {"COLUMN(C2)", "ok number 3"},
        {"ROWS(A1:B5)", "ok number 5"},
        {"COLUMNS(A1:B5)", "ok number 2"},
        {"ROWS({1,2})", "ok number 1"},
        {"ADDRESS(5,28,1,1,\"Year's\")", "ok text 'Year''s'!$AB$5"},
        {"ADDRESS(5,28,1,1,\"My Sheet\")", "ok text 'My Sheet'!$AB$5"},
        {"ADDRESS(5,28,1,1,\"Data\")", "ok text Data!$AB$5"},
        {"ADDRESS(5,3,4,0)", "ok text R[5]C[3]"},
        {"ADDRESS(5,3,1,0)", "ok text R5C3"},
        {"ADDRESS(5,3,2)", "ok text C$5"},
        {"ADDRESS(5,3,3)", "ok text $C5"},
        {"ADDRESS(5,28)", "ok text $AB$5"},
        {"ADDRESS(1048577,1)", "ok error #VALUE!"},
        {"ADDRESS(1,1,5)", "ok error #VALUE!"},
        {"ADDRESS(1e300,1)", "ok error #VALUE!"},
        {"CHOOSE(2,\"a\",\"b\",1/0)", "ok text b"},
        {"CHOOSE(4,1,2,3)", "ok error #VALUE!"},
        {"HYPERLINK(\"http://x\",Z9)", "ok text http://x"},
        {"HYPERLINK(\"http://x\",\"site\")", "ok text site"},
        {"XLOOKUP(25,D1:D4,E1:E4,,-1)", "ok text e2"},
        {"XLOOKUP(25,D1:D4,E1:E4,,1)", "ok text e3"},
        {"XLOOKUP(25,D1:D4,E1:E4,\"none\")", "ok text none"},
        {"XLOOKUP(25,D1:D4,E1:E4,,0)", "ok empty"},
        {"XLOOKUP(25,D1:D4,E1:E4)", "ok error #N/A"},
        {"XLOOKUP(30,D1:D4,E1:E4,1/0)", "ok text e3"},
        {"XLOOKUP(40,D1:D4,E1:E3)", "ok error #N/A"},
        {"XLOOKUP(20,D1:D4,M1:P1)", "ok number 7"},
        {"XLOOKUP(0,J1:J3,G1:G3)", "ok number 2"},
        {"XMATCH(5,{1,5})", "ok number 2"},
        {"XMATCH(\"b*\",L1:L3,2)", "ok number 3"},
        {"XMATCH(\"1*\",D1:D4,2)", "ok number 1"},
        {"XMATCH(0,J1:J3)", "ok number 2"},
        {"LOOKUP(2.5,G1:G4,H1:H4)", "ok text h2"},
        {"LOOKUP(0,G1:G4,H1:H4)", "ok error #N/A"},
        {"LOOKUP(9,G1:G4,H1:H4)", "ok text h4"},
        {"LOOKUP(9,G1:G4,H1:H2)", "ok error #N/A"},
        {"LOOKUP(3,G1:G4)", "ok number 3"},
        {"TEXTJOIN(\", \",TRUE,{\"a\",\"b\"})", "ok text a, b"},
        {"TEXTJOIN(\"-\",TRUE,R1:R3)", "ok text x-z"},
        {"TEXTJOIN(\"-\",FALSE,R1:R3)", "ok text x--z"},
        {"TEXTJOIN(\"-\",\"x\",\"a\",\"\",\"b\")", "ok text a--b"},
        {"TEXTJOIN(\"-\",TRUE,J1:J3)", "ok error #DIV/0!"},
        {"COUNTBLANK(R1:S3)", "ok number 3"},
        {"COUNTBLANK()", "ok error #REF!"},
        {"COUNTBLANK({1})", "ok error #REF!"},
    };
    // The XLOOKUP rows separate three fallbacks: with no fourth argument a failed search gives
    // #N/A, an empty one gives an empty value, and a given one is returned. A successful search
    // ignores the fallback, so 1/0 there does no harm. A match beyond the end of the return range
    // is #N/A: 40 is the fourth key, but E1:E3 has three cells. A column may be paired with a row,
    // as 20 in D1:D4 picks the second cell of M1:P1, 7.
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

// XLOOKUP with a return rectangle of several rows and columns answers the matched record: the
// row of a lookup down a column, the column of a lookup along a row; one row or column still
// gives one cell.
TEST(LookupFunctions, XlookupReturnsTheMatchedRecord) {
    TestSheet s;
    const char* fruit[] = {"apple", "banana", "cherry", "date", "elder"};
    for (int i = 0; i < 5; ++i) {
        const std::string r = std::to_string(i + 1);
        s.set("A" + r, Value::number(10.0 * (i + 1)));
        s.set("B" + r, Value::text(fruit[i]));
        // The second term lowers row 2 alone, from 0.5 to 0.25, so the column reads 0.25, 0.25,
        // 0.75, 1, 1.25. These are exact in binary, which keeps the printed sums exact.
        s.set("C" + r, Value::number(0.25 * (i + 1) - 0.25 * (i == 1)));
    }
    // E1:G3 keys p, q, r along row 1 with two rows below each.
    const char* keys[] = {"p", "q", "r"};
    for (int c = 0; c < 3; ++c) {
        // Builds the one-letter column names E, F and G from the index.
        const std::string col(1, static_cast<char>('E' + c));
        s.set(col + "1", Value::text(keys[c]));
        s.set(col + "2", Value::number(c + 1));
        s.set(col + "3", Value::number(100 * (c + 1)));
    }
    struct Case { const char* formula; const char* expected; };
    // In the expected text, spaces part the columns of an array and semicolons its rows. SUM skips
    // the text in a record: 20, banana and 0.25 add up to 20.25, and key p gives 1 + 100 = 101.
    // The key 35 lies between two rows, so mode 1 answers the record of 40 and mode -1 that of 30.
    const Case cases[] = {
        {"XLOOKUP(20,A1:A5,A1:C5)", "ok array 1x3: 20 banana 0.25"},
        {"SUM(XLOOKUP(20,A1:A5,A1:C5))", "ok number 20.25"},
        {"XLOOKUP(50,A1:A5,B1:C5)", "ok array 1x2: elder 1.25"},
        {"XLOOKUP(35,A1:A5,A1:C5,,1)", "ok array 1x3: 40 date 1"},
        {"XLOOKUP(35,A1:A5,A1:C5,,-1,-1)", "ok array 1x3: 30 cherry 0.75"},
        {"XLOOKUP(99,A1:A5,A1:C5,\"none\")", "ok text none"},
        {"XLOOKUP(99,A1:A5,A1:C5)", "ok error #N/A"},
        {"XLOOKUP(20,A1:A5,B1:B5)", "ok text banana"},
        {"XLOOKUP(50,A1:A5,A1:C3)", "ok error #N/A"},  // the record rows end before the match
        {"XLOOKUP(\"q\",E1:G1,E1:G3)", "ok array 3x1: q; 2; 200"},
        {"XLOOKUP(\"r\",E1:G1,E2:G2)", "ok number 3"},
        {"SUM(XLOOKUP(\"p\",E1:G1,E2:G3))", "ok number 101"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

TEST(LookupFunctions, ReadTheSheetWrittenOnTheReference) {
    TestSheet s;
    s.set("A1", Value::number(2));
    // A decoy: the key 2 is in row 1 here but in row 2 of Sheet2. A lookup that dropped the sheet
    // name would answer "own sheet" instead of "second", and MATCH would give 1 instead of 2.
    s.set("B1", Value::text("own sheet"));
    s.set_other("Sheet2", "A1", Value::number(1));
    s.set_other("Sheet2", "A2", Value::number(2));
    s.set_other("Sheet2", "B2", Value::text("second"));
    EXPECT_EQ(outcome(s.eval("VLOOKUP(2,Sheet2!A1:B3,2,0)")), "ok text second");
    EXPECT_EQ(outcome(s.eval("MATCH(2,Sheet2!A1:A3,0)")), "ok number 2");
    EXPECT_EQ(outcome(s.eval("INDEX(Sheet2!A1:B3,2,2)")), "ok text second");
    EXPECT_EQ(outcome(s.eval("HLOOKUP(1,Sheet2!A1:A2,2,0)")), "ok number 2");
    // The same formula is evaluated again after the edit, so a result or range kept from the first
    // run would show up as "second".
    s.set_other("Sheet2", "B2", Value::text("edited"));
    EXPECT_EQ(outcome(s.eval("VLOOKUP(2,Sheet2!A1:B3,2,0)")), "ok text edited");

    FormulaRefs refs;
    std::string error;
    ASSERT_TRUE(analyze_formula("VLOOKUP(2,Sheet2!A1:B3,2,0)", refs, error)) << error;
    // Must be an ASSERT, since the lines below index the first element.
    ASSERT_EQ(refs.ranges.size(), 1u);
    EXPECT_EQ(refs.ranges[0].sheet, "Sheet2");
    // Row numbers in the reference are zero-based: A1:B3 ends at row 3, stored as 2.
    EXPECT_EQ(refs.ranges[0].last_row, 2);
}

TEST(LookupFunctions, LongListsSearchInBothDirections) {
    TestSheet s;
    s.track_cells = false;
    for (int r = 1; r <= 9000; ++r) {
        // Each multiple of 7 is replaced by 7, so the key 7 stands in rows 7, 14 and so on to
        // 8995, while the other rows hold their own number. A forward search ends at row 7 and a
        // backward one at row 8995. SUMIFS adds those row numbers: 7 * (1 + ... + 1285) = 5783785.
        s.set("A" + std::to_string(r), Value::number(r % 7 == 0 ? 7 : r));
        s.set("B" + std::to_string(r), Value::number(r));
    }
    // 8500 is not a multiple of 7, so the sum above is unaffected. Overwriting it removes the
    // number 8500 from the list, and the search for it in the table falls back to "short".
    s.set("A8500", Value::text("Needle"));
    struct Case { const char* formula; const char* expected; };
    const Case cases[] = {
        {"XLOOKUP(7,A1:A9000,B1:B9000)", "ok number 7"},
        {"XLOOKUP(7,A1:A9000,B1:B9000,,0,-1)", "ok number 8995"},
        {"XMATCH(\"need*\",A1:A9000,2)", "ok number 8500"},
        {"XMATCH(\"need*\",A1:A9000,2,-1)", "ok number 8500"},
        {"XLOOKUP(8999,A1:A9000,B1:B9000,,1)", "ok number 8999"},
        {"XLOOKUP(8500,A1:A9000,B1:B8000,\"short\")", "ok text short"},
        {"SUMIFS(B1:B9000,A1:A9000,7)", "ok number 5783785"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(s.eval(c.formula)), c.expected) << c.formula;
}

TEST(LookupFunctions, ArityMessages) {
    TestSheet s;
    struct Case { const char* formula; const char* message; };
    // These calls fail outright with a message. ROW() and COUNTBLANK() are absent because they
    // yield the error values #N/A and #REF! instead, as the Results table shows.
    const Case cases[] = {
        {"VLOOKUP(1,A1:B2)", "VLOOKUP needs 3 args"},
        {"HLOOKUP(1)", "HLOOKUP needs 3 args"},
        {"MATCH(1)", "MATCH needs 2 args"},
        {"INDEX(A1)", "INDEX needs >=2 args"},
        {"ROWS()", "ROWS needs a range"},
        {"CHOOSE(1)", "CHOOSE needs >=2 args"},
        {"HYPERLINK()", "HYPERLINK needs a link"},
        {"XLOOKUP(1,A1:A2)", "XLOOKUP needs >=3 args"},
        {"XMATCH(1)", "XMATCH needs >=2 args"},
        {"LOOKUP(1)", "LOOKUP needs >=2 args"},
        {"TEXTJOIN(\",\",1)", "TEXTJOIN needs >=3 args"},
    };
    for (const Case& c : cases) EXPECT_EQ(s.eval(c.formula).error_text, c.message) << c.formula;
}

}  // namespace lookup_functions_cases
}  // namespace kestova::compute::internal

// The editing commands: the shared text routines, AutoSum, fill, find and replace, change case,
// merge, sheets, names and Go To, the clipboard and macros; the dialog commands run against the
// main window with their dialogs answered through the toolkit's test seam.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "calc_support.hpp"
#include "kstv_ui_test.h"
#include "calc_window.hpp"
#include "edit_routines.hpp"
#include "main_window.hpp"
#include "style_attributes.hpp"
#include "text_helpers.hpp"

namespace kestova::calc::test {
namespace {

// ---- Text routines ----

TEST(EditRoutines, TsvQuoteAndParse) {
    // A field is quoted when it holds a line break or a quote, and quotes inside it are doubled.
    // Plain and empty fields stay bare.
    EXPECT_EQ(tsv_quote("plain"), "plain");
    EXPECT_EQ(tsv_quote(""), "");
    EXPECT_EQ(tsv_quote("ab\ncd"), "\"ab\ncd\"");
    EXPECT_EQ(tsv_quote("say \"hi\""), "\"say \"\"hi\"\"\"");
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> table;
    };
    // A quote opens a quoted field only at the field's start, so a"b"c keeps its quotes, while
    // "ab"c loses them and joins the rest. Inside quotes, tabs and line breaks are content, and an
    // unclosed quote runs to the end of the text. A final line break ends the last row without
    // starting another, so "\r\n" is one row with one empty cell, whereas empty text has no rows.
    const Case cases[] = {
        {"a\tb\nc", {{"a", "b"}, {"c"}}},
        {"x\t\"ab\ncd\"\r\n\t=B3\r\n", {{"x", "ab\ncd"}, {"", "=B3"}}},
        {"\"ab\"c\ta\"b\"c", {{"abc", "a\"b\"c"}}},
        {"a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
        {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
        {"\"unclosed\tstill", {{"unclosed\tstill"}}},
        {"", {}},
        {"\r\n", {{""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tsv_parse(c.text), c.table);
    }
}

TEST(EditRoutines, SourceTagIsReadIn64Bits) {
    struct Case {
        const char* text;
        bool present, internal;
        int32_t col, row;
        const char* rest;
    };
    // The tag holds the zero-based column and row of the copied block's corner. `present` means
    // that the bracket and its CR LF were found, and then the tag is removed from `rest` even if
    // its numbers are useless. `internal` also needs a comma and a position on the grid, at most
    // 16383 and 1048575. So 16384,0 is present but not internal.
    const Case cases[] = {
        {"[KSTV-SRC:1,2]\r\nx", true, true, 1, 2, "x"},
        {"[KSTV-SRC: +3,-0]\r\nx", true, true, 3, 0, "x"},
        {"[KSTV-SRC:abc,4]\r\nx", true, true, 0, 4, "x"},                 // no number reads 0
        {"[KSTV-SRC:99999999999,-5]\r\nx", true, false, 0, 0, "x"},       // outside the grid
        {"[KSTV-SRC:16384,0]\r\nx", true, false, 0, 0, "x"},
        {"[KSTV-SRC:0,1048576]\r\nx", true, false, 0, 0, "x"},
        {"[KSTV-SRC:99999999999999999999999999,1]\r\nx", true, false, 0, 0, "x"},
        {"[KSTV-SRC:12]\r\nx", true, false, 0, 0, "x"},                   // no comma
        {"[KSTV-SRC:1,2]\nx", false, false, 0, 0, "[KSTV-SRC:1,2]\nx"},  // no "]" CR LF
        {"[KSTV-SRC:", false, false, 0, 0, "[KSTV-SRC:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SourceTag tag = parse_source_tag(c.text);
        EXPECT_EQ(tag.present, c.present);
        EXPECT_EQ(tag.internal, c.internal);
        // The column and row count only for an internal tag; the zeros in the other table rows are
        // fillers and are not compared.
        if (c.internal) {
            EXPECT_EQ(tag.col, c.col);
            EXPECT_EQ(tag.row, c.row);
        }
        EXPECT_EQ(tag.rest, c.rest);
    }
}

TEST(EditRoutines, IntTokensAreReadIn64Bits) {
    struct Case {
        const char* token;
        bool fits;
        std::vector<int32_t> list;  // after the call, starting from {7}
    };
    const Case cases[] = {
        {"", true, {7}},  // nothing to append
        {"12", true, {7, 12}},
        {" -3x", true, {7, -3}},
        {"abc", true, {7, 0}},  // atoi reads no digits as 0
        {"2147483647", true, {7, 2147483647}},
        {"-2147483648", true, {7, -2147483647 - 1}},
        {"2147483648", false, {7}},  // atoi would wrap it
        {"99999999999999999999999", false, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        std::string token = c.token;
        // Starting with one entry shows that a number is appended and that a rejected token leaves
        // the earlier entries alone.
        std::vector<int32_t> list{7};
        EXPECT_EQ(parse_int_token(token, list), c.fits);
        EXPECT_EQ(list, c.list);
        // The token is emptied whether or not the number fitted, so a caller can go on collecting
        // the next one in the same string.
        EXPECT_TRUE(token.empty());
    }
}

TEST(EditRoutines, FileDigestFailsOnUnreadableFiles) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::string dir = ::testing::TempDir() + "calc-sha-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/book.xlsx";
    // The stream is a temporary, so it is closed and its bytes are written out at the end of this
    // statement, before the digest reads the file.
    std::ofstream(path, std::ios::binary) << "abc";
    uint8_t digest[32];
    ASSERT_TRUE(file_sha256(path, digest));
    // The thumbprint prints the digest as groups of four hex digits. Fourteen characters are three
    // groups with two blanks, enough to recognise the SHA-256 of "abc".
    EXPECT_EQ(thumbprint_text(digest).substr(0, 14), "BA78 16BF 8F01");
    // A missing file or a folder is a failure, not the digest of no bytes.
    EXPECT_FALSE(file_sha256(dir + "/missing.xlsx", digest));
    EXPECT_FALSE(file_sha256(dir, digest));
    // The buffer still held the digest of "abc" from the first call. All 32 bytes being zero shows
    // that a failed call clears it and leaves no stale digest behind.
    EXPECT_EQ(std::count(digest, digest + 32, 0), 32);
    std::filesystem::remove_all(dir);
}

TEST(EditRoutines, ReplaceCaseAndNames) {
    struct Replace {
        const char* text;
        const char* pattern;
        const char* with;
        bool match_case;
        const char* result;
        int64_t count;
    };
    // Matches are taken from left to right without overlap: in "aaa" the first two letters become
    // b and the third is left over, giving "ba" and a count of 1. An empty pattern matches
    // nothing. Formulas are treated as plain text, so "a1" also hits the reference in =SUM(A1:A3).
    const Replace replaces[] = {
        {"Cat CAT", "cat", "dog", false, "dog dog", 2},
        {"Cat CAT", "cat", "dog", true, "Cat CAT", 0},
        {"aaa", "aa", "b", false, "ba", 1},
        {"ABab", "ab", "x", false, "xx", 2},
        {"ABab", "ab", "x", true, "ABx", 1},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9", "e", false, "\xC3\x89te", 1},  // only A-Z fold
        {"=SUM(A1:A3)", "a1", "B1", false, "=SUM(B1:A3)", 1},
        {"abc", "", "x", false, "abc", 0},
    };
    for (const Replace& r : replaces) {
        SCOPED_TRACE(r.text);
        // Starting at -1 shows that the count is written even when it is 0.
        int64_t count = -1;
        EXPECT_EQ(replace_all_occurrences(r.text, r.pattern, r.with, r.match_case, &count), r.result);
        EXPECT_EQ(count, r.count);
    }
    struct Case {
        const char* text;
        int32_t mode;
        const char* result;
    };
    // Mode 0 is upper case, 1 lower case, 2 capitals at word starts, 3 capitals at sentence starts
    // and 4 swapped case. In mode 2 a letter after anything but a letter starts a word, hence
    // "It'S" and "2Nd". Bytes of non-ASCII letters stay unchanged but count as letters, so the t
    // after the first accented letter remains small.
    const Case cases[] = {
        {"hello World", 0, "HELLO WORLD"}, {"Hello WORLD", 1, "hello world"},
        {"it's a 2nd try", 2, "It'S A 2Nd Try"}, {"one. two! three? four, five", 3, "One. Two! Three? Four, five"},
        {"aBc", 4, "AbC"},                  {"\xC3\xA9t\xC3\xA9 ok", 2, "\xC3\xA9t\xC3\xA9 Ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(convert_case(c.text, c.mode), c.result);
    }
    // Blanks and hyphens become underscores, and a first character that cannot start a name, here
    // a digit or a dot, gets an underscore before it. Parentheses and the asterisk are dropped, so
    // "(*)" leaves an empty string that callers must expect.
    EXPECT_EQ(sanitize_defined_name("2024 Sales-Q1"), "_2024_Sales_Q1");
    EXPECT_EQ(sanitize_defined_name(" Net (EUR) "), "Net_EUR");
    EXPECT_EQ(sanitize_defined_name("Total Sales"), "Total_Sales");
    EXPECT_EQ(sanitize_defined_name(".5"), "_.5");
    EXPECT_EQ(sanitize_defined_name("(*)"), "");
    EXPECT_EQ(sanitize_defined_name("\xC3\xA1rea"), "\xC3\xA1rea");
    // Columns count from 0 and either letter case is read. AA follows the 26 single letters, hence
    // 26. Beyond XFD, on a digit or on empty text the answer is -1.
    EXPECT_EQ(column_index("AA"), 26);
    EXPECT_EQ(column_index("a"), 0);
    EXPECT_EQ(column_index("XFD"), 16383);
    EXPECT_EQ(column_index("XFE"), -1);
    EXPECT_EQ(column_index("A1"), -1);
    EXPECT_EQ(column_index(""), -1);
    EXPECT_EQ(column_index("ZZZZZZZZZZZZZZZZZZZZ"), -1);  // no overflow
    EXPECT_EQ(trim_blanks("  \tData \r\n"), "Data");
    // Four bytes hold the longest UTF-8 sequence and leave no room for a terminator, which is why
    // the string below is built from the returned length.
    char bytes[4];
    struct Utf8 {
        uint32_t cp;
        int32_t n;
        const char* bytes;
    };
    for (const Utf8& u : {Utf8{0x41, 1, "A"}, Utf8{0xE9, 2, "\xC3\xA9"}, Utf8{0x20AC, 3, "\xE2\x82\xAC"},
                          Utf8{0x1F600, 4, "\xF0\x9F\x98\x80"}}) {
        ASSERT_EQ(cp_to_utf8(u.cp, bytes), u.n);
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(u.n)), u.bytes);
    }
}

TEST(EditRoutines, MacroTextLines) {
    // Stands in for the command table, so the parser can be tested without a window; any other id
    // counts as unknown.
    const auto known = [](const std::string& id) { return id == "font.bold" || id == "font.italic"; };
    std::vector<std::string> steps;
    std::string unknown;
    EXPECT_EQ(parse_macro_text("# comment\nfont.bold   # remark\n\n  \t\r\nfont.italic\r\n", known, &steps, &unknown), 0);
    EXPECT_EQ(steps, (std::vector<std::string>{"font.bold", "font.italic"}));
    EXPECT_EQ(parse_macro_text("# comment\nfont.bold\n tools.macros \n", known, &steps, &unknown), 3);
    EXPECT_EQ(unknown, "tools.macros");
    EXPECT_EQ(parse_macro_text("# only comments\n", known, &steps, &unknown), 0);
    // The steps are replaced by each successful call, not added to: nothing from the earlier texts
    // is left.
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(macro_line_error(3, "tools.macros", false),
              "Line 3: unknown command \"tools.macros\".\nFix the line or remove it.");
    EXPECT_EQ(macro_line_error(12, "x.y", true),
              "L\xC3\xADnea 12: comando desconocido \xC2\xABx.y\xC2\xBB.\nCorrija la l\xC3\xADnea o elim\xC3\xADnela.");
    // A long id is shown whole.
    const std::string long_id(400, 'q');
    EXPECT_NE(macro_line_error(1, long_id, false).find(long_id + "\"."), std::string::npos);
}

// ---- Commands that need no dialog ----

class EditGrid : public GridTest {
protected:
    // The language is set after the base set-up so that nothing there can override it. The tests
    // compare English status texts word for word.
    void SetUp() override {
        GridTest::SetUp();
        grid.spanish = false;
    }
    // Returns what was entered, such as "=A1*2", not the value shown. Tests can therefore check
    // how references were shifted.
    std::string in(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_input(c, r);
    }
    // Starts at `from` and stretches to `to`, so `from` remains the anchor. Swapping the arguments
    // covers the same cells but exchanges anchor and cursor.
    void select(const char* from, const char* to) {
        go(from);
        int32_t c = 0, r = 0;
        ref(to, &c, &r);
        grid.extend_selection_to(c, r);
    }
};

TEST_F(EditGrid, AutoSumFindsTheBlockOrTotalsTheSelection) {
    set("B1", "Amount");
    for (const char* a1 : {"B2", "B3", "B4", "B5"}) set(a1, "1");
    go("B6");
    grid.dispatch("edit.autosum");
    // The block above is taken as far as it is filled, so the header in B1 is part of the range.
    // SUM skips its text.
    EXPECT_EQ(in("B6"), "=SUM(B1:B5)");
    EXPECT_EQ(at(), "B6");
    // A single step shows that set() records no undo. Counts of the undo stack in these tests
    // therefore measure the commands alone.
    EXPECT_EQ(grid.undo_stack.size(), 1u);

    go("D1");  // nothing above or to the left: nothing written, the step still taken
    grid.autosum("SUM");
    EXPECT_EQ(in("D1"), "");
    EXPECT_EQ(grid.undo_stack.size(), 2u);

    set("F3", "2");
    set("G3", "3");
    // Nothing stands above H3, so the filled run to its left is totalled.
    go("H3");
    grid.autosum("MAX");
    EXPECT_EQ(in("H3"), "=MAX(F3:G3)");

    // A selection within one row puts its total in the next cell to the right. One with several
    // rows, like B2:C3 below, puts a single total for the whole block under its first column, in
    // B4.
    select("B2", "D2");
    grid.autosum("SUM");
    EXPECT_EQ(in("E2"), "=SUM(B2:D2)");
    EXPECT_EQ(at(), "E2");
    select("B2", "C3");
    grid.autosum("COUNT");
    EXPECT_EQ(in("B4"), "=COUNT(B2:C3)");
    EXPECT_EQ(at(), "B4");

    // At the grid's edge there is no cell for the total.
    grid.set_active_cell(3, kMaxRow - 1);
    grid.extend_selection_to(3, kMaxRow);
    grid.autosum("SUM");
    // The total would belong in the row after kMaxRow. The cursor staying on the last row shows
    // that no step outside the grid was made.
    EXPECT_EQ(grid.cursor_row, kMaxRow);

    grid.sheet_protected = true;
    // Taking the depth before the call lets the test show that a refused command leaves no empty
    // undo step.
    const size_t depth = grid.undo_stack.size();
    go("B7");
    grid.autosum("SUM");
    EXPECT_EQ(in("B7"), "");
    EXPECT_EQ(grid.undo_stack.size(), depth);
    EXPECT_EQ(grid.status_text, "The sheet is protected. Unprotect it to edit.");
}

TEST_F(EditGrid, FillDownAndRightShiftFormulas) {
    set("A1", "3");
    set("C1", "=A1*2");
    // With one cell selected, Ctrl+D copies the cell above it, and the relative reference moves
    // down by one row.
    go("C2");
    grid.on_key('D', true, false);
    EXPECT_EQ(in("C2"), "=A2*2");
    set("E1", "5");
    // fill_down reads the row above the selection, here E1, and copies it into every selected row.
    // The command in the fill popup works differently: it copies from the top row of the selection
    // itself.
    select("E2", "E4");
    grid.fill_down();
    EXPECT_EQ(in("E4"), "5");  // no series
    select("F2", "F3");  // F1 empty: the column keeps what it holds
    set("F3", "keep");
    grid.fill_down();
    EXPECT_EQ(in("F3"), "keep");
    set("A5", "=$A$1+B5");
    // The source is A5, left of the selection. $A$1 is absolute and stays, while B5 moves by one
    // column for B5 and by two for C5.
    select("B5", "C5");
    grid.on_key('R', true, false);
    EXPECT_EQ(in("B5"), "=$A$1+C5");
    EXPECT_EQ(in("C5"), "=$A$1+D5");
    const size_t depth = grid.undo_stack.size();
    select("A1", "B1");  // first row: nothing above
    grid.fill_down();
    EXPECT_EQ(grid.undo_stack.size(), depth);
}

TEST_F(EditGrid, FillCommitsTheOpenEditFirst) {
    set("C1", "=A1*2");
    go("C2");
    // The fill overwrites the very cell being edited. Closing the edit first stores 42 as an undo
    // step of its own; otherwise the typed text could not be brought back.
    grid.begin_edit("42");
    grid.fill_down();
    EXPECT_EQ(in("C2"), "=A2*2");
    EXPECT_FALSE(grid.editing);
    grid.undo();
    EXPECT_EQ(in("C2"), "42");  // what was typed is kept, one step before the fill

    // Ctrl+D and Ctrl+R typed while the edit is open do the same.
    set("E1", "=A1+1");
    go("E2");
    grid.begin_edit("17");
    grid.on_key('D', true, false);
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(in("E2"), "=A2+1");
    grid.undo();
    EXPECT_EQ(in("E2"), "17");
    set("G1", "=F1");
    go("H1");
    grid.begin_edit("18");
    grid.on_key('R', true, false);
    EXPECT_EQ(in("H1"), "=G1");
    grid.undo();
    EXPECT_EQ(in("H1"), "18");
}

TEST_F(EditGrid, ProtectedSheetRefusesContentCommands) {
    set("A1", "abc");
    set("A2", "=1");
    go("A1");
    grid.extend_selection_to(0, 2);
    // Protection is switched on after the cells are filled, so that what follows tests the
    // commands and not the preparation.
    grid.sheet_protected = true;
    grid.change_case_to(0);
    grid.fill_down();
    grid.fill_right();
    grid.dispatch("case.upper");
    grid.dispatch("edit.autosum");
    EXPECT_EQ(in("A1"), "abc");
    EXPECT_EQ(in("A2"), "=1");
    // AutoSum over A1:A3 would have written its total here, just under the selection.
    EXPECT_EQ(in("A4"), "");
    EXPECT_TRUE(grid.undo_stack.empty());
    EXPECT_EQ(grid.status_text, "The sheet is protected. Unprotect it to edit.");
    // A macro replaying content commands is refused step by step as well.
    grid.macros.push_back({"Writes", {"case.upper", "edit.autosum", "case.lower"}});
    // A macro runs its steps as commands, so each one meets the same protection check as when it
    // is chosen by hand.
    grid.run_macro(0);
    EXPECT_EQ(in("A1"), "abc");
    EXPECT_EQ(in("A2"), "=1");
    EXPECT_EQ(in("A4"), "");
}

TEST_F(EditGrid, ChangeCaseTouchesTextCellsOnly) {
    set("A1", "hello world");
    set("A2", "=\"abc\"");
    set("A3", "12");
    set("A4", "'lower");
    // A2 holds a formula and A3 a number, so both are passed over. The apostrophe that marks A4 as
    // text is kept, and the letter after it counts as the start of the word.
    select("A1", "A4");
    grid.dispatch("case.title");
    EXPECT_EQ(in("A1"), "Hello World");
    EXPECT_EQ(in("A2"), "=\"abc\"");
    EXPECT_EQ(in("A4"), "'Lower");
    EXPECT_EQ(grid.status_text, "Case changed");
    // Everything is in title case already, so no cell changes and the status says so, yet an undo
    // step is still taken.
    grid.dispatch("case.title");
    EXPECT_EQ(grid.status_text, "No text to change");
    EXPECT_EQ(grid.undo_stack.size(), 2u);  // a step each time
}

TEST_F(EditGrid, MergeAcrossCellsAndUnmerge) {
    set("B2", "x");
    set("C3", "y");
    select("B2", "C3");
    // The first flag merges each row on its own, the second also centres the content.
    grid.merge(false, false);
    ASSERT_EQ(grid.merges.size(), 1u);
    // Ranges are stored under the key of their top left cell and hold first column, first row,
    // last column and last row, all inclusive. The content of the covered cell C3 is kept, not
    // deleted.
    EXPECT_EQ(grid.merges.at(cell_key(1, 1)), (MergeRange{1, 1, 2, 2}));
    EXPECT_EQ(in("C3"), "y");
    EXPECT_EQ(at(), "B2");
    EXPECT_EQ(grid.anchor_col, 1);
    grid.merges.clear();
    select("B2", "D4");
    grid.merge(true, false);
    EXPECT_EQ(grid.merges.size(), 3u);
    // Merging across makes one range for each of the three rows. Row index 3 is row 4, so this is
    // B4:D4.
    EXPECT_EQ(grid.merges.at(cell_key(1, 3)), (MergeRange{1, 3, 3, 3}));
    grid.merges.clear();
    const size_t depth = grid.undo_stack.size();
    select("B2", "B4");
    grid.merge(true, false);  // one column: nothing to merge across
    EXPECT_TRUE(grid.merges.empty());
    EXPECT_EQ(grid.undo_stack.size(), depth);
    grid.merges[cell_key(0, 0)] = {0, 0, 1, 0};  // A1:B1
    // The selection overlaps the existing range A1:B1. Ranges must not overlap, so the old one is
    // absorbed and a single range A1:C1 results, with the centring set on its first cell.
    select("B1", "C1");
    grid.merge(false, true);
    ASSERT_EQ(grid.merges.size(), 1u);
    EXPECT_EQ(grid.merges.at(cell_key(0, 0)), (MergeRange{0, 0, 2, 0}));
    EXPECT_EQ(grid.cell_style(0, 0).h_align, 2);
    go("E5");
    const size_t before = grid.undo_stack.size();
    grid.unmerge();  // touches no range
    EXPECT_EQ(grid.undo_stack.size(), before);
    // B1 is a covered cell, not the corner, and still finds the range. Unmerging leaves the
    // alignment set by the merge in place.
    go("B1");
    grid.unmerge();
    EXPECT_TRUE(grid.merges.empty());
    EXPECT_EQ(grid.cell_style(0, 0).h_align, 2);
}

TEST_F(EditGrid, HideUnhideAndGroup) {
    grid.frozen_rows = 1;
    // The first row is frozen and part of the selection, so the whole command is refused; no part
    // of the selection is hidden.
    select("A1", "A4");
    grid.hide_rows();
    EXPECT_EQ(grid.status_text, "Cannot hide frozen rows");
    select("A2", "A4");
    grid.hide_rows();
    EXPECT_EQ(grid.status_text, "3 row(s) hidden");
    grid.frozen_rows = 0;
    grid.set_active_cell(0, 0);
    // Rows 0 to 100000 are 100001 rows, above the limit for one command.
    grid.extend_selection_to(0, 100000);
    grid.hide_rows();
    EXPECT_EQ(grid.status_text, "Selection too large to hide");
    grid.hidden_rows.clear();
    // With the last row hidden beforehand, hiding all the others would leave no visible row. This
    // selection is larger than the one refused as too large, so the check for all rows comes
    // before the size check.
    grid.hidden_rows.insert(kMaxRow);
    grid.set_active_cell(0, 0);
    grid.extend_selection_to(0, kMaxRow - 1);
    grid.hide_rows();
    EXPECT_EQ(grid.status_text, "Cannot hide all rows");
    grid.hidden_rows = {4};
    select("A4", "A6");
    grid.unhide_rows();
    EXPECT_EQ(grid.status_text, "1 row(s) unhidden");
    go("A4");
    grid.unhide_rows();
    EXPECT_EQ(grid.status_text, "No hidden rows in the selection");

    // A group holds its first row, last row and level. Rows 2 to 5 lie inside this level 1 group
    // and so get level 2; grouping them again adds one level each time, up to 7.
    grid.row_groups = {{0, 9, 1, false}};
    select("A3", "A6");
    grid.group_selection();
    EXPECT_EQ(grid.row_groups.back().level, 2);
    grid.group_selection();
    EXPECT_EQ(grid.row_groups.back().level, 3);
    for (int i = 0; i < 6; ++i) grid.group_selection();
    EXPECT_EQ(grid.row_groups.back().level, 7);
    // A selection of several columns within one row groups the columns instead of the rows.
    select("B1", "C1");
    grid.group_selection();
    EXPECT_EQ(grid.col_groups.size(), 1u);
    // The selection covers rows 1 to 10, so one call removes both groups lying wholly inside it.
    // The outer group reaches from 0 to 12 and stays.
    grid.row_groups = {{0, 12, 1, false}, {1, 10, 2, false}, {2, 5, 3, false}};
    select("A2", "A11");
    grid.ungroup_selection();
    ASSERT_EQ(grid.row_groups.size(), 1u);
    EXPECT_EQ(grid.row_groups[0].last, 12);
}

TEST_F(EditGrid, SheetNamesAndDeletion) {
    grid.sheets.push_back(grid.make_sheet("Sheet2", false));
    EXPECT_EQ(grid.next_sheet_name(), "Sheet3");
    // After this, "Sheet2" is free again, because "sheet2" counts as a different name, and
    // add_sheet takes it.
    grid.sheets[1]->name = "sheet2";  // names compare byte for byte
    grid.add_sheet();
    EXPECT_EQ(grid.sheets.back()->name, "Sheet2");
    EXPECT_EQ(grid.active_sheet, 2);

    grid.sheets[0]->name = "Budget";
    // A copy goes right after its source and becomes active. The second copy therefore pushes
    // "Budget (2)" to index 2 and takes index 1 itself as "Budget (3)".
    grid.duplicate_sheet(0);
    grid.duplicate_sheet(0);
    EXPECT_EQ(grid.sheets[1]->name, "Budget (3)");
    EXPECT_EQ(grid.sheets[2]->name, "Budget (2)");
    EXPECT_EQ(grid.active_sheet, 1);
    EXPECT_EQ(grid.status_text, "Sheet duplicated");

    // Deleting the active last sheet activates the new last one; a sheet before the active one
    // keeps the same sheet active.
    grid.switch_sheet(4);
    grid.delete_sheet(4);
    EXPECT_EQ(grid.active_sheet, 3);
    EXPECT_EQ(grid.sheets.size(), 4u);
    grid.switch_sheet(2);
    // Removing a sheet before the active one moves the active index from 2 to 1. Without that
    // shift, the index would point at the following sheet.
    grid.delete_sheet(0);
    EXPECT_EQ(grid.active_sheet, 1);
    EXPECT_EQ(grid.sheets[1]->name, "Budget (2)");
    while (grid.sheets.size() > 1) grid.delete_sheet(0);
    grid.delete_sheet(0);  // the last sheet stays
    EXPECT_EQ(grid.sheets.size(), 1u);
    EXPECT_NE(grid.sheet, nullptr);
}

TEST_F(EditGrid, DeletedSheetTakesItsNamesAlong) {
    grid.sheets.push_back(grid.make_sheet("Sheet2", false));
    // The handle is kept so that its address can be compared after the deletion. It must not be
    // passed to a sheet function from then on.
    kstv_sheet* doomed = grid.sheets[1]->sheet;
    kstv_sheet_define_name(doomed, "Sales", "B2:C5");
    kstv_sheet_set_cell(doomed, 1, 1, "4", nullptr);
    set("A1", "=SUM(sales)");
    // The formula stands on the first sheet and the name belongs to the second: names are found
    // from any sheet and in any letter case.
    EXPECT_EQ(grid.cell_display_text(0, 0), "4");
    // Marks the sheet as held in the middle of a bulk change. The deletion has to take it off this
    // list, or the list would keep a pointer to a sheet that is gone.
    grid.held_sheets.push_back(doomed);
    kstv_sheet_begin_bulk(doomed);
    grid.delete_sheet(1);
    // The lookup returns 0 for a name it finds, and 5 here because the name went with its sheet.
    EXPECT_EQ(kstv_sheet_lookup_name("sales", nullptr, nullptr, nullptr, nullptr, nullptr), 5);
    EXPECT_TRUE(grid.held_sheets.empty());
    for (int32_t i = 0; i < kstv_sheet_name_count(); ++i) {
        kstv_sheet* owner = nullptr;
        ASSERT_TRUE(read_name_entry(i, nullptr, &owner, nullptr));
        EXPECT_NE(owner, doomed);
    }
    kstv_sheet_recalc_all(grid.sheet);
    // rfind with position 0 tests only the start of the text, so any error value beginning with #
    // passes.
    EXPECT_EQ(grid.cell_display_text(0, 0).rfind("#", 0), 0u) << grid.cell_display_text(0, 0);
}

// ---- Commands with dialogs and the clipboard, on the main window ----

class EditWindow : public AnsweredWindow {
protected:
    // Asks for the length first and then fetches the text. The extra byte makes room for the
    // terminator, and the final resize cuts it off again.
    static std::string clipboard() {
        int32_t length = 0;
        kstv_ui_clipboard_get_text(nullptr, 0, &length);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        kstv_ui_clipboard_get_text(text.data(), length + 1, &length);
        text.resize(static_cast<size_t>(length));
        return text;
    }
};

TEST_F(EditWindow, CopyWritesTheTagAndQuotedCells) {
    set("B3", "x");
    set("C3", "ab\ncd");
    set("C4", "=B3");
    select("B3", "C4");
    g->dispatch("edit.copy");
    // B3 is column 1, row 2 in the tag. Formulas are copied as entered, the empty B4 becomes an
    // empty field, and the cell with a line break is quoted so that it cannot be taken for two
    // rows.
    EXPECT_EQ(clipboard(), "[KSTV-SRC:1,2]\r\nx\t\"ab\ncd\"\r\n\t=B3\r\n");
    select("E1", "E1");
    g->dispatch("edit.paste");
    EXPECT_EQ(in("F1"), "ab\ncd");  // the line break stays inside one cell
    // The block moved from B3 to E1, three columns right and two rows up, so =B3 becomes =E1.
    EXPECT_EQ(in("F2"), "=E1");
    // The pasted block E1:F2 is selected afterwards, with the anchor on its first cell and the
    // cursor on its last.
    EXPECT_EQ(g->anchor_col, 4);
    EXPECT_EQ(g->cursor_col, 5);
    EXPECT_EQ(g->cursor_row, 1);

    g->set_active_cell(0, 0);
    g->begin_edit("=SU");  // an open edit on one cell copies its text, untagged
    g->copy_selection();
    EXPECT_EQ(clipboard(), "=SU");
}

TEST_F(EditWindow, PasteShiftsReferencesOfInternalCopies) {
    set("A1", "=B1");
    set("B1", "=A1+1");
    select("A1", "A1");
    g->copy_selection();
    select("C5", "C5");
    g->paste(0);
    EXPECT_EQ(in("C5"), "=D5");
    select("A1", "B1");
    g->copy_selection();
    select("D1", "D1");
    // When transposing, each cell is shifted by its own distance. B1 lands in D2, two columns
    // right and one row down, so its A1 becomes C2.
    g->paste(2);  // transpose
    EXPECT_EQ(in("D1"), "=E1");
    EXPECT_EQ(in("D2"), "=C2+1");
    select("A1", "C1");
    set("C1", "c");
    g->copy_selection();
    // Three columns are pasted where two are left, so the third is dropped. B1 lands in the last
    // column, 16382 columns further right, and its A1 becomes XFC1.
    g->set_active_cell(16382, 0);
    g->paste(0);
    EXPECT_EQ(g->cell_input(16383, 0), "=XFC1+1");
    EXPECT_EQ(g->cursor_col, 16383);

    // External text: no shifting, rows split at LF.
    kstv_ui_clipboard_set_text("a\tb\n=A1", -1);
    select("H1", "H1");
    g->paste(0);
    EXPECT_EQ(in("I1"), "b");
    EXPECT_EQ(in("H2"), "=A1");
    // A tag outside the grid makes the text external: removed, the rest pasted unshifted.
    kstv_ui_clipboard_set_text("[KSTV-SRC:99999999999,-5]\r\n=A1\tz\r\n", -1);
    select("K4", "K4");
    g->paste(0);
    EXPECT_EQ(in("K4"), "=A1");
    EXPECT_EQ(in("L4"), "z");
    // Only a tag: nothing written, no undo step.
    const size_t depth = g->undo_stack.size();
    kstv_ui_clipboard_set_text("[KSTV-SRC:0,0]\r\n", -1);
    g->paste(0);
    EXPECT_EQ(g->undo_stack.size(), depth);
}

TEST_F(EditWindow, APictureOfAnotherProgramPastesAsAPictureObject) {
    // A 3 x 2 PNG as another program offers it, made by the toolkit's encoder.
    const std::vector<uint32_t> pixels = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFD0E0F0u, 0xFF000000u};
    // The first call, without a buffer, only reports the size, and the second one fills the
    // buffer.
    size_t length = 0;
    ASSERT_EQ(kstv_ui_image_encode_png(pixels.data(), 3, 2, 0, nullptr, &length), KSTV_OK);
    std::vector<uint8_t> png(length);
    ASSERT_EQ(kstv_ui_image_encode_png(pixels.data(), 3, 2, 0, png.data(), &length), KSTV_OK);
    const kstv_ui_clipboard_item item{"image/png", png.data(), png.size()};
    ASSERT_EQ(kstv_ui_test_set_clipboard(&item, 1), KSTV_OK);
    select("C4", "C4");
    g->dispatch("edit.paste");
    ASSERT_EQ(g->objects.size(), 1u);
    const DrawObject& o = g->objects[0];
    // The picture is placed at the active cell C4, column 2 and row 3 counted from 0.
    EXPECT_EQ(o.col, 2);
    EXPECT_EQ(o.row, 3);
    ASSERT_TRUE(o.pixels != nullptr);
    // PNG is lossless, so the decoded pixels must equal the ones encoded above.
    EXPECT_EQ(*o.pixels, pixels);
    ASSERT_TRUE(o.source_bytes != nullptr);
    EXPECT_EQ(*o.source_bytes, png);  // kept for the workbook as the clipboard had it
    EXPECT_EQ(o.source_format, "png");
    // Text beside the picture wins: the cells paste, no second picture.
    const std::string text = "x\ty";
    const kstv_ui_clipboard_item both[2] = {{"image/png", png.data(), png.size()},
                                            {KSTV_UI_CLIPBOARD_TEXT, text.data(), text.size()}};
    ASSERT_EQ(kstv_ui_test_set_clipboard(both, 2), KSTV_OK);
    select("A1", "A1");
    g->dispatch("edit.paste");
    EXPECT_EQ(in("B1"), "y");
    EXPECT_EQ(g->objects.size(), 1u);
    // A broken picture pastes nothing.
    const kstv_ui_clipboard_item cut{"image/png", png.data(), 20};
    ASSERT_EQ(kstv_ui_test_set_clipboard(&cut, 1), KSTV_OK);
    g->dispatch("edit.paste");
    EXPECT_EQ(g->objects.size(), 1u);
}

TEST_F(EditWindow, ValuesOnlyUsesTheValuesShownAtCopyTime) {
    set("A1", "=2*3");
    set("B1", "text");
    select("A1", "B1");
    // Cutting empties A1, and the paste happens on another sheet. The 6 must therefore come from
    // the values noted when the cells were cut, since it can no longer be calculated from the
    // source.
    g->dispatch("edit.cut");
    EXPECT_EQ(in("A1"), "");
    g->add_sheet();
    select("C2", "C2");
    g->paste(1);
    EXPECT_EQ(in("C2"), "6");
    EXPECT_EQ(in("D2"), "text");
    // A clipboard text that this grid did not copy pastes as formulas.
    kstv_ui_clipboard_set_text("[KSTV-SRC:0,0]\r\n=2*3\r\n", -1);
    select("A5", "A5");
    g->paste(1);
    EXPECT_EQ(in("A5"), "=2*3");
}

TEST_F(EditWindow, PasteAndFillCommitTheOpenEditFirst) {
    kstv_ui_clipboard_set_text("pasted", -1);
    select("B2", "B2");
    g->begin_edit("42");
    // As with the fills, the open edit is committed as its own step before the paste, which is why
    // one undo brings back 42.
    g->on_key('V', true, false);
    EXPECT_EQ(in("B2"), "pasted");
    g->undo();
    EXPECT_EQ(in("B2"), "42");

    g->sheet_protected = true;
    const size_t depth = g->undo_stack.size();
    g->paste(0);
    EXPECT_EQ(g->undo_stack.size(), depth);
    EXPECT_EQ(g->status_text, "The sheet is protected. Unprotect it to edit.");
}

TEST_F(EditWindow, FillPopupFillsUpWithinTheBlock) {
    set("B5", "=A1");
    select("B2", "B5");
    // The answer is queued before the dispatch because the popup opens and closes within that
    // call.
    answer_menu(3);  // Fill Down, Fill Right, Fill Up
    g->dispatch("edit.fill");
    // The source is the bottom cell B5. Moving its A1 up by one to three rows leaves the grid, so
    // each copy gets #REF! in place of the reference.
    EXPECT_EQ(in("B2"), "=#REF!");
    EXPECT_EQ(in("B4"), "=#REF!");
    set("D1", "");
    set("D2", "gone");
    select("D1", "D2");
    answer_menu(1);  // Fill Down from an empty top cell clears
    g->dispatch("edit.fill");
    EXPECT_EQ(in("D2"), "");
    g->sheet_protected = true;
    g->dispatch("edit.fill");  // refused before the popup opens
    EXPECT_EQ(g->status_text, "The sheet is protected. Unprotect it to edit.");
}

TEST_F(EditWindow, FindAndReplaceCountsAndRefusesProtected) {
    set("A1", "Cat CAT");
    set("A2", "aaa");
    set("A3", "nothing");
    // The queued text plays as keys: a tab goes to the next field, and the line break accepts the
    // dialog.
    DialogPlayer::queue({"cat\tdog\n"});
    g->dispatch("edit.replace");
    EXPECT_EQ(in("A1"), "dog dog");
    // Replacements and cells are counted apart: two matches in the single cell A1.
    EXPECT_EQ(g->status_text, "Replacements: 2 in 1 cells");
    DialogPlayer::queue({"aa\tb\n"});
    g->dispatch("edit.replace");
    EXPECT_EQ(in("A2"), "ba");
    DialogPlayer::queue({"dog\tDOG\t\x01\n"});  // Match case
    g->dispatch("edit.replace");
    EXPECT_EQ(in("A1"), "DOG DOG");
    DialogPlayer::queue({"zzz\tq\n"});
    g->dispatch("edit.replace");
    EXPECT_EQ(g->status_text, "No matches");
    const size_t depth = g->undo_stack.size();
    g->sheet_protected = true;
    g->dispatch("edit.replace");  // no dialog opens
    EXPECT_EQ(in("A1"), "DOG DOG");
    EXPECT_EQ(g->undo_stack.size(), depth);
    EXPECT_EQ(g->status_text, "The sheet is protected. Unprotect it to edit.");
}

TEST_F(EditWindow, FindSelectSearchesShownTexts) {
    set("B2", "=12/2");
    set("C4", "12");
    // The format separates the shown text from the entered one: C4 shows 12.00. Searching for 12
    // must find it and pass over B2, whose formula contains 12 but which shows 6.
    g->number_formats[cell_key(2, 3)] = kFormatNumber;
    g->decimals[cell_key(2, 3)] = 2;
    ASSERT_EQ(g->cell_display_text(2, 3), "12.00");
    select("A1", "A1");
    DialogPlayer::queue({"12\n"});
    g->dispatch("edit.find");
    EXPECT_EQ(g->status_text, "Found: C4");
    EXPECT_EQ(g->cursor_col, 2);
    DialogPlayer::queue({"12\n"});
    g->dispatch("edit.find");  // the only match is found again
    EXPECT_EQ(g->status_text, "Found: C4");
    // The search starts after the active cell and wraps round. From the last cell of the grid it
    // therefore has to begin again at the top to reach B2.
    g->set_active_cell(kMaxCol, kMaxRow);  // outside the used rectangle
    DialogPlayer::queue({"6\n"});
    g->dispatch("edit.find");
    EXPECT_EQ(g->status_text, "Found: B2");
    DialogPlayer::queue({"none\n"});
    g->dispatch("edit.find");
    EXPECT_EQ(g->status_text, "No matches");
}

TEST_F(EditWindow, RenameDefineAndGoToNames) {
    g->add_sheet();
    // The blanks around the typed name are removed before it is stored.
    DialogPlayer::queue({"  Data  \n"});
    g->dispatch("sheet.rename");
    EXPECT_EQ(g->sheets[1]->name, "Data");
    DialogPlayer::queue({"Sheet1\n"});  // another sheet's name: nothing changes
    g->rename_sheet(1);
    EXPECT_EQ(g->sheets[1]->name, "Data");

    select("B2", "C5");
    DialogPlayer::queue({"Sales\n"});
    g->dispatch("name.define");
    std::string name, ref_text;
    kstv_sheet* owner = nullptr;
    bool found = false;
    for (int32_t i = 0; i < kstv_sheet_name_count() && !found; ++i)
        found = read_name_entry(i, &name, &owner, &ref_text) && name == "sales";
    ASSERT_TRUE(found);
    EXPECT_EQ(ref_text, "B2:C5");
    EXPECT_EQ(owner, g->sheet);
    // Only names formulas can use: never a cell in either notation, no blanks or other signs.
    for (const char* bad : {"A1\n", "1abc\n", "\n", "my sales\n", "R1C1\n", "TAX2023\n", "a-b\n"}) {
        const int32_t before = kstv_sheet_name_count();
        DialogPlayer::queue({bad});
        g->dispatch("name.define");
        EXPECT_EQ(kstv_sheet_name_count(), before) << bad;
    }
    for (const std::string good : {"tax_rate", "Sales.2024", "a\xC3\xB1o", "\\net"}) {
        DialogPlayer::queue({good + "\n"});
        g->dispatch("name.define");
        EXPECT_EQ(kstv_sheet_lookup_name(good.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr), 0) << good;
        // Defining a name with an empty reference deletes it, so each pass leaves the name table
        // as it found it.
        kstv_sheet_define_name(g->sheet, good.c_str(), "");
    }

    // Leaving the sheet first shows that going to the name also activates the sheet that owns it.
    g->switch_sheet(0);
    DialogPlayer::queue({"SALES\n"});
    g->dispatch("name.goto");
    EXPECT_EQ(g->active_sheet, 1);
    EXPECT_EQ(g->cursor_col, 1);
    EXPECT_EQ(g->cursor_row, 1);
    // Anchor and cursor are both on row 1, so the jump goes to the first cell and does not select
    // the rows of B2:C5.
    EXPECT_EQ(g->anchor_row, 1);

    DialogPlayer::queue({"  C7 \n"});
    g->dispatch("nav.goto");
    EXPECT_EQ(g->cursor_col, 2);
    EXPECT_EQ(g->cursor_row, 6);

    set("A1", "5");
    // The formula on the first sheet uses a name owned by the second. Deleting that sheet must
    // turn its result into an error rather than leave the old sum.
    kstv_sheet_set_cell(g->sheets[0]->sheet, 0, 0, "=SUM(sales)", nullptr);
    g->delete_sheet(1);
    EXPECT_EQ(kstv_sheet_lookup_name("sales", nullptr, nullptr, nullptr, nullptr, nullptr), 5);
    kstv_sheet_recalc_all(g->sheet);
    EXPECT_EQ(g->cell_display_text(0, 0).rfind("#", 0), 0u) << g->cell_display_text(0, 0);
}

TEST_F(EditWindow, NameManagerGoesToAndDeletes) {
    kstv_sheet_define_name(g->sheet, "Sales", "B2:C5");
    int32_t index = -1;
    // The position in the name table is also the line in the dialog's list, so it gives the number
    // of Down presses needed.
    for (int32_t i = 0; i < kstv_sheet_name_count(); ++i) {
        std::string name;
        if (read_name_entry(i, &name, nullptr, nullptr) && name == "sales") index = i;
    }
    ASSERT_GE(index, 0);
    // The dialog handlers are lambdas passed as plain function pointers and cannot capture locals,
    // so what they share is static. Statics outlive the test body, hence the reset below for
    // repeated runs.
    static int32_t downs = 0;
    static std::vector<std::string> titles;
    downs = index;
    titles.clear();
    // Return on the name's line goes to its first cell.
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* list, const char*, const char* title, void*) {
            titles.push_back(title);
            for (int32_t i = 0; i < downs; ++i) press(list, 0x40000051 /* SDLK_DOWN */);
            press(list, 13);
        },
        nullptr);
    select("H9", "H9");
    g->dispatch("name.manager");
    EXPECT_EQ(g->cursor_col, 1);
    EXPECT_EQ(g->cursor_row, 1);
    // Delete on it removes the name, and the list shows again; Escape then closes it.
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* list, const char*, const char* title, void*) {
            titles.push_back(title);
            // The handler for the list's second showing must be set before Delete is pressed,
            // because that key press opens it.
            kstv_ui_test_on_next_dialog(
                [](kstv_ui_window* again, const char*, const char* title, void*) {
                    titles.push_back(std::string("again ") + title);
                    press(again, 27);
                },
                nullptr);
            for (int32_t i = 0; i < downs; ++i) press(list, 0x40000051);
            press(list, 127 /* SDLK_DELETE */);
        },
        nullptr);
    const int32_t before = kstv_sheet_name_count();
    g->dispatch("name.manager");
    EXPECT_EQ(kstv_sheet_name_count(), before - 1);
    EXPECT_NE(kstv_sheet_lookup_name("sales", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // The list shows again only while names are left. If this was the last one, the third title is
    // missing.
    if (before > 1) EXPECT_EQ(titles, (std::vector<std::string>{"Name Manager", "Name Manager", "again Name Manager"}));
    else EXPECT_EQ(titles, (std::vector<std::string>{"Name Manager", "Name Manager"}));
}

TEST_F(EditWindow, TabColourStartsAtTheDefaultBlue) {
    g->add_sheet();
    // Zero means that the sheet has no tab colour of its own.
    ASSERT_EQ(g->sheets[1]->tab_color, 0u);
    static std::string cls;
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* picker, const char* class_name, const char*, void*) {
            cls = class_name;
            press(picker, 27);  // cancelled: nothing changes
        },
        nullptr);
    g->dispatch("sheet.color");
    EXPECT_EQ(cls, "KestovaColorWindow");
    EXPECT_EQ(g->sheets[1]->tab_color, 0u);
    // Return accepts the picker's starting colour unchanged, which reveals the default offered for
    // a sheet without one.
    kstv_ui_test_on_next_dialog([](kstv_ui_window* picker, const char*, const char*, void*) { press(picker, 13); },
                                nullptr);
    g->dispatch("sheet.color");
    EXPECT_EQ(g->sheets[1]->tab_color, 0xFF4472C4u);
    EXPECT_EQ(g->sheets[0]->tab_color, 0u);
    g->set_sheet_tab_color(7);  // no such sheet: no picker opens
    EXPECT_EQ(g->sheets[1]->tab_color, 0xFF4472C4u);
}

TEST_F(EditWindow, CreateNamesFromTopRow) {
    set("A1", "Total Sales");
    set("B1", "2024");
    set("D1", "Q1");
    select("A1", "D4");
    DialogPlayer::queue({"\n"});  // Top Row
    g->dispatch("fx.createnamesform");
    // Of the four columns only two give names: C1 is empty, and Q1 is itself a cell reference.
    EXPECT_EQ(g->status_text, "Names created: 2");
    kstv_sheet* owner = nullptr;
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    ASSERT_EQ(kstv_sheet_lookup_name("total_sales", &owner, &c0, &r0, &c1, &r1), 0);
    // The name covers the cells below its header, rows 1 to 3 counted from 0, and not the header
    // itself.
    EXPECT_EQ(r0, 1);
    EXPECT_EQ(r1, 3);
    ASSERT_EQ(kstv_sheet_lookup_name("_2024", &owner, &c0, &r0, &c1, &r1), 0);
    EXPECT_EQ(c0, 1);
    EXPECT_NE(kstv_sheet_lookup_name("q1", nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // Removes both names again so that they do not stay in the table.
    kstv_sheet_define_name(g->sheet, "total_sales", "");
    kstv_sheet_define_name(g->sheet, "_2024", "");
}

TEST_F(EditWindow, RecordPlayAndGuardMacros) {
    DialogPlayer::queue({"\n"});  // accepts the proposed name
    // The same command starts and stops a recording. Neither use of it ends up in the macro, as
    // the single recorded step below shows.
    g->dispatch("tools.recordmacro");
    g->dispatch("font.bold");
    g->dispatch("tools.recordmacro");
    ASSERT_EQ(g->macros.size(), 1u);
    EXPECT_EQ(g->macros[0].name, "Macro1");
    EXPECT_EQ(g->macros[0].steps, std::vector<std::string>{"font.bold"});
    EXPECT_EQ(g->status_text, "Macro \"Macro1\" saved (1 steps)");
    select("C3", "C3");
    g->run_macro(0);
    EXPECT_TRUE(g->cell_style(2, 2).bold);
    EXPECT_EQ(g->status_text, "Macro \"Macro1\" run");

    // A macro cannot start a macro, a recording or the editor: those steps are ignored while it
    // plays (no dialog opens, nothing is recorded).
    g->macros.push_back({"Self", {"tools.macros", "tools.recordmacro", "tools.editmacro", "font.italic"}});
    g->run_macro(1);
    EXPECT_FALSE(g->macro_recording);
    // The last step still takes effect, so the ignored steps before it do not stop the macro.
    EXPECT_TRUE(g->cell_style(2, 2).italic);

    g->dispatch("tools.recordmacro");
    g->dispatch("tools.recordmacro");
    EXPECT_EQ(g->status_text, "Empty macro (nothing recorded)");
    // An empty recording is dropped: the two macros from before are still the only ones.
    EXPECT_EQ(g->macros.size(), 2u);
}

TEST_F(EditWindow, MacroEditorRefusesAnUnknownLine) {
    g->macros.push_back({"M", {"font.bold"}});
    static std::vector<std::string> seen;
    seen.clear();
    // List: Return on the first macro; actions: Down, Return ("Edit steps…"); editor: a third
    // line "tools.macros", Ctrl+Return; the message box: Return; the editor again: Escape.
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* list, const char*, const char* title, void*) {
            seen.push_back(title);
            // Each handler sets the next one before it presses the key that opens the next dialog.
            // In the other order, that dialog would open with nobody to answer it.
            kstv_ui_test_on_next_dialog(
                [](kstv_ui_window* actions, const char*, const char* title, void*) {
                    seen.push_back(title);
                    kstv_ui_test_on_next_dialog(
                        [](kstv_ui_window* editor, const char*, const char* title, void*) {
                            seen.push_back(title);
                            kstv_ui_test_on_next_dialog(
                                [](kstv_ui_window* box, const char* cls, const char*, void*) {
                                    seen.push_back(cls);
                                    kstv_ui_test_on_next_dialog(
                                        [](kstv_ui_window* again, const char*, const char* title, void*) {
                                            seen.push_back(std::string("again ") + title);
                                            press(again, 27);
                                        },
                                        nullptr);
                                    press(box, 13);
                                },
                                nullptr);
                            // Ctrl+End puts the caret at the end of the text, so the typed id is
                            // added after the existing steps and does not change them.
                            press(editor, 0x4000004D /* SDLK_END */, 0x0040 /* KMOD_LCTRL */);
                            kstv_ui_test_text(editor, "tools.macros", 0);
                            // Ctrl is needed to accept the editor's text, since it has several
                            // lines.
                            press(editor, 13, 0x0040);
                        },
                        nullptr);
                    press(actions, 0x40000051);
                    press(actions, 13);
                },
                nullptr);
            press(list, 13);
        },
        nullptr);
    g->dispatch("tools.editmacro");
    // Five dialogs: list, actions, editor, message box and the editor again. The fourth entry is
    // the box's class name and is not compared.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], "Edit Macro (Del removes)");
    EXPECT_EQ(seen[1], "Macro \"M\"");
    EXPECT_EQ(seen[2], "Edit Macro");
    EXPECT_EQ(seen[4], "again Edit Macro");
    // The text was refused and the editor then cancelled, so the stored steps are unchanged.
    EXPECT_EQ(g->macros[0].steps, std::vector<std::string>{"font.bold"});
}

TEST_F(EditWindow, SizePromptsClampAndReadTheCLocale) {
    struct Case {
        const char* typed;
        float width;
    };
    float expected = 84;
    // The order of the cases matters: "abc" and "0" are refused, so the width keeps the 100 that
    // 99.6 was rounded to before them. 5 and 2500 are brought to the limits 12 and 2000. In
    // "150,7" reading stops at the comma, which is no decimal sign here.
    for (const Case& c : {Case{"5", 12}, Case{"2500", 2000}, Case{"99.6", 100}, Case{"abc", 100}, Case{"0", 100},
                          Case{"150,7", 150}}) {
        SCOPED_TRACE(c.typed);
        DialogPlayer::queue({std::string(c.typed) + "\n"});
        select("B1", "C1");
        g->dispatch("cells.colwidth");
        expected = c.width;
        EXPECT_FLOAT_EQ(g->col_width(1), expected);
        EXPECT_FLOAT_EQ(g->col_width(2), expected);
    }
    EXPECT_EQ(g->status_text, "Width: 150 px");
    DialogPlayer::queue({"700\n"});
    g->set_row_height();
    // Row heights have a lower limit than column widths: 700 is cut to 600.
    EXPECT_FLOAT_EQ(g->row_height(0), 600);
}

TEST_F(EditWindow, MoveOrCopySheet) {
    g->add_sheet();
    g->add_sheet();
    // The tab goes from the list of sheets to the copy box, \x01 ticks it and the line break
    // accepts. The copy lands right after its source, at the position the dialog proposes.
    DialogPlayer::queue({"\t\x01\n"});  // before the proposed sheet, as a copy
    g->move_copy_sheet(0);
    ASSERT_EQ(g->sheets.size(), 4u);
    EXPECT_EQ(g->sheets[1]->name, "Sheet1 (2)");
    EXPECT_EQ(g->active_sheet, 1);
    EXPECT_EQ(g->status_text, "Sheet copied");
    DialogPlayer::queue({"\n"});  // the proposal, right after the sheet: nothing moves
    g->move_copy_sheet(0);
    EXPECT_EQ(g->sheets[0]->name, "Sheet1");
}

// A stand-in host service answering TRANSLATE, noting the sheet that asked.
std::vector<void*> g_asked;
// Answers in two calls: without a buffer it reports the size including the terminator, 6 for
// "hello", and with one it copies the text. Any other service, or a buffer that is too small,
// gives 1 for failure.
int32_t recording_host(void* user, const char* service, const char*, const char*, char* out, uint64_t* io_len) {
    if (std::strcmp(service, "translate") != 0) return 1;
    // Noted on the size request as well, so one calculation can add more than one entry. Tests
    // should look at who asked, not at how often.
    g_asked.push_back(user);
    static const char kAnswer[] = "hello";
    if (out == nullptr) {
        *io_len = sizeof kAnswer;
        return 0;
    }
    if (*io_len < sizeof kAnswer) return 1;
    std::memcpy(out, kAnswer, sizeof kAnswer);
    *io_len = sizeof kAnswer - 1;
    return 0;
}

TEST(EditSheets, DuplicatedSheetReachesTheHostService) {
    // The service table is shared by the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    const AssistantServices saved = assistant_services();
    assistant_services().host_service = &recording_host;
    g_asked.clear();
    {
        // The grid lives in an inner block, so its sheets are gone before the saved services
        // return.
        CellGrid grid;
        ASSERT_TRUE(grid.init(false));
        grid.sheets[0]->name = "Budget";
        kstv_sheet_set_cell(grid.sheet, 0, 0, "=TRANSLATE(\"hola\",\"es\",\"en\")", nullptr);
        grid.duplicate_sheet(0);
        grid.duplicate_sheet(0);
        ASSERT_EQ(grid.sheets.size(), 3u);
        EXPECT_EQ(grid.sheets[1]->name, "Budget (3)");
        EXPECT_EQ(grid.sheets[2]->name, "Budget (2)");
        ASSERT_FALSE(g_asked.empty());
        // The host receives the asking sheet's handle as its user pointer. The last request coming
        // from index 1, the newest copy, shows that a duplicate is connected to the service and
        // calculates for itself.
        EXPECT_EQ(g_asked.back(), grid.sheets[1]->sheet);
    }
    assistant_services() = saved;
}

}  // namespace
}  // namespace kestova::calc::test

// CSV and TSV: the written dialect, the apostrophe guard, formulas from files, row limits and the
// routing that never overwrites a workbook with CSV.
#include "files_fixture.hpp"

namespace kestova::calc::test {
namespace {

class CsvFiles : public FilesTest {
protected:
    std::string saved_csv() {
        const std::string out = path("out.csv");
        grid.save_csv(out);
        grid.finish_saves(true);
        return read_file(out);
    }
};

// The file covers the rectangle from A1 to the last used row and column, so x alone in C3 gives
// three rows of three fields, the first two rows holding only commas. A typed '-5 is written as
// -5, while '--5 and '=A1 keep their apostrophe.
TEST_F(CsvFiles, SavedTextFollowsTheDialect) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> cells;
        std::string csv;
    } cases[] = {
        {"an empty sheet writes an empty file", {}, ""},
        {"x in C3", {{"C3", "x"}}, ",,\r\n,,\r\n,,x\r\n"},
        {"a text a reader would evaluate gets an apostrophe", {{"A1", "-5 apples"}, {"A2", "-5"}, {"A3", "@x"}},
         "'-5 apples\r\n-5\r\n'@x\r\n"},
        {"texts that read back as their own number stay bare",
         {{"A1", "'-5"}, {"A2", "'+1.5"}, {"A3", "'=2"}, {"A4", "'00123"}, {"A5", "'--5"}, {"A6", "'+"}, {"A7", "'=A1"}},
         "-5\r\n+1.5\r\n=2\r\n00123\r\n'--5\r\n'+\r\n'=A1\r\n"},
        {"formulas are written as their results", {{"A1", "=1+2"}, {"B1", "=\"-\"&\"x\""}, {"C1", "=1=1"}},
         "3,'-x,TRUE\r\n"},
        {"numbers as shown", {{"A1", "0.1"}, {"A2", "0.30000000000000004"}, {"A3", "12/25/2024"}},
         "0.1\r\n0.3\r\n12/25/2024\r\n"},
        {"quoting only where needed", {{"A1", "a,b"}, {"B1", " lead"}, {"C1", "say \"hi\""}},
         "\"a,b\", lead,\"say \"\"hi\"\"\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A grid of its own for each case, since cells left by an earlier case would widen the
        // written rectangle and change the expected text.
        CellGrid fresh;
        ASSERT_TRUE(fresh.init(false));
        for (const auto& [ref, text] : c.cells) set(ref, text, fresh.sheet);
        // A typed date gets the Date kind from the commit; here the cell gets it directly.
        if (kstv_sheet_cell_kind(fresh.sheet, 0, 2) == 1) fresh.number_formats[cell_key(0, 2)] = kFormatDate;
        const std::string out = path("case.csv");
        fresh.save_csv(out);
        // Waits for the write; the cases share one path, so reading too early could return the
        // text of the case before.
        fresh.finish_saves(true);
        EXPECT_EQ(read_file(out), c.csv);
        // Writing a CSV this way is an export: the workbook does not take the file as its own
        // path.
        EXPECT_TRUE(fresh.file_path.empty());
    }
}

// The comma and the line break sit inside fields, so they must come back as cell content and not
// split a column or a row.
TEST_F(CsvFiles, RoundTripThroughTheStreamingReader) {
    set("A1", "a,b");
    set("B2", "line\nbreak");
    set("C1", "7");
    const std::string out = path("trip.csv");
    grid.save_csv(out);
    grid.finish_saves(true);
    CellGrid back;
    ASSERT_TRUE(back.init(false));
    ASSERT_TRUE(back.import_csv(out, ','));
    EXPECT_EQ(read_cell_text(back.sheet, 0, 0, false), "a,b");
    EXPECT_EQ(read_cell_text(back.sheet, 1, 1, false), "line\nbreak");
    // Cell positions are column first, then row: this is C1, whose 7 comes back as a number and
    // not as a text.
    EXPECT_EQ(kstv_sheet_cell_kind(back.sheet, 2, 0), 1);
}

int32_t host_calls = 0;
// Answers with zero bytes and counts the call, so the test can tell whether a formula reached the
// host without using a network.
int32_t recording_host(void*, const char*, const char*, const char*, char*, uint64_t* io_len) {
    ++host_calls;
    *io_len = 0;
    return 1;
}

// The file holds three formulas on two rows, and one answer decides for them all. Kind 2 is a cell
// kept as text, kind 3 a live formula, so even the harmless =1+1 in B1 stays text without a yes.
TEST_F(CsvFiles, FormulasFromAFileNeedTheUsersYes) {
    const std::string file = path("web.csv");
    write_file(file, "=WEBSERVICE(\"http://x\"),=1+1\n=IMAGE(\"http://x/a.png\")\n");
    const struct {
        const char* what;
        bool hook;
        bool yes;
        int32_t kind;
        int32_t questions;
    } cases[] = {
        {"declined", true, false, 2, 1},
        {"no window and no answer", false, false, 2, 0},
        {"accepted", true, true, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CellGrid g;
        ASSERT_TRUE(g.init(false));
        host_calls = 0;
        kstv_sheet_set_host_service(g.sheet, recording_host, nullptr);
        // Kept so that the hook can be put back after the import; the next case needs it before
        // the fixture restores anything.
        auto hook = file_commands().ask_yes_no;
        // Without a hook nobody can be asked, which must count as a no: the question counter stays
        // at 0 and the formulas stay text.
        if (!c.hook) file_commands().ask_yes_no = nullptr;
        Answers::questions() = 0;
        Answers::yes() = c.yes;
        ASSERT_TRUE(g.import_csv(file, ','));
        file_commands().ask_yes_no = hook;
        EXPECT_EQ(Answers::questions(), c.questions);  // once per import, not per field
        EXPECT_EQ(kstv_sheet_cell_kind(g.sheet, 1, 0), c.kind);
        EXPECT_EQ(kstv_sheet_cell_kind(g.sheet, 0, 0) == 2, c.kind == 2);
        if (c.kind == 2) {
            // The displayed text is the formula's own source, which shows that nothing was
            // evaluated. An accepted import may call the host, so the calls are checked only here.
            EXPECT_EQ(read_cell_text(g.sheet, 0, 0, true), "=WEBSERVICE(\"http://x\")");
            EXPECT_EQ(host_calls, 0);
        }
    }
}

TEST_F(CsvFiles, OnlyALeadingByteOrderMarkIsDropped) {
    // Some literals are split after the mark's bytes because a hex escape takes every hex digit
    // that follows: the b or c would otherwise become part of the escape.
    const struct {
        const char* what;
        std::string bytes;
        const char* a1;
        const char* a2;
    } cases[] = {
        {"a mark before the header", "\xEF\xBB\xBFname\nx\n", "name", "x"},
        {"the mark alone", "\xEF\xBB\xBF", "", ""},
        {"a mark on the second row stays", "a\n\xEF\xBB\xBF" "b\n", "a", "\xEF\xBB\xBF" "b"},
        {"two bytes of a mark are text", "\xEF\xBB" "c\n", "\xEF\xBB" "c", ""},
        {"a quoted first field after the mark", "\xEF\xBB\xBF\"q,r\"\n", "q,r", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CellGrid g;
        ASSERT_TRUE(g.init(false));
        const std::string file = path("bom.csv");
        write_file(file, c.bytes);
        ASSERT_TRUE(g.import_csv(file, ','));
        // A quote right after the mark still opens a quoted field, so q,r lands whole in A1.
        EXPECT_EQ(read_cell_text(g.sheet, 0, 0, false), c.a1);
        EXPECT_EQ(read_cell_text(g.sheet, 0, 1, false), c.a2);
    }
}

// An import lays the file over the current sheet. The empty middle field of the first row leaves
// B1 alone, and A10 lies below the three rows read.
TEST_F(CsvFiles, ImportKeepsWhatTheFileDoesNotCover) {
    set("A10", "kept");
    set("B1", "under an empty field");
    const std::string file = path("three.tsv");
    write_file(file, "1\t\t3\nx\ny\n");
    ASSERT_TRUE(grid.import_csv(file, '\t'));
    EXPECT_EQ(input("A10"), "kept");
    EXPECT_EQ(input("B1"), "under an empty field");
    EXPECT_EQ(input("C1"), "3");
    // The newline that ends the last row does not start a fourth one.
    EXPECT_EQ(grid.status_text, "CSV loaded: 3 rows");
    EXPECT_TRUE(grid.file_path.empty());
}

// Opening a CSV or TSV file makes it the workbook: one sheet holding the file, nothing of what was
// there before, and the file as the workbook's path and first recent file.
TEST_F(CsvFiles, OpeningAFileMakesItTheWorkbook) {
    set("A10", "gone");
    grid.store_sheet();
    // A second sheet, so that the count of one after opening proves the old sheets were dropped.
    grid.sheets.push_back(grid.make_sheet("Other", false));
    // The capital extension must still select tabs as the separator; C1 gets its 3 only if the
    // tabs split the row.
    const std::string file = path("three.TSV");
    write_file(file, "1\t\t3\nx\ny\n");
    ASSERT_TRUE(grid.open_path(file));
    EXPECT_EQ(grid.sheets.size(), 1u);
    EXPECT_EQ(input("A10"), "");
    EXPECT_EQ(input("C1"), "3");
    EXPECT_EQ(grid.file_path, file);
    EXPECT_EQ(grid.recent_files.front(), file);
    EXPECT_EQ(grid.status_text, "CSV loaded: 3 rows");
}

TEST_F(CsvFiles, RowLimitAndReadErrors) {
    const std::string many = path("many.csv");
    // Each newline is an empty row, so this is one row more than the 1048576 a sheet takes. The
    // import still succeeds and tells of the cut in the status; exactly 1048576 rows below give
    // the plain message.
    write_file(many, std::string(1048577, '\n'));
    ASSERT_TRUE(grid.import_csv(many, ','));
    EXPECT_EQ(grid.status_text, "CSV: 1048576 rows loaded (file has 1048577+)");
    write_file(many, std::string(1048576, '\n'));
    ASSERT_TRUE(grid.import_csv(many, ','));
    EXPECT_EQ(grid.status_text, "CSV loaded: 1048576 rows");

    EXPECT_FALSE(grid.import_csv(path("missing.csv"), ','));
    EXPECT_EQ(grid.status_text, "CSV read error: cannot open file");
    const std::string wide = path("wide.csv");
    // Two million commas make 2000001 fields, past the limit of 1048576. The row before it is
    // valid, to show that an error does not undo what was already placed.
    write_file(wide, "a\n" + std::string(2000000, ',') + "\n");
    EXPECT_FALSE(grid.import_csv(wide, ','));
    EXPECT_EQ(grid.status_text, "CSV read error: row exceeds 1048576 fields");
    EXPECT_EQ(input("A1"), "a");  // rows before the error stay
}

// Save keeps an .xlsx workbook an .xlsx file; a CSV chosen in Save As is written beside it and
// the workbook stays the .xlsx file.
TEST_F(CsvFiles, SaveKeepsAWorkbooksFormatAndSaveAsCsvLeavesItsFile) {
    // The capital extension must be recognised as a workbook, so that Save writes it again without
    // turning to CSV.
    const std::string book = path("book.XLSX");
    set("A1", "1");
    save_xlsx_at(book);
    set("A1", "2");
    grid.dispatch("file.save");
    grid.finish_saves(true);
    // An .xlsx file is a zip package, and those begin with the letters PK.
    EXPECT_EQ(read_file(book).substr(0, 2), "PK");
    EXPECT_FALSE(exists(path("book.csv")));
    // Taken after Save, so that the comparison below shows Save As with a CSV name leaves every
    // byte of the workbook file as it was.
    const std::string before = read_file(book);
    Answers::path() = path("export.csv");
    grid.dispatch("file.saveas");
    grid.finish_saves(true);
    EXPECT_EQ(read_file(path("export.csv")), "2\r\n");
    EXPECT_EQ(read_file(book), before);
    EXPECT_EQ(grid.file_path, book);
}

// A workbook opened from a CSV file: Save asks once whether to keep it CSV; keeping writes the
// shown values back, choosing .xlsx asks for a name beside it; Save XLSX never writes a package
// over the CSV file.
TEST_F(CsvFiles, ACsvWorkbookKeepsItsFormatOnlyWhenAsked) {
    const std::string file = path("data.csv");
    write_file(file, "1,2\n");
    ASSERT_TRUE(grid.open_path(file));
    // Static, because the lambdas below capture nothing and can reach a local variable only if it
    // is static.
    static std::string suggested;
    // The answer the question gets: -1 cancels, 0 keeps CSV and 1 chooses .xlsx.
    static int32_t choice = -1, questions = 0;
    // Replaces the fixture's hook to record the suggested name as well. The answer is still empty
    // at the first call, which cancels that dialog.
    file_commands().ask_path = [](CellGrid&, int32_t, const std::string& s) {
        suggested = s;
        ++Answers::dialogs();
        return Answers::path();
    };
    file_commands().ask_choice = [](CellGrid&, const std::string&, const std::vector<std::string>& choices) {
        ++questions;
        EXPECT_EQ(choices.size(), 2u);
        return choice;
    };
    grid.dispatch("file.savexlsx");  // cancelled: nothing written
    EXPECT_EQ(Answers::dialogs(), 1);
    EXPECT_EQ(suggested, path("data.xlsx"));
    EXPECT_EQ(read_file(file), "1,2\n");

    set("A1", "1.50");
    grid.dispatch("file.save");  // the question cancelled
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(read_file(file), "1,2\n");
    choice = 0;
    grid.dispatch("file.save");
    grid.finish_saves(true);
    // The shown value is written, so the typed 1.50 becomes 1.5, and the file's bare newline
    // becomes CR LF.
    EXPECT_EQ(read_file(file), "1.5,2\r\n");
    set("A1", "3");
    grid.dispatch("file.save");  // asked once per workbook
    grid.finish_saves(true);
    // The cancelled question was the first and the answered one the second; a cancel settles
    // nothing, but an answer holds for the later saves of this workbook.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(read_file(file), "3,2\r\n");

    ASSERT_TRUE(grid.open_path(file));  // a workbook opened anew asks again
    choice = 1;
    Answers::path() = path("data.xlsx");
    grid.dispatch("file.save");
    grid.finish_saves(true);
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(read_file(path("data.xlsx")).substr(0, 2), "PK");
    EXPECT_EQ(read_file(file), "3,2\r\n");
    // Choosing .xlsx moves the workbook to the new file, while the CSV file keeps its last saved
    // text.
    EXPECT_EQ(grid.file_path, path("data.xlsx"));
}

// A new workbook asks for an .xlsx name on Save.
TEST_F(CsvFiles, ANewWorkbookSavesAsXlsx) {
    set("A1", "x");
    Answers::path() = path("new.xlsx");
    // Saves through the keyboard instead of a dispatched command; with no path yet, it must open
    // one path dialog.
    grid.on_key('S', true, false);
    grid.finish_saves(true);
    EXPECT_EQ(Answers::dialogs(), 1);
    EXPECT_EQ(read_file(path("new.xlsx")).substr(0, 2), "PK");
    EXPECT_EQ(grid.file_path, path("new.xlsx"));
}

TEST_F(CsvFiles, AFailedCsvSaveSaysSo) {
    set("A1", "1");
    write_file(path("file"), "x");
    // A regular file stands where the path needs a folder, so the write cannot succeed.
    grid.save_csv(path("file") + "/sub/out.csv");
    grid.finish_saves(true);
    // Only the beginning is compared, as the reason after it is not fixed by this test. It is read
    // after the wait, when the write has ended.
    EXPECT_EQ(grid.status_text.rfind("Save failed: ", 0), 0u) << grid.status_text;
}

}  // namespace
}  // namespace kestova::calc::test

namespace kestova::calc::test {
namespace {

class HtmlExport : public FilesTest {};

TEST_F(HtmlExport, TableFromA1WithEscapedTextsAndStyles) {
    set("C2", "a<b & \"c\" it's");
    set("A1", "5");
    // B1 has a style but no content, and it must still come out as a styled empty cell. The
    // highest byte of the colour is left out in HTML: 0xFFFF0000 becomes #FF0000.
    grid.cell_styles[cell_key(1, 0)].font_color = 0xFFFF0000;
    grid.cell_styles[cell_key(1, 0)].fill_color = 0xFFFFFF00;
    grid.cell_styles[cell_key(1, 0)].bold = true;
    const std::string out = path("t.html");
    ASSERT_TRUE(grid.export_to_html(out));
    EXPECT_EQ(grid.status_text, "HTML exported");
    const std::string html = read_file(out);
    // Compares from the table on, so the page's head may change freely. If the table is missing,
    // substr throws and the test fails.
    const std::string table = html.substr(html.find("<table>\n"));
    EXPECT_EQ(table,
              "<table>\n<tr><td style=\"text-align:right;\">5</td>"
              "<td style=\"font-weight:bold;color:#FF0000;background:#FFFF00;\"></td><td></td></tr>\n"
              "<tr><td></td><td></td><td>a&lt;b &amp; &quot;c&quot; it's</td></tr>\n</table>\n</body></html>\n");
    CellGrid empty;
    ASSERT_TRUE(empty.init(false));
    // The fixture sets English only on its own grid; this one needs it too, because its message is
    // compared.
    empty.spanish = false;
    EXPECT_FALSE(empty.export_to_html(path("e.html")));
    EXPECT_EQ(empty.status_text, "Empty sheet: nothing to export");
}

}  // namespace
}  // namespace kestova::calc::test

// Opening and saving .xlsx workbooks: the staging callbacks, the round trip through our own reader
// and through an independent one (openpyxl), header codes and what a text stays.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

#include "files_fixture.hpp"
#include "kstv_io.h"
#include "save_jobs.hpp"
#include "xlsx_staging.hpp"

namespace kestova::calc::test {
namespace {

// Fills a grid, saves it as .xlsx and checks the file by opening it in a second CellGrid, by
// reading it with openpyxl in a Python process, or by feeding records straight to the staging
// callbacks. The grid keeps the loaded sheet's state in its own fields, so tests with several
// sheets call store_sheet before load_sheet brings in another. Tests that need openpyxl skip from
// the point where they need it, and checks made before that point still count. The checking script
// is found under KSTV_SOURCE_DIR, or under the working directory when that is unset.
std::string source_dir() {
    const char* src = getenv("KSTV_SOURCE_DIR");
    return src != nullptr ? src : ".";
}

class XlsxFiles : public FilesTest {
protected:
    // Three sheets: values, a formula, styles and sizes on the first, a merge on the second, and
    // the page settings with the third active.
    void build_book() {
        set("A1", "21");
        set("A2", "=A1*2");
        set("B1", "hello");
        set("B2", "'=1+1");
        set("C1", "3.5");
        set("D1", "x");
        set("D2", "y");
        // cell_key takes the column first, so this is B1, and (0, 1) would be A2.
        grid.cell_styles[cell_key(1, 0)].bold = true;
        grid.cell_styles[cell_key(1, 0)].font_color = 0xFFFF0000;
        CellStyle bold;
        bold.bold = true;
        // The bold is on column D as a layer, with no style on D1 or D2 themselves; the checker
        // later expects both cells to be bold.
        grid.style_layers.cols[3] = bold;
        grid.col_widths[0] = 84;
        grid.row_heights[0] = 20;
        // The values, styles and sizes set so far go back to the first sheet here, before
        // load_sheet puts the second sheet's state in their place.
        grid.store_sheet();
        grid.sheets.push_back(grid.make_sheet("Second", false));
        grid.sheets.push_back(grid.make_sheet("Third", false));
        grid.load_sheet(1);
        set("B2", "m");
        // First column and row, then last column and row, counted from 0: B2:C3.
        grid.merges[cell_key(1, 1)] = MergeRange{1, 1, 2, 2};
        grid.store_sheet();
        // The third sheet stays loaded and is not stored, so a save has to take its state from the
        // grid, and a test that edits the grid after build_book edits this sheet.
        grid.load_sheet(2);
        set("A1", "third");
        grid.frozen_rows = 1;
        grid.frozen_cols = 1;
        grid.orientation = 2;
        grid.header_text = "R&D";
    }
};

TEST_F(XlsxFiles, ASaveNamesOnceWhatTheFileWillNotKeep) {
    build_book();
    const std::string book = path("book.xlsx");
    save_xlsx_at(book);
    EXPECT_EQ(grid.status_text, "Saved: " + book);
    // Notes and hidden rows are kept: nothing to name.
    grid.notes[cell_key(0, 0)] = "a note";
    grid.hidden_rows.insert(4);
    save_xlsx_at(book);
    EXPECT_EQ(grid.status_text, "Saved: " + book);
    DrawObject wordart;
    // The two objects differ in nothing but their uri, so the names in the message come from its
    // prefix.
    wordart.uri = "wordart://1|Title";
    grid.objects.push_back(wordart);
    DrawObject equation;
    equation.uri = "eq://x^2";
    grid.objects.push_back(equation);
    grid.unread_content = {4};  // the file held a pivot table
    save_xlsx_at(book);
    EXPECT_EQ(grid.status_text, "Saved: " + book + " (not kept in .xlsx: WordArt, equations, pivot tables)");
    // Nothing has changed since the save before, so the same losses are not named a second time.
    save_xlsx_at(book);
    EXPECT_EQ(grid.status_text, "Saved: " + book);
}

TEST_F(XlsxFiles, OpenpyxlReadsValuesStylesSizesAndPageSettings) {
    build_book();
    const std::string book = path("book.xlsx");
    save_xlsx_at(book);
    ASSERT_EQ(grid.file_path, book) << grid.status_text;
    // Debian's interpreter, where python3-openpyxl is installed.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string out = command_output("/usr/bin/python3 " + source_dir() + "/tests/calc/files/check_calc_book.py " + book);
    // With exceptions off, output that is not JSON gives a discarded value, and the check below
    // then prints what the script said instead of the test throwing.
    const nlohmann::json j = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << out;
    EXPECT_EQ(j["sheets"], nlohmann::json({"Sheet1", "Second", "Third"}));
    EXPECT_EQ(j["values"]["A1"], 21);
    EXPECT_EQ(j["values"]["A2"], "=A1*2");
    EXPECT_EQ(j["values"]["B1"], "hello");
    // The apostrophe typed before =1+1 marks the entry as text and is not part of the value in the
    // file.
    EXPECT_EQ(j["values"]["B2"], "=1+1");
    EXPECT_EQ(j["values"]["C1"], 3.5);
    EXPECT_EQ(j["bold_red"]["bold"], true);
    EXPECT_EQ(j["bold_red"]["color"], "FFFF0000");
    EXPECT_EQ(j["bold_column"], nlohmann::json({true, true}));
    // The file holds widths in characters of 7 pixels, 84 / 7 = 12, and heights in points, 20 * 72
    // / 96 = 15.
    EXPECT_EQ(j["width_A"], 12);
    EXPECT_EQ(j["height_1"], 15);
    EXPECT_EQ(j["merges"], nlohmann::json({nlohmann::json::array(), {"B2:C3"}, nlohmann::json::array()}));
    // A pane is given by its first cell that still scrolls: one frozen row and one frozen column
    // give B2.
    EXPECT_EQ(j["panes"], nlohmann::json({nullptr, nullptr, "B2"}));
    EXPECT_EQ(j["orientation"][2], "landscape");
    EXPECT_NE(j["orientation"][0], "landscape");
    // &C puts the text in the centre, and the user's own & is doubled so that &D is not read as
    // the code for the date.
    EXPECT_EQ(j["headers"], nlohmann::json({nullptr, nullptr, "&CR&&D"}));
}

TEST_F(XlsxFiles, ReopenedTheFormulaStaysAndATextStaysText) {
    build_book();
    const std::string book = path("book.xlsx");
    save_xlsx_at(book);
    // A second grid has nothing of the first one's state, so what it shows came from the file.
    CellGrid other;
    ASSERT_TRUE(other.init(false));
    ASSERT_TRUE(other.open_path(book));
    ASSERT_EQ(other.sheets.size(), 3u);
    // The book was saved with its third sheet active, yet it opens on the first.
    EXPECT_EQ(other.active_sheet, 0);
    EXPECT_EQ(read_cell_text(other.sheet, 0, 1, false), "=A1*2");
    EXPECT_EQ(read_cell_text(other.sheet, 0, 1, true), "42");
    // Kind 2 is a text: without it the cell would look right in the file and calculate to 2 here.
    EXPECT_EQ(kstv_sheet_cell_kind(other.sheet, 1, 1), 2);
    EXPECT_EQ(read_cell_text(other.sheet, 1, 1, true), "=1+1");
    EXPECT_TRUE(other.cell_styles[cell_key(1, 0)].bold);
    EXPECT_EQ(other.cell_styles[cell_key(1, 0)].font_color, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(other.col_widths[0], 84);
    EXPECT_NEAR(other.row_heights[0], 20, 0.01);
    // The second sheet is not loaded, so its merge is read from the stored sheet and not from the
    // grid.
    EXPECT_EQ(other.sheets[1]->merges.size(), 1u);
    EXPECT_EQ(other.recent_files.front(), book);
    other.finish_saves(true);
}

// A workbook's names (both scopes, hidden ones), its tables with their looks and each sheet's print
// titles are written and come back on open, before the first calculation needs them.
TEST_F(XlsxFiles, NamesTablesAndPrintTitlesSurviveASave) {
    const char* rows[][3] = {{"Item", "Qty", "Amount"}, {"x", "2", "10"}, {"y", "3", "20"}, {"z", "5", "30"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) kstv_sheet_set_cell(grid.sheet, c, r, rows[r][c], nullptr);
    // The engine and the grid each hold the sheet's name. Both are set, so that Data!$A$1 below
    // resolves and the file's sheet has the same name.
    kstv_sheet_set_name(grid.sheet, "Data");
    grid.sheets[0]->name = "Data";
    const char* columns[] = {"Item", "Qty", "Amount"};
    ASSERT_EQ(kstv_sheet_define_table_v2(grid.sheet, "Table1", 0, 0, 3, 1, 0, columns, 3), KSTV_OK);
    // The looks are keyed by the table's name in lower case.
    grid.table_looks["table1"].style = "TableStyleMedium9";
    // A null sheet gives the name the whole workbook as its scope, a sheet limits it to that
    // sheet, and a last argument of 1 hides it.
    ASSERT_EQ(kstv_sheet_define_name_v2(nullptr, "tax_rate", "0.2", 0), KSTV_OK);
    ASSERT_EQ(kstv_sheet_define_name_v2(grid.sheet, "local", "5", 0), KSTV_OK);
    ASSERT_EQ(kstv_sheet_define_name_v2(nullptr, "secret", "Data!$A$1", 1), KSTV_OK);
    set("E1", "=SUM(Table1[Amount])*tax_rate+local");
    grid.print_titles = Span4{0, 0, -1, -1};
    const std::string book = path("names.xlsx");
    save_xlsx_at(book);

    CellGrid other;
    ASSERT_TRUE(other.init(false));
    ASSERT_TRUE(other.open_path(book));
    // The amounts give 10 + 20 + 30 = 60, times the rate 0.2 is 12, plus the local 5 is 17; a
    // table or name that came back too late would show here as an error.
    EXPECT_EQ(read_cell_text(other.sheet, 4, 0, true), "17");
    EXPECT_EQ(other.sheets[0]->print_titles, (Span4{0, 0, -1, -1}));
    EXPECT_EQ(other.table_looks["table1"].style, "TableStyleMedium9");
    std::vector<std::string> names;
    for (int32_t i = 0; i < kstv_sheet_name_count(); ++i) {
        char name[64], definition[64];
        // The call takes the buffer sizes by pointer, so they are set anew for each name.
        size_t nl = sizeof name, dl = sizeof definition;
        kstv_sheet* scope = nullptr;
        int32_t hidden = 0;
        ASSERT_EQ(kstv_sheet_name_at_v2(i, name, &nl, &scope, definition, &dl, &hidden), 0);
        names.push_back(std::string(name) + (scope == other.sheet ? "@Data" : "") + (hidden ? " hidden" : "") + " = " +
                        definition);
    }
    // The count is asked for without a sheet, and the first grid defined the same three names.
    // Exactly three here, with local on the newly opened sheet, means that opening replaced them
    // and did not add to them.
    EXPECT_EQ(names, (std::vector<std::string>{"tax_rate = 0.2", "local@Data = 5", "secret hidden = Data!$A$1"}));
    other.finish_saves(true);
}

// The page setup is saved on the sheet that was active, the panes on each sheet that has them;
// reopened, the page setup comes back from that sheet, not from the first one, and every sheet
// gets its own panes.
TEST_F(XlsxFiles, PageSetupAndPanesOfEverySheetRoundTrip) {
    set("A1", "first");
    grid.frozen_rows = 2;
    // The two frozen rows belong to the first sheet and are stored with it before the third is
    // loaded.
    grid.store_sheet();
    grid.sheets.push_back(grid.make_sheet("Second", false));
    grid.sheets.push_back(grid.make_sheet("Third", false));
    grid.load_sheet(2);
    set("A1", "third");
    grid.frozen_cols = 1;
    grid.orientation = 2;
    grid.scale_percent = 80;
    grid.paper_size = 1;  // A4
    grid.center_horizontally = 1;
    grid.custom_margins[0] = 36;
    grid.custom_margins[1] = 36;
    grid.custom_margins[2] = 72;
    grid.custom_margins[3] = 54;
    grid.print_area = Span4{0, 0, 3, 9};
    const std::string book = path("setup.xlsx");
    save_xlsx_at(book);
    ASSERT_EQ(grid.file_path, book) << grid.status_text;

    CellGrid other;
    ASSERT_TRUE(other.init(false));
    ASSERT_TRUE(other.open_path(book));
    EXPECT_EQ(other.orientation, 2);
    EXPECT_EQ(other.scale_percent, 80);
    EXPECT_EQ(other.paper_size, 1);
    EXPECT_EQ(other.center_horizontally, 1);
    EXPECT_EQ(other.center_vertically, 0);
    EXPECT_DOUBLE_EQ(other.custom_margins[0], 36);
    EXPECT_DOUBLE_EQ(other.custom_margins[2], 72);
    EXPECT_DOUBLE_EQ(other.custom_margins[3], 54);
    EXPECT_EQ(other.print_area, (Span4{0, 0, 3, 9}));
    // Each sheet's panes come back with it; the first sheet is the active one.
    EXPECT_EQ(other.frozen_rows, 2);
    EXPECT_EQ(other.frozen_cols, 0);
    // The view starts at the first row below the frozen ones, or rows 1 and 2 would be shown
    // twice.
    EXPECT_EQ(other.scroll_row, 2);
    EXPECT_EQ(other.sheets[1]->frozen_rows + other.sheets[1]->frozen_cols, 0);
    EXPECT_EQ(other.sheets[2]->frozen_rows, 0);
    EXPECT_EQ(other.sheets[2]->frozen_cols, 1);
    other.finish_saves(true);

    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string out = command_output(
        "/usr/bin/python3 -c \"import openpyxl,sys; b=openpyxl.load_workbook(sys.argv[1]); "
        "print(' '.join('/'.join(str(v) for v in (ws.freeze_panes, ws.page_setup.orientation, ws.page_setup.paperSize, "
        "ws.print_options.horizontalCentered)) for ws in b.worksheets))\" " +
        book);
    // One group per sheet: two frozen rows give A3, one frozen column gives B1, and A4, 1 in the
    // grid, is paper code 9 in the file. The first two sheets have no page setup of their own.
    EXPECT_EQ(out, "A3/None/None/None None/None/None/None B1/landscape/9/True\n");
}

TEST_F(XlsxFiles, HeaderAndFooterCodesKeepTheUsersTexts) {
    // An empty text gives no code at all, not a bare &C. A typed & is doubled, so a literal &P
    // stays text, while the page phrase becomes real page codes in English and in Portuguese.
    const struct {
        const char* text;
        const char* code;
    } cases[] = {
        {"", ""},
        {"R&D", "&CR&&D"},
        {"Quarterly report", "&CQuarterly report"},
        {"&P pages", "&C&&P pages"},
        {"Page N of M", "&CPage &P of &N"},
        {"Página N de M", "&CPágina &P de &N"},
    };
    for (const auto& c : cases) EXPECT_EQ(header_footer_code(c.text), c.code) << c.text;
}

TEST_F(XlsxFiles, StagingFollowsTheReadersRecords) {
    ImportedBook book;
    std::vector<ImportedSheet>& list = book.sheets;
    // A record for sheet 2 makes the list grow to three entries, and a sheet without a name is
    // called after its position, counted from 1.
    open_xlsx_on_sheet(2, "", &book);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].name, "Sheet3");

    kstv_xlsx_cell_ms cell{};
    cell.sheet = 0;
    cell.type = 0;
    // The record carries this as its text and has no formula, so the leading = does not make it
    // one.
    cell.text = "=HYPERLINK(\"http://x\")";
    open_xlsx_on_cell(&cell, &book);
    cell.row = 1048576;  // beyond the grid: dropped
    open_xlsx_on_cell(&cell, &book);
    ASSERT_EQ(list[0].cells.size(), 1u);
    EXPECT_FALSE(list[0].cells[0].is_formula);

    kstv_xlsx_style calibri{};
    calibri.font_name = "CALIBRI";
    calibri.font_size = 11;
    // A font that is the book's default is stored as no font at all, and names are compared
    // without regard to case.
    EXPECT_TRUE(style_from_xlsx(calibri).is_default());
    // With another default font, that one is the default and Calibri 11 a font of its own.
    ImportedBook arial;
    const kstv_xlsx_book arial_10{"Arial", 10, nullptr, 0};
    open_xlsx_on_book(&arial_10, &arial);
    EXPECT_FALSE(style_from_xlsx(calibri, arial).is_default());
    EXPECT_EQ(style_from_xlsx(calibri, arial).font_name, "CALIBRI");
    EXPECT_EQ(style_from_xlsx(calibri, arial).font_size, 11);
    kstv_xlsx_style arial_cell{};
    arial_cell.font_name = "arial";
    arial_cell.font_size = 10;
    EXPECT_TRUE(style_from_xlsx(arial_cell, arial).is_default());
    const kstv_xlsx_book calibri_11{"Calibri", 11, nullptr, 0};
    open_xlsx_on_book(&calibri_11, &arial);
    // An empty name and a size of 0 stand for Calibri 11, so a book record that names that font
    // clears what the Arial record had set.
    EXPECT_EQ(arial.default_font_name, "");
    EXPECT_EQ(arial.default_font_size, 0);
    // The weight is the heaviest side's: double, dashed and dotted lines are thin ones.
    struct SideCase {
        int32_t left, bottom;
        uint8_t line;
    };
    // Codes 2 and 3 are the ones that outweigh a thin line: 5 with 2 gives 2, and 3 with 6 gives
    // 3, while 1 with 5 and 6 with 4 stay at 0.
    for (const SideCase& c : {SideCase{1, 5, 0}, SideCase{6, 4, 0}, SideCase{5, 2, 2}, SideCase{3, 6, 3}}) {
        kstv_xlsx_style sides{};
        sides.border_left = c.left;
        sides.border_bottom = c.bottom;
        sides.border_left_color = 0xFFFF0000u;
        const CellStyle s = style_from_xlsx(sides);
        // The borders are a mask with one bit a side: left and bottom make 12, and all four make
        // 15.
        EXPECT_EQ(s.borders, 12);
        EXPECT_EQ(s.border_line, c.line) << c.left << " " << c.bottom;
        EXPECT_EQ(s.left_color, 0xFFFF0000u);
        EXPECT_EQ(s.bottom_color, 0u);
    }
    kstv_xlsx_style all{};
    all.border_all = 1;
    EXPECT_EQ(style_from_xlsx(all).borders, 15);

    // In order: a range cut at the last column, 16383; one wholly beyond the grid, dropped; one
    // with neither width nor hiding, which leaves no entry; and two hidden columns without a
    // width. The widths left are those of 3 to 16383, which is 16381 columns.
    const kstv_xlsx_col cols[] = {{3, 20000, 10, 0, 0, 0, 0, nullptr, {}},
                                  {20000, 20001, 10, 0, 0, 0, 0, nullptr, {}},
                                  {0, 0, 0, 0, 0, 0, 0, nullptr, {}},
                                  {1, 2, 0, 1, 0, 0, 0, nullptr, {}}};
    open_xlsx_on_columns(0, cols, 4, 0, &book);
    EXPECT_EQ(list[0].col_widths.size(), 16381u);
    // Ten characters of 7 pixels each.
    EXPECT_FLOAT_EQ(list[0].col_widths[3], 70);
    EXPECT_EQ(list[0].hidden_cols, (LineRuns{1, 2}));  // hidden without a width of its own
    // The first merge runs past both edges and is cut to the last row and column; the second ends
    // a column before it begins and is dropped.
    const kstv_xlsx_merge merges[] = {{0, 0, 16384, 2000000}, {5, 0, 4, 0}};
    open_xlsx_on_merges(0, merges, 2, &book);
    ASSERT_EQ(list[0].merges.size(), 1u);
    EXPECT_EQ(list[0].merges[0].last_row, 1048575);
    EXPECT_EQ(list[0].merges[0].last_col, 16383);
    // Heights come in points, so 15 becomes 15 * 96 / 72 = 20 pixels. The second row is hidden
    // without a height, and the third is one past the last row, 1048575, and is dropped.
    const kstv_xlsx_row rows[] = {{0, 15, 0, 1, 0, 0, 0, nullptr, {}},
                                  {3, 0, 1, 0, 0, 0, 0, nullptr, {}},
                                  {1048576, 0, 1, 0, 0, 0, 0, nullptr, {}}};
    open_xlsx_on_rows(0, rows, 3, 0, &book);
    EXPECT_FLOAT_EQ(list[0].row_heights[0], 20);
    EXPECT_EQ(list[0].hidden_rows, (LineRuns{3}));

    // Codes stay beside their kinds, except those Calc's own kinds write.
    const struct {
        int32_t kind;
        const char* code;
        bool kept;
    } codes[] = {{0, nullptr, false}, {5, "mm-dd-yy", false}, {5, "yyyy-mm-dd", true}, {1, "0.00", false},
                 {1, "0", true},      {2, "\"$\"#,##0.00", false}, {0, "@", true}, {3, "0.0%", true}, {0, "", false}};
    // A number's own code is 0.00, so that one is not kept but 0 is; in the same way mm-dd-yy is
    // the date kind's own and yyyy-mm-dd is kept. A null or empty code leaves nothing to keep.
    for (const auto& c : codes) EXPECT_EQ(keeps_format_code(c.kind, c.code), c.kept) << (c.code ? c.code : "null");
}

// Only the file's formulas become formulas: a text that looks like one, a number or a date stays
// the text it was.
TEST_F(XlsxFiles, ImportedTextsNeverBecomeFormulas) {
    const struct {
        const char* text;
        const char* display;
    } cases[] = {
        {"=WEBSERVICE(\"http://x\")", "=WEBSERVICE(\"http://x\")"},
        {"'quoted", "'quoted"},
        {"123", "123"},
        {"plain", "plain"},
    };
    int32_t row = 0;
    for (const auto& c : cases) {
        // store_text_cell does not read the text as typed input: the apostrophe of 'quoted stays
        // part of the value, where typing it would only mark the cell as text.
        store_text_cell(grid.sheet, 0, row, c.text);
        EXPECT_EQ(kstv_sheet_cell_kind(grid.sheet, 0, row), 2) << c.text;
        EXPECT_EQ(read_cell_text(grid.sheet, 0, row, true), c.display) << c.text;
        ++row;
    }
}

TEST_F(XlsxFiles, AFailedOpenTouchesNothing) {
    set("A1", "keep");
    grid.file_path = "/old/book.xlsx";
    const std::string bad = path("bad.xlsx");
    write_file(bad, "this is not a zip archive");
    // A file that is no archive and two that do not exist: each open has to fail before it changes
    // the cells, the path or the recent list.
    EXPECT_FALSE(grid.open_path(bad));
    EXPECT_FALSE(grid.open_path(path("missing.xlsx")));
    EXPECT_FALSE(grid.open_path(path("notes.txt")));
    EXPECT_EQ(input("A1"), "keep");
    EXPECT_EQ(grid.file_path, "/old/book.xlsx");
    EXPECT_TRUE(grid.recent_files.empty());
}

TEST_F(XlsxFiles, APartialImportIsShownAndItsFirstSaveAsks) {
    // A package whose worksheet part is missing: the reader says "partial import:".
    const std::string book = path("part.xlsx");
    {
        kstv_xlsx_cell_ms cell{};
        cell.type = 1;
        cell.number = 5;
        ASSERT_EQ(kstv_fmt_export_xlsx_multi(book.c_str(), nullptr, 2, &cell, 1, nullptr), KSTV_OK);
    }
    // Drop the second worksheet from the archive with the zip tools of the I/O library.
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(book.c_str(), &reader, nullptr), KSTV_OK);
    const std::string cut = path("cut.xlsx");
    kstv_zip_writer* writer = nullptr;
    ASSERT_EQ(kstv_zip_writer_create(cut.c_str(), &writer, nullptr), KSTV_OK);
    // sheet2.xml is left out of the copy while workbook.xml still lists the second sheet, which is
    // what makes the import a partial one.
    for (const char* name : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                             "xl/worksheets/sheet1.xml"}) {
        const int64_t size = kstv_zip_reader_entry_size(reader, name);
        // A negative size means that the archive has no such entry, and the copy goes on without
        // it.
        if (size < 0) continue;
        std::string bytes(static_cast<size_t>(size), '\0');
        size_t len = bytes.size();
        ASSERT_EQ(kstv_zip_reader_read_entry(reader, name, reinterpret_cast<uint8_t*>(bytes.data()), &len, nullptr), KSTV_OK);
        ASSERT_EQ(kstv_zip_writer_add_entry(writer, name, bytes.data(), len, 6, nullptr), KSTV_OK);
    }
    kstv_zip_reader_close(reader);
    // The zip directory is written at the end of the archive, so the writer has to be closed
    // before the copy can be opened.
    ASSERT_EQ(kstv_zip_writer_close(writer, nullptr), KSTV_OK);

    ASSERT_TRUE(grid.open_path(cut));
    EXPECT_EQ(grid.status_text.rfind("partial import:", 0), 0u) << grid.status_text;
    // An empty path stands for a cancelled dialog. It is set before the save, which has to ask for
    // a name once and must not write straight over the incomplete book.
    Answers::path().clear();  // the user cancels the question
    grid.dispatch("file.savexlsx");
    EXPECT_EQ(Answers::dialogs(), 1);
    EXPECT_EQ(read_file(cut).size() > 0, true);
}

// Formula results are cached with their own types, so a reader that shows cached values sees what
// Calc shows; texts that look like results stay texts.
TEST_F(XlsxFiles, CachedResultsKeepTheirTypes) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const struct {
        const char* a1;
        const char* input;
        const char* cached;  // as openpyxl's data_only reading prints it
    } cases[] = {
        {"A1", "=IF(1,\"yes\",\"no\")", "'yes'"}, {"A2", "=1/0", "'#DIV/0!'"}, {"A3", "=1>0", "True"},
        {"A4", "=1<0", "False"},                    {"A5", "=2*3", "6"},         {"A6", "=NA()", "'#N/A'"},
        {"A7", "=\"\"", "None"},  // an empty text, as openpyxl reads an empty value
        {"A8", "TRUE", "'TRUE'"},    {"A9", "'#N/A", "'#N/A'"},
    };
    std::string cells;
    for (const auto& c : cases) {
        set(c.a1, c.input);
        // Builds the list of cell names as Python source, in the order of the cases, so that the
        // output lines up with the expected text.
        cells += std::string(cells.empty() ? "" : ", ") + "'" + c.a1 + "'";
    }
    const std::string book = path("results.xlsx");
    save_xlsx_at(book);
    // With data_only, openpyxl gives the cached results, and repr keeps their types apart: texts
    // are quoted, True and 6 are not. It gives errors as texts, so the error in A6 and the text in
    // A9 print alike.
    const std::string out = command_output("/usr/bin/python3 -c \"import sys, openpyxl\n"
                                "v = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
                                "for a in (" + cells + "): print(repr(v[a].value))\" " + book);
    std::string expected;
    for (const auto& c : cases) expected += std::string(c.cached) + "\n";
    EXPECT_EQ(out, expected);
}

// A save writes every spill as the file's dynamic array: reopened, each anchor spills again over
// its own members (no "#SPILL!" from the values the file holds for them), large spills too, and
// a refused anchor stays refused. An independent reader finds the formula at the anchors only
// and the same values in every member.
TEST_F(XlsxFiles, SpillsSavedAndReopenedSpillAgain) {
    set("A1", "=SEQUENCE(3,2)");
    set("D1", "={\"a\",\"b\";\"c\",1}");
    set("F1", "=SEQUENCE(20000)*0.5");
    set("H2", "x");
    set("H1", "=SEQUENCE(3)");  // refused by H2
    // J1 to J5 hold 5, 3, 1, -1 and -3, so the sorted spill runs from -3 in K1 to 5 in K5.
    for (int i = 0; i < 5; ++i) set(("J" + std::to_string(i + 1)).c_str(), std::to_string(5 - i * 2).c_str());
    set("K1", "=SORT(J1:J5)");
    // Column and row, counted from 0. Index 7 is F20000, the last member of the long spill, 20000
    // * 0.5 = 10000; index 8 is the cell below it, which has to stay empty; index 11 is K5.
    const std::vector<std::pair<int32_t, int32_t>> members = {{1, 2}, {0, 2}, {1, 0}, {4, 0},  {3, 1},  {4, 1},
                                                              {5, 1}, {5, 19999}, {5, 20000}, {7, 1}, {7, 2}, {10, 4}};
    std::vector<std::string> shown_before;
    for (const auto& [c, r] : members) shown_before.push_back(read_cell_text(grid.sheet, c, r, true));
    EXPECT_EQ(shown_before[7], "10000");
    EXPECT_EQ(shown_before[8], "");
    EXPECT_EQ(shown_before[11], "5");
    EXPECT_EQ(shown("H1"), "#SPILL!");
    const std::string book = path("spills.xlsx");
    save_xlsx_at(book);
    CellGrid other;
    ASSERT_TRUE(other.init(false));
    ASSERT_TRUE(other.open_path(book));
    for (size_t i = 0; i < members.size(); ++i) {
        const auto [c, r] = members[i];
        EXPECT_EQ(read_cell_text(other.sheet, c, r, true), shown_before[i]) << c << "," << r;
    }
    // Role 1 is an anchor that spills and role 2 a member of a spill. H1 is not in this list
    // because its spill is refused; its error is checked further down.
    for (const char* anchor : {"A1", "D1", "F1", "K1"}) {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(anchor, &c, &r);
        EXPECT_EQ(kstv_sheet_cell_spill_role(other.sheet, c, r), 1) << anchor;
    }
    EXPECT_EQ(kstv_sheet_cell_spill_role(other.sheet, 10, 4), 2);
    EXPECT_EQ(read_cell_text(other.sheet, 10, 4, false), "");  // a member, not a value of its own
    EXPECT_EQ(read_cell_text(other.sheet, 0, 0, false), "=SEQUENCE(3,2)");
    EXPECT_EQ(read_cell_text(other.sheet, 3, 0, false), "={\"a\",\"b\";\"c\",1}");
    EXPECT_EQ(read_cell_text(other.sheet, 5, 0, false), "=SEQUENCE(20000)*0.5");
    EXPECT_EQ(read_cell_text(other.sheet, 10, 0, false), "=SORT(J1:J5)");
    EXPECT_EQ(read_cell_text(other.sheet, 7, 0, true), "#SPILL!");
    other.finish_saves(true);

    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string out = command_output(
        "/usr/bin/python3 -c \"import sys, openpyxl\n"
        "f = openpyxl.load_workbook(sys.argv[1]).active\n"
        "v = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
        "print(sorted(c.coordinate for row in f.iter_rows() for c in row if c.data_type == 'f'))\n"
        "print([v[a].value for a in ('A3', 'B3', 'E2', 'F20000', 'K1', 'K5', 'H1')])\" " + book);
    // H1 keeps its formula although it shows an error. The members hold values alone: A3 and B3
    // are the last row of the 3 by 2 sequence, and E2 is the 1 of the array typed in D1.
    EXPECT_EQ(out, "['A1', 'D1', 'F1', 'H1', 'K1']\n[5, 6, 1, 10000, -3, 5, '#SPILL!']\n");
}


// Saves large enough for their records to come in one block, which the next save writes its own
// records into: the second file holds its own plain numbers, none of the first's texts, formulas,
// fonts or format codes.
TEST_F(XlsxFiles, ALargeSaveAfterAnotherHoldsOnlyItsOwnCells) {
    // The second save is the smaller one, so records left over from the first would show as cells
    // beyond row 15000.
    constexpr int32_t kFirst = 20000, kSecond = 15000;
    char text[32];
    kstv_sheet_begin_bulk(grid.sheet);
    for (int32_t r = 0; r < kFirst; ++r) {
        std::snprintf(text, sizeof text, "name %d", r);
        kstv_sheet_set_cell(grid.sheet, 0, r, text, nullptr);
        kstv_sheet_set_cell(grid.sheet, 1, r, "=ROW()", nullptr);
        grid.cell_styles[cell_key(0, r)].font_name = "Courier New";
        grid.custom_formats[cell_key(1, r)] = "0.000";
    }
    kstv_sheet_end_bulk(grid.sheet);
    save_xlsx_at(path("first.xlsx"));
    ASSERT_EQ(grid.status_text, "Saved: " + path("first.xlsx"));

    kstv_sheet_begin_bulk(grid.sheet);
    for (int32_t r = 0; r < kFirst; ++r) {
        std::snprintf(text, sizeof text, "%d", r);
        // An empty input clears the cell, so rows 15000 to 19999 of the first column and all of
        // the second are gone before the next save.
        kstv_sheet_set_cell(grid.sheet, 0, r, r < kSecond ? text : "", nullptr);
        kstv_sheet_set_cell(grid.sheet, 1, r, "", nullptr);
    }
    kstv_sheet_end_bulk(grid.sheet);
    // Styles and format codes are kept apart from the cells, and emptying the cells does not
    // remove them.
    grid.cell_styles.clear();
    grid.custom_formats.clear();
    save_xlsx_at(path("second.xlsx"));
    ASSERT_EQ(grid.status_text, "Saved: " + path("second.xlsx"));

    struct Read {
        int32_t cells = 0, plain = 0;
    } read;
    // The file is read record by record, not through a grid, so that a stray text, formula or
    // format code is seen as the file holds it. The lambda captures nothing, so that it can be
    // passed as a plain callback, and it counts through the user pointer.
    const auto on_cell = [](const kstv_xlsx_cell_ms* c, void* user) {
        auto& out = *static_cast<Read*>(user);
        ++out.cells;
        // Each number has to equal its own row, so a record with another row's value is not
        // counted as plain. A font name is allowed as long as it is not the first save's.
        const bool plain = c->col == 0 && c->type == 1 && c->number == c->row && c->text == nullptr &&
                           c->formula == nullptr && c->num_fmt_code == nullptr &&
                           (c->style.font_name == nullptr || std::string(c->style.font_name) != "Courier New");
        if (plain) ++out.plain;
    };
    ASSERT_EQ(kstv_fmt_import_xlsx_styled(path("second.xlsx").c_str(), nullptr, on_cell, &read, nullptr, nullptr),
              KSTV_OK);
    // The first count finds records too many or too few, the second finds right cells that still
    // carry something of the first save.
    EXPECT_EQ(read.cells, kSecond);
    EXPECT_EQ(read.plain, kSecond);
}

}  // namespace
}  // namespace kestova::calc::test

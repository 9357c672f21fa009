// Tab colours and AutoFilters of worksheets: read from the file's elements (what does not read is
// told as unread), written by the full writer in the places the format gives them, and read back.
#include <gtest/gtest.h>

#include <set>

#include "support/temp_dir.hpp"
#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"

using namespace kstv::test;

namespace {

// A filter as one line: "rows 0-7 cols 0-4" and per column "; 1 values 3|6 blank" or
// "; 2 op3 10 and op6 20".
std::string describe(const kstv_xlsx_autofilter& f) {
    // Rows and columns are zero-based and both ends are included, so a filter read from B2:D9
    // starts the line with "rows 1-8 cols 1-3".
    std::string out = "rows " + std::to_string(f.first_row) + "-" + std::to_string(f.last_row) + " cols " +
                      std::to_string(f.first_col) + "-" + std::to_string(f.last_col);
    // The columns are printed in the order the record holds them, without sorting, so the expected
    // strings also pin down that order.
    for (int32_t i = 0; i < f.column_count; ++i) {
        const kstv_xlsx_filter_column& c = f.columns[i];
        // The column printed is the sheet's, not an offset into the filter's range: colId 0 of a
        // filter over B2:D9 prints as 1.
        out += "; " + std::to_string(c.col);
        // Kind 1 is a list of values. Any other kind is printed as a comparison, which needs a
        // value1 that is not null because it is appended as a C string.
        if (c.kind == 1) {
            out += " values ";
            // The value is wrapped in a std::string because two plain C strings cannot be added.
            // The bar goes in front of each value but the first.
            for (int32_t v = 0; v < c.value_count; ++v) out += (v > 0 ? "|" : "") + std::string(c.values[v]);
            if (c.blank) out += " blank";
        } else {
            out += " op" + std::to_string(c.op1) + " " + c.value1;
            // An op2 of 0 means there is no second condition; value2 and join_and are then left
            // alone, so value2 may be null.
            if (c.op2 != 0) out += std::string(c.join_and ? " and" : " or") + " op" + std::to_string(c.op2) + " " + c.value2;
        }
    }
    return out;
}

// Collects what one import reports; the callbacks reach it through their user pointer. The maps
// are keyed by sheet index, so a second report for the same sheet replaces the first, and being
// ordered they compare equal to the expected maps whatever order the callbacks ran in.
struct LookRecord {
    std::map<int32_t, uint32_t> tabs;
    std::map<int32_t, std::string> filters;
    // Pairs of sheet index and unread kind. Being a set, it holds a pair once however often it is
    // reported, so a count of 1 means "at least once".
    std::set<std::pair<int32_t, int32_t>> unread;
    std::vector<int32_t> cells;  // rows of the cells, so the rest of the sheet is seen read
    kstv_result result = -1;
    kstv_error error{};
};

// Imports the file with callbacks that fill one record. The lambdas capture nothing, as they must
// to convert to plain C function pointers, so each casts the user pointer back to the record. A
// failed import is not checked here: the caller gets the result and the error and decides.
LookRecord read_looks(const std::string& path) {
    LookRecord r;
    // Value initialisation leaves the callbacks that are not set below null.
    kstv_xlsx_read_callbacks cb{};
    cb.size = sizeof cb;
    cb.cell = [](const kstv_xlsx_cell_ms* c, void* user) { static_cast<LookRecord*>(user)->cells.push_back(c->row); };
    cb.tab_color = [](const kstv_xlsx_tab_color* t, void* user) { static_cast<LookRecord*>(user)->tabs[t->sheet] = t->color; };
    // The filter is turned into text while the callback runs, so the record keeps no pointer to
    // the columns or values behind f.
    cb.autofilter = [](const kstv_xlsx_autofilter* f, void* user) {
        static_cast<LookRecord*>(user)->filters[f->sheet] = describe(*f);
    };
    cb.unread = [](int32_t sheet, int32_t what, void* user) { static_cast<LookRecord*>(user)->unread.insert({sheet, what}); };
    // The record's address is passed as the user pointer, and its type must match the casts in the
    // lambdas above. The error goes into the same record, so tests can print it after the return.
    r.result = kstv_fmt_import_xlsx_styled_v10(path.c_str(), &cb, &r, nullptr, &r.error);
    return r;
}

// A single row with the single cell A1. The tests rely on that one cell: a record with exactly one
// cell shows that the rows were read whatever stood beside them.
constexpr const char* kRow = R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)";

}  // namespace

// Each tab colour element as the file may give it; one that does not read leaves the tab without
// colour and is told as unread kind 10. Read through the scanner (UTF-8) and the DOM (UTF-16) alike.
TEST(XlsxTabsFilters, TabColoursReadAsTheFileGivesThem) {
    // Each sheet_pr is placed in front of the rows. The tinted case works out as follows: theme
    // colour 1 is black by default, and a tint of 0.5 lifts its luminance from 0 to 0 * (1 - 0.5)
    // + 0.5 = 0.5, which is 0x80 in each channel.
    const struct {
        const char* sheet_pr;
        uint32_t tab;  // 0: none reported
        // Only a colour that is present but does not read counts as unread. A sheetPr without a
        // tabColor, and no sheetPr at all, give neither a colour nor a report.
        bool unread;
    } cases[] = {
        {R"(<sheetPr><tabColor rgb="FF00FF00"/></sheetPr>)", 0xFF00FF00u, false},
        {R"(<sheetPr><tabColor rgb="0000FF00"/></sheetPr>)", 0xFF00FF00u, false},  // an alpha of 0 still shows
        {R"(<sheetPr filterMode="1"><tabColor indexed="10"/><outlinePr/></sheetPr>)", 0xFFFF0000u, false},
        {R"(<sheetPr><tabColor theme="4"/></sheetPr>)", 0xFF4472C4u, false},  // the default theme's accent 1
        {R"(<sheetPr><tabColor theme="1" tint="0.5"/></sheetPr>)", 0xFF808080u, false},
        {R"(<sheetPr><tabColor rgb="GREEN"/></sheetPr>)", 0, true},
        {R"(<sheetPr><tabColor rgb="FF00FF0"/></sheetPr>)", 0, true},
        {R"(<sheetPr><tabColor theme="99"/></sheetPr>)", 0, true},
        {R"(<sheetPr><tabColor auto="1"/></sheetPr>)", 0, true},
        {R"(<sheetPr codeName="x"/>)", 0, false},
        {"", 0, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The same XML is written in both encodings and must give the same result, so a case needs
        // no expected values of its own for either way of reading.
        for (const bool utf16 : {false, true}) {
            const std::string body = worksheet_xml(std::string(c.sheet_pr) + kRow);
            const std::string path = (dir / "tab.xlsx").string();
            write_package(path, workbook_parts({{"S", utf16 ? utf16le(body) : body}}));
            const LookRecord r = read_looks(path);
            // ASSERT leaves the whole test, not just this case, because the record of a failed
            // import would say nothing about the colour.
            ASSERT_EQ(r.result, KSTV_OK) << r.error.message;
            // The count guards at(), which throws for a missing key, and maps "nothing reported"
            // to the 0 used in the table.
            EXPECT_EQ(r.tabs.count(0) ? r.tabs.at(0) : 0u, c.tab) << c.sheet_pr << (utf16 ? " (DOM)" : "");
            // The comparison of two bools checks both directions: a missing report fails, and so
            // does one for a colour that did read.
            EXPECT_EQ(r.unread.count({0, 10}) == 1, c.unread) << c.sheet_pr;
            EXPECT_EQ(r.cells.size(), 1u) << c.sheet_pr;
        }
    }
}

// What each filter column becomes; what cannot be held is left out and told as unread kind 9, and
// the rest of the filter and of the sheet is read.
TEST(XlsxTabsFilters, AutoFilterColumnsReadAsFarAsTheRecordHoldsThem) {
    const struct {
        const char* filter;
        // Columns appear in file order, so colId 2 written ahead of colId 0 is printed first. A
        // customFilter without an operator reads as op1, equal, and customFilters without the
        // "and" attribute join with "or". A range that reads but has no usable column still gives
        // a filter, printed without any "; " part.
        const char* read;  // nullptr: no filter reported
        // Independent of read: a filter can be reported and still have lost a column. A1:XFE8
        // loses the whole filter, since XFE is column 16385 and a sheet ends at XFD, column 16384.
        bool unread;
    } cases[] = {
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="1"><filters><filter val="3"/><filter val="6"/></filters></filterColumn></autoFilter>)",
         "rows 0-7 cols 0-4; 1 values 3|6", false},
        {R"(<autoFilter ref="B2:D9"><filterColumn colId="0"><filters blank="1"><filter val="a &amp; b"/></filters></filterColumn>)"
         R"(<filterColumn colId="2"><customFilters><customFilter operator="greaterThan" val="10"/></customFilters></filterColumn></autoFilter>)",
         "rows 1-8 cols 1-3; 1 values a & b blank; 3 op3 10", false},
        {R"(<autoFilter ref="A1:C5"><filterColumn colId="2"><customFilters and="1"><customFilter operator="greaterThanOrEqual" val="2"/>)"
         R"(<customFilter operator="lessThanOrEqual" val="9"/></customFilters></filterColumn>)"
         R"(<filterColumn colId="0"><customFilters><customFilter val="*ab?"/><customFilter operator="notEqual" val="x"/></customFilters></filterColumn></autoFilter>)",
         "rows 0-4 cols 0-2; 2 op4 2 and op6 9; 0 op1 *ab? or op2 x", false},
        {R"(<autoFilter ref="A1:B3"/>)", "rows 0-2 cols 0-1", false},
        {R"(<autoFilter ref="C4"/>)", "rows 3-3 cols 2-2", false},
        // A column that only hides its button holds no condition.
        {R"(<autoFilter ref="A1:B3"><filterColumn colId="0" hiddenButton="1"/></autoFilter>)", "rows 0-2 cols 0-1", false},
        // Conditions the record cannot hold, beside one it can.
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="0"><customFilters><customFilter operator="like" val="1"/></customFilters></filterColumn>)"
         R"(<filterColumn colId="1"><filters><filter val="3"/></filters></filterColumn></autoFilter>)",
         "rows 0-7 cols 0-4; 1 values 3", true},
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="0"><dynamicFilter type="aboveAverage"/></filterColumn></autoFilter>)",
         "rows 0-7 cols 0-4", true},
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="0"><top10 val="10"/></filterColumn></autoFilter>)", "rows 0-7 cols 0-4", true},
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="0"><colorFilter dxfId="0"/></filterColumn></autoFilter>)", "rows 0-7 cols 0-4", true},
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="0"><iconFilter iconSet="3Arrows"/></filterColumn></autoFilter>)", "rows 0-7 cols 0-4", true},
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="0"><filters><dateGroupItem year="2024" dateTimeGrouping="year"/></filters></filterColumn></autoFilter>)",
         "rows 0-7 cols 0-4", true},
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="0"><customFilters><customFilter val="1"/><customFilter val="2"/><customFilter val="3"/></customFilters></filterColumn></autoFilter>)",
         "rows 0-7 cols 0-4", true},
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="0"><customFilters/></filterColumn></autoFilter>)", "rows 0-7 cols 0-4", true},
        // Columns outside the range, not numbers, or given twice (the first counts).
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="5"><filters><filter val="1"/></filters></filterColumn></autoFilter>)", "rows 0-7 cols 0-4", true},
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="-1"><filters><filter val="1"/></filters></filterColumn>)"
         R"(<filterColumn colId="x"><filters><filter val="1"/></filters></filterColumn><filterColumn><filters/></filterColumn>)"
         R"(<filterColumn colId="99999999999"><filters><filter val="1"/></filters></filterColumn></autoFilter>)",
         "rows 0-7 cols 0-4", true},
        {R"(<autoFilter ref="A1:E8"><filterColumn colId="1"><filters><filter val="3"/></filters></filterColumn>)"
         R"(<filterColumn colId="1"><filters><filter val="4"/></filters></filterColumn></autoFilter>)",
         "rows 0-7 cols 0-4; 1 values 3", true},
        // Ranges that do not read: no filter at all.
        {R"(<autoFilter ref="not a range"><filterColumn colId="0"><filters><filter val="1"/></filters></filterColumn></autoFilter>)", nullptr, true},
        {R"(<autoFilter ref="A1:XFE8"/>)", nullptr, true},
        {R"(<autoFilter/>)", nullptr, true},
        {"", nullptr, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        for (const bool utf16 : {false, true}) {
            // The filter stands behind the rows and ahead of the merged ranges, which is the order
            // the worksheet schema asks for.
            const std::string body = worksheet_xml(std::string(kRow) + c.filter + R"(<mergeCells count="1"><mergeCell ref="F1:G1"/></mergeCells>)");
            const std::string path = (dir / "filter.xlsx").string();
            write_package(path, workbook_parts({{"S", utf16 ? utf16le(body) : body}}));
            const LookRecord r = read_looks(path);
            ASSERT_EQ(r.result, KSTV_OK) << r.error.message;
            // An OK result may still carry a message. A filter column left out must be told
            // through the unread callback alone and must not turn the import into a partial one.
            EXPECT_EQ(std::string(r.error.message).find("partial"), std::string::npos) << r.error.message;
            // The null case needs its own branch because comparing a std::string with a null C
            // string is undefined.
            if (c.read == nullptr) {
                EXPECT_EQ(r.filters.count(0), 0u) << c.filter;
            } else {
                // A missing filter becomes the text "(none)", so the failure shows up as a
                // readable mismatch instead of an exception from at().
                EXPECT_EQ(r.filters.count(0) ? r.filters.at(0) : "(none)", c.read) << c.filter << (utf16 ? " (DOM)" : "");
            }
            // One report is enough for several lost columns: the case with the column ids -1, x,
            // none and 99999999999 loses four columns and still leaves one entry in the set.
            EXPECT_EQ(r.unread.count({0, 9}) == 1, c.unread) << c.filter;
            EXPECT_EQ(r.cells.size(), 1u) << c.filter;
        }
    }
}

namespace {

// Writes a workbook of sheet_count sheets with one cell each, adding only the looks under test.
// The vectors are passed on as pointer and count and not copied here; as the caller's arguments
// they live until the export returns. Tables and defined names are not parameters: a test arms
// them before the call and disarms them after it.
kstv_result export_looks(const std::string& path, int32_t sheet_count, const std::vector<kstv_xlsx_tab_color>& tabs,
                         const std::vector<kstv_xlsx_autofilter>& filters, const std::vector<kstv_xlsx_range_ms>& merges = {},
                         kstv_error* e = nullptr) {
    std::vector<kstv_xlsx_cell_ms> cells;
    for (int32_t s = 0; s < sheet_count; ++s) cells.push_back(number_cell(s, 0, 0, 1));
    // Value initialisation leaves the lists of the extras that are not set below empty, the sheet
    // states among them.
    kstv_xlsx_export_extras x{};
    x.size = sizeof x;
    x.tab_colors = tabs.data();
    x.tab_color_count = static_cast<int32_t>(tabs.size());
    x.autofilters = filters.data();
    x.autofilter_count = static_cast<int32_t>(filters.size());
    // The null after the path stands where the sheet names go. Without names the writer calls the
    // first sheet Sheet1, which the tests rely on when they look for references such as
    // 'Sheet1'!$A$1:$E$8.
    return kstv_fmt_export_xlsx_styled_v5(path.c_str(), nullptr, sheet_count, cells.data(),
                                          static_cast<int32_t>(cells.size()), merges.data(),
                                          static_cast<int32_t>(merges.size()), nullptr, 0, nullptr, 0, nullptr, 0,
                                          nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &x, e);
}

}  // namespace

// The writer puts <sheetPr> first and <autoFilter> between the cells and the merged ranges, names
// the filter's range with the hidden _xlnm._FilterDatabase of its sheet (in place of any such name
// the caller armed), and our reader reads back what it wrote. A sheet without either gets nothing.
TEST(XlsxTabsFilters, WrittenWhereTheFormatPlacesThemAndReadBack) {
    // The third value holds quotes and angle brackets, so it has to be escaped in the XML and come
    // back unescaped.
    const char* values[] = {"3", "6", "a \"q\" <b>"};
    // Each row gives the column, the kind, the values with their count and the blank flag, then
    // op1, value1, op2, value2 and join_and. The first three are meant to be written and the other
    // four to be dropped. Column 2 stands ahead of column 1 on purpose: the file must have them in
    // ascending order.
    const kstv_xlsx_filter_column columns[] = {
        {2, 2, nullptr, 0, 0, 3, "10", 0, nullptr, 0},         // greater than 10
        {1, 1, values, 3, 1, 0, nullptr, 0, nullptr, 0},       // three values and blanks
        {3, 2, nullptr, 0, 0, 4, "2", 6, "9", 1},              // between 2 and 9
        {1, 1, values, 1, 0, 0, nullptr, 0, nullptr, 0},       // a second condition of column B
        {7, 1, values, 1, 0, 0, nullptr, 0, nullptr, 0},       // outside the range
        {4, 1, nullptr, 0, 0, 0, nullptr, 0, nullptr, 0},      // nothing would pass
        {0, 2, nullptr, 0, 0, 9, "1", 0, nullptr, 0},          // no such operator
    };
    // After the sheet index come first row, first column, last row and last column, all
    // zero-based, so {0, 0, 0, 7, 4} is A1:E8. The last valid row index of a sheet is 1048575,
    // which puts 1048576 one past the end. Both entries of sheet 2 are to be skipped without
    // failing the export.
    const std::vector<kstv_xlsx_autofilter> filters = {
        {0, 5, 0, 9, 4, columns, 1},                  // replaced by the next one of sheet 0
        {0, 0, 0, 7, 4, columns, 7},
        {2, -1, 0, 7, 4, nullptr, 0},                 // not a range
        {2, 0, 0, 1048576, 4, nullptr, 0},            // past the sheet
    };
    // Sheet 1 is given twice and its last colour counts. Sheet 5 does not exist among the three
    // written, so its entry must be ignored.
    const std::vector<kstv_xlsx_tab_color> tabs = {{1, 0xFF112233u}, {0, 0xFF00FF00u}, {1, 0xFF00FF00u}, {5, 0xFFFFFFFFu}};
    // The short range A1:A2 marks the armed names, so the checks below can tell them from a name
    // the writer made from its own filter.
    const std::vector<kstv_xlsx_defined_name> names = {{"_xlnm._FilterDatabase", 0, "'Sheet1'!$A$1:$A$2", 1},
                                                       {"_xlnm._FilterDatabase", 2, "'Sheet3'!$A$1:$A$2", 1}};
    TempDir dir;
    const std::string path = (dir / "looks.xlsx").string();
    kstv_xlsx_export_names_arm(names.data(), static_cast<int32_t>(names.size()), nullptr, 0);
    kstv_error e{};
    const kstv_result result = export_looks(path, 3, tabs, filters, {{0, 0, 5, 0, 6}}, &e);
    // Disarming comes ahead of the ASSERT, which returns from the test on failure and would
    // otherwise skip it.
    kstv_xlsx_export_names_disarm();
    ASSERT_EQ(result, KSTV_OK) << e.message;

    const std::string sheet1 = read_part(path, "xl/worksheets/sheet1.xml");
    // The filterMode attribute belongs to a sheet whose filter has conditions. Sheet 2 below has
    // only a colour, and its sheetPr is expected without the attribute.
    const size_t pr = sheet1.find("<sheetPr filterMode=\"1\"><tabColor rgb=\"FF00FF00\"/></sheetPr>");
    ASSERT_NE(pr, std::string::npos) << sheet1;
    EXPECT_LT(pr, sheet1.find("<dimension"));
    // The expected text runs without a gap from the opening to the closing tag, so it also proves
    // that the four dropped columns left nothing behind. The column ids equal the sheet's columns
    // here only because the range starts at column A.
    const size_t filter = sheet1.find(
        "<autoFilter ref=\"A1:E8\"><filterColumn colId=\"1\"><filters blank=\"1\"><filter val=\"3\"/><filter val=\"6\"/>"
        "<filter val=\"a &quot;q&quot; &lt;b&gt;\"/></filters></filterColumn><filterColumn colId=\"2\"><customFilters>"
        "<customFilter operator=\"greaterThan\" val=\"10\"/></customFilters></filterColumn><filterColumn colId=\"3\">"
        "<customFilters and=\"1\"><customFilter operator=\"greaterThanOrEqual\" val=\"2\"/><customFilter "
        "operator=\"lessThanOrEqual\" val=\"9\"/></customFilters></filterColumn></autoFilter>");
    ASSERT_NE(filter, std::string::npos) << sheet1;
    EXPECT_LT(sheet1.find("</sheetData>"), filter);
    EXPECT_LT(filter, sheet1.find("<mergeCells"));
    EXPECT_NE(read_part(path, "xl/worksheets/sheet2.xml").find("<sheetPr><tabColor rgb=\"FF00FF00\"/></sheetPr>"),
              std::string::npos);
    const std::string sheet3 = read_part(path, "xl/worksheets/sheet3.xml");
    // The only filters given for this sheet were invalid and it has no colour, so neither element
    // may appear.
    EXPECT_EQ(sheet3.find("<sheetPr"), std::string::npos) << sheet3;
    EXPECT_EQ(sheet3.find("<autoFilter"), std::string::npos) << sheet3;

    const std::string workbook = read_part(path, "xl/workbook.xml");
    // The zero-based rows 0-7 and columns 0-4 become the absolute range $A$1:$E$8, in place of the
    // armed A1:A2.
    EXPECT_NE(workbook.find("<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">"
                            "&apos;Sheet1&apos;!$A$1:$E$8</definedName>"),
              std::string::npos)
        << workbook;
    EXPECT_EQ(workbook.find("$A$1:$A$2</definedName><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\""),
              std::string::npos);
    // Sheet 3 writes no filter, so the armed name of it stays.
    EXPECT_NE(workbook.find("localSheetId=\"2\" hidden=\"1\">&apos;Sheet3&apos;!$A$1:$A$2"), std::string::npos) << workbook;

    const LookRecord back = read_looks(path);
    ASSERT_EQ(back.result, KSTV_OK) << back.error.message;
    EXPECT_EQ(back.tabs, (std::map<int32_t, uint32_t>{{0, 0xFF00FF00u}, {1, 0xFF00FF00u}}));
    // The columns come back in the ascending order in which they were written, not in the order of
    // the array above.
    EXPECT_EQ(back.filters, (std::map<int32_t, std::string>{
                                {0, "rows 0-7 cols 0-4; 1 values 3|6|a \"q\" <b> blank; 2 op3 10; 3 op4 2 and op6 9"}}));
    // What the writer dropped never reached the file, so the reader has nothing to report as
    // unread.
    EXPECT_TRUE(back.unread.empty());
}

namespace {

// Table T of sheet 0 over C4:D<last row + 1> with a header row and the two columns given.
kstv_xlsx_table table_of(const kstv_xlsx_table_column* cols, int32_t last_row, int32_t totals_rows) {
    // Value initialisation zeroes the fields that are not set here. The rows are zero-based and
    // last_row includes a totals row: 6 without totals gives C4:D7, and 7 with one totals row
    // gives C4:D8, of which C4:D7 are header and data.
    kstv_xlsx_table table{};
    table.name = "T";
    table.first_col = 2;
    table.first_row = 3;
    table.last_col = 3;
    table.last_row = last_row;
    table.header_rows = 1;
    table.totals_rows = totals_rows;
    // Only the pointer is stored, so the caller's array must outlive the table and must hold at
    // least two columns, as the count below is fixed.
    table.columns = cols;
    table.column_count = 2;
    table.style = "";
    table.autofilter = 1;
    return table;
}

}  // namespace

// A table has its own filter: a sheet filter that shares a cell with a table of its sheet is not
// written, one beside it is. Bad lists are refused before anything is written.
TEST(XlsxTabsFilters, AFilterOverATableIsLeftToTheTable) {
    kstv_xlsx_table_column cols[] = {{"A", "", ""}, {"B", "", ""}};
    const kstv_xlsx_table table = table_of(cols, 6, 0);
    TempDir dir;
    // The table covers rows 3-6 and columns 2-3. The first filter, A1:C4, meets it in the single
    // cell C4. The second, A1:J3, spans the table's columns but ends one row above it, so it
    // shares no cell and is written.
    for (const auto& [filter, written] : {std::pair{kstv_xlsx_autofilter{0, 0, 0, 3, 2, nullptr, 0}, false},
                                          std::pair{kstv_xlsx_autofilter{0, 0, 0, 2, 9, nullptr, 0}, true}}) {
        const std::string path = (dir / "table.xlsx").string();
        kstv_xlsx_export_names_arm(nullptr, 0, &table, 1);
        kstv_error e{};
        const kstv_result r = export_looks(path, 1, {}, {filter}, {}, &e);
        kstv_xlsx_export_names_disarm();
        ASSERT_EQ(r, KSTV_OK) << e.message;
        // The element in the sheet and the hidden name in the workbook must come and go together,
        // so both are compared with the same flag.
        EXPECT_EQ(read_part(path, "xl/worksheets/sheet1.xml").find("<autoFilter") != std::string::npos, written);
        EXPECT_EQ(read_part(path, "xl/workbook.xml").find("_FilterDatabase") != std::string::npos, written);
        // The table itself must be written in both rounds, whatever became of the sheet's filter.
        EXPECT_TRUE(has_part(path, "xl/tables/table1.xml"));
    }
    kstv_xlsx_export_extras x{};
    x.size = sizeof x;
    // A count of 1 with the array left null makes the list bad.
    x.autofilter_count = 1;
    kstv_error e{};
    EXPECT_EQ(kstv_fmt_export_xlsx_styled_v5((dir / "bad.xlsx").c_str(), nullptr, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &x, &e),
              KSTV_ERR_INVALID_ARG);
    // The count goes back to 0 so that the negative colour count is the only thing wrong in the
    // second call.
    x.autofilter_count = 0;
    x.tab_color_count = -1;
    EXPECT_EQ(kstv_fmt_export_xlsx_styled_v5((dir / "bad.xlsx").c_str(), nullptr, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &x, &e),
              KSTV_ERR_INVALID_ARG);
    // Both refused calls used this path, so one look covers them both.
    EXPECT_FALSE(kstv::test::has_part((dir / "bad.xlsx").string(), "xl/workbook.xml"));
}

namespace {

// A table part over `ref` with two columns (A and B) and the given autoFilter element and attributes.
std::string table_xml(const std::string& ref, const std::string& filter, const std::string& attributes = "") {
    // The attributes follow directly on the closing quote of ref, so a caller must start them with
    // a space, as in " totalsRowCount=\"1\"".
    return R"(<?xml version="1.0" encoding="UTF-8"?><table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" name="T" displayName="T" ref=")" +
           ref + "\"" + attributes + ">" + filter +
           R"(<tableColumns count="2"><tableColumn id="1" name="A"/><tableColumn id="2" name="B"/></tableColumns></table>)";
}

// Sheet 1's relationships to table parts 1 to `count`.
Part table_rels(int count) {
    // Targets are relative to the folder of the sheet, so ../tables/table1.xml means
    // xl/tables/table1.xml. The numbers start at 1 and must match the part names the test gives
    // its tables.
    std::string x = R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (int i = 1; i <= count; ++i)
        x += "<Relationship Id=\"rId" + std::to_string(i) +
             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" Target=\"../tables/table" +
             std::to_string(i) + ".xml\"/>";
    return {"xl/worksheets/_rels/sheet1.xml.rels", x + "</Relationships>"};
}

}  // namespace

// A sheet without a filter of its own has its first filtered table's filter, over the table's
// header and data rows; what of the tables' filters cannot be held is told as unread kind 9, and
// hostile table parts leave the rest of the sheet read.
TEST(XlsxTabsFilters, ATablesFilterIsTheSheetsFilter) {
    // The column id counts from the start of the filter's range, so in a table at A1:B5 this is
    // column B, printed as 1.
    const std::string values_b = R"(<filterColumn colId="1"><filters><filter val="x"/></filters></filterColumn>)";
    const struct {
        const char* name;
        std::string sheet_filter;         // the worksheet's own autoFilter element
        std::vector<std::string> tables;  // table parts
        // Unlike a sheet's own filter, a table's filter without a usable condition gives no filter
        // at all, as the cases with only buttons or only a column past the range show. The
        // reported range stays within the table: a filter over A1:D5 on a table at A1:B5 is
        // reported as columns 0-1, and its condition on column D is lost.
        const char* read;                 // nullptr: no filter reported
        // True when a condition was there but could not be passed on, which includes the
        // conditions of a second filtered table and those of a table beside a sheet's own filter.
        // Mere buttons, a table without a header row and a table part that cannot be used count as
        // nothing lost.
        bool unread;
    } cases[] = {
        {"values", "", {table_xml("A1:B5", "<autoFilter ref=\"A1:B5\">" + values_b + "</autoFilter>")}, "rows 0-4 cols 0-1; 1 values x", false},
        {"totals row left out", "",
         {table_xml("A1:B6", "<autoFilter ref=\"A1:B5\">" + values_b + "</autoFilter>", " totalsRowCount=\"1\"")},
         "rows 0-4 cols 0-1; 1 values x", false},
        {"comparison", "",
         {table_xml("C3:D9", R"(<autoFilter ref="C3:D9"><filterColumn colId="0"><customFilters><customFilter operator="greaterThan" val="5"/></customFilters></filterColumn></autoFilter>)")},
         "rows 2-8 cols 2-3; 2 op3 5", false},
        {"buttons only", "", {table_xml("A1:B5", R"(<autoFilter ref="A1:B5"/>)")}, nullptr, false},
        {"no filter", "", {table_xml("A1:B5", "")}, nullptr, false},
        {"no header row", "", {table_xml("A1:B5", "<autoFilter ref=\"A1:B5\">" + values_b + "</autoFilter>", " headerRowCount=\"0\"")}, nullptr, false},
        {"condition the record cannot hold", "",
         {table_xml("A1:B5", R"(<autoFilter ref="A1:B5"><filterColumn colId="0"><top10 val="3"/></filterColumn>)" + values_b + "</autoFilter>")},
         "rows 0-4 cols 0-1; 1 values x", true},
        {"range that is no range", "", {table_xml("A1:B5", "<autoFilter ref=\"nonsense\">" + values_b + "</autoFilter>")}, nullptr, true},
        {"column past the filter", "",
         {table_xml("A1:B5", R"(<autoFilter ref="A1:B5"><filterColumn colId="7"><filters><filter val="x"/></filters></filterColumn></autoFilter>)")},
         nullptr, true},
        {"filter wider than its table", "",
         {table_xml("A1:B5", R"(<autoFilter ref="A1:D5"><filterColumn colId="3"><filters><filter val="y"/></filters></filterColumn>)" + values_b + "</autoFilter>")},
         "rows 0-4 cols 0-1; 1 values x", true},
        {"two filtered tables", "",
         {table_xml("A1:B5", "<autoFilter ref=\"A1:B5\">" + values_b + "</autoFilter>"),
          table_xml("D1:E5", R"(<autoFilter ref="D1:E5"><filterColumn colId="0"><filters><filter val="z"/></filters></filterColumn></autoFilter>)")},
         "rows 0-4 cols 0-1; 1 values x", true},
        {"the sheet's own filter first", R"(<autoFilter ref="G1:H4"/>)",
         {table_xml("A1:B5", "<autoFilter ref=\"A1:B5\">" + values_b + "</autoFilter>")}, "rows 0-3 cols 6-7", true},
        {"table range that is no range", "", {table_xml("A0:B5", "<autoFilter ref=\"A1:B5\">" + values_b + "</autoFilter>")}, nullptr, false},
        {"not well-formed", "", {"<table><autoFilter ref=\"A1:B5\">"}, nullptr, false},
        {"a related part that is missing", "", {}, nullptr, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::vector<Part> extra;
        // A case without table parts still gets one relationship, which then points to a part that
        // is not in the package.
        const int related = c.tables.empty() ? 1 : static_cast<int>(c.tables.size());
        extra.push_back(table_rels(related));
        for (size_t i = 0; i < c.tables.size(); ++i)
            extra.push_back({"xl/tables/table" + std::to_string(i + 1) + ".xml", c.tables[i]});
        const std::string path = (dir / "table-filter.xlsx").string();
        write_package(path, workbook_parts({{"S", worksheet_xml(std::string(kRow) + c.sheet_filter)}}, extra));
        const LookRecord r = read_looks(path);
        ASSERT_EQ(r.result, KSTV_OK) << c.name << ": " << r.error.message;
        if (c.read == nullptr) {
            EXPECT_EQ(r.filters.count(0), 0u) << c.name;
        } else {
            EXPECT_EQ(r.filters.count(0) ? r.filters.at(0) : "(none)", c.read) << c.name;
        }
        // Checked for every case, so a table that is passed over silently is told apart from one
        // whose conditions were reported as lost.
        EXPECT_EQ(r.unread.count({0, 9}) == 1, c.unread) << c.name;
        EXPECT_EQ(r.cells.size(), 1u) << c.name;
    }
}

// A sheet filter over a table gives the table's filter its conditions (those of the table's
// columns), over the table's header and data rows; our reader reads them back as the sheet's.
TEST(XlsxTabsFilters, AFilterOverATableGoesIntoTheTablesPart) {
    kstv_xlsx_table_column cols[] = {{"A", "", ""}, {"B", "sum", ""}};
    // With last_row 7 and one totals row the table is C4:D8, and its filter has to stop at row 7
    // of the sheet: C4:D7.
    kstv_xlsx_table table = table_of(cols, 7, 1);
    const char* values[] = {"x", "y"};
    // The columns are given as the sheet's and must be written relative to the table, which starts
    // at column 2: 3 becomes colId 1 and 2 becomes colId 0. They stand in descending order here
    // and must be written in ascending order. Column 0 lies inside the sheet filter but not in the
    // table, so it is dropped.
    const kstv_xlsx_filter_column columns[] = {
        {3, 1, values, 2, 1, 0, nullptr, 0, nullptr, 0},  // the table's column D
        {2, 2, nullptr, 0, 0, 4, "5", 0, nullptr, 0},     // and C
        {0, 1, values, 1, 0, 0, nullptr, 0, nullptr, 0},  // outside the table
    };
    TempDir dir;
    // The expected part is the same in both rounds: a table with its autofilter flag at 0 still
    // gets the element once there are conditions to hold.
    for (const int32_t buttons : {1, 0}) {
        table.autofilter = buttons;
        const std::string path = (dir / "table.xlsx").string();
        kstv_xlsx_export_names_arm(nullptr, 0, &table, 1);
        kstv_error e{};
        // The sheet filter is A4:D8, wider than the table and reaching into its totals row. Only
        // the part that is the table's header and data may remain.
        const kstv_result r = export_looks(path, 1, {}, {{0, 3, 0, 7, 3, columns, 3}}, {}, &e);
        kstv_xlsx_export_names_disarm();
        ASSERT_EQ(r, KSTV_OK) << e.message;
        const std::string part = read_part(path, "xl/tables/table1.xml");
        EXPECT_NE(part.find("<autoFilter ref=\"C4:D7\"><filterColumn colId=\"0\"><customFilters><customFilter "
                            "operator=\"greaterThanOrEqual\" val=\"5\"/></customFilters></filterColumn><filterColumn "
                            "colId=\"1\"><filters blank=\"1\"><filter val=\"x\"/><filter val=\"y\"/></filters>"
                            "</filterColumn></autoFilter><tableColumns"),
                  std::string::npos)
            << part;
        // The conditions must not be written twice, so the sheet gets no element of its own and
        // the workbook no hidden name.
        EXPECT_EQ(read_part(path, "xl/worksheets/sheet1.xml").find("<autoFilter"), std::string::npos);
        EXPECT_EQ(read_part(path, "xl/workbook.xml").find("_FilterDatabase"), std::string::npos);
        const LookRecord back = read_looks(path);
        ASSERT_EQ(back.result, KSTV_OK) << back.error.message;
        // The reader adds the table's first column back, so colId 0 and 1 return as the sheet's
        // columns 2 and 3, and the range ends at row 6, ahead of the totals row.
        EXPECT_EQ(back.filters, (std::map<int32_t, std::string>{{0, "rows 3-6 cols 2-3; 2 op4 5; 3 values x|y blank"}}));
        EXPECT_TRUE(back.unread.empty());
    }
}

// Hidden sheets: the reader reports the states the workbook gives (visible ones not at all), the
// writer writes them back, opens the workbook on its first visible sheet and keeps one visible.
TEST(XlsxTabsFilters, HiddenSheetsReadAndWrittenAsTheyAre) {
    TempDir dir;
    const std::string path = (dir / "states.xlsx").string();
    std::vector<Part> parts = workbook_parts({{"A", worksheet_xml(kRow)}, {"B", worksheet_xml(kRow)},
                                              {"C", worksheet_xml(kRow)}, {"D", worksheet_xml(kRow)}});
    // This counts on workbook_parts putting the workbook part first. It is a reference, so the
    // edits below change the part that is written afterwards.
    std::string& workbook = parts[0].data;
    // Replacing at a position that was not found throws std::out_of_range, so a change in how the
    // fixture writes names shows up at once. The state "bogus" does not exist and sheet D gets
    // none; both are to be taken as visible.
    for (const auto& [from, to] : {std::pair{"name=\"A\"", "name=\"A\" state=\"hidden\""},
                                   std::pair{"name=\"B\"", "name=\"B\" state=\"veryHidden\""},
                                   std::pair{"name=\"C\"", "name=\"C\" state=\"bogus\""}})
        workbook.replace(workbook.find(from), std::string(from).size(), to);
    write_package(path, parts);
    // The map is static so that a lambda without captures can reach it, since the import below
    // passes a null user pointer. A static outlives the test run, so it is cleared before use.
    static std::map<int32_t, int32_t> states;
    states.clear();
    kstv_xlsx_read_callbacks cb{};
    cb.size = sizeof cb;
    cb.cell = [](const kstv_xlsx_cell_ms*, void*) {};
    cb.sheet_state = [](int32_t sheet, int32_t state, void*) { states[sheet] = state; };
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_import_xlsx_styled_v10(path.c_str(), &cb, nullptr, nullptr, &e), KSTV_OK) << e.message;
    // State 1 is hidden and 2 is veryHidden. Sheets 2 and 3 must be missing from the map, not
    // present with 0.
    EXPECT_EQ(states, (std::map<int32_t, int32_t>{{0, 1}, {1, 2}}));

    const struct {
        // Pairs of sheet index and state. Sheet 7 does not exist and 9 is no state, so both
        // entries are ignored. For {1, 1} followed by {1, 0} the last one counts and B stays
        // visible. When all three sheets are given as hidden, the first stays visible.
        std::vector<kstv_xlsx_sheet_state> given;
        const char* sheets;  // the <sheets> element written, after any <bookViews>
        // The active tab is a zero-based index: with A and B hidden, the first visible sheet is C,
        // which is 2. When the first sheet is visible the views are left out, as 0 is the default.
        const char* views;   // "" none
    } cases[] = {
        {{{1, 1}, {2, 2}, {7, 1}, {0, 9}}, "A|B hidden|C veryHidden", ""},
        {{{0, 1}, {1, 2}}, "A hidden|B veryHidden|C", "<bookViews><workbookView activeTab=\"2\"/></bookViews>"},
        {{{0, 1}, {1, 1}, {2, 1}}, "A|B hidden|C hidden", ""},
        {{{1, 1}, {1, 0}}, "A|B|C", ""},
    };
    for (const auto& c : cases) {
        std::vector<kstv_xlsx_cell_ms> cells;
        for (int32_t s = 0; s < 3; ++s) cells.push_back(number_cell(s, 0, 0, 1));
        const char* names[] = {"A", "B", "C"};
        kstv_xlsx_export_extras x{};
        x.size = sizeof x;
        x.sheet_states = c.given.data();
        x.sheet_state_count = static_cast<int32_t>(c.given.size());
        // The export writes over the file that was imported above, and each case over that of the
        // one before.
        ASSERT_EQ(kstv_fmt_export_xlsx_styled_v5(path.c_str(), names, 3, cells.data(), 3, nullptr, 0, nullptr, 0, nullptr,
                                                 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &x, &e),
                  KSTV_OK)
            << e.message;
        const std::string book = read_part(path, "xl/workbook.xml");
        std::string sheets;
        // The blank in the search text keeps the enclosing sheets element from matching. Going on
        // from at + 1 finds the next element, and the loop ends when there is none.
        for (size_t at = book.find("<sheet "); at != std::string::npos; at = book.find("<sheet ", at + 1)) {
            // The 6 is the length of name=" and takes the position to the first character of the
            // name.
            const size_t name = book.find("name=\"", at) + 6;
            if (!sheets.empty()) sheets += "|";
            sheets += book.substr(name, book.find('"', name) - name);
            // The search for the state can run past this element into a later one, or find nothing
            // and give npos. Only a position ahead of the element's end belongs to this sheet, so
            // a visible A followed by a hidden B gives "A|B hidden".
            const size_t end = book.find("/>", at), state = book.find("state=\"", at);
            if (state < end) sheets += " " + book.substr(state + 7, book.find('"', state + 7) - state - 7);
        }
        EXPECT_EQ(sheets, c.sheets) << book;
        const size_t views = book.find("<bookViews>");
        // The text is cut from the start of the views up to the sheets element, so it also shows
        // that nothing else stands between the two.
        EXPECT_EQ(views == std::string::npos ? "" : book.substr(views, book.find("<sheets>") - views), c.views) << book;
    }
}

// Formats of whole rows and columns, formatted empty cells, pattern fills, theme colours with
// their tints, alignments the coarse codes do not tell apart, fit to pages and the sheet view:
// read from hand-made parts (hostile values included) by both front ends, and written back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"

namespace kstv::test {
namespace {

// Moves cell, row, column and page formats between workbook files and the library's C structs in
// both directions and compares the two sides. The reading test packs hand-written parts, imports
// them and compares what reached the callbacks. The writing test fills the structs, exports them,
// looks for exact XML in the parts and then imports the same file again. Both collect results
// through read_book, whose callbacks append the records of all sheets to one Read in call order.
// Rows and columns count from 0 in the structs and from 1 in the XML.
struct Read {
    std::vector<kstv_xlsx_cell_ms> cells, blanks;  // texts and names not kept
    std::vector<kstv_xlsx_col> cols;
    std::vector<kstv_xlsx_row> rows;
    // No sheet index is stored with these, so a test tells the sheets apart by position: setups[0]
    // is the first one reported.
    std::vector<kstv_xlsx_pagesetup> setups;
    kstv_result result = -1;
    // Searches one list from the front and returns the first match, or nullptr when the position
    // was not reported. Cell A4 is cell(3, 0). The pointer leads into the vector, so it holds only
    // while this Read lives unchanged.
    const kstv_xlsx_cell_ms* cell(int32_t row, int32_t col, bool blank = false) const {
        // Both branches are vectors of the same const type, so the choice refers to the member
        // itself and copies nothing. A copy here would leave the returned pointer dangling.
        for (const kstv_xlsx_cell_ms& c : blank ? blanks : cells)
            if (c.row == row && c.col == col) return &c;
        return nullptr;
    }
};

// Copies the record by value and clears its string pointers, so that nothing kept in a Read
// depends on how long the reader's strings live.
kstv_xlsx_cell_ms plain_copy(const kstv_xlsx_cell_ms* c) {
    kstv_xlsx_cell_ms copy = *c;
    copy.text = copy.formula = copy.num_fmt_code = nullptr;
    copy.style.font_name = nullptr;
    return copy;
}

// Imports the book with every callback writing into the local Read, which travels through the
// untyped user pointer. The lambdas capture nothing, as they must to convert to plain function
// pointers. A failed import is not reported here: the caller has to check result before it trusts
// the lists.
Read read_book(const std::string& path) {
    Read out;
    kstv_xlsx_read_callbacks cb{};
    cb.size = sizeof cb;
    cb.cell = [](const kstv_xlsx_cell_ms* c, void* user) { static_cast<Read*>(user)->cells.push_back(plain_copy(c)); };
    cb.blank = [](const kstv_xlsx_cell_ms* c, void* user) { static_cast<Read*>(user)->blanks.push_back(plain_copy(c)); };
    // The sheet index and the default width are ignored. Column ranges of a second sheet would be
    // appended behind those of the first and change the count the tests expect.
    cb.cols = [](int32_t, const kstv_xlsx_col* cols, int32_t n, double, void* user) {
        for (int32_t i = 0; i < n; ++i) {
            kstv_xlsx_col c = cols[i];
            c.num_fmt_code = nullptr;
            c.style.font_name = nullptr;
            static_cast<Read*>(user)->cols.push_back(c);
        }
    };
    cb.rows = [](int32_t, const kstv_xlsx_row* rows, int32_t n, double, void* user) {
        for (int32_t i = 0; i < n; ++i) {
            kstv_xlsx_row r = rows[i];
            r.num_fmt_code = nullptr;
            r.style.font_name = nullptr;
            static_cast<Read*>(user)->rows.push_back(r);
        }
    };
    cb.page_setup = [](int32_t, const kstv_xlsx_pagesetup* s, void* user) { static_cast<Read*>(user)->setups.push_back(*s); };
    kstv_error e{};
    out.result = kstv_fmt_import_xlsx_styled_v10(path.c_str(), &cb, &out, nullptr, &e);
    return out;
}

// Cells choose a format by its place in cellXfs, and each xf points on into fonts and fills, again
// counted from 0. Style 1 takes font 1 (bold, theme 5) and fill 2 (solid, theme 9). Inserting an
// entry anywhere but at the end of a list shifts these numbers and the expected values below.
const std::string kStyles = styles_xml(
    "<numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"4\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><color theme=\"5\" tint=\"-0.249977111117893\"/></font>"
    "<font><color theme=\"99\" tint=\"0.5\"/></font>"
    "<font><color rgb=\"FF112233\" theme=\"4\"/></font></fonts>"
    "<fills count=\"7\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor theme=\"9\" tint=\"0.5999938962981048\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"darkTrellis\"><fgColor rgb=\"FF1F4E79\"/><bgColor theme=\"0\" tint=\"-0.5\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"sparkle\"><fgColor rgb=\"FF1F4E79\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"lightUp\"><fgColor theme=\"4\" tint=\"nan\"/><bgColor theme=\"1\" tint=\"7\"/></patternFill></fill>"
    "<fill><patternFill patternType=\"gray0625\"/></fill></fills>"
    "<cellXfs count=\"9\"><xf/>"
    "<xf fontId=\"1\" fillId=\"2\"/>"
    "<xf numFmtId=\"170\" fillId=\"3\"/>"
    "<xf fontId=\"2\" fillId=\"4\"/>"
    "<xf fontId=\"3\" fillId=\"5\"><alignment shrinkToFit=\"1\" indent=\"3\" horizontal=\"fill\"/></xf>"
    "<xf><alignment horizontal=\"distributed\" vertical=\"justify\" textRotation=\"255\"/></xf>"
    "<xf><alignment horizontal=\"centerContinuous\" vertical=\"distributed\" wrapText=\"1\" shrinkToFit=\"1\"/></xf>"
    "<xf fillId=\"6\"><alignment textRotation=\"135\"/></xf>"
    "<xf fillId=\"1\"/></cellXfs>");

// Styles 999, -4 and -3 lie outside the nine formats of kStyles. Row 3 names a valid style but
// lacks customFormat, which is the one difference from row 2. Row 4 carries one cell for each case
// of the table in the test, plus B4 in the default style.
const std::string kBody =
    "<sheetPr><tabColor rgb=\"FF00FF00\"/><pageSetUpPr fitToPage=\"1\"/></sheetPr>"
    "<sheetViews><sheetView showGridLines=\"0\" zoomScale=\"85\" workbookViewId=\"0\"/></sheetViews>"
    "<cols><col min=\"2\" max=\"3\" width=\"9\" style=\"1\"/><col min=\"5\" max=\"5\" style=\"999\"/>"
    "<col min=\"6\" max=\"6\" style=\"-4\"/></cols>"
    "<sheetData><row r=\"2\" s=\"2\" customFormat=\"1\"/><row r=\"3\" s=\"2\"/>"
    "<row r=\"4\" s=\"-3\" customFormat=\"1\"><c r=\"A4\" s=\"4\"/><c r=\"B4\" s=\"0\"/><c r=\"C4\" s=\"5\"><v>1</v></c>"
    "<c r=\"D4\" s=\"6\" t=\"s\"><v>99</v></c><c r=\"E4\" s=\"7\"><v>2</v></c><c r=\"F4\" s=\"8\"><v>3</v></c>"
    "<c r=\"G4\" s=\"3\"><v>4</v></c><c r=\"H4\" s=\"1\"><v>5</v></c></row></sheetData>"
    "<pageSetup fitToWidth=\"2\" fitToHeight=\"0\"/>";

}  // namespace

TEST(XlsxFileLooks, LinesPatternsThemesAndAlignmentsRead) {
    // The scanning front end, and the DOM one (a part in UTF-16); the second sheet has none of it.
    for (const bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "DOM" : "scanned");
        TempDir dir;
        const std::string body = worksheet_xml(kBody);
        // Each value tests a limit: a zoom below the accepted range, the boolean spelled as a
        // word, and a negative page count. The missing fitToWidth and fitToPage show what is
        // reported for absent attributes.
        const std::string other = worksheet_xml("<sheetViews><sheetView zoomScale=\"5\" showGridLines=\"true\"/></sheetViews>"
                                                "<sheetData/><pageSetup fitToHeight=\"-7\"/>");
        const std::string path = (dir / "looks.xlsx").string();
        // Only the first sheet changes its encoding. The second remains UTF-8 in both passes, so
        // its expected values are the same each time.
        write_package(path, workbook_parts({{"K", utf16 ? utf16le(body) : body}, {"L", other}},
                                           {{"xl/styles.xml", kStyles}}));
        const Read r = read_book(path);
        ASSERT_EQ(r.result, KSTV_OK);

        // Columns: a style in the list resolves; one outside it, or negative, is none.
        ASSERT_EQ(r.cols.size(), 3u);
        EXPECT_EQ(r.cols[0].styled, 1);
        EXPECT_EQ(r.cols[0].style.bold, 1);
        // Theme fields hold the file's index plus one, which leaves 0 free to mean no theme
        // colour. The font's theme 5 is reported as 6 and the fill's theme 9 as 10.
        EXPECT_EQ(r.cols[0].style.font_theme, 6);
        EXPECT_EQ(r.cols[0].style.fill_theme, 10);
        EXPECT_DOUBLE_EQ(r.cols[0].style.fill_tint, 0.5999938962981048);
        EXPECT_EQ(r.cols[1].styled, 0);
        EXPECT_EQ(r.cols[2].styled, 0);
        // Rows: only one that marks its format custom, with a style above 0.
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0].row, 1);
        EXPECT_EQ(r.rows[0].styled, 1);
        // The row element has no height of its own, and that is reported as 0.
        EXPECT_EQ(r.rows[0].height, 0);
        EXPECT_EQ(r.rows[0].num_fmt, 1);
        EXPECT_EQ(r.rows[0].style.fill_pattern, 10);

        // A formatted empty cell goes to the blank callback only; an unformatted one nowhere.
        ASSERT_NE(r.cell(3, 0, true), nullptr);
        EXPECT_EQ(r.cell(3, 0), nullptr);
        EXPECT_EQ(r.cell(3, 1, true), nullptr);
        // The two are A4, which has a style and no value, and D4, whose shared string index 99
        // finds nothing.
        EXPECT_EQ(r.blanks.size(), 2u);

        // One row of expectations for a cell in row 4 of the sheet. The order of the fields
        // matters, since the table below fills them by position. The plain alignment fields hold
        // the coarse code and the _file ones the exact kind: distributed gives 2 and 7,
        // centerContinuous gives 2 and 6.
        struct Case {
            int32_t col;
            int32_t pattern;
            uint32_t fill, pattern_color, background;
            int32_t fill_theme, background_theme, font_theme;
            uint32_t font_color;
            int32_t h_align, h_align_file, v_align, v_align_file, wrap, shrink, rotation, stacked, indent;
        };
        const Case cases[] = {
            // The blank cell: a theme tint that is no number is none, one past 1 is 1 (drawn
            // alike, and kept so); an rgb wins over a theme beside it.
            {0, 14, 0, 0xFF4472C4u, 0xFFFFFFFFu, 5, 2, 0, 0xFF112233u, 1, 5, 0, 0, 1, 1, 0, 0, 3},
            {2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 2, 4, 0, 0, 90, 1, 0},
            // A fill pattern of no known kind is no fill, a theme index outside the table no
            // colour at all.
            {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            {4, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -45, 0, 0},
            {5, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            // Wrapped text wins over shrink to fit (a string index outside the table: no value).
            {3, 0, 0, 0, 0, 0, 0, 0, 0, 2, 6, 2, 5, 1, 0, 0, 0, 0},
            {7, 0, 0xFFC6DEB5u, 0, 0, 10, 0, 6, 0xFFB25E25u, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.col);
            // Columns 0 and 3 (A4 and D4) have no value and must be looked up among the blanks.
            const kstv_xlsx_cell_ms* cell = r.cell(3, c.col, c.col == 0 || c.col == 3);
            ASSERT_NE(cell, nullptr);
            const kstv_xlsx_style& s = cell->style;
            EXPECT_EQ(s.fill_pattern, c.pattern);
            EXPECT_EQ(s.fill_color, c.fill);
            EXPECT_EQ(s.pattern_color, c.pattern_color);
            EXPECT_EQ(s.pattern_background, c.background);
            EXPECT_EQ(s.fill_theme, c.fill_theme);
            EXPECT_EQ(s.background_theme, c.background_theme);
            EXPECT_EQ(s.font_theme, c.font_theme);
            EXPECT_EQ(s.font_color, c.font_color);
            EXPECT_EQ(s.h_align, c.h_align);
            EXPECT_EQ(s.h_align_file, c.h_align_file);
            EXPECT_EQ(s.v_align, c.v_align);
            EXPECT_EQ(s.v_align_file, c.v_align_file);
            EXPECT_EQ(s.wrap, c.wrap);
            EXPECT_EQ(s.shrink, c.shrink);
            // A textRotation above 90 in the file turns the text downwards by the excess, so 135
            // becomes 90 - 135 = -45. The special value 255 means stacked letters and is reported
            // as rotation 90 with stacked set.
            EXPECT_EQ(s.rotation, c.rotation);
            EXPECT_EQ(s.stacked, c.stacked);
            EXPECT_EQ(s.indent, c.indent);
        }
        // The file's "nan" ends up as 0 and its 7 is cut to 1.
        EXPECT_EQ(r.cell(3, 0, true)->style.fill_tint, 0);
        EXPECT_EQ(r.cell(3, 0, true)->style.background_tint, 1);
        // The row's darkTrellis: an rgb colour, and a background named by the theme with a tint.
        EXPECT_EQ(r.rows[0].style.pattern_color, 0xFF1F4E79u);
        EXPECT_EQ(r.rows[0].style.background_theme, 1);
        EXPECT_DOUBLE_EQ(r.rows[0].style.background_tint, -0.5);
        // Theme 0 resolves to white, and a tint of -0.5 halves each channel: 255 * 0.5 = 127.5,
        // rounded to 128, which is 0x80.
        EXPECT_EQ(r.rows[0].style.pattern_background, 0xFF808080u);

        ASSERT_EQ(r.setups.size(), 2u);
        EXPECT_EQ(r.setups[0].fit_to_page, 1);
        EXPECT_EQ(r.setups[0].fit_width, 2);
        EXPECT_EQ(r.setups[0].fit_height, 0);
        EXPECT_EQ(r.setups[0].zoom, 85);
        EXPECT_EQ(r.setups[0].hide_grid, 1);
        EXPECT_EQ(r.setups[1].fit_to_page, 0);
        // The second sheet gives no fitToWidth, and -1 keeps that apart from 0, which means no
        // limit.
        EXPECT_EQ(r.setups[1].fit_width, -1);
        EXPECT_EQ(r.setups[1].fit_height, 0);  // a negative count is no limit
        EXPECT_EQ(r.setups[1].zoom, 0);        // outside 10 to 400
        EXPECT_EQ(r.setups[1].hide_grid, 0);
    }
}

TEST(XlsxFileLooks, WrittenAsGivenAndReadBack) {
    TempDir dir;
    const std::string path = dir.str() + "/looks.xlsx";
    kstv_xlsx_cell_ms cells[5] = {number_cell(0, 0, 0, 1), number_cell(0, 0, 1, 2), number_cell(0, 0, 2, 3),
                                  number_cell(0, 0, 3, 4), number_cell(0, 0, 4, 5)};
    // These references change the array elements in place, so all of this has to happen before the
    // export call.
    kstv_xlsx_style& pattern = cells[0].style;
    pattern.fill_pattern = 10;
    pattern.pattern_color = 0xFF1F4E79u;
    pattern.pattern_background = 0xFF808080u;
    pattern.background_theme = 1;
    pattern.background_tint = -0.499984740745262;
    kstv_xlsx_style& themed = cells[1].style;
    themed.font_color = 0xFFB15A18u;
    themed.font_theme = 6;
    themed.font_tint = -0.249977111117893;
    themed.fill_color = 0xFFA9D08Eu;
    themed.fill_theme = 10;
    themed.fill_tint = 0.5999938962981048;
    themed.border_left = 1;
    themed.border_left_color = 0xFF8FAADCu;
    themed.border_left_theme = 5;
    themed.border_left_tint = 0.25;
    // Only the theme is set and no line style, so neither the XML nor the record read back may
    // carry a colour for the top side.
    themed.border_top_theme = 3;  // a side without a line has no colour
    kstv_xlsx_style& aligned = cells[2].style;
    aligned.h_align = 2;
    aligned.h_align_file = 7;
    aligned.v_align = 2;
    aligned.v_align_file = 4;
    aligned.wrap = 1;
    aligned.shrink = 1;
    aligned.rotation = 90;
    aligned.stacked = 1;
    // Kinds that do not agree with the coarse fields, and values out of range, fall back.
    kstv_xlsx_style& odd = cells[3].style;
    // Coarse code 3 is right, while exact kind 6 is centerContinuous, whose coarse code is 2. The
    // coarse field decides, and the cell is written as plain right.
    odd.h_align = 3;
    odd.h_align_file = 6;
    odd.fill_pattern = 40;
    odd.font_color = 0xFF010203u;
    // Theme 13 would be index 12 in the file, which is not accepted, so the rgb colour is written
    // alone and the tint goes with the theme.
    odd.font_theme = 13;
    odd.font_tint = 0.5;
    kstv_xlsx_style& solid_over_pattern = cells[4].style;
    // With both a solid colour and a pattern given, the solid colour is kept and the pattern is
    // read back as 0.
    solid_over_pattern.fill_color = 0xFFFF0000u;
    solid_over_pattern.fill_pattern = 17;
    kstv_xlsx_line_style lines[5]{};
    // The second value is the axis, 1 for columns and 0 for rows, and the third is the index on
    // it. Index 3 is therefore the column the file calls 4.
    lines[0] = {0, 1, 3, 0, nullptr, {}};
    lines[0].style.bold = 1;
    lines[0].style.fill_color = 0xFFFFFF00u;
    lines[1] = lines[0];
    lines[1].index = 4;  // the neighbour with the same format shares its element
    lines[2] = {0, 0, 6, 1, "0.000", {}};
    lines[3] = {0, 2, 1, 1, nullptr, {}};   // no such axis
    lines[4] = {0, 0, -1, 1, nullptr, {}};  // no such row
    // The second sheet's zoom of 5 is out of range and its grid is shown, which leaves nothing to
    // write: its part must have no sheetView at all.
    const kstv_xlsx_sheet_view views[] = {{0, 85, 1}, {1, 5, 0}};
    // The second sheet turns fitting on without giving counts. It needs the fitToPage flag but no
    // pageSetup element, and -1 must come back for the width.
    const kstv_xlsx_fit_ms fits[] = {{0, 1, 2, 0}, {1, 1, -1, -1}};
    const char* names[] = {"A", "B"};
    kstv_xlsx_export_extras extras{};
    extras.size = sizeof extras;
    extras.line_styles = lines;
    extras.line_style_count = 5;
    extras.views = views;
    extras.view_count = 2;
    extras.fits = fits;
    extras.fit_count = 2;
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v5(path.c_str(), names, 2, cells, 5, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &extras, &e),
              KSTV_OK)
        << e.message;
    const std::string sheet = read_part(path, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<sheetView showGridLines=\"0\" zoomScale=\"85\" workbookViewId=\"0\"/>"), std::string::npos);
    // The search stops before the style number, because that depends on how the writer orders its
    // formats.
    EXPECT_NE(sheet.find("<col min=\"4\" max=\"5\" style=\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<row r=\"7\" s=\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<pageSetup fitToWidth=\"2\" fitToHeight=\"0\"/>"), std::string::npos) << sheet;
    const std::string other = read_part(path, "xl/worksheets/sheet2.xml");
    EXPECT_EQ(other.find("sheetView"), std::string::npos) << other;
    EXPECT_EQ(other.find("<pageSetup"), std::string::npos) << other;
    EXPECT_NE(other.find("<pageSetUpPr fitToPage=\"1\"/>"), std::string::npos) << other;
    const std::string styles = read_part(path, "xl/styles.xml");
    EXPECT_NE(styles.find("<color theme=\"5\" tint=\"-0.249977111117893\"/>"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<color rgb=\"FF010203\"/>"), std::string::npos) << styles;
    // Theme 5 in the struct is index 4 in the file. The theme replaces the rgb colour that was
    // given beside it.
    EXPECT_NE(styles.find("<left style=\"thin\"><color theme=\"4\" tint=\"0.25\"/></left><right/><top/>"),
              std::string::npos)
        << styles;
    EXPECT_NE(styles.find("<alignment horizontal=\"right\"/>"), std::string::npos) << styles;

    const Read r = read_book(path);
    ASSERT_EQ(r.result, KSTV_OK);
    ASSERT_EQ(r.cells.size(), 5u);
    const kstv_xlsx_style& p = r.cell(0, 0)->style;
    EXPECT_EQ(p.fill_pattern, 10);
    EXPECT_EQ(p.pattern_color, 0xFF1F4E79u);
    EXPECT_EQ(p.background_theme, 1);
    EXPECT_DOUBLE_EQ(p.background_tint, -0.499984740745262);
    const kstv_xlsx_style& t = r.cell(0, 1)->style;
    EXPECT_EQ(t.font_theme, 6);
    EXPECT_DOUBLE_EQ(t.font_tint, -0.249977111117893);
    EXPECT_EQ(t.fill_theme, 10);
    EXPECT_DOUBLE_EQ(t.fill_tint, 0.5999938962981048);
    EXPECT_EQ(t.border_left_theme, 5);
    EXPECT_DOUBLE_EQ(t.border_left_tint, 0.25);
    EXPECT_EQ(t.border_top_theme, 0);
    const kstv_xlsx_style& a = r.cell(0, 2)->style;
    EXPECT_EQ(a.h_align_file, 7);
    EXPECT_EQ(a.v_align_file, 4);
    EXPECT_EQ(a.shrink, 1);
    EXPECT_EQ(a.stacked, 1);
    EXPECT_EQ(a.rotation, 90);
    const kstv_xlsx_style& o = r.cell(0, 3)->style;
    EXPECT_EQ(o.h_align, 3);
    EXPECT_EQ(o.h_align_file, 0);
    EXPECT_EQ(o.fill_pattern, 0);
    EXPECT_EQ(o.font_theme, 0);
    const kstv_xlsx_style& so = r.cell(0, 4)->style;
    EXPECT_EQ(so.fill_color, 0xFFFF0000u);
    EXPECT_EQ(so.fill_pattern, 0);
    // Two column records went in and one range from 3 to 4 comes out. The records with a bad axis
    // or a negative index left no trace in either list.
    ASSERT_EQ(r.cols.size(), 1u);
    EXPECT_EQ(r.cols[0].first, 3);
    EXPECT_EQ(r.cols[0].last, 4);
    EXPECT_EQ(r.cols[0].style.bold, 1);
    EXPECT_EQ(r.cols[0].style.fill_color, 0xFFFFFF00u);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].row, 6);
    EXPECT_EQ(r.rows[0].num_fmt, 1);
    ASSERT_EQ(r.setups.size(), 2u);
    EXPECT_EQ(r.setups[0].zoom, 85);
    EXPECT_EQ(r.setups[1].fit_to_page, 1);
    EXPECT_EQ(r.setups[1].fit_width, -1);

    // view_count is still 2, and a count above zero with a null list must make the export refuse
    // the call.
    extras.views = nullptr;  // a list without records
    EXPECT_EQ(kstv_fmt_export_xlsx_styled_v5(path.c_str(), names, 2, cells, 5, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &extras, &e),
              KSTV_ERR_INVALID_ARG);
}

}  // namespace kstv::test

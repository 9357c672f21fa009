// The workbook writers through their exported entry points: golden parts, the worksheet rules,
// the round trip through our own reader, bad arguments and failed saves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>

#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"
#include "xlsx_write_package.hpp"

using namespace kstv::test;

namespace {

// Common start of the relationship types. The expected parts append officeDocument, worksheet,
// styles or sharedStrings to it.
const std::string kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The number of names is the number of sheets, so a null or empty name still stands for a sheet:
// {nullptr, ""} writes two.
kstv_result export_multi(const std::string& path, const std::vector<const char*>& names,
                         const std::vector<kstv_xlsx_cell_ms>& cells, kstv_error* e = nullptr) {
    return kstv_fmt_export_xlsx_multi(path.c_str(), names.data(), static_cast<int32_t>(names.size()), cells.data(),
                                      static_cast<int32_t>(cells.size()), e);
}

// v3 with only the lists a test needs.
struct Styled {
    std::vector<kstv_xlsx_cell_ms> cells;
    std::vector<kstv_xlsx_range_ms> merges, print_areas;
    std::vector<kstv_xlsx_colw_ms> widths;
    std::vector<kstv_xlsx_rowh_ms> heights;
    std::vector<kstv_xlsx_pagesetup_ms> setups;
    std::vector<kstv_xlsx_freeze_ms> freezes;
    std::vector<kstv_xlsx_headerfooter_ms> header_footers;
    // Cells, merges and other records that name a sheet at or beyond this count are left out of
    // the workbook. Tests use that to check that stray records do no harm.
    int32_t sheets = 1;

    // Passes null for the names, so the sheets get the default ones, beginning with Sheet1. A list
    // left empty goes in with the count 0.
    kstv_result write(const std::string& path, kstv_error* e = nullptr) const {
        auto n = [](const auto& v) { return static_cast<int32_t>(v.size()); };
        return kstv_fmt_export_xlsx_styled_v3(path.c_str(), nullptr, sheets, cells.data(), n(cells), merges.data(),
                                              n(merges), widths.data(), n(widths), heights.data(), n(heights),
                                              setups.data(), n(setups), print_areas.data(), n(print_areas),
                                              freezes.data(), n(freezes), header_footers.data(), n(header_footers), e);
    }
    // The first sheet's part between </dimension> and </worksheet>.
    std::string sheet_body(const TempDir& dir) const {
        // The file name is fixed, so a second call with the same folder overwrites the first
        // workbook. Tests rely on it to read further parts of the workbook they have just checked.
        const std::string path = (dir / "styled.xlsx").string();
        kstv_error e{};
        // An EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_EQ(write(path, &e), KSTV_OK) << e.message;
        const std::string xml = read_part(path, "xl/worksheets/sheet1.xml");
        // Looks for the end of the dimension element, whose last three characters are a quote, a
        // slash and a bracket. The start + 3 below steps over them.
        const std::size_t start = xml.find("\"/>", xml.find("<dimension"));
        const std::size_t end = xml.rfind("</worksheet>");
        // Hands back the whole part when a marker is missing, so the caller's comparison fails and
        // prints what was really written.
        if (start == std::string::npos || end == std::string::npos) return xml;
        return xml.substr(start + 3, end - start - 3);
    }
};

}  // namespace

TEST(XlsxExportGolden, SheetWithoutCells) {
    TempDir dir;
    const std::string path = (dir / "empty.xlsx").string();
    kstv_error e{};
    // A null name and a null cell list are fine here because the count is 0. The sheet is then
    // called Sheet1, its dimension falls back to A1 and the sheetData element is still written,
    // though empty.
    ASSERT_EQ(kstv_fmt_export_xlsx(path.c_str(), nullptr, nullptr, 0, &e), KSTV_OK) << e.message;
    EXPECT_EQ(e.code, 0);
    EXPECT_STREQ(e.message, "");
    EXPECT_EQ(read_part(path, "xl/worksheets/sheet1.xml"),
              kWorksheetStart + "<dimension ref=\"A1\"/><sheetData></sheetData></worksheet>");
    EXPECT_EQ(read_part(path, "xl/workbook.xml"),
              kDeclaration +
                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
                  "name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    EXPECT_EQ(read_part(path, "_rels/.rels"),
              kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"" + kRelType +
                  "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
}

// The split sizes are the frozen rows and columns, and topLeftCell is the first cell that scrolls:
// 1 row and 1 column give B2. A negative count is taken as zero, so {3, -2} freezes three rows and
// starts at A4. When neither count is positive, the whole sheetViews element is left out.
TEST(XlsxExportGolden, FrozenPanes) {
    const struct {
        int32_t rows, cols;
        std::string pane;
    } cases[] = {
        {1, 0, "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"},
        {0, 2, "<pane xSplit=\"2\" topLeftCell=\"C1\" activePane=\"topRight\" state=\"frozen\"/>"},
        {1, 1, "<pane xSplit=\"1\" ySplit=\"1\" topLeftCell=\"B2\" activePane=\"bottomRight\" state=\"frozen\"/>"},
        {3, -2, "<pane ySplit=\"3\" topLeftCell=\"A4\" activePane=\"bottomLeft\" state=\"frozen\"/>"},
        {0, 0, ""},
        {-1, 0, ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Styled s;
        // The 9 by 9 entry must leave no trace, even where the later one freezes nothing: for {0,
        // 0} the earlier pane is dropped, not kept.
        s.freezes = {{0, 9, 9}, {0, c.rows, c.cols}};  // the later entry replaces the earlier
        const std::string want =
            c.pane.empty() ? "" : "<sheetViews><sheetView workbookViewId=\"0\">" + c.pane + "</sheetView></sheetViews>";
        EXPECT_EQ(s.sheet_body(dir), want + "<sheetData></sheetData>") << c.rows << "," << c.cols;
    }
}

TEST(XlsxExportGolden, ThreeSheetsWithStylesAndStrings) {
    TempDir dir;
    const std::string path = (dir / "three.xlsx").string();
    std::vector<kstv_xlsx_cell_ms> cells{text_cell(0, 0, 0, "same"), text_cell(2, 0, 0, "same"), number_cell(1, 0, 0, 1)};
    // cells[2] is the number on the second sheet, since the records are not in sheet order. Its
    // format is what brings in the styles part and gives that cell s="1", the first format after
    // the default.
    cells[2].num_fmt = 3;
    ASSERT_EQ(export_multi(path, {"A", "B", "C"}, cells), KSTV_OK);
    std::string rels = kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int n = 1; n <= 3; ++n)
        rels += "<Relationship Id=\"rId" + std::to_string(n) + "\" Type=\"" + kRelType + "worksheet\" Target=\"worksheets/sheet" +
                std::to_string(n) + ".xml\"/>";
    // Sheets take the first relationship ids, one each, then come styles and shared strings. With
    // three sheets these are rId4 and rId5. The ids of the sheets must agree with the r:id values
    // in the workbook part.
    rels += "<Relationship Id=\"rId4\" Type=\"" + kRelType + "styles\" Target=\"styles.xml\"/>";
    rels += "<Relationship Id=\"rId5\" Type=\"" + kRelType + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    EXPECT_EQ(read_part(path, "xl/_rels/workbook.xml.rels"), rels);
    std::string types =
        kDeclaration +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (int n = 1; n <= 3; ++n)
        types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(n) +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    types += "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
             "<Override PartName=\"/xl/sharedStrings.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
    EXPECT_EQ(read_part(path, "[Content_Types].xml"), types);
    // The same text on two sheets is one entry.
    EXPECT_EQ(read_part(path, "xl/sharedStrings.xml"),
              kDeclaration + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"1\" "
                             "uniqueCount=\"1\"><si><t xml:space=\"preserve\">same</t></si></sst>");
    // The value is an index into the shared strings, not the text. The third sheet refers to entry
    // 0, the one the first sheet's cell made.
    EXPECT_EQ(read_part(path, "xl/worksheets/sheet3.xml"),
              kWorksheetStart + "<dimension ref=\"A1:A1\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                "</sheetData></worksheet>");
    EXPECT_EQ(read_part(path, "xl/worksheets/sheet2.xml"),
              kWorksheetStart + "<dimension ref=\"A1:A1\"/><sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"n\"><v>1</v></c>"
                                "</row></sheetData></worksheet>");
}

TEST(XlsxExportGolden, NumbersOnlyHaveNoStylesOrStrings) {
    TempDir dir;
    const std::string path = (dir / "numbers.xlsx").string();
    // Given as B1, A2, A1 and expected in the order A1, B1, A2. The dimension spans from the
    // lowest to the highest row and column in use, hence A1:B2.
    ASSERT_EQ(export_multi(path, {nullptr, ""}, {number_cell(0, 0, 1, 2.5), number_cell(0, 1, 0, -3), number_cell(0, 0, 0, 1)}),
              KSTV_OK);
    EXPECT_FALSE(has_part(path, "xl/styles.xml"));
    EXPECT_FALSE(has_part(path, "xl/sharedStrings.xml"));
    const std::string types = read_part(path, "[Content_Types].xml");
    EXPECT_EQ(types.find("styles"), std::string::npos);
    EXPECT_EQ(types.find("sharedStrings"), std::string::npos);
    const std::string rels = read_part(path, "xl/_rels/workbook.xml.rels");
    // Two sheets use up rId1 and rId2. A third id would mean a relationship to a styles or strings
    // part that is not in the package.
    EXPECT_EQ(rels.find("rId3"), std::string::npos);
    EXPECT_EQ(read_part(path, "xl/worksheets/sheet1.xml"),
              kWorksheetStart +
                  "<dimension ref=\"A1:B2\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"n\"><v>1</v></c><c r=\"B1\" t=\"n\">"
                  "<v>2.5</v></c></row><row r=\"2\"><c r=\"A2\" t=\"n\"><v>-3</v></c></row></sheetData></worksheet>");
    const std::string workbook = read_part(path, "xl/workbook.xml");
    EXPECT_NE(workbook.find("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Sheet2\" sheetId=\"2\" "
                            "r:id=\"rId2\"/></sheets></workbook>"),
              std::string::npos)
        << workbook;
}

TEST(XlsxExportGolden, StylesPart) {
    TempDir dir;
    const std::string path = (dir / "styles.xlsx").string();
    std::vector<kstv_xlsx_cell_ms> cells{number_cell(0, 0, 0, 1), number_cell(0, 1, 0, 2), number_cell(0, 2, 0, 3),
                                         number_cell(0, 3, 0, 4), number_cell(0, 4, 0, 5)};
    cells[0].style.fill_color = 0xFFFF0000u;
    // The top byte is zero here, yet the colour is written as FF00FF00: a colour that is set comes
    // out fully opaque. A colour of 0 as a whole means that none is set.
    cells[1].style.fill_color = 0x0000FF00u;
    cells[1].style.border_all = 1;
    // The format stores downward angles as 90 plus the angle, so -45 becomes 135 in the alignment
    // element.
    cells[2].style.rotation = -45;
    cells[3].style.fill_color = 0xFFFF0000u;  // shares fill 2
    // Four thin sides must give the same border as border_all on cells[1]. With the same fill as
    // well, both cells share one format.
    cells[4].style.border_left = cells[4].style.border_right = cells[4].style.border_top = cells[4].style.border_bottom = 1;
    cells[4].style.fill_color = 0x0000FF00u;  // the same format as cells[1]
    ASSERT_EQ(export_multi(path, {"S"}, cells), KSTV_OK);
    const std::string side = "<color auto=\"1\"/>";
    // Fills 0 and 1 are the fixed none and gray125, so the first fill of a cell is number 2. Five
    // styled cells end up as three formats beside the default, because two pairs are alike. The
    // currency and thousands codes 164 and 165 are listed though no cell here uses them.
    EXPECT_EQ(
        read_part(path, "xl/styles.xml"),
        kDeclaration +
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"2\">"
            "<numFmt numFmtId=\"164\" formatCode=\"&quot;$&quot;#,##0.00\"/><numFmt numFmtId=\"165\" "
            "formatCode=\"#,##0.00\"/></numFmts><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
            "</fonts><fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
            "patternType=\"gray125\"/></fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/>"
            "<bgColor indexed=\"64\"/></patternFill></fill><fill><patternFill patternType=\"solid\"><fgColor "
            "rgb=\"FF00FF00\"/><bgColor indexed=\"64\"/></patternFill></fill></fills><borders count=\"2\"><border/>"
            "<border><left style=\"thin\">" + side + "</left><right style=\"thin\">" + side +
            "</right><top style=\"thin\">" + side + "</top><bottom style=\"thin\">" + side +
            "</bottom><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
            "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" "
            "fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" "
            "xfId=\"0\" applyFill=\"1\"/><xf numFmtId=\"0\" fontId=\"0\" fillId=\"3\" borderId=\"1\" xfId=\"0\" "
            "applyFill=\"1\" applyBorder=\"1\"/><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
            "applyAlignment=\"1\"><alignment textRotation=\"135\"/></xf></cellXfs><cellStyles count=\"1\"><cellStyle "
            "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>");
    const std::string sheet = read_part(path, "xl/worksheets/sheet1.xml");
    // Equal formats share an index: A4 has the format of A1 (1) and A5 that of A2 (2).
    EXPECT_NE(sheet.find("<c r=\"A4\" s=\"1\" t=\"n\">"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"A5\" s=\"2\" t=\"n\">"), std::string::npos);
}

// Six cells in one column each try one corner of the style record. The pieces are looked up
// separately, so the test does not depend on the order of fonts, borders or formats, only on their
// counts and contents.
TEST(XlsxExportStyles, FontsFormatsAndAlignment) {
    TempDir dir;
    const std::string path = (dir / "fonts.xlsx").string();
    std::vector<kstv_xlsx_cell_ms> cells(6, number_cell(0, 0, 0, 1));
    for (int i = 0; i < 6; ++i) cells[i].row = i;
    cells[0].style = {"A&B", 10.5, 1, 1, 0x00123456u, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    cells[1].style.script = 2;
    cells[1].style.font_size = -3;  // counts as the default size
    cells[2].num_fmt = 2;
    cells[3].num_fmt = 7;  // unknown kind: General
    // Values outside their range are tamed, not refused. The rotation of 120 is cut to 90, the
    // indent of -4 is left out of the alignment, and the unknown border style 9 on the left side
    // is written as thin.
    cells[4].style = {nullptr, 0, 0, 0, 0, 0, 3, 0, 0, 0, 2, 1, -4, 9, 0, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    cells[5].style.border_bottom = 2;
    ASSERT_EQ(export_multi(path, {"S"}, cells), KSTV_OK);
    const std::string styles = read_part(path, "xl/styles.xml");
    for (const char* piece : {
             "<fonts count=\"3\">",
             "<font><b/><i/><u/><strike/><vertAlign val=\"superscript\"/><color rgb=\"FF123456\"/><sz val=\"10.5\"/>"
             "<name val=\"A&amp;B\"/></font>",
             "<font><vertAlign val=\"subscript\"/><sz val=\"11\"/><name val=\"Calibri\"/></font>",
             "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>",
             "<cellXfs count=\"6\">",  // kind 7 is General: the unformatted cell's format
             "<alignment horizontal=\"right\" vertical=\"center\" wrapText=\"1\" textRotation=\"90\"/>",
             "<border><left style=\"thin\"><color auto=\"1\"/></left><right/><top/><bottom/><diagonal/></border>",
             "<border><left/><right/><top/><bottom style=\"medium\"><color auto=\"1\"/></bottom><diagonal/></border>",
         })
        EXPECT_NE(styles.find(piece), std::string::npos) << piece << "\n" << styles;
    // A4 holds the cell with the unknown kind. It carries no s attribute because its format is the
    // default one, index 0.
    EXPECT_NE(read_part(path, "xl/worksheets/sheet1.xml").find("<c r=\"A4\" t=\"n\">"), std::string::npos);
}

// Checks sorting, replacement and dropping together. Rows are written when they have a cell or a
// height, so row 2 appears empty and row 4, whose height is 0, does not appear.
TEST(XlsxExportWorksheet, CellsRowsAndColumnsInOrder) {
    TempDir dir;
    Styled s;
    // Both records for B5 count as one cell with the value 4. The records with a negative row, a
    // negative column or sheet 5 vanish, as this workbook has a single sheet.
    s.cells = {number_cell(0, 4, 1, 1),  number_cell(0, 0, 2, 2), number_cell(0, 0, 0, 3),
               number_cell(0, 4, 1, 4),  // the same position: the later record wins
               number_cell(0, -1, 0, 5), number_cell(0, 0, -1, 6), number_cell(5, 0, 0, 7)};
    // The second height for row index 1 replaces the first, 20 by 22. A negative index or a size
    // of zero is skipped. The widths follow the same rules: column D ends at 10.5, and C gets no
    // col element.
    s.heights = {{0, 7, 12}, {0, 1, 20}, {0, 4, 15}, {0, 1, 22}, {0, -1, 9}, {0, 3, 0}};
    s.widths = {{0, 3, 8}, {0, 1, 9}, {0, 3, 10.5}, {0, -1, 4}, {0, 2, 0}};
    EXPECT_EQ(s.sheet_body(dir),
              "<cols><col min=\"2\" max=\"2\" width=\"9\" customWidth=\"1\"/><col min=\"4\" max=\"4\" width=\"10.5\" "
              "customWidth=\"1\"/></cols><sheetData><row r=\"1\"><c r=\"A1\" t=\"n\"><v>3</v></c><c r=\"C1\" t=\"n\">"
              "<v>2</v></c></row><row r=\"2\" ht=\"22\" customHeight=\"1\"/><row r=\"5\" ht=\"15\" customHeight=\"1\">"
              "<c r=\"B5\" t=\"n\"><v>4</v></c></row><row r=\"8\" ht=\"12\" customHeight=\"1\"/></sheetData>");
}

TEST(XlsxExportWorksheet, CellKinds) {
    TempDir dir;
    Styled s;
    // The leading equals sign is optional and is not written, so A1 and B1 hold the same formula.
    // A text result is stored in the cell as type str. D1 has no result text and falls back to the
    // number 0. E1 has an empty formula and is written as a plain number.
    s.cells = {formula_cell(0, 0, 0, "=SUM(A1:A2)", 1, 3), formula_cell(0, 0, 1, "SUM(A1:A2)", 1, 3),
               formula_cell(0, 0, 2, "=A1&\"<x>\"", 0, 0, "3<x>"), formula_cell(0, 0, 3, "=NA()", 0, 0),
               formula_cell(0, 0, 4, "", 1, 0.1), text_cell(0, 0, 5, nullptr), text_cell(0, 0, 6, "")};
    EXPECT_EQ(s.sheet_body(dir),
              "<sheetData><row r=\"1\"><c r=\"A1\" t=\"n\"><f>SUM(A1:A2)</f><v>3</v></c><c r=\"B1\" t=\"n\"><f>SUM(A1:A2)"
              "</f><v>3</v></c><c r=\"C1\" t=\"str\"><f>A1&amp;&quot;&lt;x&gt;&quot;</f><v>3&lt;x&gt;</v></c><c r=\"D1\" "
              "t=\"n\"><f>NA()</f><v>0</v></c><c r=\"E1\" t=\"n\"><v>0.1</v></c><c r=\"F1\" t=\"s\"><v>0</v></c>"
              "<c r=\"G1\" t=\"s\"><v>0</v></c></row></sheetData>");
    // The fixed file name used by sheet_body, so the other parts checked here belong to the
    // workbook it has just written.
    const std::string path = (dir / "styled.xlsx").string();
    const std::string workbook = read_part(path, "xl/workbook.xml");
    // Any formula makes the workbook ask for a full recalculation on load, so the cached values
    // serve only readers that do not calculate.
    EXPECT_NE(workbook.find("</sheets><calcPr fullCalcOnLoad=\"1\"/></workbook>"), std::string::npos) << workbook;
    // The null text in F1 and the empty text in G1 share a single empty entry, which is why both
    // cells point to index 0.
    EXPECT_NE(read_part(path, "xl/sharedStrings.xml").find("count=\"1\" uniqueCount=\"1\"><si><t xml:space=\"preserve\"></t>"),
              std::string::npos);
    // Without formulas nothing asks for recalculation.
    Styled plain;
    plain.cells = {number_cell(0, 0, 0, 1)};
    // Called only to overwrite the file, and its result is not needed. The read below therefore
    // sees the workbook without formulas.
    plain.sheet_body(dir);
    EXPECT_EQ(read_part(path, "xl/workbook.xml").find("calcPr"), std::string::npos);
}

// Each value type, as a constant and as a formula's cached result, gets the cell type that lets a
// reader of cached values see what the formula gave.
TEST(XlsxExportWorksheet, ValueTypesOfConstantsAndResults) {
    // Takes the result before the formula, so each row of the table reads as type, number, text,
    // formula. The cell is always A1.
    auto typed = [](int32_t type, double number, const char* text, const char* formula) {
        kstv_xlsx_cell_ms c = formula_cell(0, 0, 0, formula, type, number, text);
        return c;
    };
    // An error text the format does not know, such as #CYCLE!, or a missing one is written as
    // #VALUE!, while #SPILL! and #BUSY! stay. Booleans become 0 or 1, so -3 gives 1. The unknown
    // type 7 is treated as a number. SEQUENCE gets the _xlfn. prefix in the file. A null and an
    // empty formula both make the cell a constant.
    const struct {
        kstv_xlsx_cell_ms cell;
        const char* written;
    } cases[] = {
        {typed(0, 0, "yes", "=IF(1,\"yes\",\"no\")"), "<c r=\"A1\" t=\"str\"><f>IF(1,&quot;yes&quot;,&quot;no&quot;)</f><v>yes</v></c>"},
        {typed(3, 0, "#DIV/0!", "=1/0"), "<c r=\"A1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"},
        {typed(3, 0, "#ERROR!", "=FOO("), "<c r=\"A1\" t=\"e\"><f>FOO(</f><v>#VALUE!</v></c>"},
        {typed(3, 0, "#CYCLE!", "=A1"), "<c r=\"A1\" t=\"e\"><f>A1</f><v>#VALUE!</v></c>"},
        {typed(3, 0, "#N/A", "=NA()"), "<c r=\"A1\" t=\"e\"><f>NA()</f><v>#N/A</v></c>"},
        {typed(3, 0, "#SPILL!", "=SEQUENCE(3)"), "<c r=\"A1\" t=\"e\"><f>_xlfn.SEQUENCE(3)</f><v>#SPILL!</v></c>"},
        {typed(3, 0, nullptr, "=1/0"), "<c r=\"A1\" t=\"e\"><f>1/0</f><v>#VALUE!</v></c>"},
        {typed(2, 1, nullptr, "=1>0"), "<c r=\"A1\" t=\"b\"><f>1&gt;0</f><v>1</v></c>"},
        {typed(2, 0, nullptr, "=1<0"), "<c r=\"A1\" t=\"b\"><f>1&lt;0</f><v>0</v></c>"},
        {typed(1, 4, nullptr, "=2*2"), "<c r=\"A1\" t=\"n\"><f>2*2</f><v>4</v></c>"},
        {typed(7, 4, nullptr, "=2*2"), "<c r=\"A1\" t=\"n\"><f>2*2</f><v>4</v></c>"},
        {typed(0, 0, nullptr, "=A2"), "<c r=\"A1\" t=\"n\"><f>A2</f><v>0</v></c>"},
        {typed(2, 1, nullptr, nullptr), "<c r=\"A1\" t=\"b\"><v>1</v></c>"},
        {typed(2, -3, nullptr, ""), "<c r=\"A1\" t=\"b\"><v>1</v></c>"},
        {typed(3, 0, "#REF!", nullptr), "<c r=\"A1\" t=\"e\"><v>#REF!</v></c>"},
        {typed(3, 0, "#BUSY!", nullptr), "<c r=\"A1\" t=\"e\"><v>#BUSY!</v></c>"},
        {typed(0, 0, "TRUE", nullptr), "<c r=\"A1\" t=\"s\"><v>0</v></c>"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Styled s;
        s.cells = {c.cell};
        const std::string body = s.sheet_body(dir);
        EXPECT_EQ(body, std::string("<sheetData><row r=\"1\">") + c.written + "</row></sheetData>");
    }
}

TEST(XlsxExportWorksheet, MergesPageSetupAndHeaderFooter) {
    TempDir dir;
    Styled s;
    // Two of the six survive. The others have a last column or row before the first, a negative
    // row, or a sheet that doesn't exist. A range of one cell, F6:F6, is kept.
    s.merges = {{0, 1, 1, 2, 2}, {0, 0, 3, 0, 2}, {0, -1, 0, 1, 1}, {0, 4, 0, 3, 0}, {1, 0, 0, 1, 1}, {0, 5, 5, 5, 5}};
    s.setups = {{0, 1, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                {0, 2, 80, 1, 2, 1, 1, 1, 0.5, 0.6, 0.7, 0.8, 0.2, 0.25}};  // only the second counts
    // Entries for one sheet are combined field by field: the null header of the second leaves the
    // first one's header standing, while its footer replaces "first". Page setups differ, since
    // there the later record replaces the earlier as a whole.
    s.header_footers = {{0, "&CA & B", "first"}, {0, nullptr, "&P of &N"}};
    // The order of the elements is part of the check, because the worksheet schema fixes the
    // sequence: merges, print options, margins, page setup, header and footer.
    EXPECT_EQ(s.sheet_body(dir),
              "<sheetData></sheetData><mergeCells count=\"2\"><mergeCell ref=\"B2:C3\"/><mergeCell ref=\"F6:F6\"/>"
              "</mergeCells><printOptions horizontalCentered=\"1\" verticalCentered=\"1\"/><pageMargins left=\"0.5\" "
              "right=\"0.6\" top=\"0.7\" bottom=\"0.8\" header=\"0.2\" footer=\"0.25\"/><pageSetup orientation=\"landscape\" "
              "scale=\"80\" fitToWidth=\"1\" fitToHeight=\"2\"/><headerFooter><oddHeader>&amp;CA &amp; B</oddHeader>"
              "<oddFooter>&amp;P of &amp;N</oddFooter></headerFooter>");
    Styled quiet;
    // Orientation 3, scale 0 and a fit of -1 each count as not set. The margins of 1 are ignored
    // because the flag before them is 0.
    quiet.setups = {{0, 3, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}};  // present, but nothing to write
    quiet.header_footers = {{0, "", nullptr}};
    EXPECT_EQ(quiet.sheet_body(dir), "<sheetData></sheetData>");
}

// A sheet's paper size goes into its <pageSetup>, beside the page setup or alone; codes outside
// the format's range are skipped; our reader reads back what was written.
TEST(XlsxExportWorksheet, PaperSizes) {
    TempDir dir;
    const std::string path = (dir / "paper.xlsx").string();
    const kstv_xlsx_cell_ms cells[] = {number_cell(0, 0, 0, 1), number_cell(1, 0, 0, 1), number_cell(2, 0, 0, 1)};
    const kstv_xlsx_pagesetup_ms setup{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // On the second sheet 300 is skipped and 5 is used. Code 0 on the third sheet writes nothing,
    // and the entry for sheet index 7 has no sheet to go to.
    const kstv_xlsx_paper_ms papers[] = {{0, 9}, {1, 300}, {1, 5}, {2, 0}, {7, 9}};
    kstv_xlsx_export_extras x{};
    // The size tells the exporter how much of the record the caller knows. Members beyond it count
    // as absent, so it has to be set before papers can take effect.
    x.size = sizeof x;
    x.papers = papers;
    x.paper_count = 5;
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v5(path.c_str(), nullptr, 3, cells, 3, nullptr, 0, nullptr, 0, nullptr, 0, &setup,
                                             1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &x, &e),
              KSTV_OK)
        << e.message;
    EXPECT_NE(read_part(path, "xl/worksheets/sheet1.xml").find("<pageSetup paperSize=\"9\"/>"), std::string::npos);
    EXPECT_NE(read_part(path, "xl/worksheets/sheet2.xml").find("<pageSetup paperSize=\"5\" orientation=\"landscape\"/>"),
              std::string::npos);
    EXPECT_EQ(read_part(path, "xl/worksheets/sheet3.xml").find("<pageSetup"), std::string::npos);
    // Static, because the callbacks are plain function pointers and their lambdas cannot capture a
    // local. It is cleared so that running the test repeatedly in one process starts from an empty
    // list.
    static std::vector<int32_t> read;
    read.clear();
    kstv_xlsx_read_callbacks cb{};
    cb.size = sizeof cb;
    cb.cell = [](const kstv_xlsx_cell_ms*, void*) {};
    cb.page_setup = [](int32_t, const kstv_xlsx_pagesetup* p, void*) { read.push_back(p->paper_size); };
    ASSERT_EQ(kstv_fmt_import_xlsx_styled_v10(path.c_str(), &cb, nullptr, nullptr, &e), KSTV_OK) << e.message;
    // The reader reports a page setup for each of the three sheets, with paper size 0 for the one
    // that has none.
    EXPECT_EQ(read, (std::vector<int32_t>{9, 5, 0}));
}

TEST(XlsxExportWorkbook, PrintAreasAndSheetNames) {
    TempDir dir;
    const std::string path = (dir / "areas.xlsx").string();
    // The fourth name equals the third apart from case and gets a suffix. The slash is not allowed
    // in a sheet name and becomes an underscore. The print areas must use these final names, or
    // they would point to sheets that are not there.
    const char* names[] = {"O'Neil", "Sheet2", "dup", "DUP", "x/y"};
    // Given with sheet 1 before sheet 0 but written in sheet order. The entry for sheet 5 is
    // beyond the last sheet. Both entries for sheet 2 are invalid, one with its last row before
    // the first and one with a negative column, so that sheet has no area.
    const std::vector<kstv_xlsx_range_ms> areas{{1, 0, 0, 9, 3},  {0, 0, 0, 19, 3}, {5, 0, 0, 1, 1},
                                                 {2, 3, 0, 2, 0},  {2, 0, -1, 1, 1}, {3, 0, 0, 0, 0},
                                                 {4, 1, 1, 2, 2}};
    const std::vector<kstv_xlsx_range_ms> none;
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v2(path.c_str(), names, 5, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, areas.data(), static_cast<int32_t>(areas.size()), &e),
              KSTV_OK)
        << e.message;
    const std::string workbook = read_part(path, "xl/workbook.xml");
    // An apostrophe in a quoted sheet name is doubled first, and each one is then escaped for XML.
    // O'Neil therefore appears with two entities in a row inside the quotes.
    EXPECT_NE(workbook.find("<sheets><sheet name=\"O&apos;Neil\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Sheet2\" "
                            "sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"dup\" sheetId=\"3\" r:id=\"rId3\"/><sheet "
                            "name=\"DUP (2)\" sheetId=\"4\" r:id=\"rId4\"/><sheet name=\"x_y\" sheetId=\"5\" "
                            "r:id=\"rId5\"/></sheets><definedNames><definedName name=\"_xlnm.Print_Area\" "
                            "localSheetId=\"0\">&apos;O&apos;&apos;Neil&apos;!$A$1:$D$20</definedName><definedName "
                            "name=\"_xlnm.Print_Area\" localSheetId=\"1\">&apos;Sheet2&apos;!$A$1:$D$10</definedName>"
                            "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"3\">&apos;DUP (2)&apos;!$A$1:$A$1"
                            "</definedName><definedName name=\"_xlnm.Print_Area\" localSheetId=\"4\">&apos;x_y&apos;!"
                            "$B$2:$C$3</definedName></definedNames></workbook>"),
              std::string::npos)
        << workbook;
    const Recorder r = import_v8(path);
    EXPECT_EQ(r.sheet_names, (std::vector<std::string>{"O'Neil", "Sheet2", "dup", "DUP (2)", "x_y"}));
    EXPECT_EQ(r.setups.at(0).print_last_row, 19);
    // A first column of -1 is how the reader says that a sheet has no print area.
    EXPECT_EQ(r.setups.at(2).print_first_col, -1);

    // Two areas for one sheet would be one defined name twice: the later one is written.
    const std::vector<kstv_xlsx_range_ms> twice{{0, 0, 0, 1, 1}, {0, 2, 2, 3, 3}};
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v2(path.c_str(), nullptr, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, twice.data(), 2, &e),
              KSTV_OK);
    const std::string one = read_part(path, "xl/workbook.xml");
    EXPECT_NE(one.find("<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">&apos;Sheet1&apos;!"
                       "$C$3:$D$4</definedName></definedNames>"),
              std::string::npos)
        << one;
}

TEST(XlsxExportRoundTrip, OurReaderGetsBackWhatWasWritten) {
    TempDir dir;
    const std::string path = (dir / "interop.xlsx").string();
    const InteropBook book;
    kstv_error e{};
    ASSERT_EQ(book.write(path, &e), KSTV_OK) << e.message;
    const Recorder r = import_v8(path);
    ASSERT_EQ(r.result, KSTV_OK) << r.error.message;
    EXPECT_STREQ(r.error.message, "");
    EXPECT_EQ(r.sheet_names, (std::vector<std::string>{"O'Neil", "Second"}));
    // Equal counts, together with the lookup of each expected cell below, show that no cell was
    // lost and none was added.
    ASSERT_EQ(r.cells.size(), book.cells.size());
    for (const kstv_xlsx_cell_ms& want : book.cells) {
        const Cell* got = r.at(want.sheet, want.row, want.col);
        ASSERT_NE(got, nullptr) << want.sheet << ":" << want.row << "," << want.col;
        const std::string where = std::to_string(want.row) + "," + std::to_string(want.col);
        // For a formula only its text is compared here. The cached results are checked in the
        // worksheet tests above.
        if (want.formula) {
            EXPECT_EQ(got->formula, want.formula) << where;
        } else if (want.type) {
            EXPECT_EQ(got->type, 1) << where;
            EXPECT_EQ(got->number, want.number) << where;
        } else {
            EXPECT_EQ(got->text, want.text) << where;
        }
        EXPECT_EQ(got->num_fmt, want.num_fmt) << where;
        const kstv_xlsx_style& w = want.style;
        const kstv_xlsx_style& g = got->style;
        // A font of its own without a name is written, and read back, as Calibri.
        const bool default_font = !w.font_name && !(w.font_size > 0) && !w.bold && !w.italic && !w.underline &&
                                  !w.strike && !w.font_color && !w.script;
        EXPECT_EQ(got->font_name, w.font_name ? w.font_name : default_font ? "" : "Calibri") << where;
        // Size 11 is the default size and is reported as 0, so the size of "eleven" does not come
        // back literally.
        EXPECT_EQ(g.font_size, w.font_size == 11 ? 0 : w.font_size) << where;
        EXPECT_EQ(g.bold, w.bold) << where;
        EXPECT_EQ(g.italic, w.italic) << where;
        // Only the lower 24 bits are compared. The top byte may differ, since a colour is written
        // as opaque whatever was given there.
        EXPECT_EQ(g.font_color & 0xFFFFFFu, w.font_color & 0xFFFFFFu) << where;
        EXPECT_EQ(g.fill_color & 0xFFFFFFu, w.fill_color & 0xFFFFFFu) << where;
        EXPECT_EQ(g.h_align, w.h_align) << where;
        EXPECT_EQ(g.border_bottom, w.border_bottom) << where;
        EXPECT_EQ(g.wrap, w.wrap) << where;
        EXPECT_EQ(g.indent, w.indent) << where;
        EXPECT_EQ(g.rotation, w.rotation) << where;
    }
    ASSERT_EQ(r.merges.at(0).size(), 1u);
    const kstv_xlsx_merge m = r.merges.at(0)[0];
    EXPECT_EQ(std::vector<int32_t>({m.first_col, m.first_row, m.last_col, m.last_row}), std::vector<int32_t>({1, 1, 2, 2}));
    ASSERT_EQ(r.cols.at(0).size(), 1u);
    EXPECT_EQ(r.cols.at(0)[0].first, 1);
    EXPECT_EQ(r.cols.at(0)[0].width, 20);
    ASSERT_EQ(r.rows.at(0).size(), 1u);
    EXPECT_EQ(r.rows.at(0)[0].row, 4);
    EXPECT_EQ(r.rows.at(0)[0].height, 30);
    const kstv_xlsx_pagesetup s = r.setups.at(0);
    EXPECT_EQ(s.orientation, 2);
    EXPECT_EQ(s.scale, 80);
    EXPECT_EQ(std::vector<double>({s.margin_left, s.margin_right, s.margin_top, s.margin_bottom, s.margin_header,
                                   s.margin_footer}),
              std::vector<double>({0.5, 0.6, 0.7, 0.8, 0.2, 0.25}));
    // Columns come before rows in this list, so 0, 0, 3, 19 is A1:D20, the book's print area.
    EXPECT_EQ(std::vector<int32_t>({s.print_first_col, s.print_first_row, s.print_last_col, s.print_last_row}),
              std::vector<int32_t>({0, 0, 3, 19}));
    EXPECT_EQ(r.setups.at(1).print_first_col, -1);
}

TEST(XlsxExportBadInput, ArgumentsAreCheckedBeforeTheFile) {
    TempDir dir;
    const std::string path = (dir / "bad.xlsx").string();
    const kstv_xlsx_cell_ms cell = number_cell(0, 0, 0, 1);
    const kstv_xlsx_range_ms range{0, 0, 0, 1, 1};
    // The calls run while the table is being filled, and the loop below only compares their
    // results. They pass a null error record, so a refusal must also work without one. Apart from
    // the first, each case has a usable path, so it is not the path that gets it refused.
    const struct {
        const char* what;
        kstv_result result;
    } cases[] = {
        {"single null path", kstv_fmt_export_xlsx(nullptr, "S", nullptr, 0, nullptr)},
        {"single negative count", kstv_fmt_export_xlsx(path.c_str(), "S", nullptr, -1, nullptr)},
        {"single null cells", kstv_fmt_export_xlsx(path.c_str(), "S", nullptr, 1, nullptr)},
        {"multi no sheets", kstv_fmt_export_xlsx_multi(path.c_str(), nullptr, 0, &cell, 1, nullptr)},
        {"multi null cells", kstv_fmt_export_xlsx_multi(path.c_str(), nullptr, 1, nullptr, 2, nullptr)},
        {"v2 no sheets", kstv_fmt_export_xlsx_styled_v2(path.c_str(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                                        nullptr, 0, nullptr, 0, nullptr, 0, nullptr)},
        {"v3 null merges", kstv_fmt_export_xlsx_styled_v3(path.c_str(), nullptr, 1, &cell, 1, nullptr, 1, nullptr, 0,
                                                          nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                                          nullptr)},
        {"v3 negative freeze count", kstv_fmt_export_xlsx_styled_v3(path.c_str(), nullptr, 1, &cell, 1, &range, 1,
                                                                    nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                                                    nullptr, -1, nullptr, 0, nullptr)},
        {"v3 null header list", kstv_fmt_export_xlsx_styled_v3(path.c_str(), nullptr, 1, &cell, 1, nullptr, 0, nullptr,
                                                               0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                                               nullptr, 3, nullptr)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, KSTV_ERR_INVALID_ARG) << c.what;
    kstv_error e{};
    EXPECT_EQ(kstv_fmt_export_xlsx(nullptr, "S", nullptr, 0, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(e.message, "null arg");
    EXPECT_EQ(kstv_fmt_export_xlsx_multi(path.c_str(), nullptr, 0, nullptr, 0, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(e.message, "null arg");
    // None of the refused calls may have created anything, neither the target nor a temporary
    // file. This holds only if the arguments are checked before any file is opened.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(XlsxExportBadInput, UnwritableTargets) {
    TempDir dir;
    write_bytes((dir / "file").string(), "not a folder");
    // A plain file stands where the path needs a folder, so the folder for the target cannot be
    // made. This fails for root as well, so the loop has at least one target whoever runs the
    // test.
    std::vector<std::string> targets{(dir / "file" / "sub" / "a.xlsx").string()};
    const std::filesystem::path locked = dir / "locked";
    std::filesystem::create_directory(locked);
    // Only the write permission goes. The execute bit has to stay, because exists() below must be
    // able to look inside the folder, and it throws when access is denied.
    chmod(locked.c_str(), 0500);
    if (geteuid() != 0) targets.push_back((locked / "a.xlsx").string());  // root writes there anyway
    for (const std::string& target : targets) {
        kstv_error e{};
        EXPECT_EQ(kstv_fmt_export_xlsx(target.c_str(), "S", nullptr, 0, &e), KSTV_ERR_IO) << target;
        EXPECT_STRNE(e.message, "") << target;
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // Gives the write permission back before the folder is cleaned up. The loop uses EXPECT
    // throughout, so this line is reached after a failed check too.
    chmod(locked.c_str(), 0700);
}

// A file cannot take the place of a folder, so the save must fail with a message. The folder is
// empty, and the last check makes sure that it wasn't removed to make room.
TEST(XlsxExportBadInput, FolderAtTheTarget) {
    TempDir dir;
    std::filesystem::create_directory(dir / "book.xlsx");
    kstv_error e{};
    EXPECT_EQ(kstv_fmt_export_xlsx((dir / "book.xlsx").c_str(), "S", nullptr, 0, &e), KSTV_ERR_IO);
    EXPECT_STRNE(e.message, "");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "book.xlsx"));
}

TEST(XlsxExportBadInput, HostileTextsStillGiveAnOpenableWorkbook) {
    TempDir dir;
    const std::string path = (dir / "hostile.xlsx").string();
    // Four kinds of trouble in one text: a control character, a byte that is invalid in UTF-8, a
    // surrogate encoded as three bytes, and characters that need escaping in XML. The literals are
    // split so that each hex escape ends where it should.
    const std::string nasty = "a\x01" "b\xFF" "c\xED\xA0\x80" "d&<";
    std::vector<kstv_xlsx_cell_ms> cells{text_cell(0, 0, 0, nasty.c_str()), text_cell(1, 0, 0, "ok"),
                                         formula_cell(0, 1, 0, "=\"\x02\"", 0, 0, "\x02")};
    cells[0].style.font_name = "Ari\x03\xFE" "al";
    // Ends in the first byte of a two-byte sequence with nothing after it, so the cleaning has to
    // cope with text that stops in the middle of a character.
    std::vector<kstv_xlsx_headerfooter_ms> hf{{0, "&C\x04\xC3", nullptr}};
    const char* names[] = {"Same\x05", "same", "s[1]"};
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v3(path.c_str(), names, 3, cells.data(), 3, nullptr, 0, nullptr, 0, nullptr,
                                             0, nullptr, 0, nullptr, 0, nullptr, 0, hf.data(), 1, &e),
              KSTV_OK)
        << e.message;
    const Recorder r = import_v8(path);
    ASSERT_EQ(r.result, KSTV_OK) << r.error.message;
    EXPECT_STREQ(r.error.message, "");  // every part well-formed
    // Names are cleaned before they are compared: "Same" with its control character removed
    // collides with "same", which then gets the suffix. Square brackets become underscores.
    EXPECT_EQ(r.sheet_names, (std::vector<std::string>{"Same", "same (2)", "s_1_"}));
    const Cell* text = r.at(0, 0, 0);
    ASSERT_NE(text, nullptr);
    // The control character is dropped without a replacement. The invalid byte gives one U+FFFD,
    // and the surrogate gives three, one for each byte.
    EXPECT_EQ(text->text, "ab\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "d&<");
    EXPECT_EQ(text->font_name, "Ari\xEF\xBF\xBD" "al");
    ASSERT_NE(r.at(1, 0, 0), nullptr);
    EXPECT_EQ(r.at(1, 0, 0)->text, "ok");
}

TEST(XlsxExportLog, SuccessLines) {
    TempDir dir;
    const std::string path = (dir / "log.xlsx").string();
    LogCapture log;
    // The second cell is on sheet 3, which neither workbook below has. The log lines still say 2
    // cells, as they count the records handed over and not those written.
    const kstv_xlsx_cell_ms cells[] = {number_cell(0, 0, 0, 1), number_cell(3, 0, 0, 1)};
    const kstv_xlsx_cell single{0, 0, 1, 2, nullptr, nullptr, 0, {}};
    ASSERT_EQ(kstv_fmt_export_xlsx(path.c_str(), "S", &single, 1, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_fmt_export_xlsx_multi(path.c_str(), nullptr, 2, cells, 2, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v2(path.c_str(), nullptr, 1, cells, 2, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr),
              KSTV_OK);
    EXPECT_EQ(log.count_containing("info kstv_ooxml: exported 1 cells to " + path), 1u);
    EXPECT_EQ(log.count_containing("info kstv_ooxml: exported 2 cells across 2 sheets to " + path), 1u);
    // The v2 call logs under the v3 name, with zero for the lists that were not given, freezes and
    // headers included.
    EXPECT_EQ(log.count_containing("info kstv_ooxml: styled-v3 exported 2 cells / 0 merges / 0 colW / 0 rowH / 0 "
                                   "pageSetup / 0 printAreas / 0 freeze / 0 hf across 1 sheets to " + path),
              1u);
    // A call refused for its arguments must add no line, so the count is taken after the three
    // successful exports.
    const std::size_t before = log.lines().size();
    EXPECT_EQ(kstv_fmt_export_xlsx(nullptr, "S", nullptr, 0, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(log.lines().size(), before);
}

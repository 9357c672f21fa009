// The full writer's extras: number format codes, the default font, hidden rows and columns; read
// back by our own reader as they were written.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"

using namespace kstv::test;

namespace {

kstv_result export_v5(const std::string& path, const std::vector<kstv_xlsx_cell_ms>& cells,
                      const kstv_xlsx_export_extras* extras, const std::vector<kstv_xlsx_colw_ms>& widths = {},
                      const std::vector<kstv_xlsx_rowh_ms>& heights = {}, kstv_error* e = nullptr) {
    return kstv_fmt_export_xlsx_styled_v5(path.c_str(), nullptr, 1, cells.data(), static_cast<int32_t>(cells.size()),
                                          nullptr, 0, widths.data(), static_cast<int32_t>(widths.size()),
                                          heights.data(), static_cast<int32_t>(heights.size()), nullptr, 0, nullptr, 0,
                                          nullptr, 0, nullptr, 0, nullptr, 0, extras, e);
}

kstv_xlsx_export_extras no_extras() {
    kstv_xlsx_export_extras x{};
    x.size = sizeof x;
    return x;
}

}  // namespace

// A code goes to the file as it is: under its built-in id when the format defines it, else as a
// format of the workbook from id 166 (164 and 165 keep the kinds' codes), each code once. Read
// back, every cell has its code again.
TEST(XlsxExportExtras, NumberFormatCodesAreWrittenAsTheyAre) {
    const struct {
        const char* code;
        int32_t kind;
        const char* id;
    } cases[] = {
        {"yyyy-mm-dd", 5, "166"},  {"dd.mm.yyyy", 5, "167"}, {"h:mm", 5, "20"},     {"0.00E+00", 0, "11"},
        {"0.0%", 3, "168"},        {"@", 0, "49"},           {"#,##0.00;[Red]-#,##0.00", 4, "169"},
        {"#,##0.00 [$€-407]", 2, "170"}, {"yyyy-mm-dd", 5, "166"}, {"mm-dd-yy", 5, "14"}, {nullptr, 2, "164"},
        {"", 4, "165"},            {"General", 0, "0"},
    };
    std::vector<kstv_xlsx_cell_ms> cells;
    for (const auto& c : cases) {
        kstv_xlsx_cell_ms cell = number_cell(0, static_cast<int32_t>(cells.size()), 0, 45000.25);
        cell.num_fmt = c.kind;
        cell.num_fmt_code = c.code;
        cells.push_back(cell);
    }
    TempDir dir;
    const std::string path = (dir / "codes.xlsx").string();
    const kstv_xlsx_export_extras extras = no_extras();
    kstv_error e{};
    ASSERT_EQ(export_v5(path, cells, &extras, {}, {}, &e), KSTV_OK) << e.message;
    const std::string styles = read_part(path, "xl/styles.xml");
    EXPECT_NE(styles.find("<numFmts count=\"7\"><numFmt numFmtId=\"164\" formatCode=\"&quot;$&quot;#,##0.00\"/>"
                          "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\"/><numFmt numFmtId=\"166\" "
                          "formatCode=\"yyyy-mm-dd\"/><numFmt numFmtId=\"167\" formatCode=\"dd.mm.yyyy\"/>"
                          "<numFmt numFmtId=\"168\" formatCode=\"0.0%\"/><numFmt numFmtId=\"169\" "
                          "formatCode=\"#,##0.00;[Red]-#,##0.00\"/><numFmt numFmtId=\"170\" "
                          "formatCode=\"#,##0.00 [$€-407]\"/></numFmts>"),
              std::string::npos)
        << styles;
    const Recorder r = import_v8(path);
    ASSERT_EQ(r.result, KSTV_OK);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Cell* c = r.at(0, static_cast<int32_t>(i), 0);
        ASSERT_NE(c, nullptr);
        const std::string code = cases[i].code == nullptr || std::string(cases[i].code).empty()
                                     ? (cases[i].kind == 2 ? "\"$\"#,##0.00" : "#,##0.00")
                                     : cases[i].code;
        EXPECT_EQ(c->num_fmt_code, code == "General" ? "" : code) << cases[i].id;
        EXPECT_NE(styles.find(std::string("numFmtId=\"") + cases[i].id + "\""), std::string::npos) << cases[i].id;
    }
}

// The default font is font 0, so cells without a font of their own show in it; a workbook with
// no styled cell still gets a styles part for it.
TEST(XlsxExportExtras, TheDefaultFontIsFontZero) {
    TempDir dir;
    const std::string path = (dir / "font.xlsx").string();
    kstv_xlsx_export_extras extras = no_extras();
    extras.default_font_name = "Arial";
    extras.default_font_size = 10;
    ASSERT_EQ(export_v5(path, {number_cell(0, 0, 0, 1)}, &extras), KSTV_OK);
    EXPECT_NE(read_part(path, "xl/styles.xml").find("<fonts count=\"1\"><font><sz val=\"10\"/><name val=\"Arial\"/></font>"),
              std::string::npos);
    EXPECT_NE(read_part(path, "[Content_Types].xml").find("/xl/styles.xml"), std::string::npos);
    // Calibri 11 is what no font says.
    extras.default_font_name = "Calibri";
    extras.default_font_size = 11;
    ASSERT_EQ(export_v5(path, {number_cell(0, 0, 0, 1)}, &extras), KSTV_OK);
    EXPECT_EQ(read_part(path, "[Content_Types].xml").find("/xl/styles.xml"), std::string::npos);
}

// Hidden rows and columns carry the flag beside their sizes; neighbouring columns alike share a
// span, a hidden row without cells is written all the same.
TEST(XlsxExportExtras, HiddenRowsAndColumns) {
    TempDir dir;
    const std::string path = (dir / "hidden.xlsx").string();
    const std::vector<kstv_xlsx_hidden_ms> hidden = {{0, 1, 3}, {0, 1, 4}, {0, 1, 5}, {0, 1, 7}, {0, 0, 3},
                                                     {0, 0, 9}, {0, 1, -1}, {2, 0, 1}};
    kstv_xlsx_export_extras extras = no_extras();
    extras.hidden = hidden.data();
    extras.hidden_count = static_cast<int32_t>(hidden.size());
    ASSERT_EQ(export_v5(path, {number_cell(0, 3, 0, 1), number_cell(0, 5, 0, 2)}, &extras,
                        {{0, 5, 12}, {0, 6, 12}, {0, 8, 12}, {0, 9, 12}}, {{0, 9, 30}}),
              KSTV_OK);
    const std::string sheet = read_part(path, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<cols><col min=\"4\" max=\"5\" hidden=\"1\"/><col min=\"6\" max=\"6\" width=\"12\" "
                         "customWidth=\"1\" hidden=\"1\"/><col min=\"7\" max=\"7\" width=\"12\" customWidth=\"1\"/>"
                         "<col min=\"8\" max=\"8\" hidden=\"1\"/><col min=\"9\" max=\"10\" width=\"12\" "
                         "customWidth=\"1\"/></cols>"),
              std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("<row r=\"4\" hidden=\"1\"><c r=\"A4\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<row r=\"6\"><c r=\"A6\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<row r=\"10\" ht=\"30\" customHeight=\"1\" hidden=\"1\"/>"), std::string::npos) << sheet;
    const Recorder r = import_v8(path);
    ASSERT_EQ(r.rows.at(0).size(), 2u);
    EXPECT_EQ(r.rows.at(0)[0].row, 3);
    EXPECT_EQ(r.rows.at(0)[0].hidden, 1);
    EXPECT_EQ(r.cols.at(0)[0].first, 3);
    EXPECT_EQ(r.cols.at(0)[0].last, 4);
    EXPECT_EQ(r.cols.at(0)[0].hidden, 1);
}

TEST(XlsxExportExtras, BadExtrasLists) {
    TempDir dir;
    const std::string path = (dir / "bad.xlsx").string();
    kstv_xlsx_export_extras extras = no_extras();
    extras.note_count = 1;  // no list
    kstv_error e{};
    EXPECT_EQ(export_v5(path, {}, &extras, {}, {}, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(e.message, "null arg");
    extras = no_extras();
    extras.shape_count = -1;
    EXPECT_EQ(export_v5(path, {}, &extras), KSTV_ERR_INVALID_ARG);
    // A record shorter than today's: the members past its size count as absent.
    extras = no_extras();
    extras.note_count = 5;
    extras.size = static_cast<int32_t>(offsetof(kstv_xlsx_export_extras, notes));
    EXPECT_EQ(export_v5(path, {number_cell(0, 0, 0, 1)}, &extras), KSTV_OK);
}

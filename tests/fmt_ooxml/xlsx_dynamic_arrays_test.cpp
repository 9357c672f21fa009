// Dynamic arrays: the anchor's array formula over its spill range with the cell metadata that
// marks it, the members as values; read back as an anchor and members, and by an independent
// reader with the formula at the anchor only.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.hpp"
#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"

using namespace kstv::test;

namespace {

// Exports cells that spill, checks the XML parts written for them, and reads the file back to see
// which cells count as anchors and which as members. Two small builders turn ordinary cell records
// into the two roles: an anchor carries the size of its range, while a member carries only its
// mark. The reading test skips the writer and combines fixed rows with made-up metadata, so the
// same cells can be read under different rules.
kstv_xlsx_cell_ms anchor(int32_t row, int32_t col, const char* formula, double first, int32_t rows, int32_t cols) {
    kstv_xlsx_cell_ms c = formula_cell(0, row, col, formula, 1, first);
    c.spill = 1;
    c.spill_rows = rows;
    c.spill_cols = cols;
    return c;
}

// Works on a copy, so an ordinary number or text cell can be marked in place inside a list.
kstv_xlsx_cell_ms member(kstv_xlsx_cell_ms c) {
    c.spill = 2;
    return c;
}

const char* const kMetadataRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sheetMetadata";

// Builds a metadata part in which type_name is the second type, so a block selects it with t="2",
// counted from 1, while t="1" selects the other type. The v index counts from 0: block 0 says
// dynamic and block 1 says not dynamic. The elements use the m and d prefixes, so a reader that
// looks for bare names would find nothing.
std::string metadata_with(const std::string& type_name, const std::string& cell_blocks) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><m:metadata xmlns:m="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:d="http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray"><m:metadataTypes count="2"><m:metadataType name="XLRICHVALUE"/><m:metadataType name=")" +
           type_name +
           R"("/></m:metadataTypes><m:futureMetadata name=")" + type_name +
           R"(" count="2"><m:bk><m:extLst><m:ext uri="x"><d:dynamicArrayProperties fDynamic="1" fCollapsed="0"/></m:ext></m:extLst></m:bk><m:bk><m:extLst><m:ext uri="x"><d:dynamicArrayProperties fDynamic="0"/></m:ext></m:extLst></m:bk></m:futureMetadata><m:cellMetadata>)" +
           cell_blocks + "</m:cellMetadata></m:metadata>";
}

}  // namespace

TEST(XlsxDynamicArrays, AnchorsAreArrayFormulasWithTheirMetadataAndMembersAreValues) {
    TempDir dir;
    const std::string path = (dir / "spill.xlsx").string();
    kstv_xlsx_cell_ms text_member = text_cell(0, 0, 4, "b");
    // Three rows by one column from A1 and one row by two columns from D1, each anchor followed by
    // its members, and then an ordinary formula in A6 that must stay free of any spill marking.
    const std::vector<kstv_xlsx_cell_ms> cells = {
        anchor(0, 0, "=SEQUENCE(3)", 1, 3, 1), member(number_cell(0, 1, 0, 2)), member(number_cell(0, 2, 0, 3)),
        anchor(0, 3, "={\"a\",\"b\"}", 0, 1, 2), member(text_member), formula_cell(0, 5, 0, "=1+1", 1, 2),
    };
    std::vector<kstv_xlsx_cell_ms> records = cells;  // the second anchor's own result is a text
    // The anchor builder gives every result a number type, so the type has to be changed together
    // with the text.
    records[3].type = 0;
    records[3].text = "a";
    const char* names[] = {"S"};
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_multi(path.c_str(), names, 1, records.data(), static_cast<int32_t>(records.size()), &e),
              KSTV_OK)
        << e.message;
    const std::string sheet = read_part(path, "xl/worksheets/sheet1.xml");
    // The ref is computed from the anchor's position and size: row 0, column 3 with 1 by 2 cells
    // gives D1:E1. The leading equals sign goes, SEQUENCE gains its _xlfn. prefix, and quotes are
    // escaped. Only the anchors have a cm attribute; members are written like plain values.
    for (const char* expected :
         {"<c r=\"A1\" t=\"n\" cm=\"1\"><f t=\"array\" ref=\"A1:A3\">_xlfn.SEQUENCE(3)</f><v>1</v></c>",
          "<c r=\"A2\" t=\"n\"><v>2</v></c>", "<c r=\"A3\" t=\"n\"><v>3</v></c>",
          "<c r=\"D1\" t=\"str\" cm=\"1\"><f t=\"array\" ref=\"D1:E1\">{&quot;a&quot;,&quot;b&quot;}</f><v>a</v></c>",
          "<c r=\"E1\" t=\"str\"><v>b</v></c>", "<c r=\"A6\" t=\"n\"><f>1+1</f><v>2</v></c>"})
        EXPECT_NE(sheet.find(expected), std::string::npos) << expected << "\n" << sheet;
    // Both anchors refer to this one block, as cm counts from 1 and each of them has cm="1".
    EXPECT_NE(read_part(path, "xl/metadata.xml").find("<cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk>"),
              std::string::npos);
    EXPECT_NE(read_part(path, "[Content_Types].xml")
                  .find("<Override PartName=\"/xl/metadata.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml\"/>"),
              std::string::npos);
    EXPECT_NE(read_part(path, "xl/_rels/workbook.xml.rels").find(std::string("Type=\"") + kMetadataRel + "\" Target=\"metadata.xml\""),
              std::string::npos);
    // No text of a spill reaches the shared strings.
    EXPECT_EQ(read_part(path, "[Content_Types].xml").find("sharedStrings"), std::string::npos);

    const Recorder r = import_v8(path);
    ASSERT_EQ(r.result, KSTV_OK) << r.error.message;
    // Rows and columns are zero-based. The size is reported at the anchor alone; members have 0 by
    // 0. The file puts no mark on a member, so its 2 can come only from lying within an anchor's
    // range, as A2 does in A1:A3.
    const struct {
        int32_t row, col, spill, rows, cols;
    } expected[] = {{0, 0, 1, 3, 1}, {1, 0, 2, 0, 0}, {2, 0, 2, 0, 0}, {0, 3, 1, 1, 2}, {0, 4, 2, 0, 0}, {5, 0, 0, 0, 0}};
    for (const auto& x : expected) {
        const Cell* c = r.at(0, x.row, x.col);
        // Asserted because the checks that follow dereference the pointer.
        ASSERT_NE(c, nullptr) << x.row << "," << x.col;
        EXPECT_EQ(c->spill, x.spill) << x.row << "," << x.col;
        EXPECT_EQ(c->spill_rows, x.rows);
        EXPECT_EQ(c->spill_cols, x.cols);
    }
    EXPECT_EQ(r.at(0, 1, 0)->number, 2);
    EXPECT_EQ(r.at(0, 0, 4)->text, "b");

    // Placed after the library's own checks, so those still run where openpyxl is not installed.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openpyxl";
    // The file is loaded twice because openpyxl gives either the formulas or, with data_only,
    // their stored results. A failed Python assert ends with a nonzero exit status, which the
    // check below turns into a test failure.
    const std::string check =
        "/usr/bin/python3 -c \"import sys, openpyxl\n"
        "f = openpyxl.load_workbook(sys.argv[1]).active\n"
        "v = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
        "formulas = [c.coordinate for row in f.iter_rows() for c in row if c.data_type == 'f']\n"
        "assert formulas == ['A1', 'D1', 'A6'], formulas\n"
        "assert [v['A1'].value, v['A2'].value, v['A3'].value, v['D1'].value, v['E1'].value] == [1, 2, 3, 'a', 'b']\n\" '" +
        path + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// Only formulas whose metadata says dynamic array anchor a spill, under any prefix; plain array
// formulas, other metadata types and a metadata block that says "not dynamic" leave their cells
// plain, as does a part that is not well-formed.
TEST(XlsxDynamicArrays, ReadingFollowsTheMetadata) {
    TempDir dir;
    // The five array formulas differ only in cell, cm and ref. E1 has the same dynamic cm as A1,
    // but its ref F1:F2 does not contain E1 itself, so neither E1 nor F2 may be marked.
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\" cm=\"1\"><f t=\"array\" ref=\"A1:A2\">SEQUENCE(2)</f><v>1</v></c>"
        "<c r=\"B1\" cm=\"2\"><f t=\"array\" ref=\"B1:B2\">SEQUENCE(2)</f><v>1</v></c>"
        "<c r=\"C1\"><f t=\"array\" ref=\"C1:C2\">SEQUENCE(2)</f><v>1</v></c>"
        "<c r=\"D1\" cm=\"3\"><f t=\"array\" ref=\"D1:D2\">SEQUENCE(2)</f><v>1</v></c>"
        "<c r=\"E1\" cm=\"1\"><f t=\"array\" ref=\"F1:F2\">SEQUENCE(2)</f><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>2</v></c><c r=\"C2\"><v>2</v></c><c r=\"D2\"><v>2</v></c>"
        "<c r=\"F2\"><v>2</v></c></row>";
    // cm 1: the dynamic type, block 0 (dynamic); cm 2: the dynamic type, block 1 (not dynamic);
    // cm 3: the other type.
    const std::string blocks = "<m:bk><m:rc t=\"2\" v=\"0\"/></m:bk><m:bk><m:rc t=\"2\" v=\"1\"/></m:bk>"
                               "<m:bk><m:rc t=\"1\" v=\"0\"/></m:bk>";
    // a1 and a2 are the spill marks expected for A1 and A2, the only cells whose result depends on
    // the metadata.
    const struct {
        const char* name;
        std::string metadata;
        int32_t a1, a2;
        bool utf16;  // the worksheet read as a DOM instead of scanned
    } cases[] = {
        {"dynamic", metadata_with("XLDAPR", blocks), 1, 2, false},
        {"dynamic, UTF-16 sheet", metadata_with("XLDAPR", blocks), 1, 2, true},
        {"another type", metadata_with("XLOTHER", blocks), 0, 0, false},
        {"not well-formed", "<metadata><cellMetadata>", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sheet = c.utf16 ? utf16le(sheet_data(rows)) : sheet_data(rows);
        const Recorder r = import_parts(dir, workbook_parts({{"S", sheet}}, {{"xl/metadata.xml", c.metadata}}));
        ASSERT_EQ(r.result, KSTV_OK);
        EXPECT_EQ(r.at(0, 0, 0)->spill, c.a1);
        EXPECT_EQ(r.at(0, 1, 0)->spill, c.a2);
        // B1 to D2, E1 and F2 stay plain in every case. The first pair is spelled out so that the
        // compiler can deduce the type of the list.
        for (const auto& [row, col] : {std::pair{0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {0, 4}, {1, 5}})
            EXPECT_EQ(r.at(0, row, col)->spill, 0) << row << "," << col;
        // Broken metadata does not fail the import: the result is still KSTV_OK, the cells are
        // read without spills, and the error message names the part.
        if (std::string(c.name) == "not well-formed") {
            EXPECT_NE(std::string(r.error.message).find("xl/metadata.xml"), std::string::npos);
        }
    }
}

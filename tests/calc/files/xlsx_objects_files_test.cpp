// What Calc makes beside cells, saved and read back: its charts, shapes, text boxes, pictures,
// notes, validations and links; and the rules between Calc's validations and the workbook's.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "files_fixture.hpp"
#include "picture_objects.hpp"
#include "xlsx_staging.hpp"

namespace kestova::calc::test {
namespace {

// These tests check that validations and drawn objects survive the trip between the grid and an
// xlsx workbook. One works in memory only: a table of workbook validations goes through
// validation_from_xlsx, and the resulting rule through validation_to_xlsx. The other fills the
// fixture's grid, saves it, has openpyxl print what the file holds, and then opens the file in a
// second CellGrid to compare with the first. Charts and objects are compared by index, so the
// order in which they are inserted is part of the expectations.
class XlsxObjects : public FilesTest {};

// A validation of the workbook becomes Calc's rule where Calc's kinds hold it, and is written back
// as it was; others are kept as read.
TEST_F(XlsxObjects, ValidationsBetweenCalcAndTheWorkbook) {
    // The record holds plain pointers to its formulas, so pass text that outlives it, such as the
    // literals used here. The fields not set stay zero.
    auto record = [](int32_t type, int32_t op, const char* f1, const char* f2) {
        kstv_xlsx_validation v{};
        v.type = type;
        v.op = op;
        v.formula1 = f1;
        v.formula2 = f2;
        return v;
    };
    // Each row gives the workbook's record, the rule expected from it, and what that rule writes
    // back. Bounds given as 10 and 1 come back in order as 1 and 10. In a list the outer quotes
    // go, commas become semicolons and a doubled quote becomes one. A min or max of 0 beside a
    // false flag is only filler.
    const struct {
        kstv_xlsx_validation in;
        int32_t kind;
        bool has_min, has_max;
        double min, max;
        const char* items;
        const char* back1;  // formula1 and formula2 written back
        const char* back2;
        int32_t back_op;
    } cases[] = {
        {record(1, 0, "1", "10"), 0, true, true, 1, 10, "", "1", "10", 0},
        {record(1, 0, "10", "1"), 0, true, true, 1, 10, "", "1", "10", 0},
        {record(2, 7, "0.5", ""), 1, true, false, 0.5, 0, "", "0.5", "", 7},
        {record(6, 5, "8", ""), 3, false, true, 0, 8, "", "8", "", 5},
        {record(1, 6, "3", ""), 0, true, false, 4, 0, "", "4", "", 7},     // > 3 is >= 4 for whole numbers
        {record(1, 4, "3", ""), 0, false, true, 0, 2, "", "2", "", 5},
        {record(1, 2, "7", ""), 0, true, true, 7, 7, "", "7", "", 2},
        {record(3, 0, "\"yes,no,\"\"maybe\"\"\"", ""), 2, false, false, 0, 0, "yes;no;\"maybe\"", "\"yes,no,\"\"maybe\"\"\"", "", 0},
        // Kept as read: strict decimal bounds, not between, references, dates, custom formulas.
        {record(2, 6, "0.5", ""), 4, false, false, 0, 0, "", "0.5", "", 6},
        {record(1, 1, "1", "9"), 4, false, false, 0, 0, "", "1", "9", 1},
        {record(1, 0, "$A$1", "$A$2"), 4, false, false, 0, 0, "", "$A$1", "$A$2", 0},
        {record(3, 0, "$B$1:$B$4", ""), 4, false, false, 0, 0, "", "$B$1:$B$4", "", 0},
        {record(4, 7, "45000", ""), 4, false, false, 0, 0, "", "45000", "", 7},
        {record(7, 0, "ISNUMBER(A1)", ""), 4, false, false, 0, 0, "", "ISNUMBER(A1)", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in.formula1) + " type " + std::to_string(c.in.type));
        const ValidationRule rule = validation_from_xlsx(c.in);
        EXPECT_EQ(rule.kind, c.kind);
        EXPECT_EQ(rule.has_min, c.has_min);
        EXPECT_EQ(rule.has_max, c.has_max);
        if (c.has_min) { EXPECT_EQ(rule.min, c.min); }
        if (c.has_max) { EXPECT_EQ(rule.max, c.max); }
        EXPECT_EQ(rule.list_items, c.items);
        // Both strings live as long as the record written back, whose formulas are plain pointers
        // read below.
        std::string f1, f2;
        const kstv_xlsx_validation back = validation_to_xlsx(rule, f1, f2);
        EXPECT_EQ(back.type, c.in.type);
        // The operator has a column of its own because a strict whole-number bound returns as an
        // inclusive one: operator 6 with 3 becomes a minimum of 4, written as operator 7 with 4.
        // The type must return unchanged.
        EXPECT_EQ(back.op, c.back_op);
        EXPECT_STREQ(back.formula1, c.back1);
        EXPECT_STREQ(back.formula2, c.back2);
    }
    // A kept rule checks nothing; Calc's own kinds check as before.
    EXPECT_TRUE(validation_from_xlsx(record(7, 0, "FALSE", "")).accepts("anything"));
    // 11 is the first whole number past the upper bound.
    EXPECT_FALSE(validation_from_xlsx(record(1, 0, "1", "10")).accepts("11"));
}

// Calc's own objects: a chart of each of two kinds, a shape, a text box and an inserted picture
// (its file's bytes), with a note, a validation and links, saved, read by an independent reader
// and opened again.
TEST_F(XlsxObjects, CalcsOwnObjectsAreSavedAndComeBack) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl, PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl or python3-pil is not installed";
    const std::string png = path("red.png");
    // The path travels as a single-quoted shell argument, so it must not contain a single quote
    // itself.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import sys; from PIL import Image; Image.new('RGB', (30, 20), "
                           "(255, 0, 0)).save(sys.argv[1])\" '" + png + "'").c_str()),
              0);
    set("A1", "Item");
    set("B1", "Qty");
    // Rows 2 to 4 get x2 to x4 as labels and 4, 6 and 8 as quantities.
    for (int r = 2; r <= 4; ++r) {
        set(("A" + std::to_string(r)).c_str(), ("x" + std::to_string(r)).c_str());
        set(("B" + std::to_string(r)).c_str(), std::to_string(r * 2).c_str());
    }
    // Columns and rows count from zero here, so cursor and anchor span A1:B4, the range both
    // charts are made from.
    grid.cursor_col = 0;
    grid.cursor_row = 0;
    grid.anchor_col = 1;
    grid.anchor_row = 3;
    grid.insert_chart(kChartColumn);
    grid.insert_chart(kChartPie);
    ASSERT_EQ(grid.charts.size(), 2u);
    // The selection shrinks to the single cell D6 before the shape goes in.
    grid.cursor_col = grid.anchor_col = 3;
    grid.cursor_row = grid.anchor_row = 5;
    grid.insert_shape(2);  // an ellipse
    DrawObject box;
    // The text follows the scheme in the uri, and its line break has to survive the save as well.
    box.uri = "text://Hello\nthere";
    box.pixel_width = box.pixel_height = 1;
    box.pixels = std::make_shared<const std::vector<uint32_t>>(1, 0xFFFFFFFFu);
    grid.add_drawing_object(box, true);
    DrawObject picture;
    ASSERT_TRUE(picture_from_file(png, picture));
    // The digests compared further down match only if the workbook carries the png's own bytes,
    // not a new encoding of its pixels.
    keep_picture_file(png, picture);
    picture.uri = png;
    grid.add_drawing_object(picture, true);
    grid.notes[cell_key(0, 0)] = "header";
    ValidationRule whole;
    whole.kind = 0;
    whole.has_min = whole.has_max = true;
    whole.min = 1;
    whole.max = 9;
    // cell_key takes the column first, so these are B2, B3 and B4. The three equal rules are
    // expected in the file as one validation over B2:B4.
    for (int32_t r = 1; r <= 3; ++r) grid.validations[cell_key(1, r)] = whole;
    grid.hyperlinks[cell_key(4, 0)] = "https://example.com";
    // The leading # marks a place inside the workbook: openpyxl sees it as a location without the
    // #, and opening the file puts it back.
    grid.hyperlinks[cell_key(4, 1)] = "#'Sheet1'!B2";
    const std::string book = path("calc.xlsx");
    save_xlsx_at(book);
    EXPECT_EQ(grid.status_text, "Saved: " + book);

    // The script sits in double quotes for the shell, so its Python strings use single quotes.
    // Chart labels may be stored as a number or a string reference, and either is printed.
    const std::string out = command_output(
        "/usr/bin/python3 -c \"import sys, hashlib, zipfile, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "for c in ws._charts: print(type(c).__name__, [(s.val.numRef.f, (s.cat.numRef or s.cat.strRef).f) for s in c.series])\n"
        "print(ws['A1'].comment.text)\n"
        "print([(str(d.sqref), d.type, d.operator, d.formula1, d.formula2) for d in ws.data_validations.dataValidation])\n"
        "print(ws['E1'].hyperlink.target, ws['E2'].hyperlink.location)\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print([hashlib.sha256(z.read(n)).hexdigest() for n in z.namelist() if n.startswith('xl/media/')])\n"
        "print(hashlib.sha256(open(sys.argv[2], 'rb').read()).hexdigest())\" '" +
        book + "' '" + png + "'");
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> v;
        size_t start = 0;
        while (start < out.size()) {
            const size_t end = out.find('\n', start);
            v.push_back(out.substr(start, end - start));
            // A last line without a newline is taken whole and ends the loop; a final newline adds
            // no empty entry.
            start = end == std::string::npos ? out.size() : end + 1;
        }
        return v;
    }();
    // Two charts, the note, the validations, the links, the media digests and the png's digest
    // make seven lines. A script that fails partway prints fewer, and the indexing below would
    // then run past the end.
    ASSERT_EQ(lines.size(), 7u) << out;
    // The header row holds no number: the series start below it.
    EXPECT_EQ(lines[0], "BarChart [(\"'Sheet1'!$B$2:$B$4\", \"'Sheet1'!$A$2:$A$4\")]");
    EXPECT_EQ(lines[1], "PieChart [(\"'Sheet1'!$B$2:$B$4\", \"'Sheet1'!$A$2:$A$4\")]");
    EXPECT_EQ(lines[2], "header");
    EXPECT_EQ(lines[3], "[('B2:B4', 'whole', 'between', '1', '9')]");
    EXPECT_EQ(lines[4], "https://example.com 'Sheet1'!B2");
    // The list must have exactly one entry, so the shape and the text box may not add media of
    // their own.
    EXPECT_EQ(lines[5], "['" + lines[6] + "']");  // the picture's file byte for byte

    CellGrid other;
    ASSERT_TRUE(other.init(false));
    ASSERT_TRUE(other.open_path(book));
    ASSERT_EQ(other.charts.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(other.charts[i].kind, grid.charts[i].kind);
        EXPECT_EQ(other.charts[i].title, grid.charts[i].title);
        EXPECT_EQ(other.charts[i].first_col, 0);
        EXPECT_EQ(other.charts[i].last_col, 1);
        EXPECT_EQ(other.charts[i].last_row, 3);
        EXPECT_EQ(other.charts[i].first_col_labels, 1);
        // Positions and sizes may differ by up to 1 after the trip through the file, while the
        // cell ranges must match exactly.
        EXPECT_NEAR(other.charts[i].x, grid.charts[i].x, 1);
        EXPECT_NEAR(other.charts[i].y, grid.charts[i].y, 1);
        EXPECT_NEAR(other.charts[i].width, grid.charts[i].width, 1);
    }
    // The order is that of insertion: ellipse, text box, picture.
    ASSERT_EQ(other.objects.size(), 3u);
    EXPECT_EQ(other.objects[0].uri, "shape://");
    EXPECT_EQ(other.objects[0].geometry, "ellipse");
    EXPECT_EQ(other.objects[1].uri, "text://Hello\nthere");
    EXPECT_EQ(other.objects[2].source_format, "png");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(other.objects[i].col, grid.objects[i].col) << i;
        EXPECT_EQ(other.objects[i].row, grid.objects[i].row) << i;
        EXPECT_NEAR(other.objects[i].width, grid.objects[i].width, 1) << i;
        EXPECT_NEAR(other.objects[i].height, grid.objects[i].height, 1) << i;
    }
    EXPECT_EQ(other.notes[cell_key(0, 0)], "header");
    // The single B2:B4 validation is spread over its cells again, one rule for each; the next
    // check takes B3, the middle one.
    EXPECT_EQ(other.validations.size(), 3u);
    EXPECT_EQ(other.validations[cell_key(1, 2)], whole);
    EXPECT_EQ(other.hyperlinks[cell_key(4, 1)], "#'Sheet1'!B2");
    other.finish_saves(true);
}

}  // namespace
}  // namespace kestova::calc::test

// What a sheet holds beside its cells, through the full writer and the whole reader: notes,
// validations, links, pictures, charts and shapes; drawings read by namespace whatever their
// prefixes; and the items that cannot be read left out by name.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.hpp"
#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"

using namespace kstv::test;

namespace {

// What the whole reader reports beside cells, copied.
struct Objects {
    struct Note {
        int32_t sheet, row, col;
        std::string text, author;
    };
    struct Validation {
        // A plain copy of the callback's struct, so its char pointers still point at memory the
        // reader owns. The tests take numbers from record and texts from the strings beside it; do
        // the same in new checks, because nothing here shows that those pointers outlive the
        // callback. Link, Picture, Chart and Shape are built the same way.
        kstv_xlsx_validation record;
        std::string f1, f2, error_title, error, prompt_title, prompt;
    };
    struct Link {
        kstv_xlsx_link record;
        std::string target, location, tooltip;
    };
    struct Picture {
        kstv_xlsx_picture record;
        // Holds raw bytes with their length, zero bytes included, so compare it as a std::string
        // and not as C text.
        std::string bytes, format;
    };
    struct Chart {
        kstv_xlsx_chart record;
        std::string title, part;
        std::vector<std::pair<std::string, std::string>> related;  // id, bytes
    };
    struct Shape {
        kstv_xlsx_shape record;
        std::string geometry, text;
    };
    std::vector<Note> notes;
    std::vector<Validation> validations;
    std::vector<Link> links;
    std::vector<Picture> pictures;
    std::vector<Chart> charts;
    std::vector<Shape> shapes;
    // Pairs of sheet index and the reader's code for a kind of thing it did not read, in the order
    // they were reported.
    std::vector<std::pair<int32_t, int32_t>> unread;
    kstv_result result = -1;
    kstv_error error{};

    // The cast is unchecked: user must be the Objects that read_objects hands to the importer
    // together with these callbacks.
    static Objects& of(void* u) { return *static_cast<Objects*>(u); }
    // Building a std::string from a null pointer is undefined, so null becomes "". The checks
    // therefore cannot tell an absent text from an empty one.
    static std::string s(const char* t) { return t != nullptr ? t : ""; }
    static void on_cell(const kstv_xlsx_cell_ms*, void*) {}
    static void on_note(const kstv_xlsx_note* n, void* u) {
        of(u).notes.push_back({n->sheet, n->row, n->col, s(n->text), s(n->author)});
    }
    // Called once for each range, not once for each element: a validation over "C2:C6 C8" arrives
    // as two records with the same formulas and texts.
    static void on_validation(const kstv_xlsx_validation* v, void* u) {
        of(u).validations.push_back({*v, s(v->formula1), s(v->formula2), s(v->error_title), s(v->error),
                                     s(v->prompt_title), s(v->prompt)});
    }
    static void on_link(const kstv_xlsx_link* l, void* u) {
        of(u).links.push_back({*l, s(l->target), s(l->location), s(l->tooltip)});
    }
    static void on_picture(const kstv_xlsx_picture* p, void* u) {
        // The length comes from size because picture data may hold zero bytes, where a C string
        // would end too early.
        of(u).pictures.push_back({*p, std::string(reinterpret_cast<const char*>(p->data), static_cast<size_t>(p->size)),
                                  s(p->format)});
    }
    static void on_chart(const kstv_xlsx_chart* c, void* u) {
        Chart k{*c, s(c->title), std::string(reinterpret_cast<const char*>(c->part), static_cast<size_t>(c->part_size)), {}};
        // A related part with data is kept as its bytes. One without data is kept as its target
        // text in the same slot, so the second member of the pair means different things in the
        // two cases.
        for (int32_t i = 0; i < c->related_count; ++i)
            k.related.emplace_back(s(c->related[i].id),
                                   c->related[i].data ? std::string(reinterpret_cast<const char*>(c->related[i].data),
                                                                    static_cast<size_t>(c->related[i].size))
                                                      : s(c->related[i].target));
        of(u).charts.push_back(std::move(k));
    }
    static void on_shape(const kstv_xlsx_shape* sh, void* u) {
        of(u).shapes.push_back({*sh, s(sh->geometry), s(sh->text)});
    }
    static void on_unread(int32_t sheet, int32_t what, void* u) { of(u).unread.emplace_back(sheet, what); }
};

// Runs one import with the callbacks above and gathers all they report in one Objects. The
// importer's return value and its error record are both kept, because an import can return KSTV_OK
// and still name left-out items in error.message; a test that cares must look at both.
Objects read_objects(const std::string& path) {
    Objects o;
    // Zeroed first, so a callback not set below, such as book, stays null.
    kstv_xlsx_read_callbacks cb{};
    // Tells the importer how much of the record it may read; a size too small to hold the cell
    // callback makes it refuse the call.
    cb.size = sizeof cb;
    cb.cell = Objects::on_cell;
    cb.note = Objects::on_note;
    cb.validation = Objects::on_validation;
    cb.link = Objects::on_link;
    cb.picture = Objects::on_picture;
    cb.chart = Objects::on_chart;
    cb.shape = Objects::on_shape;
    cb.unread = Objects::on_unread;
    o.result = kstv_fmt_import_xlsx_styled_v10(path.c_str(), &cb, &o, nullptr, &o.error);
    return o;
}

// Builds an anchor from one corner cell and a size, column before row. two_cell stays 0 and the
// to_ fields are unused zeros. The column offset is deliberately not zero, so that a reader or
// writer that drops offsets fails the check on the first picture.
kstv_xlsx_anchor one_cell(int32_t col, int32_t row, int32_t cx, int32_t cy) {
    kstv_xlsx_anchor a{};
    a.from_col = col;
    a.from_row = row;
    a.from_col_off = 9525;
    a.width_emu = cx;
    a.height_emu = cy;
    return a;
}

// Builds an anchor between two corner cells; its size follows from them, so width_emu and
// height_emu stay 0. The arguments go column first, the other way round from the row and column
// order in the note, link and validation records.
kstv_xlsx_anchor two_cell(int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
    kstv_xlsx_anchor a{};
    a.from_col = c0;
    a.from_row = r0;
    a.to_col = c1;
    a.to_row = r1;
    a.two_cell = 1;
    return a;
}

// Both lengths are spelled out because the second literal starts with a zero byte and would
// otherwise give an empty string. Its 18 counts the 17 written characters and the literal's
// closing zero, so the picture also ends in a zero byte. After the PNG signature comes no real
// image, so the test passes only if the bytes are carried without decoding.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\x01\x02 picture bytes", 18);
// Without the explicit 4 the string would stop at the first zero and keep one byte of the four.
const std::string kEmf = std::string("\x01\0\0\0", 4) + "EMF bytes that no decoder reads";

}  // namespace

// Everything written comes back the same, and an independent reader finds the notes,
// validations, links, pictures and charts where they were put.
TEST(XlsxSheetObjects, WrittenAndReadBack) {
    TempDir dir;
    const std::string path = (dir / "objects.xlsx").string();
    // Rows and columns count from zero: a header in A1:B1 and two data rows below it, the block
    // that the first two charts draw on.
    const std::vector<kstv_xlsx_cell_ms> cells = {text_cell(0, 0, 0, "Item"), text_cell(0, 0, 1, "Qty"),
                                                  text_cell(0, 1, 0, "a"),    number_cell(0, 1, 1, 3),
                                                  text_cell(0, 2, 0, "b"),    number_cell(0, 2, 1, 5)};
    // Row index 1048576 is one past the last row of a sheet, whose indexes run from 0 to 1048575.
    // The writer must leave that note out without failing, hence two notes are expected back from
    // three.
    const std::vector<kstv_xlsx_note> notes = {{0, 0, 0, "first & <note>", "tester"}, {0, 4, 3, "line 1\nline 2", ""},
                                               {0, 1048576, 0, "outside", ""}};
    // In zero-based indexes the ranges are C2:C6, E2, C8 and G3:H4. The first and third records
    // differ in nothing but their range, which lets the writer join them although another record
    // stands between them.
    const std::vector<kstv_xlsx_validation> validations = {
        {0, 1, 2, 5, 2, 1, 0, "1", "10", 1, 0, 1, 1, 0, "Bad", "Whole numbers 1 to 10", "Qty", "Type 1 to 10"},
        {0, 1, 4, 1, 4, 3, 0, "\"yes,no\"", "", 0, 0, 1, 1, 1, "", "", "", ""},
        {0, 7, 2, 7, 2, 1, 0, "1", "10", 1, 0, 1, 1, 0, "Bad", "Whole numbers 1 to 10", "Qty", "Type 1 to 10"},
        {0, 2, 6, 3, 7, 7, 0, "A1>0", "", 1, 0, 0, 1, 2, "", "", "", ""},
    };
    // The links sit in E1, F2 and F3. The first address holds an ampersand, so it comes back right
    // only if it is escaped on writing and unescaped on reading.
    const std::vector<kstv_xlsx_link> links = {{0, 0, 4, 0, 4, "https://example.com/a?b=1&c=2", "", "site"},
                                               {0, 1, 5, 1, 5, "", "'Other'!A1", ""},
                                               {0, 2, 5, 2, 5, "", "", ""}};
    // The records point into kPng and kEmf without owning them. The last number of each is its
    // place in the stacking order, 0 and 1 here, and is weighed against the same number in the
    // shapes below.
    const std::vector<kstv_xlsx_picture> pictures = {
        {0, reinterpret_cast<const uint8_t*>(kPng.data()), static_cast<int32_t>(kPng.size()), "png", "Logo",
         one_cell(1, 1, 95250, 47625), 0},
        {0, reinterpret_cast<const uint8_t*>(kEmf.data()), static_cast<int32_t>(kEmf.size()), "emf", "",
         two_cell(5, 5, 8, 12), 1}};
    // A stock chart has no kind of its own in the record, so the third chart carries its whole
    // part as bytes, with -1 for the kind and for the four range fields.
    const std::string kept_part = "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/"
                                  "drawingml/2006/chart\"><c:chart><c:plotArea><c:stockChart/></c:plotArea></c:chart>"
                                  "</c:chartSpace>";
    const std::string style_part = "<cs:chartStyle xmlns:cs=\"urn:style\"/>";
    // The id given here is the key under which the part must be found again after reading. The
    // bytes belong to style_part, which has to live until the export returns.
    const kstv_xlsx_related_part related[] = {{"rId1", "http://schemas.microsoft.com/office/2011/relationships/chartStyle",
                                               "style1.xml", "application/vnd.ms-office.chartstyle+xml",
                                               reinterpret_cast<const uint8_t*>(style_part.data()),
                                               static_cast<int32_t>(style_part.size()), 0}};
    std::vector<kstv_xlsx_chart> charts(3);
    // Kind 3 over rows 0 to 2 and columns 0 to 1, with labels in the first column, a title and a
    // legend. The next chart turns these around: kind 1 over B2:B3 alone, with no labels, title or
    // legend, so a value stuck at a default shows up in one of the two.
    charts[0] = {0, 3, 0, 0, 2, 1, 1, "Quantities", 1, two_cell(3, 3, 9, 18), nullptr, 0, nullptr, 0};
    charts[1] = {0, 1, 1, 1, 2, 1, 0, "", 0, two_cell(10, 3, 16, 18), nullptr, 0, nullptr, 0};
    charts[2] = {0, -1, -1, -1, -1, -1, 0, "", 0, two_cell(0, 20, 6, 30),
                 reinterpret_cast<const uint8_t*>(kept_part.data()), static_cast<int32_t>(kept_part.size()), related, 1};
    // The text box goes between the two pictures.
    const std::vector<kstv_xlsx_shape> shapes = {{0, "ellipse", 0, "", 0xFF4FB286, 0xFF137E43, one_cell(2, 8, 952500, 476250), 2},
                                                 {0, "rect", 1, "A text\nbox", 0, 0xFF595959, one_cell(4, 8, 1524000, 952500), 0}};
    // Zeroed, then filled with pairs of pointer and count into the vectors above. Those vectors
    // must not grow or go away before the export call, or the pointers would dangle.
    kstv_xlsx_export_extras extras{};
    extras.size = sizeof extras;
    extras.notes = notes.data();
    extras.note_count = static_cast<int32_t>(notes.size());
    extras.validations = validations.data();
    extras.validation_count = static_cast<int32_t>(validations.size());
    extras.links = links.data();
    extras.link_count = static_cast<int32_t>(links.size());
    extras.pictures = pictures.data();
    extras.picture_count = static_cast<int32_t>(pictures.size());
    extras.charts = charts.data();
    extras.chart_count = static_cast<int32_t>(charts.size());
    extras.shapes = shapes.data();
    extras.shape_count = static_cast<int32_t>(shapes.size());
    // The second sheet gets no cells; it is there as the place that the link in F2 leads to.
    const char* names[] = {"Data", "Other"};
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v5(path.c_str(), names, 2, cells.data(), static_cast<int32_t>(cells.size()), nullptr,
                                             0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, &extras, &e),
              KSTV_OK)
        << e.message;
    // Alike validations share one element.
    EXPECT_NE(read_part(path, "xl/worksheets/sheet1.xml").find("sqref=\"C2:C6 C8\""), std::string::npos);

    const Objects o = read_objects(path);
    ASSERT_EQ(o.result, KSTV_OK) << o.error.message;
    // The message stays empty because the note and the link that were dropped went missing on
    // writing. The reader meets a file with nothing wrong in it.
    EXPECT_STREQ(o.error.message, "");
    ASSERT_EQ(o.notes.size(), 2u);
    EXPECT_EQ(o.notes[0].text, "first & <note>");
    EXPECT_EQ(o.notes[0].author, "tester");
    EXPECT_EQ(o.notes[1].row, 4);
    EXPECT_EQ(o.notes[1].col, 3);
    EXPECT_EQ(o.notes[1].text, "line 1\nline 2");
    // Four again, though the file holds three elements. The order is that of the elements and then
    // of their ranges, so C8 moves up to index 1 and E2, given second, comes back at index 2.
    ASSERT_EQ(o.validations.size(), 4u);
    const auto& v0 = o.validations[0];
    EXPECT_EQ(v0.record.type, 1);
    EXPECT_EQ(v0.record.first_row, 1);
    EXPECT_EQ(v0.record.last_row, 5);
    EXPECT_EQ(v0.f1, "1");
    EXPECT_EQ(v0.f2, "10");
    EXPECT_EQ(v0.error, "Whole numbers 1 to 10");
    EXPECT_EQ(v0.prompt, "Type 1 to 10");
    EXPECT_EQ(v0.record.allow_blank, 1);
    EXPECT_EQ(o.validations[1].record.first_row, 7);  // the second range of the shared element
    EXPECT_EQ(o.validations[2].f1, "\"yes,no\"");
    EXPECT_EQ(o.validations[2].record.type, 3);
    EXPECT_EQ(o.validations[2].record.error_style, 1);
    EXPECT_EQ(o.validations[3].record.type, 7);
    EXPECT_EQ(o.validations[3].record.last_col, 7);
    ASSERT_EQ(o.links.size(), 2u);  // the third has neither address nor place
    EXPECT_EQ(o.links[0].target, "https://example.com/a?b=1&c=2");
    EXPECT_EQ(o.links[0].tooltip, "site");
    EXPECT_EQ(o.links[1].location, "'Other'!A1");
    EXPECT_EQ(o.links[1].target, "");
    ASSERT_EQ(o.pictures.size(), 2u);
    EXPECT_EQ(o.pictures[0].bytes, kPng);
    EXPECT_EQ(o.pictures[0].format, "png");
    EXPECT_EQ(o.pictures[0].record.anchor.from_col, 1);
    EXPECT_EQ(o.pictures[0].record.anchor.from_col_off, 9525);
    EXPECT_EQ(o.pictures[0].record.anchor.width_emu, 95250);
    EXPECT_EQ(o.pictures[1].bytes, kEmf);
    EXPECT_EQ(o.pictures[1].format, "emf");
    EXPECT_EQ(o.pictures[1].record.anchor.two_cell, 1);
    EXPECT_EQ(o.pictures[1].record.anchor.to_row, 12);
    ASSERT_EQ(o.charts.size(), 3u);
    // The fields run in the order kind, range, labels, legend, title, which is not the order of
    // kstv_xlsx_chart, where the title stands before the legend.
    const struct {
        int32_t kind, r0, c0, r1, c1, labels, legend;
        const char* title;
    } expected_charts[] = {{3, 0, 0, 2, 1, 1, 1, "Quantities"}, {1, 1, 1, 2, 1, 0, 0, ""}, {-1, -1, -1, -1, -1, 0, 0, ""}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const kstv_xlsx_chart& c = o.charts[i].record;
        EXPECT_EQ(c.kind, expected_charts[i].kind);
        EXPECT_EQ(c.first_row, expected_charts[i].r0);
        EXPECT_EQ(c.first_col, expected_charts[i].c0);
        EXPECT_EQ(c.last_row, expected_charts[i].r1);
        EXPECT_EQ(c.last_col, expected_charts[i].c1);
        EXPECT_EQ(c.first_col_labels, expected_charts[i].labels);
        EXPECT_EQ(c.show_legend, expected_charts[i].legend);
        EXPECT_EQ(o.charts[i].title, expected_charts[i].title);
        EXPECT_EQ(c.anchor.two_cell, 1);
    }
    // The kept chart comes back byte for byte, with its related part under its id.
    EXPECT_EQ(o.charts[2].part, kept_part);
    ASSERT_EQ(o.charts[2].related.size(), 1u);
    EXPECT_EQ(o.charts[2].related[0], std::make_pair(std::string("rId1"), style_part));
    ASSERT_EQ(o.shapes.size(), 2u);
    // Charts first, then pictures and shapes by their order: picture 0, the text box, picture 1,
    // the ellipse.
    EXPECT_EQ(o.pictures[0].record.order, 3);
    EXPECT_EQ(o.shapes[0].record.order, 4);
    EXPECT_EQ(o.pictures[1].record.order, 5);
    EXPECT_EQ(o.shapes[1].record.order, 6);
    EXPECT_EQ(o.shapes[0].record.text_box, 1);
    EXPECT_EQ(o.shapes[0].text, "A text\nbox");
    EXPECT_EQ(o.shapes[1].geometry, "ellipse");
    EXPECT_EQ(o.shapes[1].record.fill, 0xFF4FB286u);
    EXPECT_EQ(o.shapes[1].record.line, 0xFF137E43u);
    EXPECT_EQ(o.shapes[1].record.anchor.width_emu, 952500);
    // Nothing the writer produces may be of a kind that the reader itself passes over.
    EXPECT_TRUE(o.unread.empty());

    // This also fails when there is no python3 at that path. The test is then reported as skipped,
    // but the checks above have already run and their failures still count.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openpyxl";
    // The text passes through three readers: C++, the shell and Python. The script stands in the
    // shell's double quotes, so a double quote meant for Python is written as three backslashes
    // and a quote here, while the line breaks are real ones. The validations are sorted, so this
    // check does not depend on the order of elements. The path follows as the script's first
    // argument.
    const std::string check =
        "/usr/bin/python3 -c \"import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1])['Data']\n"
        "assert ws['A1'].comment.text == 'first & <note>' and ws['A1'].comment.author == 'tester', ws['A1'].comment\n"
        "assert ws['D5'].comment.text == 'line 1\\nline 2'\n"
        "dv = sorted((str(d.sqref), d.type, d.formula1) for d in ws.data_validations.dataValidation)\n"
        "assert dv == [('C2:C6 C8', 'whole', '1'), ('E2', 'list', '\\\"yes,no\\\"'), ('G3:H4', 'custom', 'A1>0')], dv\n"
        "assert ws['E1'].hyperlink.target == 'https://example.com/a?b=1&c=2', ws['E1'].hyperlink\n"
        "assert ws['F2'].hyperlink.location == \\\"'Other'!A1\\\"\n"
        "assert [type(c).__name__ for c in ws._charts] == ['BarChart', 'LineChart', 'StockChart'], ws._charts\n\" '" +
        path + "'";
    // A failed assert makes Python exit with a code other than zero; the value it asserts on is
    // printed to the test's output.
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// Producers name the drawing's elements under prefixes of their own or none: the reader finds
// them all the same. What it does not read it names.
TEST(XlsxSheetObjects, DrawingsAreReadByNamespace) {
    const std::string png = kPng;
    // Spreadsheet drawing elements stand in the default namespace, with d, rel and ch for the
    // other three. The five anchors hold a picture, a chart, a group, a connector and a picture
    // whose relationship leads to a part that is not in the package.
    const std::string drawing_default_ns =
        R"(<wsDr xmlns="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:d="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<oneCellAnchor><from><col>2</col><colOff>0</colOff><row>3</row><rowOff>0</rowOff></from><ext cx="1000" cy="2000"/>)"
        R"(<pic><nvPicPr><cNvPr id="1" name="P"/><cNvPicPr/></nvPicPr><blipFill><d:blip rel:embed="i1"/></blipFill><spPr/></pic><clientData/></oneCellAnchor>)"
        R"(<twoCellAnchor><from><col>0</col><colOff>0</colOff><row>0</row><rowOff>0</rowOff></from><to><col>5</col><colOff>0</colOff><row>9</row><rowOff>0</rowOff></to>)"
        R"(<graphicFrame><nvGraphicFramePr><cNvPr id="2" name="C"/><cNvGraphicFramePr/></nvGraphicFramePr><xfrm/><d:graphic><d:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><ch:chart xmlns:ch="http://schemas.openxmlformats.org/drawingml/2006/chart" rel:id="c1"/></d:graphicData></d:graphic></graphicFrame><clientData/></twoCellAnchor>)"
        R"(<oneCellAnchor><from><col>0</col><colOff>0</colOff><row>0</row><rowOff>0</rowOff></from><ext cx="1" cy="1"/><grpSp/><clientData/></oneCellAnchor>)"
        R"(<oneCellAnchor><from><col>0</col><colOff>0</colOff><row>0</row><rowOff>0</rowOff></from><ext cx="1" cy="1"/><cxnSp/><clientData/></oneCellAnchor>)"
        R"(<oneCellAnchor><from><col>1</col><colOff>0</colOff><row>1</row><rowOff>0</rowOff></from><ext cx="1" cy="1"/>)"
        R"(<pic><nvPicPr><cNvPr id="3" name="M"/><cNvPicPr/></nvPicPr><blipFill><d:blip rel:embed="gone"/></blipFill><spPr/></pic><clientData/></oneCellAnchor>)"
        R"(</wsDr>)";
    // A chart in the default namespace with a bar direction of "bar"; and a second one not well-formed.
    const std::string chart =
        R"(<chartSpace xmlns="http://schemas.openxmlformats.org/drawingml/2006/chart"><chart><autoTitleDeleted val="1"/><plotArea><barChart><barDir val="bar"/>)"
        R"(<ser><idx val="0"/><order val="0"/><cat><strRef><f>'My Data'!$A$2:$A$4</f></strRef></cat><val><numRef><f>'My Data'!$B$2:$B$4</f></numRef></val></ser>)"
        R"(<ser><idx val="1"/><order val="1"/><cat><strRef><f>'My Data'!$A$2:$A$4</f></strRef></cat><val><numRef><f>'My Data'!$C$2:$C$4</f></numRef></val></ser>)"
        R"(</barChart></plotArea><legend/></chart></chartSpace>)";
    const char* kDrawingRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
    const char* kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
    const char* kChartRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
    // Builds a relationships part from triples of id, type and target. Nothing is escaped, so the
    // values must be free of quotes, ampersands and angle brackets.
    auto rels = [](const std::vector<std::array<std::string, 3>>& list) {
        std::string x = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
        for (const auto& r : list) x += "<Relationship Id=\"" + r[0] + "\" Type=\"" + r[1] + "\" Target=\"" + r[2] + "\"/>";
        return x + "</Relationships>";
    };
    TempDir dir;
    const std::string path = (dir / "ns.xlsx").string();
    // Targets are relative to the folder of the part that owns the relationships:
    // "../drawings/drawing1.xml" from xl/worksheets leads to xl/drawings/drawing1.xml. The media
    // part gone.png is named in the relationships but not written. The second sheet uses the usual
    // xdr, a and r prefixes, and its chart part breaks off in the middle of the XML.
    write_package(path, workbook_parts({{"My Data", sheet_data("")}, {"Broken", sheet_data("")}},
                                       {{"xl/worksheets/_rels/sheet1.xml.rels", rels({{"d", kDrawingRel, "../drawings/drawing1.xml"},
                                                                                      {"p", "http://x/pivotTable", "../pivotTables/p.xml"}})},
                                        {"xl/drawings/drawing1.xml", drawing_default_ns},
                                        {"xl/drawings/_rels/drawing1.xml.rels",
                                         rels({{"i1", kImageRel, "../media/one.png"}, {"c1", kChartRel, "../charts/chart1.xml"},
                                               {"gone", kImageRel, "../media/gone.png"}})},
                                        {"xl/media/one.png", png},
                                        {"xl/charts/chart1.xml", chart},
                                        {"xl/worksheets/_rels/sheet2.xml.rels", rels({{"d", kDrawingRel, "../drawings/drawing2.xml"}})},
                                        {"xl/drawings/drawing2.xml", R"(<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:row>0</xdr:row></xdr:from><xdr:to><xdr:col>1</xdr:col><xdr:row>1</xdr:row></xdr:to><xdr:graphicFrame><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="c"/></a:graphicData></a:graphic></xdr:graphicFrame></xdr:twoCellAnchor></xdr:wsDr>)"},
                                        {"xl/drawings/_rels/drawing2.xml.rels", rels({{"c", kChartRel, "../charts/chart2.xml"}})},
                                        {"xl/charts/chart2.xml", "<chartSpace><chart><plotArea>"}}));
    const Objects o = read_objects(path);
    // Items that cannot be read do not fail the import; they show in the message and in unread.
    ASSERT_EQ(o.result, KSTV_OK);
    ASSERT_EQ(o.pictures.size(), 1u);
    EXPECT_EQ(o.pictures[0].bytes, png);
    EXPECT_EQ(o.pictures[0].record.anchor.from_col, 2);
    EXPECT_EQ(o.pictures[0].record.anchor.height_emu, 2000);
    ASSERT_EQ(o.charts.size(), 1u);
    // The same kind the writer test uses for its first chart; here it comes from a barChart whose
    // direction is "bar".
    EXPECT_EQ(o.charts[0].record.kind, 3);
    // The block is the union of what the series refer to: categories in A2:A4 and values in B2:B4
    // and C2:C4 make A2:C4, so columns 0 to 2 and rows 1 to 3. The categories lie in its first
    // column, which sets first_col_labels.
    EXPECT_EQ(o.charts[0].record.first_col, 0);
    EXPECT_EQ(o.charts[0].record.last_col, 2);
    EXPECT_EQ(o.charts[0].record.first_row, 1);
    EXPECT_EQ(o.charts[0].record.last_row, 3);
    EXPECT_EQ(o.charts[0].record.first_col_labels, 1);
    // An empty legend element is enough; its presence counts, not its content.
    EXPECT_EQ(o.charts[0].record.show_legend, 1);
    EXPECT_EQ(o.charts[0].part, chart);
    // The three pairs belong to sheet 0, which holds a group, a connector and a relationship to a
    // pivot table. Sheet 1 has no pair: its broken chart part is reported through the message
    // alone.
    EXPECT_EQ(o.unread, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 2}, {0, 4}}));
    // The missing picture part and the broken chart part are named; the rest was read.
    const std::string message = o.error.message;
    // The message gives the resolved path inside the package, not the relative target from the
    // relationships.
    EXPECT_NE(message.find("picture of sheet 'My Data' (xl/media/gone.png) missing"), std::string::npos) << message;
    EXPECT_NE(message.find("chart of sheet 'Broken' (xl/charts/chart2.xml) not well-formed"), std::string::npos) << message;
}

// A comments part with references outside the sheet or not references at all: those notes are
// named as not read, the others are read.
TEST(XlsxSheetObjects, NotesOutsideTheSheetAreNamed) {
    // The last column of a sheet is XFD, so XFE1 lies one past the edge, and A0 has no row because
    // references count from 1. The good note in B2 is split into two runs that must be joined with
    // the space kept, and it has a phonetic run whose "no" must not get into the text.
    const std::string comments =
        R"(<x:comments xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:authors><x:author>me</x:author></x:authors><x:commentList>)"
        R"(<x:comment ref="XFE1" authorId="0"><x:text><x:t>far</x:t></x:text></x:comment>)"
        R"(<x:comment ref="B2" authorId="7"><x:text><x:r><x:t>kept </x:t></x:r><x:r><x:t>text</x:t></x:r><x:rPh><x:t>no</x:t></x:rPh></x:text></x:comment>)"
        R"(<x:comment ref="A0" authorId="0"><x:text><x:t>zero</x:t></x:text></x:comment></x:commentList></x:comments>)";
    TempDir dir;
    const std::string path = (dir / "notes.xlsx").string();
    write_package(path, workbook_parts({{"S", sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}},
                                       {{"xl/worksheets/_rels/sheet1.xml.rels",
                                         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="c" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments" Target="../comments1.xml"/></Relationships>)"},
                                        {"xl/comments1.xml", comments}}));
    const Objects o = read_objects(path);
    // One bad reference does not end the reading of the part: B2 stands between the two bad ones
    // and is still reported.
    ASSERT_EQ(o.notes.size(), 1u);
    EXPECT_EQ(o.notes[0].text, "kept text");
    EXPECT_EQ(o.notes[0].author, "");  // an author index outside the list
    const std::string message = o.error.message;
    // The reference is quoted as it stands in the file, since it yields no row and column to name
    // instead.
    EXPECT_NE(message.find("note at 'XFE1' of sheet 'S'"), std::string::npos) << message;
    EXPECT_NE(message.find("note at 'A0' of sheet 'S'"), std::string::npos) << message;
}

// A sheet whose only links go to places in the workbook has no relationships, and its links are
// written all the same.
TEST(XlsxSheetObjects, LinksToPlacesAloneAreWritten) {
    TempDir dir;
    const std::string path = dir.str() + "/places.xlsx";
    const kstv_xlsx_cell_ms cell = number_cell(0, 0, 1, 5);
    // The links sit in B1 of the first sheet and A3 of the second, and each leads to the other
    // sheet. Both have an empty target, so neither needs a relationship.
    const kstv_xlsx_link links[] = {{0, 0, 1, 0, 1, "", "'Other'!A1", ""}, {1, 2, 0, 2, 0, "", "Data!B1", "back"}};
    kstv_xlsx_export_extras extras{};
    extras.size = sizeof extras;
    extras.links = links;
    extras.link_count = 2;
    const char* names[] = {"Data", "Other"};
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v5(path.c_str(), names, 2, &cell, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                             0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &extras, &e),
              KSTV_OK)
        << e.message;
    // A link to an outside address stores it in the relationships part, while a place in the
    // workbook is written in the sheet itself. A writer that made links depend on that part would
    // lose these two.
    EXPECT_FALSE(has_part(path, "xl/worksheets/_rels/sheet1.xml.rels"));
    const Objects o = read_objects(path);
    ASSERT_EQ(o.links.size(), 2u);
    EXPECT_EQ(o.links[0].location, "'Other'!A1");
    EXPECT_EQ(o.links[0].record.first_col, 1);
    EXPECT_EQ(o.links[1].location, "Data!B1");
    EXPECT_EQ(o.links[1].tooltip, "back");
    // The second link must stay with its own sheet, which shows that links are written for each
    // sheet and not for the first alone.
    EXPECT_EQ(o.links[1].record.sheet, 1);
}

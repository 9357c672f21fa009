// WMF pictures of opened workbooks: a workbook written by the project's exporter and zip writer
// with a drawing of four pictures (a WMF, an EMF, a WMF that does not decode, a PNG-named blob)
// opens with only the WMF, decoded and painted into its anchor box.
#include <string>
#include <vector>

#include "calc_support.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_io.h"
#include "wmf_writer.hpp"

namespace kestova::calc::test {
namespace {

// Opaque ARGB, as the rendered pixels are compared. Its green part, C0, lies above the limit of 60
// in dark(), so the filled area does not count as text.
constexpr uint32_t kPictureGreen = 0xFF00C000;

// Each pair is an id and a target, and all entries get the same type. Nothing is escaped, so
// callers must pass text without XML special characters.
std::string drawing_rels(const std::vector<std::pair<std::string, std::string>>& list, const std::string& type) {
    std::string x = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& [id, target] : list)
        x += "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
    return x + "</Relationships>";
}

// A one-cell anchor at (col, row) of 100 × 80 pixels showing the picture `embed`.
std::string anchor(int32_t col, int32_t row, const std::string& embed) {
    // Sizes are in units of 9,525 to the pixel at 96 pixels per inch: 952500 is 100 pixels and
    // 762000 is 80. Columns and rows count from 0. The xdr, a and r prefixes are declared on the
    // root element that write_book puts around the anchors.
    return "<xdr:oneCellAnchor><xdr:from><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
           std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"952500\" cy=\"762000\"/>" +
           "<xdr:pic><xdr:blipFill><a:blip r:embed=\"" + embed + "\"/></xdr:blipFill><xdr:spPr/></xdr:pic>" +
           "<xdr:clientData/></xdr:oneCellAnchor>";
}

// The exporter's one-sheet workbook with the drawing and its pictures added.
void write_book(const std::string& path, const std::string& wmf, const std::string& emf) {
    // The exported book goes to a file of its own, and its entries are then copied into a new
    // archive to which the drawing parts are added. An ASSERT here returns from this function
    // alone, so the caller has to check for a fatal failure.
    const std::string plain = path + ".plain.xlsx";
    kstv_xlsx_cell cell{};
    cell.type = 1;
    cell.number = 42;
    ASSERT_EQ(kstv_fmt_export_xlsx(plain.c_str(), "Pictures", &cell, 1, nullptr), KSTV_OK);
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(plain.c_str(), &reader, nullptr), KSTV_OK);
    kstv_zip_writer* writer = nullptr;
    ASSERT_EQ(kstv_zip_writer_create(path.c_str(), &writer, nullptr), KSTV_OK);
    for (const char* name : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                             "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "docProps/core.xml",
                             "docProps/app.xml"}) {
        const int64_t size = kstv_zip_reader_entry_size(reader, name);
        // A negative size means the exporter wrote no such entry, and it is left out.
        if (size < 0) continue;
        std::string bytes(static_cast<size_t>(size), '\0');
        // The length goes in as the room in the buffer and comes back as the count that is then
        // written.
        size_t len = bytes.size();
        ASSERT_EQ(kstv_zip_reader_read_entry(reader, name, reinterpret_cast<uint8_t*>(bytes.data()), &len, nullptr), KSTV_OK);
        ASSERT_EQ(kstv_zip_writer_add_entry(writer, name, bytes.data(), len, 6, nullptr), KSTV_OK);
    }
    kstv_zip_reader_close(reader);
    const std::string ns =
        "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const std::string image = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
    // Header type 3 makes the decoder refuse this file, although its placeable header and its
    // rectangle are in order.
    const std::string broken = WmfWriter().placeable(0, 0, 10, 10).type(3).rectangle(0, 0, 10, 10).bytes();
    // Nothing here adds an element to sheet1.xml: the sheet's link to the drawing is the
    // relationship rD. Targets are relative to the part that owns them, so ../media leads from
    // xl/drawings to xl/media. The order of the anchors, rW, rE, rB, rP, is the order in which the
    // test expects the objects.
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"xl/worksheets/_rels/sheet1.xml.rels",
         drawing_rels({{"rD", "../drawings/drawing1.xml"}},
                      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing")},
        {"xl/drawings/drawing1.xml", "<xdr:wsDr " + ns + ">" + anchor(1, 2, "rW") + anchor(5, 2, "rE") +
                                         anchor(5, 8, "rB") + anchor(1, 8, "rP") + "</xdr:wsDr>"},
        {"xl/drawings/_rels/drawing1.xml.rels",
         drawing_rels({{"rW", "../media/image1.wmf"}, {"rE", "../media/image2.emf"}, {"rB", "../media/image3.wmf"},
                       {"rP", "../media/image4.png"}},
                      image)},
        {"xl/media/image1.wmf", wmf},
        {"xl/media/image2.emf", emf},
        {"xl/media/image3.wmf", broken},
        {"xl/media/image4.png", "not a png"},
    };
    for (const auto& [name, bytes] : parts)
        ASSERT_EQ(kstv_zip_writer_add_entry(writer, name.c_str(), bytes.data(), bytes.size(), 6, nullptr), KSTV_OK);
    // A zip file's directory comes after its entries, so the book is complete once the close has
    // succeeded.
    ASSERT_EQ(kstv_zip_writer_close(writer, nullptr), KSTV_OK);
}

void paint_wmf_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    // The void pointer is the grid that render() passes in, so the cast holds as long as that
    // member is a CellGrid.
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

// Paints the grid into a pixel buffer and samples it. render() has to run before at() or dark(),
// because the buffer is empty until then.
class WmfPictures : public GridTest {
protected:
    void render() {
        pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_wmf_grid, kWidth, kHeight, 1, &grid, pixels.data()), KSTV_OK);
    }
    uint32_t at(float x, float y) const {
        // Rows lie one after another, kWidth pixels each, and fractions are cut off. There is no
        // range check, so x and y must be inside the 1280 × 720 picture.
        return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }
    int32_t dark(float x0, float y0, float x1, float y1) const {
        int32_t n = 0;
        // Counts pixels whose green part is below 0x60, with the right and bottom ends excluded.
        // Black text passes; white and the picture's green do not.
        for (float y = y0; y < y1; ++y)
            for (float x = x0; x < x1; ++x)
                if (((at(x, y) >> 8) & 0xFF) < 0x60) ++n;
        return n;
    }
    // These offsets must agree with where the grid paints its cells: column 1 starts at 42 + 84 =
    // 126 and row 2 at 48 + 44 = 92.
    static float cell_x(int32_t col) { return 42.0f + 84.0f * static_cast<float>(col); }
    static float cell_y(int32_t row) { return 48.0f + 22.0f * static_cast<float>(row); }

    static constexpr int32_t kWidth = 1280, kHeight = 720;
    std::vector<uint32_t> pixels;
    kstv::test::TempDir dir;
};

TEST_F(WmfPictures, OpenedWorkbookShowsTheMetafileAndLeavesOutTheRest) {
    // The top half green without an outline, "ééé" in Windows-1252 in black below it.
    WmfWriter wmf;
    // Pen style 5 draws nothing, which leaves the green area without an edge. The pen is object 0,
    // the brush 1 and the font 2.
    wmf.placeable(0, 0, 100, 100).pen(5, 0, 0).brush(0, kPictureGreen & 0xFFFFFF).select(0).select(1);
    wmf.rectangle(0, 0, 100, 50).font(30, 700, 0, "").select(2).text_out(5, 90, "\xE9\xE9\xE9");
    // An EMF header record: no decoder draws it, so it shows as a placeholder and is kept.
    std::string emf;
    put32(emf, 1);
    // The size field counts the whole record: 4 bytes of type, 4 of size and 80 of zeros make 88.
    put32(emf, 88);
    emf += std::string(80, '\0');
    const std::string path = (dir.path() / "pictures.xlsx").string();
    write_book(path, wmf.bytes(), emf);
    // A failed ASSERT inside write_book does not end this test, so without this line it would go
    // on to open an incomplete file.
    if (HasFatalFailure()) return;

    ASSERT_TRUE(grid.open_path(path));
    // The EMF, the broken WMF and the bad PNG are placeholder cards that keep their bytes.
    ASSERT_EQ(grid.objects.size(), 4u);
    const struct {
        int32_t col, row;
        const char* format;
    } kept[] = {{5, 2, "emf"}, {5, 8, "wmf"}, {1, 8, "png"}};
    for (int i = 0; i < 3; ++i) {
        // Object 0 is the WMF that decoded, so the three placeholders start at 1, in the order of
        // their anchors.
        const DrawObject& p = grid.objects[static_cast<size_t>(i) + 1];
        EXPECT_EQ(p.col, kept[i].col);
        EXPECT_EQ(p.row, kept[i].row);
        EXPECT_EQ(p.source_format, kept[i].format);
        ASSERT_TRUE(p.source_bytes);
        EXPECT_FALSE(p.metafile);
        EXPECT_TRUE(p.pixels && p.framed);
    }
    EXPECT_EQ(std::string(grid.objects[1].source_bytes->begin(), grid.objects[1].source_bytes->end()), emf);
    const DrawObject& o = grid.objects[0];
    EXPECT_EQ(o.col, 1);
    EXPECT_EQ(o.row, 2);
    EXPECT_FLOAT_EQ(o.width, 100);
    EXPECT_FLOAT_EQ(o.height, 80);
    ASSERT_TRUE(o.metafile);
    // The two commands are the rectangle and the text; creating and selecting objects adds none.
    ASSERT_EQ(o.metafile->size(), 2u);
    EXPECT_EQ(o.metafile->text_of(o.metafile->at(1)), "\xC3\xA9\xC3\xA9\xC3\xA9");
    // A decoded WMF keeps its command list and no bitmap, the reverse of the placeholders above.
    EXPECT_FALSE(o.pixels);

    render();
    const float x = cell_x(1), y = cell_y(2);
    // The box is 80 pixels high, so the green half ends at y + 40. The samples at 20 and 5 lie
    // inside it, and the one at 60 lies below.
    EXPECT_EQ(at(x + 50, y + 20), kPictureGreen);
    EXPECT_EQ(at(x + 5, y + 5), kPictureGreen);
    EXPECT_NE(at(x + 50, y + 60), kPictureGreen);
    EXPECT_GT(dark(x + 2, y + 50, x + 98, y + 78), 20) << "the text is drawn";
    EXPECT_EQ(dark(x + 2, y + 2, x + 98, y + 38), 0) << "the null pen draws no outline";
}

}  // namespace
}  // namespace kestova::calc::test

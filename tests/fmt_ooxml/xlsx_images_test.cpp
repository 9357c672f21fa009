// Pictures of the first drawing of each sheet, through kstv_fmt_import_xlsx_images.
#include <gtest/gtest.h>

#include "xlsx_fixture.hpp"

using namespace kstv::test;

namespace {

// Checks which pictures the image import delivers, with what position, size and bytes, and which
// references it passes over. The small builders write relationship lists, pictures and anchor
// markers as XML text, and the tests join them into drawings inside a package. A picture is
// reached in steps: the sheet's relationships name a drawing, an anchor there embeds an id, and
// the drawing's own relationships turn that id into an archive entry. A broken step drops that
// picture only, and the import still succeeds.
const char* const kDrawingNs =
    R"(xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// Each tuple is id, type and target. The values are pasted in unescaped, so they must already be
// fit for an XML attribute.
std::string rels(const std::vector<std::tuple<std::string, std::string, std::string>>& list) {
    std::string x = "<Relationships>";
    for (const auto& [id, type, target] : list)
        x += "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
    return x + "</Relationships>";
}

const std::string kDrawingType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
const std::string kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// ext is placed inside the picture's own transform. Left empty, the picture has no extent of its
// own and the size can only come from the anchor.
std::string pic(const std::string& embed, const std::string& ext = "") {
    return "<xdr:pic><xdr:blipFill><a:blip r:embed=\"" + embed + "\"/></xdr:blipFill><xdr:spPr><a:xfrm>" + ext +
           "</a:xfrm></xdr:spPr></xdr:pic>";
}

// Takes texts rather than numbers so that a test can pass values no integer parameter would hold,
// such as "x" or 99999999999.
std::string marker(const char* tag, const std::string& col, const std::string& col_off, const std::string& row,
                   const std::string& row_off) {
    return std::string("<xdr:") + tag + "><xdr:col>" + col + "</xdr:col><xdr:colOff>" + col_off +
           "</xdr:colOff><xdr:row>" + row + "</xdr:row><xdr:rowOff>" + row_off + "</xdr:rowOff></xdr:" + tag + ">";
}

}  // namespace

TEST(XlsxImages, AnchorsFormatsAndSkips) {
    // The order of the anchors fixes the order of the images checked below: the four usable ones
    // become images[0] to images[3], the three skipped ones leave no gap.
    const std::string drawing = std::string("<xdr:wsDr ") + kDrawingNs + ">" +
        // two-cell with its own extent
        "<xdr:twoCellAnchor>" + marker("from", "1", "100", "2", "200") + marker("to", "4", "300", "10", "400") +
        pic("rImg", "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"5000\" cy=\"6000\"/>") + "</xdr:twoCellAnchor>" +
        // one-cell taking the anchor's extent; a picture part without a dot
        "<xdr:oneCellAnchor>" + marker("from", "0", "0", "0", "0") + "<xdr:ext cx=\"700\" cy=\"800\"/>" +
        pic("rRaw", "<a:ext cx=\"0\" cy=\"-5\"/>") + "</xdr:oneCellAnchor>" +
        // hostile anchor values are clamped to the sheet
        "<xdr:twoCellAnchor>" + marker("from", "-5", "-1", "99999999999", "x") +
        marker("to", "2147483647", "99999999999", "2147483647", "-99999999999") + pic("rImg") + "</xdr:twoCellAnchor>" +
        // an absolute anchor, as offsets from A1
        "<xdr:absoluteAnchor><xdr:pos x=\"9525\" y=\"19050\"/><xdr:ext cx=\"1\" cy=\"2\"/>" + pic("rImg") +
        "</xdr:absoluteAnchor>" +
        // skipped: a shape, an unknown embed id (noted), an empty embed
        "<xdr:twoCellAnchor>" + marker("from", "0", "0", "0", "0") + "<xdr:sp/></xdr:twoCellAnchor>" +
        "<xdr:oneCellAnchor>" + marker("from", "0", "0", "0", "0") + pic("rNone") + "</xdr:oneCellAnchor>" +
        "<xdr:oneCellAnchor>" + pic("") + "</xdr:oneCellAnchor>" + "</xdr:wsDr>";
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    // Sheet 1 lists an unrelated relationship and two drawings, of which only the first is read.
    // Sheet 2 has no relationships, sheet 3 points to a part that does not exist, and sheet 4 has
    // a near miss before its real drawing.
    std::vector<Part> parts = workbook_parts(
        {{"Pictures", sheet_data("")}, {"Plain", sheet_data("")}, {"Missing drawing", sheet_data("")},
         {"Third", sheet_data("")}},
        {{"xl/worksheets/_rels/sheet1.xml.rels",
          rels({{"r0", "http://x/other", "../x.xml"}, {"r1", kDrawingType, "../drawings/drawing1.xml"},
                {"r2", kDrawingType, "../drawings/drawing2.xml"}})},
         {"xl/drawings/drawing1.xml", drawing},
         {"xl/drawings/_rels/drawing1.xml.rels",
          rels({{"rImg", kImageType, "../media/image1.PNG"}, {"rRaw", kImageType, "../media/picture"}})},
         {"xl/drawings/drawing2.xml", std::string("<xdr:wsDr ") + kDrawingNs + "><xdr:oneCellAnchor>" + pic("rImg") +
                                          "</xdr:oneCellAnchor></xdr:wsDr>"},
         {"xl/media/image1.PNG", png},
         {"xl/media/picture", "raw"},
         {"xl/worksheets/_rels/sheet3.xml.rels", rels({{"r1", kDrawingType, "../drawings/nowhere.xml"}})},
         {"xl/worksheets/_rels/sheet4.xml.rels",
          rels({{"r1", kDrawingType + "ing", "../drawings/drawing1.xml"},
                {"r2", kDrawingType, "/xl/drawings/drawing3.xml"}})},
         {"xl/drawings/drawing3.xml", std::string("<xdr:wsDr ") + kDrawingNs + "><xdr:oneCellAnchor>" +
                                          marker("from", "3", "0", "4", "0") + pic("a") + "</xdr:oneCellAnchor></xdr:wsDr>"},
         {"xl/drawings/_rels/drawing3.xml.rels", rels({{"a", kImageType, "../media/image1.PNG"}})}});
    TempDir dir;
    const std::string path = (dir / "pics.xlsx").string();
    write_package(path, parts);
    kstv_result result = -1;
    kstv_error error{};
    // A preset code that success must overwrite with 0.
    error.code = 9;
    const std::vector<Image> images = import_images(path, &result, &error);
    ASSERT_EQ(result, KSTV_OK);
    EXPECT_EQ(error.code, 0);
    // What could not be read is named; the rest is read.
    EXPECT_STREQ(error.message,
                 "partial import: picture of sheet 'Pictures' (no part for rNone); drawing of sheet 'Missing drawing' "
                 "(xl/drawings/nowhere.xml) missing");
    // Four from the first drawing and one from the fourth sheet. A sixth would mean that
    // drawing2.xml or one of the skipped anchors had been read.
    ASSERT_EQ(images.size(), 5u);

    const kstv_xlsx_image& a = images[0].record;
    EXPECT_EQ(images[0].sheet, 0);
    EXPECT_EQ(images[0].bytes, png);
    EXPECT_EQ(images[0].format, "png");
    EXPECT_EQ(a.size, static_cast<int32_t>(png.size()));
    EXPECT_EQ(a.two_cell, 1);
    EXPECT_EQ(a.from_col, 1);
    EXPECT_EQ(a.from_col_off, 100);
    EXPECT_EQ(a.from_row, 2);
    EXPECT_EQ(a.from_row_off, 200);
    EXPECT_EQ(a.to_col, 4);
    EXPECT_EQ(a.to_col_off, 300);
    EXPECT_EQ(a.to_row, 10);
    EXPECT_EQ(a.to_row_off, 400);
    // The picture's own extent is used when it is usable; otherwise the anchor's is taken, as the
    // next image shows.
    EXPECT_EQ(a.width_emu, 5000);
    EXPECT_EQ(a.height_emu, 6000);

    const kstv_xlsx_image& b = images[1].record;
    EXPECT_EQ(images[1].format, "");
    EXPECT_EQ(images[1].bytes, "raw");
    EXPECT_EQ(b.two_cell, 0);
    EXPECT_EQ(b.width_emu, 700);  // the picture's own extent is not 1 or more
    EXPECT_EQ(b.height_emu, 800);
    // A one-cell anchor has no end marker, so the end position stays 0.
    EXPECT_EQ(b.to_col, 0);

    const kstv_xlsx_image& c = images[2].record;
    // Column -5 and offset -1 rise to 0, row 99999999999 falls to the last row, and the offset "x"
    // reads as 0.
    EXPECT_EQ(c.from_col, 0);
    EXPECT_EQ(c.from_col_off, 0);
    EXPECT_EQ(c.from_row, 1048575);
    EXPECT_EQ(c.from_row_off, 0);
    EXPECT_EQ(c.to_col, 16383);
    // 99999999999 does not fit 32 bits and is held to the largest value instead of wrapping round.
    EXPECT_EQ(c.to_col_off, INT32_MAX);
    EXPECT_EQ(c.to_row, 1048575);
    EXPECT_EQ(c.to_row_off, 0);
    // Neither the picture nor its two-cell anchor gives an extent, so the width is 0 and only the
    // two corners place it.
    EXPECT_EQ(c.width_emu, 0);

    const kstv_xlsx_image& d = images[3].record;
    EXPECT_EQ(d.from_col, 0);
    // The position of an absolute anchor becomes an offset from column 0 and row 0, and the
    // anchor's extent gives the size.
    EXPECT_EQ(d.from_col_off, 9525);
    EXPECT_EQ(d.from_row_off, 19050);
    EXPECT_EQ(d.width_emu, 1);
    EXPECT_EQ(d.height_emu, 2);

    // Sheet index 3: the type ending in "drawinging" is not a drawing; the absolute target is.
    EXPECT_EQ(images[4].sheet, 3);
    EXPECT_EQ(images[4].record.from_col, 3);
    EXPECT_EQ(images[4].record.from_row, 4);
}

TEST(XlsxImages, TargetsNeverLeaveTheArchive) {
    TempDir dir;
    // A real file beside the package that traversal, file: and http targets must not reach.
    write_bytes((dir / "secret.png").string(), "secret bytes");
    const std::string drawing = std::string("<xdr:wsDr ") + kDrawingNs + ">" +
                                "<xdr:oneCellAnchor>" + pic("up") + "</xdr:oneCellAnchor>" +
                                "<xdr:oneCellAnchor>" + pic("file") + "</xdr:oneCellAnchor>" +
                                "<xdr:oneCellAnchor>" + pic("abs") + "</xdr:oneCellAnchor>" +
                                "<xdr:oneCellAnchor>" + pic("http") + "</xdr:oneCellAnchor>" +
                                "<xdr:oneCellAnchor>" + pic("inside") + "</xdr:oneCellAnchor></xdr:wsDr>";
    // Eight steps up and then the file's absolute path without its leading slash:
    // /tmp/d/secret.png gives eight times "../" and tmp/d/secret.png. Resolved on the file system
    // this would reach the real file, provided the folder it starts from is no deeper than that.
    const std::string up = "../../../../../../../../" + (dir / "secret.png").string().substr(1);
    write_package((dir / "b.xlsx").string(),
                  workbook_parts({{"S", sheet_data("")}},
                                 {{"xl/worksheets/_rels/sheet1.xml.rels",
                                   rels({{"r1", kDrawingType, "../drawings/drawing1.xml"}})},
                                  {"xl/drawings/drawing1.xml", drawing},
                                  {"xl/drawings/_rels/drawing1.xml.rels",
                                   rels({{"up", kImageType, up},
                                         {"file", kImageType, "file://" + (dir / "secret.png").string()},
                                         {"abs", kImageType, (dir / "secret.png").string()},
                                         {"http", kImageType, "http://127.0.0.1:9/secret.png"},
                                         {"inside", kImageType, "../../../../../../media/kept.png"}})},
                                  {"media/kept.png", "kept"}}));
    kstv_result result = -1;
    const std::vector<Image> images = import_images((dir / "b.xlsx").string(), &result);
    ASSERT_EQ(result, KSTV_OK);
    // The four other targets have no entry in the archive. They yield no picture, yet the import
    // as a whole still succeeds.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].bytes, "kept");  // ".." at the top removes nothing: an entry of this archive
}

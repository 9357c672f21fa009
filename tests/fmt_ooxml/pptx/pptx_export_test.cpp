// The package writer: what lands in which part, and the failures of both directions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pptx_deck.hpp"
#include "pptx_export.hpp"
#include "pptx_fixture.hpp"

namespace kstv::test::pptx {
namespace {

namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Runs a table of bad inputs through one import function, then tries the properties, effects and
// geometry imports with similar input.
TEST(PptxBadInput, ImportFailuresAreReportedBeforeAnyCallback) {
    TempDir dir;
    const std::string text_file = (dir / "notes.txt").string();
    write_bytes(text_file, "just some text, no archive");
    const std::string no_rels = (dir / "no_rels.pptx").string();
    {
        std::vector<Part> parts = minimal_package({slide_xml("")});
        // remove_if only moves the parts to keep to the front, and erase cuts off the rest. The
        // result is a valid archive that lacks just the presentation's relationships.
        parts.erase(std::remove_if(parts.begin(), parts.end(),
                                   [](const Part& p) { return p.name == "ppt/_rels/presentation.xml.rels"; }),
                    parts.end());
        write_package(no_rels, parts);
    }
    const std::string no_slides = (dir / "no_slides.pptx").string();
    // The presentation part is there but lists no slides and has no relationships. The import
    // still answers with the same "not found" message as for no_rels.
    write_package(no_slides, {{"ppt/presentation.xml", "<p:presentation/>"}});
    const std::string missing = (dir / "missing.pptx").string();

    // The no_rels file appears twice: without a callback it must give the argument error, with one
    // the missing part. This fixes the order, arguments being checked before the file is looked
    // at.
    struct Case {
        const char* path;
        bool callback;
        kstv_result code;
        const char* message;
    } cases[] = {
        {nullptr, true, KSTV_ERR_INVALID_ARG, "null arg"},
        {no_rels.c_str(), false, KSTV_ERR_INVALID_ARG, "null arg"},
        {text_file.c_str(), true, KSTV_ERR_NOT_FOUND, "cannot open .pptx as zip"},
        {missing.c_str(), true, KSTV_ERR_NOT_FOUND, "cannot open .pptx as zip"},
        {no_rels.c_str(), true, KSTV_ERR_NOT_FOUND, "ppt/presentation.xml not found"},
        {no_slides.c_str(), true, KSTV_ERR_NOT_FOUND, "ppt/presentation.xml not found"},
    };
    for (const Case& c : cases) {
        Capture capture;
        kstv_error e{};
        // Starts at 7 so that the expected 0 proves the failing import wrote the count.
        int slides = 7;
        const kstv_result r = kstv_fmt_import_pptx_v4(c.path, c.callback ? Capture::on_box : nullptr, nullptr, nullptr,
                                                      nullptr, &capture, &slides, &e);
        EXPECT_EQ(r, c.code) << (c.path ? c.path : "null");
        EXPECT_EQ(e.code, c.code);
        EXPECT_STREQ(e.message, c.message);
        EXPECT_EQ(slides, 0);
        EXPECT_TRUE(capture.order.empty());
    }
    kstv_pptx_meta meta;
    kstv_error e{};
    EXPECT_EQ(kstv_fmt_import_pptx_meta(nullptr, &meta, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_fmt_import_pptx_meta(no_rels.c_str(), nullptr, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_fmt_import_pptx_meta(text_file.c_str(), &meta, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(e.message, "cannot open .pptx as zip");
    EXPECT_EQ(kstv_fmt_import_pptx_meta(no_rels.c_str(), &meta, &e), KSTV_OK);  // no core part is no error
    EXPECT_STREQ(meta.title, "");
    EXPECT_EQ(kstv_fmt_import_pptx_fx(no_rels.c_str(), nullptr, nullptr, nullptr, &e), KSTV_ERR_INVALID_ARG);
    // A failed geom import still zeroes what it was given.
    int64_t cx = 5, cy = 5;
    kstv_pptx_notes_master_info info;
    // Fills each byte with 1, so that a field the import does not clear stays non-zero.
    std::memset(&info, 1, sizeof info);
    EXPECT_EQ(kstv_fmt_import_pptx_geom(text_file.c_str(), Capture::on_box, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        &cx, &cy, &info, &e),
              KSTV_ERR_NOT_FOUND);
    // One sum checks four outputs. Left alone, cx and cy would already add up to 10.
    EXPECT_EQ(cx + cy + info.present + info.header[0], 0);
}

// Each call breaks one rule: a negative count, a positive count without its array, or a null path.
// The calls that name a file share one path, so a single look at the end shows that none of them
// created it.
TEST(PptxBadInput, ExportArgumentChecks) {
    TempDir dir;
    const std::string path = (dir / "x.pptx").string();
    kstv_pptx_box_v1 v1{};
    kstv_error e{};
    EXPECT_EQ(kstv_fmt_export_pptx_v2(path.c_str(), &v1, -1, nullptr, 0, 1, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(e.message, "null arg");
    EXPECT_EQ(kstv_fmt_export_pptx_v2(path.c_str(), nullptr, 2, nullptr, 0, 1, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_fmt_export_pptx_v2(path.c_str(), nullptr, 0, nullptr, 3, 1, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_fmt_export_pptx_v4(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 1, &e),
              KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_fmt_export_pptx_v4(path.c_str(), nullptr, 0, nullptr, 0, nullptr, 2, nullptr, 0, 1, &e),
              KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_fmt_export_pptx_v4(path.c_str(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, -1, 1, &e),
              KSTV_ERR_INVALID_ARG);
    EXPECT_FALSE(fs::exists(path));
    // A folder in the way: the zip writer's own message.
    fs::create_directories(dir / "folder.pptx");
    // Null boxes with a count of 0 are valid, so this call passes the argument checks and gets as
    // far as the zip writer.
    EXPECT_EQ(kstv_fmt_export_pptx((dir / "folder.pptx").c_str(), nullptr, 0, 0, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "writer_open_file: a folder has that name");
}

// A gate that refuses one part by its exact name and lets the others through. It makes an export
// fail at a chosen point without a real disk error.
class RefusePart : public kestova::ooxml::pptx::PartGate {
public:
    explicit RefusePart(std::string name) : name_(std::move(name)) {}
    bool allow(const std::string& part_name) override { return part_name != name_; }

private:
    std::string name_;
};

// Writes a good deck, then exports to the same path again with a gate that refuses one part each
// time. The old file must stay identical byte for byte, so the new package may replace it only
// once it is complete.
TEST(PptxBadInput, FailedPartLeavesTheOldFileAsItWas) {
    TempDir dir;
    const std::string path = (dir / "deck.pptx").string();
    Deck deck;
    ASSERT_EQ(deck.write(path, nullptr), KSTV_OK);
    const std::string before = read_bytes(path);
    // The parts are of three kinds: the content types, a slide and a picture. Each name has to
    // exist in the request below, or the gate would refuse nothing and the export would succeed.
    // The slide count of 3 provides slide2, and the deck's second picture provides image2.jpg.
    for (const char* part : {"[Content_Types].xml", "ppt/slides/slide2.xml", "ppt/media/image2.jpg"}) {
        // The request goes straight to export_core because the gate is an argument there, and
        // deck.write has no place for one.
        kestova::ooxml::pptx::ExportRequest request;
        request.path = path.c_str();
        request.boxes = deck.boxes;
        request.box_count = 3;
        request.pictures = deck.pictures;
        request.picture_count = 2;
        request.slide_count = 3;
        RefusePart gate(part);
        kstv_error e{};
        EXPECT_EQ(kestova::ooxml::pptx::export_core(request, &e, &gate), KSTV_ERR_IO) << part;
        EXPECT_STREQ(e.message, "failed writing pptx parts");
        EXPECT_EQ(read_bytes(path), before) << part;
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}

// A slide count of 0 is raised to 1. read_entry gives an empty string for an entry that is not in
// the archive, so the empty results below mean that the second slide and the properties part were
// not written.
TEST(PptxExport, EmptyExportIsOneEmptySlideOfTheDefaultSize) {
    TempDir dir;
    const std::string path = (dir / "e.pptx").string();
    ASSERT_EQ(kstv_fmt_export_pptx(path.c_str(), nullptr, 0, 0, nullptr), KSTV_OK);
    EXPECT_TRUE(contains(read_entry(path, "ppt/presentation.xml"),
                         "<p:sldSz cx=\"9144000\" cy=\"6858000\" type=\"screen4x3\"/>"));
    EXPECT_FALSE(read_entry(path, "ppt/slides/slide1.xml").empty());
    EXPECT_TRUE(read_entry(path, "ppt/slides/slide2.xml").empty());
    EXPECT_TRUE(read_entry(path, "docProps/core.xml").empty());
}

TEST(PptxExport, SlideCountMediaNamesAndRelationshipNumbers) {
    TempDir dir;
    const std::string path = (dir / "m.pptx").string();
    const std::string bytes = "img";
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Five pictures, of which three are written: the second has length 0 and the fifth no data.
    // The extensions are cleaned for the file name, so "JPG" becomes jpg, ".jpeg" loses its dot
    // and "pn+g" loses the plus sign.
    kstv_pptx_picture pictures[] = {
        {0, 0, 0, 0.1, 0.1, data, 3, "JPG"},   {0, 0, 0, 0.1, 0.1, data, 0, "png"},
        {0, 0, 0, 0.1, 0.1, data, 3, ".jpeg"}, {1, 0, 0, 0.1, 0.1, data, 3, "pn+g"},
        {1, 0, 0, 0.1, 0.1, nullptr, 3, "gif"},
    };
    kstv_pptx_box box{};
    // Slide numbers in the records start at 0, so slide 4 is the fifth. It outweighs the count of
    // 2 passed to the export.
    box.slide = 4;
    box.text = "late";
    // Notes for slide -1 are dropped and the empty ones of slide 2 write nothing. That leaves
    // slides 0 and 3, whose notes become notesSlide1 and notesSlide2.
    kstv_pptx_slide slides[] = {{0, 0, "n0"}, {-1, 1, "ignored"}, {2, 0, ""}, {3, 0, "n3"}};
    kstv_pptx_meta_in empty_meta{"", nullptr, "", "", "", ""};
    // Slide 7 lies beyond the five slides and is left out of the show. Slide 1 stays and is
    // written as rId3.
    int32_t far_slides[] = {7, 1};
    kstv_pptx_custom_show show{"S", far_slides, 2};
    kstv_pptx_export_motion_arm(nullptr, 0, nullptr, 0, &show, 1);
    kstv_pptx_notes_master master{1, nullptr, nullptr, 0};
    const kstv_result r = kstv_fmt_export_pptx_geom(path.c_str(), &box, nullptr, 1, nullptr, nullptr, 0, pictures,
                                                    nullptr, 5, slides, 4, 2, nullptr, &master, &empty_meta, nullptr);
    kstv_pptx_export_motion_disarm();
    ASSERT_EQ(r, KSTV_OK);
    const std::string presentation = read_entry(path, "ppt/presentation.xml");
    // Slide n gets id 256 + n and relationship rId(n + 2), so slide 4 has 260 and rId6. The notes
    // master takes the next free number, rId7.
    EXPECT_TRUE(contains(presentation, "<p:sldId id=\"260\" r:id=\"rId6\"/>"));  // the box on slide 4 gives 5 slides
    EXPECT_TRUE(contains(presentation, "<p:notesMasterId r:id=\"rId7\"/>"));
    EXPECT_TRUE(contains(presentation, "<p:custShow name=\"S\" id=\"0\"><p:sldLst><p:sld r:id=\"rId3\"/></p:sldLst>"));
    // The closing tag is part of the expected text, so the notes master must be the last
    // relationship in the list.
    EXPECT_TRUE(contains(read_entry(path, "ppt/_rels/presentation.xml.rels"),
                         "Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                         "notesMaster\" Target=\"notesMasters/notesMaster1.xml\"/></Relationships>"));
    EXPECT_EQ(read_entry(path, "ppt/media/image1.jpg"), "img");
    EXPECT_EQ(read_entry(path, "ppt/media/image2.jpeg"), "img");  // the empty picture takes no number
    EXPECT_EQ(read_entry(path, "ppt/media/image3.png"), "img");
    const std::string types = read_entry(path, "[Content_Types].xml");
    // Both spellings need their own entry, since content types are looked up by the extension as
    // written in the part name.
    EXPECT_TRUE(contains(types, "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"));
    EXPECT_TRUE(contains(types, "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"));
    EXPECT_FALSE(contains(types, "gif"));
    EXPECT_FALSE(contains(types, "core-properties"));  // all texts empty: no properties part
    const std::string rels1 = read_entry(path, "ppt/slides/_rels/slide1.xml.rels");
    // On a slide the notes come before the pictures in the numbering: rId2 for the notes, rId3 for
    // the first image.
    EXPECT_TRUE(contains(rels1, "Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/notesSlide\" Target=\"../notesSlides/notesSlide1.xml\""));
    EXPECT_TRUE(contains(rels1, "Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships/image\" Target=\"../media/image1.jpg\""));
    // Empty notes give no notes slide and take no number.
    EXPECT_TRUE(contains(read_entry(path, "ppt/slides/_rels/slide4.xml.rels"), "notesSlide2.xml"));
    EXPECT_TRUE(contains(read_entry(path, "ppt/notesSlides/_rels/notesSlide2.xml.rels"), "../slides/slide4.xml"));
    EXPECT_TRUE(contains(read_entry(path, "ppt/notesSlides/notesSlide1.xml"), "<a:t>n0</a:t>"));
}

// Exports the full deck and looks for exact pieces of markup in its parts. The expected numbers
// follow from the values in Deck, so a change there usually needs one here.
TEST(PptxExport, ElementMarkupOfTheDeck) {
    TempDir dir;
    const std::string path = (dir / "d.pptx").string();
    Deck deck;
    ASSERT_EQ(deck.write(path, nullptr), KSTV_OK);
    const std::string s1 = read_entry(path, "ppt/slides/slide1.xml");
    const std::string s2 = read_entry(path, "ppt/slides/slide2.xml");
    // Our attributes sit in our namespace, which the root declares ignorable.
    EXPECT_TRUE(contains(s1, "xmlns:kstv=\"urn:kestova:presentation:2026\""));
    EXPECT_TRUE(contains(s1, "mc:Ignorable=\"p14 kstv\""));
    // This is shapes[3], the second shape of slide 2, which has no pictures before it, hence id 3.
    // The four attributes are the first four values of exts[3].
    EXPECT_TRUE(contains(s2, "<p:cNvPr id=\"3\" name=\"Shape 3\" kstv:kstvShape=\"7\" kstv:kstvDash=\"2\" "
                             "kstv:kstvArrowS=\"1\" kstv:kstvArrowE=\"3\"/>"));
    // The leading space makes this look for the attribute without its prefix. The prefixed form
    // has a colon before the name and would not match.
    EXPECT_FALSE(contains(s1, " kstvIndex="));
    // Ids: picture 2, shapes 3 and 4, box 5; the motion path targets the box.
    EXPECT_TRUE(contains(s1, "<p:animMotion origin=\"layout\" path=\"\"><p:cBhvr><p:cTn dur=\"1000\"/><p:tgtEl>"
                             "<p:spTgt spid=\"5\"/></p:tgtEl></p:cBhvr></p:animMotion>"));
    // The points are kept in an attribute of our own with five decimals, while the standard path
    // attribute above is written empty.
    EXPECT_TRUE(contains(s1, "kstv:kstvPath=\"0.10000,0.20000;0.50000,0.25000;0.12346,-0.50000\""));
    // A shape partly off the slide keeps its place.
    EXPECT_TRUE(contains(s1, "<a:off x=\"-1219200\" y=\"1371600\"/><a:ext cx=\"15849600\" cy=\"685800\"/>"));
    // A line of 0.75 points at 12700 EMU per point is 9525.
    EXPECT_TRUE(contains(s1, "<a:ln w=\"9525\">"));
    // The shadow's offsets 2 and 3 points become a distance and an angle: sqrt(13) * 12700 is
    // 45791 rounded, and atan2(3, 2) is about 56.31 degrees, in 60000ths 3378596. The blur of 4
    // points is 50800.
    EXPECT_TRUE(contains(s1, "<a:outerShdw blurRad=\"50800\" dist=\"45791\" dir=\"3378596\" rotWithShape=\"0\">"
                             "<a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr></a:outerShdw>"));
    EXPECT_TRUE(contains(s1, "<p:transition advClick=\"0\" p14:dur=\"400\"><p:push dir=\"d\"/></p:transition>"));
    // The 99 columns asked for in bodies[1] are cut to 16.
    EXPECT_TRUE(contains(s2, "<a:bodyPr wrap=\"square\" rtlCol=\"1\" numCol=\"16\">"));
    EXPECT_TRUE(contains(s2, "<p:transition advTm=\"5000\"><p:fade/><p:sndAc><p:stSnd><p:snd r:embed=\"\" "
                             "name=\"a&amp;b\"/></p:stSnd></p:sndAc></p:transition>"));
    EXPECT_TRUE(contains(s2, "<a:gridCol w=\"2438400\"/>"));
    EXPECT_TRUE(contains(s2, "<a:tr h=\"1028700\">"));
    const std::string s3 = read_entry(path, "ppt/slides/slide3.xml");
    // The animations name slides 0 and 1 only and there are two transitions, so the third slide
    // must have neither element, not even an empty one.
    EXPECT_FALSE(contains(s3, "<p:timing>"));
    EXPECT_FALSE(contains(s3, "<p:transition"));
    const std::string master = read_entry(path, "ppt/notesMasters/notesMaster1.xml");
    EXPECT_TRUE(contains(master, "<a:t>Head &amp; er</a:t>"));
    EXPECT_TRUE(contains(master, "<p:cNvPr id=\"6\" name=\"Slide Number Placeholder\"/>"));
}

// Checks how armed records are paired with elements when there are fewer records than elements,
// when an array is null, and when a table has no cells. Ids on the slide run on from 2: shapes 2
// to 4, table 5, box 6.
TEST(PptxExport, CompanionsFollowTheirElementsByPosition) {
    TempDir dir;
    kstv_pptx_shape shapes[3] = {{0, 0, 0, 0.1, 0.1, 0, 0, 0, 0}, {0, 0, 0, 0.1, 0.1, 0, 0, 0, 0},
                                 {0, 0, 0, 0.1, 0.1, 3, 0, 0, 2}};  // an arrow without a line colour
    kstv_pptx_shape_ext exts[2] = {{5, 0, 0, 0, 0}, {6, 0, 0, 0, 0}};
    // Two rows but no columns and no cell array, so there is nothing to draw.
    kstv_pptx_table empty_table{0, 0, 0, 0.5, 0.5, 2, 0, nullptr};
    kstv_pptx_box box{};
    box.text = "plain";
    box.cx = box.cy = 0.2;
    // Armed once for both exports below. The missing attributes in the second file therefore come
    // from the function used, not from empty slots.
    kstv_pptx_export_shape_ext_arm(exts, 2);
    kstv_pptx_export_features_arm(nullptr, 5, nullptr, 0, &empty_table, 1, nullptr, 0, nullptr, 0);
    const std::string geom = (dir / "geom.pptx").string();
    const std::string v4 = (dir / "v4.pptx").string();
    ASSERT_EQ(kstv_fmt_export_pptx_geom(geom.c_str(), &box, nullptr, 1, shapes, nullptr, 3, nullptr, nullptr, 0,
                                        nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr),
              KSTV_OK);
    ASSERT_EQ(kstv_fmt_export_pptx_v4(v4.c_str(), &box, 1, shapes, 3, nullptr, 0, nullptr, 0, 1, nullptr), KSTV_OK);
    kstv_pptx_export_shape_ext_disarm();
    kstv_pptx_export_features_disarm();
    const std::string g = read_entry(geom, "ppt/slides/slide1.xml");
    EXPECT_TRUE(contains(g, "name=\"Shape 2\" kstv:kstvShape=\"5\"/>"));
    EXPECT_TRUE(contains(g, "name=\"Shape 3\" kstv:kstvShape=\"6\"/>"));
    EXPECT_TRUE(contains(g, "name=\"Shape 4\"/>"));  // beyond the armed records
    EXPECT_FALSE(contains(read_entry(v4, "ppt/slides/slide1.xml"), "kstvShape"));  // extensions are geom's only
    // The empty table writes nothing but uses up id 5; the box is 6, with no run properties.
    EXPECT_FALSE(contains(g, "graphicFrame"));
    EXPECT_TRUE(contains(g, "name=\"TextBox 6\""));
    EXPECT_TRUE(contains(g, "<a:r><a:t>plain</a:t></a:r>"));
    EXPECT_TRUE(contains(g, "<a:bodyPr wrap=\"square\" rtlCol=\"0\">"));  // the null body array counts as none
    // Without a line colour the arrow has no a:ln, so it reads back as a plain line.
    Capture c;
    ASSERT_EQ(kstv_fmt_import_pptx_v3(geom.c_str(), nullptr, Capture::on_shape, &c, nullptr, nullptr), KSTV_OK);
    ASSERT_EQ(c.shapes.size(), 3u);
    EXPECT_EQ(c.shapes[2].record.kind, 2);
    // The width of 2 given above is lost with the line, so it reads back as 0.
    EXPECT_DOUBLE_EQ(c.shapes[2].record.line_width, 0);
}

// A fill's alpha byte is written as the roundest a:alpha that reads back as the same byte, so a
// file's whole percent comes back as written.
TEST(PptxExport, FillAlphaIsWrittenAsItsRoundestValue) {
    // A byte b stands for b / 255 and the file counts in 100000ths, so reading multiplies by 255
    // and rounds. For 0x1A, which is 26, the value 10000 gives 25.5 and rounds back to 26, so ten
    // percent is enough. For 0x01 no whole percent works, since 1000 gives 2.55, but 400 gives
    // 1.02 and reads as 1.
    TempDir dir;
    const struct {
        uint32_t alpha;
        const char* written;
    } cases[] = {{0x80, "50000"}, {0x7F, "49800"}, {0x40, "25000"}, {0x01, "400"}, {0xFE, "99600"}, {0x1A, "10000"}};
    std::vector<kstv_pptx_shape> shapes;
    // One shape per case in the same order, so index i means the same case in cases, shapes and
    // the imported records. The alpha goes into the top byte above a fixed colour.
    for (const auto& c : cases) shapes.push_back({0, 0, 0, 0.1, 0.1, 0, (c.alpha << 24) | 0x336699u, 0, 0});
    const std::string path = (dir / "alpha.pptx").string();
    ASSERT_EQ(kstv_fmt_export_pptx_geom(path.c_str(), nullptr, nullptr, 0, shapes.data(), nullptr,
                                        static_cast<int32_t>(shapes.size()), nullptr, nullptr, 0, nullptr, 0, 1,
                                        nullptr, nullptr, nullptr, nullptr),
              KSTV_OK);
    const std::string xml = read_entry(path, "ppt/slides/slide1.xml");
    Capture got;
    ASSERT_EQ(kstv_fmt_import_pptx_v3(path.c_str(), nullptr, Capture::on_shape, &got, nullptr, nullptr), KSTV_OK);
    // Stops here if the counts differ, because the loop indexes the imported shapes by the
    // position of the written ones.
    ASSERT_EQ(got.shapes.size(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_TRUE(contains(xml, std::string("<a:alpha val=\"") + cases[i].written + "\"/>")) << cases[i].written;
        // Compares the whole fill, so the colour has to survive along with the alpha byte.
        EXPECT_EQ(got.shapes[i].record.fill, shapes[i].fill) << cases[i].written;
    }
}

}  // namespace
}  // namespace kstv::test::pptx

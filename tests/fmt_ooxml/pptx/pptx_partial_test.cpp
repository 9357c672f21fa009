// Presentations read in part: every drop is named in a "partial import:" message while the rest of
// the deck still arrives, and the same packages read whole give an empty message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pptx_fixture.hpp"

namespace kstv::test::pptx {
namespace {

// One paragraph with one run, so a slide read in full adds exactly one box and the box counts
// below equal the number of slides whose text arrived.
const std::string kBox = text_box("<a:p><a:r><a:t>kept</a:t></a:r></a:p>");

// The blip refers to rId7, so a slide using this needs a relationship with that same id in its own
// rels part, as the picture case supplies.
std::string picture_xml() {
    return "<p:pic><p:nvPicPr><p:cNvPr id=\"3\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
           "<a:blip r:embed=\"rId7\"/></p:blipFill><p:spPr>" +
           xfrm(0, 0, 914400, 914400) + "</p:spPr></p:pic>";
}

// Rows are written without cells, so the XML grows with rows plus columns while the table's
// nominal size is their product. A 3163 x 3163 table takes 6326 short elements yet stands for
// 10,004,569 cells.
std::string table_xml(int rows, int cols) {
    std::string frame =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/></p:xfrm><a:graphic>"
        "<a:graphicData uri=\"x\"><a:tbl><a:tblGrid>";
    for (int i = 0; i < cols; ++i) frame += "<a:gridCol/>";
    frame += "</a:tblGrid>";
    for (int i = 0; i < rows; ++i) frame += "<a:tr/>";
    return frame + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

// A deck listing `listed` slides that all point at one slide part holding a text box.
std::vector<Part> many_listed(int listed) {
    std::vector<Part> parts = minimal_package({slide_xml(kBox)});
    std::string ids;
    // Each entry is 22 characters, so 24 per slide covers the whole list without regrowth, about
    // 24 MB for a million slides.
    ids.reserve(static_cast<std::size_t>(listed) * 24);
    for (int i = 0; i < listed; ++i) ids += "<p:sldId r:id=\"rId2\"/>";
    // Only the presentation part is replaced. The relationships from minimal_package stay as they
    // are, so rId2 still has to be the id they give the slide.
    for (Part& part : parts)
        if (part.name == "ppt/presentation.xml")
            part.data =
                "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><p:sldIdLst>" +
                ids + "</p:sldIdLst></p:presentation>";
    return parts;
}

// One kind of drop, written twice to the same path: first with the drop, then whole. The dropped
// text is matched as a substring of the message, so it need not cover the full wording.
struct Case {
    const char* name;
    // Writes the package at `path`; `whole` leaves the drop out, so everything can be read.
    std::function<void(const std::string& path, bool whole)> write;
    const char* dropped;  // what the message must name
    int slides;           // slides processed either way
    std::size_t boxes;    // text boxes delivered when read in part
    bool tables_only = false;  // a drop only imports that take tables see
};

TEST(PptxPartialImport, EveryDropIsNamedAndTheRestArrives) {
    const std::vector<Case> cases = {
        {"a slide part over the part cap",
         [](const std::string& path, bool whole) {
             write_package(path, minimal_package({slide_xml(kBox), slide_xml(kBox)}));
             // The size is changed after the package is written. The real part stays tiny, so it
             // is the declared 300 MiB that has to trigger the cap.
             if (!whole) declare_size(path, "ppt/slides/slide2.xml", 300u << 20);
         },
         "ppt/slides/slide2.xml over the part size cap", 2, 1},
        {"a picture part of 1 GiB",
         [](const std::string& path, bool whole) {
             std::vector<Part> parts = minimal_package({slide_xml(kBox + picture_xml())},
                                                       {rels_xml(rel("rId7", "image", "../media/image1.png"))});
             parts.push_back({"ppt/media/image1.png", std::string(64, 'p')});
             write_package(path, parts);
             // The drop is limited to the picture: the text box on the same slide must still be
             // delivered.
             if (!whole) declare_size(path, "ppt/media/image1.png", 1u << 30);
         },
         "ppt/media/image1.png over the part size cap", 1, 1},
        {"a slide entry whose size lies",
         [](const std::string& path, bool whole) {
             write_package(path, minimal_package({slide_xml(kBox), slide_xml(kBox)}));
             // 100000 bytes is meant to pass the size cap, so the mismatch shows up on reading and
             // the message says unreadable.
             if (!whole) declare_size(path, "ppt/slides/slide1.xml", 100000);
         },
         "ppt/slides/slide1.xml unreadable", 2, 1},
        {"five large slides against the read budget",
         [](const std::string& path, bool whole) {
             // Five slides declare 250 MiB each. The first four add up to 1000 MiB and the fifth,
             // reaching 1250 MiB, is the one named as over the budget. The sixth keeps its true
             // size and supplies the single expected box.
             std::vector<std::string> slides(6, slide_xml(kBox));
             write_package(path, minimal_package(slides));
             if (!whole)
                 for (int i = 1; i <= 5; ++i)
                     declare_size(path, "ppt/slides/slide" + std::to_string(i) + ".xml", 250u << 20);
         },
         "ppt/slides/slide5.xml over the import budget", 6, 1},
        {"a slide that is not well-formed",
         [](const std::string& path, bool whole) {
             write_package(path, minimal_package({slide_xml(kBox), whole ? slide_xml(kBox) : "<p:sld><p:cSld>"}));
         },
         "slide 2 (ppt/slides/slide2.xml) not well-formed", 2, 1},
        {"a table of 10^7 cells",
         [](const std::string& path, bool whole) {
             // 3163 is the smallest square side above 10^7 cells, since 3162 x 3162 is 9,998,244.
             write_package(path, minimal_package({slide_xml(kBox + (whole ? table_xml(2, 2) : table_xml(3163, 3163)))}));
         },
         "table on slide 1 (3163 rows x 3163 columns) over the cell cap", 1, 1, true},
        {"a million listed slides",
         [](const std::string& path, bool whole) { write_package(path, many_listed(whole ? 10000 : 1000000)); },
         "slides after 10000 of 1000000 listed", 10000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "deck.pptx").string();
        LogCapture quiet;

        c.write(path, false);
        Capture part;
        const GeomResult r = import_geom(path, part);
        // A partial import still returns KSTV_OK; the error struct's message is the only sign of
        // the drop.
        ASSERT_EQ(r.code, KSTV_OK) << r.error.message;
        const std::string message = r.error.message;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(message.rfind("partial import: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.dropped), std::string::npos) << message;
        // A dropped slide still counts and is still reported, so slide numbers stay aligned with
        // the deck. The budget case expects 6 slides but 1 box.
        EXPECT_EQ(r.slides, c.slides);
        EXPECT_EQ(part.slides.size(), static_cast<std::size_t>(c.slides));
        EXPECT_EQ(part.boxes.size(), c.boxes);
        EXPECT_TRUE(part.tables.empty());
        EXPECT_TRUE(part.pictures.empty());

        // The older entry points report the same drop; without the table slot a large table is
        // nothing the caller asked for.
        kstv_error v4{};
        Capture older;
        ASSERT_EQ(kstv_fmt_import_pptx_v4(path.c_str(), Capture::on_box, nullptr, Capture::on_picture, nullptr, &older,
                                          nullptr, &v4),
                  KSTV_OK);
        // The table case must give an empty message here, while every other drop has to be named
        // just as in the newer import.
        if (c.tables_only) EXPECT_STREQ(v4.message, "");
        else EXPECT_NE(std::string(v4.message).find(c.dropped), std::string::npos) << v4.message;

        // Overwrites the same path without the drop, which shows that the message came from the
        // drop and not from the rest of the package. A fresh Capture keeps the two runs apart.
        c.write(path, true);
        Capture whole;
        const GeomResult w = import_geom(path, whole);
        ASSERT_EQ(w.code, KSTV_OK);
        EXPECT_STREQ(w.error.message, "");
        EXPECT_EQ(w.slides, c.slides);
    }
}

TEST(PptxPartialImport, FailuresStayFailures) {
    TempDir dir;
    const std::string path = (dir / "none.pptx").string();
    write_package(path, {{"ppt/presentation.xml", "<p:presentation/>"}});
    Capture c;
    const GeomResult r = import_geom(path, c);
    EXPECT_EQ(r.code, KSTV_ERR_NOT_FOUND);
    // The full message is compared, so a failure must not carry the "partial import: " prefix.
    EXPECT_STREQ(r.error.message, "ppt/presentation.xml not found");
}

}  // namespace
}  // namespace kstv::test::pptx

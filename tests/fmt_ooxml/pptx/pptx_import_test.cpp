// Import of small packages written here from literal XML: slide lists, placeholders, groups,
// tables, text bodies, transitions, timing, notes, theme colours and pictures.
#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "pptx_deck.hpp"
#include "pptx_fixture.hpp"

namespace kstv::test::pptx {
namespace {

// Each load writes a new package and starts with an empty capture, so a test can import many cases
// in a loop and look at index 0 each time.
class PptxImport : public ::testing::Test {
protected:
    // Writes the package and imports it through _geom with every slot armed.
    GeomResult load(const std::vector<Part>& parts) {
        // The counter gives p1.pptx, p2.pptx and so on, so a later load in the same test never
        // writes over an earlier package.
        path_ = (dir_ / ("p" + std::to_string(++n_) + ".pptx")).string();
        write_package(path_, parts);
        // import_geom only appends. Without this reset the second case of a loop would still see
        // the records of the first.
        capture_ = Capture{};
        return import_geom(path_, capture_);
    }
    // With `rels` left empty, minimal_package writes no relationship part for the slide.
    GeomResult load_slide(const std::string& slide, const std::string& rels = "") {
        return load(minimal_package({slide}, {rels}));
    }
    TempDir dir_;
    std::string path_;
    Capture capture_;
    int n_ = 0;
};

// Only the relationship goes; the p:sldId stays in the list and points nowhere. The import must
// drop that entry without leaving a gap in the numbers.
TEST_F(PptxImport, SlideWithoutRelationshipIsSkippedAndTheNextTakesItsNumber) {
    std::vector<Part> parts = minimal_package({slide_xml(text_box("<a:p><a:r><a:t>one</a:t></a:r></a:p>")),
                                               slide_xml(text_box("<a:p><a:r><a:t>two</a:t></a:r></a:p>")),
                                               slide_xml(text_box("<a:p><a:r><a:t>three</a:t></a:r></a:p>"))});
    for (Part& p : parts)
        if (p.name == "ppt/_rels/presentation.xml.rels") {
            // rId3 belongs to the second slide, as ids start at rId2. The length runs from the
            // start of the element through its "/>", hence the + 2. The search relies on the exact
            // text that minimal_package writes.
            const std::size_t at = p.data.find("<Relationship Id=\"rId3\"");
            p.data.erase(at, p.data.find("/>", at) + 2 - at);
        }
    const GeomResult r = load(parts);
    ASSERT_EQ(r.code, KSTV_OK);
    EXPECT_EQ(r.slides, 2);
    ASSERT_EQ(capture_.boxes.size(), 2u);
    EXPECT_EQ(capture_.boxes[0].text, "one");
    EXPECT_EQ(capture_.boxes[1].text, "three");
    // Slide numbers count from 0, so the third slide of the list becomes 1 once the second is
    // skipped.
    EXPECT_EQ(capture_.boxes[1].record.slide, 1);
    EXPECT_EQ(r.cx, 9144000);  // no p:sldSz
    EXPECT_EQ(r.cy, 6858000);
    EXPECT_EQ(r.notes_master.present, 0);
}

TEST_F(PptxImport, MalformedSlideStillCountsWithItsSlideCallback) {
    // The first slide is not well-formed XML, the second is valid but empty.
    const GeomResult r = load(minimal_package({"<p:sld><broken", slide_xml("")}));
    ASSERT_EQ(r.code, KSTV_OK);
    EXPECT_EQ(r.slides, 2);
    ASSERT_EQ(capture_.slides.size(), 2u);
    EXPECT_EQ(capture_.slides[0].transition, 0);
    // The transition callback comes once per slide, even for one that could not be parsed or names
    // no transition. Its values are then zero.
    ASSERT_EQ(capture_.transitions.size(), 2u);
    EXPECT_EQ(capture_.transitions[0].record.duration_ms, 0);
}

// Neither shape on the slide has an a:xfrm. The import has to follow the slide's relationship to
// the layout, and the layout's to the master, and match the placeholders by type and index.
TEST_F(PptxImport, PlaceholderWithoutPositionTakesTheLayoutRectangle) {
    const std::string ph_title =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"T\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/></p:nvPr></p:nvSpPr>"
        "<p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>Title</a:t></a:r></a:p></p:txBody></p:sp>";
    // Has an index but no type, and is expected to match the layout's (body, 1): a missing type
    // counts as body here.
    const std::string ph_body =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"B\"/><p:cNvSpPr/><p:nvPr><p:ph idx=\"1\"/></p:nvPr></p:nvSpPr>"
        "<p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>Body</a:t></a:r></a:p></p:txBody></p:sp>";
    // An empty `type` leaves the attribute out. Only x differs between the placeholders, so it
    // shows which of them was used: 914400 / 9144000 = 0.1, 1828800 gives 0.2 and 4572000 gives
    // 0.5. The fixed y is 685800 / 6858000 = 0.1.
    const auto placeholder = [](const std::string& type, int idx, long x) {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"\"/><p:cNvSpPr/><p:nvPr><p:ph" +
               (type.empty() ? std::string() : " type=\"" + type + "\"") + " idx=\"" + std::to_string(idx) +
               "\"/></p:nvPr></p:nvSpPr><p:spPr>" + xfrm(x, 685800, 914400, 457200) + "</p:spPr></p:sp>";
    };
    const std::string ns = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                           "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
    std::vector<Part> parts = minimal_package(
        {slide_xml(ph_title + ph_body)},
        {rels_xml(rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"))});
    // The slide asks for "title" while the layout offers "ctrTitle" with index 0; the two must
    // match all the same.
    parts.push_back({"ppt/slideLayouts/slideLayout1.xml", "<p:sldLayout " + ns + "><p:cSld><p:spTree>" +
                                                              placeholder("ctrTitle", 0, 914400) +
                                                              placeholder("body", 1, 1828800) +
                                                              "</p:spTree></p:cSld></p:sldLayout>"});
    parts.push_back({"ppt/slideLayouts/_rels/slideLayout1.xml.rels",
                     rels_xml(rel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"))});
    // The master offers the same body placeholder at 0.5. A result of 0.5 would mean that it was
    // asked before the layout, or instead of it.
    parts.push_back({"ppt/slideMasters/slideMaster1.xml", "<p:sldMaster " + ns + "><p:cSld><p:spTree>" +
                                                              placeholder("", 1, 4572000) +
                                                              "</p:spTree></p:cSld></p:sldMaster>"});
    const GeomResult r = load(parts);
    ASSERT_EQ(r.code, KSTV_OK);
    ASSERT_EQ(capture_.boxes.size(), 2u);
    EXPECT_DOUBLE_EQ(capture_.boxes[0].record.x, 0.1);  // the layout's ctrTitle
    EXPECT_DOUBLE_EQ(capture_.boxes[0].record.y, 0.1);
    EXPECT_DOUBLE_EQ(capture_.boxes[0].record.cx, 0.1);
    EXPECT_DOUBLE_EQ(capture_.boxes[1].record.x, 0.2);  // layout wins over master for (body, 1)
}

// A group maps its child space onto its frame: position = off + (child - chOff) * ext / chExt. For
// a nested group the inner result goes through the outer mapping again.
TEST_F(PptxImport, NestedGroupsPlaceTheirChildrenThroughBothTransforms) {
    // The first four numbers are the frame in the parent's space, the last four the child space
    // that is stretched onto it.
    const auto group = [](long x, long y, long cx, long cy, long chx, long chy, long chcx, long chcy,
                          const std::string& children) {
        return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"5\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
               "<p:grpSpPr><a:xfrm><a:off x=\"" +
               std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" + std::to_string(cx) +
               "\" cy=\"" + std::to_string(cy) + "\"/><a:chOff x=\"" + std::to_string(chx) + "\" y=\"" +
               std::to_string(chy) + "\"/><a:chExt cx=\"" + std::to_string(chcx) + "\" cy=\"" +
               std::to_string(chcy) + "\"/></a:xfrm></p:grpSpPr>" + children + "</p:grpSp>";
    };
    const auto rect = [](long x, long y, long cx, long cy) {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"7\" name=\"r\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
               xfrm(x, y, cx, cy) + "<a:prstGeom prst=\"rect\"/></p:spPr></p:sp>";
    };
    // Outer: child space 0..1000000 drawn at 1000000 with twice the size. Inner: child space
    // 200000..400000 drawn at 100000 with half the size.
    const std::string tree =
        group(1000000, 1000000, 2000000, 2000000, 0, 0, 1000000, 1000000,
              rect(0, 0, 500000, 500000) +
                  group(100000, 100000, 100000, 100000, 200000, 200000, 200000, 200000, rect(400000, 200000, 200000, 200000)));
    const GeomResult r = load_slide(slide_xml(tree));
    ASSERT_EQ(r.code, KSTV_OK);
    ASSERT_EQ(capture_.shapes.size(), 2u);
    const kstv_pptx_shape& a = capture_.shapes[0].record;
    // Records hold fractions of the slide, so they are multiplied back before comparing. The scale
    // is 2000000 / 1000000 = 2, which gives x = 1000000 + 2 * 0 and a width of 2 * 500000, both
    // 1000000.
    EXPECT_NEAR(a.x * 9144000, 1000000, 1e-6);
    EXPECT_NEAR(a.cx * 9144000, 1000000, 1e-6);
    const kstv_pptx_shape& b = capture_.shapes[1].record;
    // inner: x = 100000 + 0.5 * (400000 - 200000) = 200000, y = 100000; outer doubles and shifts.
    EXPECT_NEAR(b.x * 9144000, 1400000, 1e-6);
    // Inner: 100000 + 0.5 * (200000 - 200000) = 100000. Outer: 1000000 + 2 * 100000 = 1200000.
    // Height fractions refer to 6858000, not to the width.
    EXPECT_NEAR(b.y * 6858000, 1200000, 1e-6);
    // Sizes take only the scales and no offsets: 200000 * 0.5 * 2 = 200000.
    EXPECT_NEAR(b.cx * 9144000, 200000, 1e-6);
    EXPECT_NEAR(b.cy * 6858000, 200000, 1e-6);
}

// The grid fixes three columns, while the rows bring two and four cells. A receiver steps through
// the cells by rows x cols, so a short row must be filled up and a long one cut.
TEST_F(PptxImport, RaggedTableHandsOutExactlyRowsTimesColumns) {
    const auto tc = [](const std::string& text) {
        return "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></a:txBody></a:tc>";
    };
    const std::string frame =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"685800\"/></p:xfrm><a:graphic>"
        "<a:graphicData uri=\"x\"><a:tbl><a:tblGrid><a:gridCol/><a:gridCol/><a:gridCol/></a:tblGrid>"
        "<a:tr>" + tc("a") + tc("b") + "</a:tr><a:tr>" + tc("c") + tc("d") + tc("e") + tc("surplus") +
        "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    const GeomResult r = load_slide(slide_xml(frame));
    ASSERT_EQ(r.code, KSTV_OK);
    ASSERT_EQ(capture_.tables.size(), 1u);
    const Table& t = capture_.tables[0];
    EXPECT_EQ(t.record.rows, 2);
    EXPECT_EQ(t.record.cols, 3);
    // Row by row: the third cell of the first row is padding, and "surplus" is gone. Without the
    // padding, "c" would slide into the first row.
    EXPECT_EQ(t.texts, (std::vector<std::string>{"a", "b", "", "c", "d", "e"}));
    EXPECT_EQ(t.cells[2].border, 0xFF808080u);  // the padding cell is an ordinary empty cell
    // The frame's width as a fraction of the slide: 914400 / 9144000.
    EXPECT_DOUBLE_EQ(t.record.cx, 0.1);
}

TEST_F(PptxImport, BodyPropertiesAreReadWithinTheirRange) {
    // Column counts are limited to 1 through 16, also when the text is beyond the range of an int.
    // For the direction, rtlCol gives 1 and eaVert gives 2, and eaVert wins when both are set.
    struct Case {
        const char* body_pr;
        int direction;
        int columns;
    } cases[] = {
        {"<a:bodyPr numCol=\"99999999999\"/>", 0, 16},
        {"<a:bodyPr numCol=\"-99999999999\"/>", 0, 1},
        {"<a:bodyPr numCol=\"0\"/>", 0, 1},
        {"<a:bodyPr numCol=\"3\" rtlCol=\"1\"/>", 1, 3},
        {"<a:bodyPr vert=\"eaVert\" rtlCol=\"1\"/>", 2, 1},
        {"<a:bodyPr vert=\"horz\"/>", 0, 1},
        {"", 0, 1},
    };
    for (const Case& c : cases) {
        // Built by hand because text_box puts in an a:bodyPr of its own, and the last case must
        // have none.
        const std::string sp = "<p:sp><p:nvSpPr><p:cNvPr id=\"9\" name=\"t\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
                               "<p:spPr/><p:txBody>" + std::string(c.body_pr) +
                               "<a:p><a:r><a:t>x</a:t></a:r></a:p></p:txBody></p:sp>";
        ASSERT_EQ(load_slide(slide_xml(sp)).code, KSTV_OK);
        // A body is reported even without an a:bodyPr, with the defaults of direction 0 and one
        // column.
        ASSERT_EQ(capture_.bodies.size(), 1u) << c.body_pr;
        EXPECT_EQ(capture_.bodies[0].direction, c.direction) << c.body_pr;
        EXPECT_EQ(capture_.bodies[0].columns, c.columns) << c.body_pr;
    }
}

TEST_F(PptxImport, FirstFormattedRunGivesTheBoxFormatting) {
    // One run supplies bold, italic and size together: in the second case the italic of the later
    // run is not added. Runs without a:rPr are passed over, as is the one whose only attribute is
    // b="TRUE", since the value is case-sensitive. In the third case the bold of the second
    // paragraph is not taken.
    struct Case {
        const char* paragraphs;
        int bold, italic;
        // In points, while sz counts hundredths of a point: 1050 gives 10.5. A value of 0 means
        // that no size was found.
        double size;
        // Looked up apart from the run. The first paragraph has no algn and "dist" is not
        // accepted, so the third paragraph's "ctr" decides and gives 2.
        int align;
    } cases[] = {
        {"<a:p><a:r><a:t>a</a:t></a:r><a:r><a:rPr b=\"1\"/><a:t>b</a:t></a:r></a:p>", 1, 0, 0, 0},
        {"<a:p><a:r><a:rPr b=\"1\"/><a:t>a</a:t></a:r><a:r><a:rPr i=\"1\"/><a:t>b</a:t></a:r></a:p>", 1, 0, 0, 0},
        {"<a:p><a:r><a:rPr sz=\"0\"/><a:t>a</a:t></a:r></a:p><a:p><a:r><a:rPr b=\"1\"/><a:t>b</a:t></a:r></a:p>", 0, 0,
         0, 0},
        {"<a:p><a:r><a:rPr b=\"TRUE\"/><a:t>a</a:t></a:r><a:r><a:rPr b=\"true\" sz=\"1050\"/><a:t>b</a:t></a:r></a:p>",
         1, 0, 10.5, 0},
        {"<a:p><a:r><a:t>a</a:t></a:r></a:p><a:p><a:pPr algn=\"dist\"/></a:p><a:p><a:pPr algn=\"ctr\"/><a:r><a:t>c</a:t>"
         "</a:r></a:p>",
         0, 0, 0, 2},
        {"<a:p><a:r><a:rPr sz=\"99999999999999999999\"/><a:t>a</a:t></a:r></a:p>", 0, 0, 4000, 0},  // clamped
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load_slide(slide_xml(text_box(c.paragraphs))).code, KSTV_OK);
        ASSERT_EQ(capture_.boxes.size(), 1u) << c.paragraphs;
        const kstv_pptx_box& b = capture_.boxes[0].record;
        EXPECT_EQ(b.bold, c.bold) << c.paragraphs;
        EXPECT_EQ(b.italic, c.italic) << c.paragraphs;
        EXPECT_DOUBLE_EQ(b.font_size, c.size) << c.paragraphs;
        EXPECT_EQ(b.align, c.align) << c.paragraphs;
    }
}

// A line break and the end of a paragraph each give one newline, and a field gives its stored
// text. The empty a:p in the middle therefore leaves two newlines in a row before "z".
TEST_F(PptxImport, TextJoinsParagraphsBreaksAndFields) {
    ASSERT_EQ(load_slide(slide_xml(text_box("<a:p><a:r><a:t>a</a:t></a:r><a:br/><a:fld type=\"slidenum\"><a:t>7</a:t>"
                                            "</a:fld></a:p><a:p/><a:p><a:r><a:t>z</a:t></a:r></a:p>")))
                  .code,
              KSTV_OK);
    ASSERT_EQ(capture_.boxes.size(), 1u);
    EXPECT_EQ(capture_.boxes[0].text, "a\n7\n\nz");
}

TEST_F(PptxImport, ShapeKindsAndColours) {
    // `nv` is added inside the p:cNvPr tag and must begin with a space. `sp_pr_tail` follows the
    // geometry and holds fill and outline.
    const auto sp = [](const std::string& prst, const std::string& sp_pr_tail, const std::string& nv = "") {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"s\"" + nv + "/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
               xfrm(0, 0, 10, 10) + "<a:prstGeom prst=\"" + prst + "\"/>" + sp_pr_tail + "</p:spPr></p:sp>";
    };
    // Has no preset geometry; being a connector is enough for it to be reported as a line.
    const std::string cxn =
        "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"4\" name=\"c\" kstvShape=\"9\" kstvDash=\"2\"/><p:cNvCxnSpPr/><p:nvPr/>"
        "</p:nvCxnSpPr><p:spPr>" +
        xfrm(0, 0, 10, 10) + "<a:ln><a:tailEnd type=\"triangle\"/></a:ln></p:spPr></p:cxnSp>";
    // The triangle comes first, so the others move up by one: index 0 is the roundRect, 1 the
    // ellipse, 2 the straightConnector1, 3 the line and 4 the connector.
    const std::string tree =
        sp("triangle", "") + sp("roundRect", "<a:solidFill><a:srgbClr val=\"ff0000\"/></a:solidFill>") +
        sp("ellipse", "<a:solidFill><a:srgbClr val=\"FF00001\"/></a:solidFill><a:ln><a:tailEnd type=\"arrow\"/></a:ln>") +
        sp("straightConnector1", "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"F00\"/></a:solidFill>"
                                 "<a:tailEnd type=\"none\"/></a:ln>") +
        sp("line", "<a:ln><a:headEnd type=\"stealth\"/></a:ln>", " kstv:kstvShape=\"12\"") + cxn;
    ASSERT_EQ(load_slide(slide_xml(tree)).code, KSTV_OK);
    ASSERT_EQ(capture_.shapes.size(), 5u);  // the triangle is not reported
    EXPECT_EQ(capture_.shapes[0].record.kind, 0);
    // Colours are alpha, red, green, blue from the top byte down. A colour without alpha is
    // opaque, and lower-case digits are accepted.
    EXPECT_EQ(capture_.shapes[0].record.fill, 0xFFFF0000u);
    EXPECT_EQ(capture_.shapes[1].record.kind, 1);  // an ellipse keeps its kind with a tail end
    // "FF00001" has seven digits and is not cut to six; a malformed colour gives 0, which is no
    // fill.
    EXPECT_EQ(capture_.shapes[1].record.fill, 0u);
    // A line without an arrow end is kind 2; "none" counts as no arrow. The next two are kind 3,
    // one with an arrow at its head and one at its tail.
    EXPECT_EQ(capture_.shapes[2].record.kind, 2);
    // Outline widths are stored in units of 12700 to the point.
    EXPECT_DOUBLE_EQ(capture_.shapes[2].record.line_width, 1.0);
    // The three-digit form "F00" is not accepted as a colour either.
    EXPECT_EQ(capture_.shapes[2].record.line, 0u);
    EXPECT_EQ(capture_.shapes[3].record.kind, 3);
    EXPECT_EQ(capture_.shapes[4].record.kind, 3);
    // One ext for each reported shape, in the same order, so exts[i] belongs to shapes[i].
    ASSERT_EQ(capture_.exts.size(), 5u);
    EXPECT_EQ(capture_.exts[3].shape, 12);  // namespaced attribute
    EXPECT_EQ(capture_.exts[4].shape, 0);   // connectors carry no shape kind
    EXPECT_EQ(capture_.exts[4].dash, 2);    // unqualified attribute of older files
}

TEST_F(PptxImport, TransitionKindsAndDetails) {
    // Zoom is read as the same kind as fade, and cut as no transition. The duration is taken from
    // dur with or without the p14 prefix. An unknown direction such as "q" falls back to 0, and an
    // advance time too large for an int becomes INT_MAX.
    struct Case {
        const char* xml;
        // `no_click` is the reverse of advClick: "0" and "false" set it, while "true" or a missing
        // attribute leaves it 0. `sound` needs only a p:sndAc element, even one without a usable
        // sound.
        int kind, direction, duration, advance, no_click, sound;
    } cases[] = {
        {"<p:transition><p:sndAc><p:stSnd><p:snd r:embed=\"\" name=\"s\"/></p:stSnd></p:sndAc></p:transition>", 0, 0, 0,
         0, 0, 1},
        {"<p:transition><p:zoom/></p:transition>", 1, 0, 0, 0, 0, 0},
        {"<p:transition><p:cut/></p:transition>", 0, 0, 0, 0, 0, 0},
        {"<p:transition></p:transition>", 0, 0, 0, 0, 0, 0},
        {"<p:transition advTm=\"5000\"/>", 0, 0, 0, 5000, 0, 0},
        {"<p:transition dur=\"400\" advClick=\"0\"><p:push dir=\"d\"/></p:transition>", 2, 3, 400, 0, 1, 0},
        {"<p:transition p14:dur=\"700\" advClick=\"false\" xmlns:p14=\"urn:p14\"><p:wipe dir=\"q\"/></p:transition>", 3,
         0, 700, 0, 1, 0},
        {"<p:transition advClick=\"true\" advTm=\"99999999999\"><p:fade/><p:sndAc/></p:transition>", 1, 0, 0, INT_MAX,
         0, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load_slide(slide_xml("", c.xml)).code, KSTV_OK);
        ASSERT_EQ(capture_.slides.size(), 1u);
        EXPECT_EQ(capture_.slides[0].transition, c.kind) << c.xml;
        // at() throws when no transition was reported, so a missing callback fails the test
        // instead of reading past the end.
        const kstv_pptx_transition& t = capture_.transitions.at(0).record;
        EXPECT_EQ(t.direction, c.direction) << c.xml;
        EXPECT_EQ(t.duration_ms, c.duration) << c.xml;
        EXPECT_EQ(t.advance_after_ms, c.advance) << c.xml;
        EXPECT_EQ(t.no_click_advance, c.no_click) << c.xml;
        EXPECT_EQ(t.has_sound, c.sound) << c.xml;
    }
}

// Only nodes with a kstvIndex are reported. The root, the node with just kstvBox and kstvClass,
// and the plain preset effect have none, which leaves four.
TEST_F(PptxImport, MarkedTimingNodesInEveryForm) {
    const std::string timing =
        "<p:timing xmlns:kstv=\"urn:kestova:presentation:2026\"><p:tnLst><p:par><p:cTn id=\"1\" nodeType=\"tmRoot\">"
        "<p:childTnLst>"
        "<p:par><p:cTn kstvIndex=\"2\"/></p:par>"
        "<p:par><p:cTn kstv:kstvIndex=\"1\" kstv:kstvBox=\"1\" kstv:kstvTrigger=\"AfterPrev\" dur=\"x\" "
        "kstv:kstvPath=\"0.1,0.2;0.3\"><p:childTnLst><p:cTn kstvIndex=\"5\" kstvPath=\"0.1 0.2 0.3 0.4\" "
        "kstvDelay=\"99999999999\"/></p:childTnLst></p:cTn></p:par>"
        "<p:par><p:cTn kstvBox=\"1\" kstvClass=\"2\"/></p:par>"
        "<p:par><p:cTn kstvIndex=\"3\" kstvClass=\"3\" kstvPath=\"0.5,0.5\"><p:childTnLst><p:animMotion "
        "origin=\"layout\" path=\"\"/></p:childTnLst></p:cTn></p:par>"
        "<p:par><p:cTn presetID=\"10\" presetClass=\"entr\" nodeType=\"clickEffect\"><p:childTnLst><p:animMotion "
        "origin=\"layout\" path=\"M 0 0 L 1 1\"><p:cBhvr><p:cTn dur=\"500\"/><p:tgtEl><p:spTgt spid=\"3\"/></p:tgtEl>"
        "</p:cBhvr></p:animMotion></p:childTnLst></p:cTn></p:par>"
        "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
    ASSERT_EQ(load_slide(slide_xml("", timing)).code, KSTV_OK);
    // They come in document order, a parent before the node nested in it, so the kstvIndex values
    // arrive as 2, 1, 5, 3.
    ASSERT_EQ(capture_.anims.size(), 4u);
    // The motion element of older files, without its behaviour, reads like the current form.
    EXPECT_EQ(capture_.anims[3].anim_class, 3);
    // The point comes from kstvPath "0.5,0.5"; the empty path of the a:animMotion adds nothing and
    // takes nothing away.
    EXPECT_EQ(capture_.anims[3].path_count, 1);
    const kstv_pptx_anim& a = capture_.anims[0];
    EXPECT_EQ(a.index, 2);
    EXPECT_EQ(a.is_box, 0);
    EXPECT_EQ(a.trigger, 0);
    // The default for a missing dur. The node after it has dur="x" and gets 0, so missing and
    // unreadable are two different cases.
    EXPECT_EQ(a.duration_ms, 500);
    EXPECT_EQ(a.path_count, 0);
    const kstv_pptx_anim& outer = capture_.anims[1];
    EXPECT_EQ(outer.index, 1);
    EXPECT_EQ(outer.is_box, 1);
    EXPECT_EQ(outer.trigger, 0);      // the trigger names are case-sensitive
    EXPECT_EQ(outer.duration_ms, 0);  // present but not a number
    // "0.1,0.2;0.3" holds one full pair; the single 0.3 at the end is dropped.
    EXPECT_EQ(outer.path_count, 1);
    const kstv_pptx_anim& inner = capture_.anims[2];
    EXPECT_EQ(inner.index, 5);
    // Spaces separate the numbers as well as commas and semicolons do, so the four values make the
    // points (0.1, 0.2) and (0.3, 0.4).
    EXPECT_EQ(inner.path_count, 2);
    EXPECT_FLOAT_EQ(inner.path[1].y, 0.4f);
    // A delay beyond the range of an int is clamped, not wrapped round to a negative one.
    EXPECT_EQ(inner.delay_ms, INT_MAX);
}

// A notes placeholder counts only when its type is written as "body". This is stricter than on
// slides, where one without a type is matched as body.
TEST_F(PptxImport, NotesComeFromTypedBodyPlaceholders) {
    const auto notes_sp = [](const std::string& ph, const std::string& text) {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"n\"/><p:cNvSpPr/><p:nvPr>" + ph +
               "</p:nvPr></p:nvSpPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></p:txBody></p:sp>";
    };
    // The second tree has two body placeholders around a slide image. Their texts are joined with
    // a newline and the text of the image is left out.
    struct Case {
        std::string tree;
        std::string notes;
    } cases[] = {
        {notes_sp("<p:ph idx=\"1\"/>", "untyped"), ""},
        {notes_sp("<p:ph type=\"body\"/>", "A") + notes_sp("<p:ph type=\"sldImg\"/>", "img") +
             notes_sp("<p:ph type=\"body\" idx=\"2\"/>", "B"),
         "A\nB"},
    };
    for (const Case& c : cases) {
        // The notes part is found through the slide's relationship, so neither its name nor the id
        // rId9 has to follow a pattern.
        std::vector<Part> parts =
            minimal_package({slide_xml("")}, {rels_xml(rel("rId9", "notesSlide", "../notesSlides/n.xml"))});
        parts.push_back({"ppt/notesSlides/n.xml",
                         "<p:notes xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                         "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>" +
                             c.tree + "</p:spTree></p:cSld></p:notes>"});
        ASSERT_EQ(load(parts).code, KSTV_OK);
        ASSERT_EQ(capture_.slides.size(), 1u);
        // Without any notes text the callback gets a null pointer and not an empty string.
        EXPECT_EQ(capture_.slides[0].has_notes, !c.notes.empty());
        EXPECT_EQ(capture_.slides[0].notes, c.notes);
    }
}

// The same slide is imported twice, first without a theme and then with one, so the change in the
// first shape's colour can come only from the theme part.
TEST_F(PptxImport, SchemeColoursResolveThroughTheWrittenTheme) {
    // The theme as the export writes it.
    TempDir other;
    // Taken from a real export, so the test follows the theme that the writer produces and not a
    // copy kept here.
    const std::string exported = (other / "t.pptx").string();
    ASSERT_EQ(kstv_fmt_export_pptx_v3(exported.c_str(), nullptr, 0, nullptr, 0, 1, nullptr), KSTV_OK);
    const std::string theme = read_entry(exported, "ppt/theme/theme1.xml");
    ASSERT_FALSE(theme.empty());
    const auto filled = [](const std::string& color) {
        return "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" +
               xfrm(0, 0, 10, 10) + "<a:prstGeom prst=\"rect\"/><a:solidFill>" + color + "</a:solidFill></p:spPr></p:sp>";
    };
    // Three names that the theme can resolve, then three entries that must give no colour: a name
    // that does not exist, one in the wrong case, and a system colour.
    const std::string tree = filled("<a:schemeClr val=\"accent1\"><a:lumMod val=\"50000\"/></a:schemeClr>") +
                             filled("<a:schemeClr val=\"tx1\"/>") + filled("<a:schemeClr val=\"bg2\"/>") +
                             filled("<a:schemeClr val=\"accent7\"/>") + filled("<a:schemeClr val=\"Accent1\"/>") +
                             filled("<a:sysClr val=\"window\" lastClr=\"FFFFFF\"/>");
    std::vector<Part> parts = minimal_package({slide_xml(tree)});
    ASSERT_EQ(load(parts).code, KSTV_OK);
    ASSERT_EQ(capture_.shapes.size(), 6u);
    EXPECT_EQ(capture_.shapes[0].record.fill, 0u);  // no theme in the package
    // The test adds the part alone, with no relationship pointing to it, and the colours must
    // resolve all the same.
    parts.push_back({"ppt/theme/theme1.xml", theme});
    ASSERT_EQ(load(parts).code, KSTV_OK);
    // accent1 comes out as the plain theme colour 4472C4, although the slide asks for lumMod
    // 50000: the modifier is not applied.
    const std::vector<uint32_t> want = {0xFF4472C4u, 0xFF000000u, 0xFFE7E6E6u, 0, 0, 0};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(capture_.shapes[i].record.fill, want[i]) << i;
}

// The order of choice for fill and outline: a colour or a:noFill in the shape itself comes first,
// then the reference in p:style, then nothing.
TEST_F(PptxImport, FillAndOutlineFromTheShapeItsStyleOrNothing) {
    TempDir other;
    const std::string exported = (other / "t.pptx").string();
    ASSERT_EQ(kstv_fmt_export_pptx_v3(exported.c_str(), nullptr, 0, nullptr, 0, 1, nullptr), KSTV_OK);
    const std::string theme = read_entry(exported, "ppt/theme/theme1.xml");
    const std::string red = "<a:srgbClr val=\"FF0000\"/>";
    // `val` is a text and not a number, so that a case can also pass something unreadable.
    const auto alpha = [](const char* val) { return std::string("<a:srgbClr val=\"FF0000\"><a:alpha val=\"") + val + "\"/></a:srgbClr>"; };
    // Outline and fill point to different accents, so mixing up the two references would show in
    // the result.
    const std::string style = "<p:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef>"
                              "<a:fillRef idx=\"1\"><a:schemeClr val=\"accent2\"/></a:fillRef></p:style>";
    struct Case {
        const char* name;
        std::string sp_pr, after;  // inside p:spPr after the geometry; after p:spPr
        uint32_t fill, line;
    };
    // Alpha counts to 100000 and is scaled to 255 with rounding: 50000 gives 127.5 and so 0x80,
    // 25000 gives 63.75 and so 0x40. Values outside the range are clamped and unreadable ones
    // count as opaque. An alpha of 0 keeps the red in the result, unlike the plain 0 that stands
    // for no fill. A style index of 0 means that the reference gives nothing.
    const std::vector<Case> cases = {
        {"nothing given", "", "", 0, 0},
        {"an empty a:ln", "<a:ln/>", "", 0, 0},
        {"own fill and line", "<a:solidFill>" + red + "</a:solidFill><a:ln><a:solidFill>" + red + "</a:solidFill></a:ln>", "",
         0xFFFF0000u, 0xFFFF0000u},
        {"half transparent", "<a:solidFill>" + alpha("50000") + "</a:solidFill>", "", 0x80FF0000u, 0},
        {"alpha of a scheme colour", "<a:solidFill><a:schemeClr val=\"accent1\"><a:alpha val=\"25000\"/></a:schemeClr></a:solidFill>",
         "", 0x404472C4u, 0},
        {"alpha out of range", "<a:solidFill>" + alpha("250000") + "</a:solidFill>", "", 0xFFFF0000u, 0},
        {"negative alpha", "<a:solidFill>" + alpha("-7") + "</a:solidFill>", "", 0x00FF0000u, 0},
        {"alpha not a number", "<a:solidFill>" + alpha("half") + "</a:solidFill>", "", 0xFFFF0000u, 0},
        {"the style's colours", "", style, 0xFFED7D31u, 0xFF4472C4u},
        {"own colours over the style's", "<a:solidFill>" + red + "</a:solidFill><a:ln><a:solidFill>" + red +
                                             "</a:solidFill></a:ln>", style, 0xFFFF0000u, 0xFFFF0000u},
        {"noFill over the style's", "<a:noFill/><a:ln><a:noFill/></a:ln>", style, 0, 0},
        {"style index 0", "", "<p:style><a:lnRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:lnRef>"
                              "<a:fillRef idx=\"0\"><a:schemeClr val=\"accent2\"/></a:fillRef></p:style>", 0, 0},
    };
    std::string tree;
    for (const Case& c : cases)
        tree += "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(0, 0, 10, 10) +
                "<a:prstGeom prst=\"rect\"/>" + c.sp_pr + "</p:spPr>" + c.after + "</p:sp>";
    std::vector<Part> parts = minimal_package({slide_xml(tree)});
    parts.push_back({"ppt/theme/theme1.xml", theme});
    ASSERT_EQ(load(parts).code, KSTV_OK);
    // All cases sit on one slide, and shape i is compared with case i. A shape left out would
    // shift the rest, so the count has to match first.
    ASSERT_EQ(capture_.shapes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(capture_.shapes[i].record.fill, cases[i].fill) << cases[i].name;
        EXPECT_EQ(capture_.shapes[i].record.line, cases[i].line) << cases[i].name;
    }
}

TEST_F(PptxImport, PicturesAndLinksFollowTheirRelationships) {
    // p:spPr is empty, so these pictures have no size, and the one that is reported has a width of
    // 0.
    const auto pic = [](const std::string& embed, const std::string& src_rect) {
        return "<p:pic><p:nvPicPr><p:cNvPr id=\"2\" name=\"p\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>"
               "<a:blip r:embed=\"" + embed + "\"/>" + src_rect + "</p:blipFill><p:spPr/></p:pic>";
    };
    const auto linked_box = [](const std::string& click) {
        return text_box("<a:p><a:r><a:rPr>" + click + "</a:rPr><a:t>go</a:t></a:r></a:p>");
    };
    // The edges of a:srcRect are kept within 0 to 100000: -5000 becomes 0, while 150000 and
    // 99999999999 become 100000.
    const std::string tree = pic("rId2", "<a:srcRect l=\"-5000\" r=\"150000\" t=\"99999999999\"/>") +
                             pic("rId3", "") + pic("rId9", "") + linked_box("<a:hlinkClick r:id=\"rId4\"/>") +
                             linked_box("<a:hlinkClick r:id=\"rId5\"/>") +
                             linked_box("<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=previousslide\"/>");
    // rId9 is left out, so the third picture finds no relationship, and rId3 points outside the
    // package. rId5 appears twice with different targets to show which one wins.
    std::vector<Part> parts = minimal_package(
        {slide_xml(tree)}, {rels_xml(rel("rId2", "image", "../media/image1.JPEG") +
                                     rel("rId3", "image", "http://example.com/x.png", true) +
                                     rel("rId4", "slide", "slide2.xml") +
                                     rel("rId5", "hyperlink", "https://example.com/a?b&amp;c", true) +
                                     rel("rId5", "hyperlink", "https://second.example/", true))});
    // Not a real image: the import hands the bytes on without decoding them. The upper-case
    // extension has to come back in lower case.
    parts.push_back({"ppt/media/image1.JPEG", "jpegbytes"});
    ASSERT_EQ(load(parts).code, KSTV_OK);
    ASSERT_EQ(capture_.pictures.size(), 1u);  // the linked and the missing picture are skipped
    const Picture& p = capture_.pictures[0];
    EXPECT_EQ(p.ext, "jpeg");
    EXPECT_EQ(p.bytes, "jpegbytes");
    EXPECT_EQ(p.crop.left, 0);
    EXPECT_EQ(p.crop.right, 100000);
    EXPECT_EQ(p.crop.top, 100000);
    EXPECT_DOUBLE_EQ(p.record.cx, 0);
    ASSERT_EQ(capture_.boxes.size(), 3u);
    EXPECT_FALSE(capture_.boxes[0].has_link);  // an internal target is no link
    // The ampersand was written as an entity in the relationship and arrives decoded.
    EXPECT_EQ(capture_.boxes[1].link, "https://example.com/a?b&c");  // the first of duplicate ids
    // This link has an empty r:id; the target comes from the jump named in `action`.
    EXPECT_EQ(capture_.boxes[2].link, "#prev");
}

TEST_F(PptxImport, CustomShowsAndNotesMasterFromThePrePass) {
    std::vector<Part> parts = minimal_package({slide_xml(""), slide_xml("")});
    // The closing tag is replaced by the added elements and a new closing tag, which puts them
    // inside p:presentation after the slide list.
    for (Part& p : parts)
        if (p.name == "ppt/presentation.xml")
            p.data.replace(p.data.find("</p:presentation>"), std::string::npos,
                           "<p:sldSz cx=\"0\" cy=\"5000000.6\"/><p:custShowLst><p:custShow name=\"A\" id=\"0\"><p:sldLst>"
                           "<p:sld r:id=\"rId3\"/><p:sld r:id=\"rId99\"/><p:sld r:id=\"rId2\"/></p:sldLst></p:custShow>"
                           "<p:custShow id=\"1\"><p:sldLst><p:sld r:id=\"rId42\"/></p:sldLst></p:custShow>"
                           "</p:custShowLst></p:presentation>");
    parts.push_back({"ppt/notesMasters/notesMaster1.xml",
                     "<p:notesMaster xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                     "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>"
                     "<p:sp><p:nvSpPr><p:nvPr><p:ph type=\"hdr\"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>" +
                         std::string(600, 'h') +
                         "</a:t></a:r></a:p></p:txBody></p:sp>"
                         "<p:sp><p:nvSpPr><p:nvPr><p:ph type=\"sldNum\"/></p:nvPr></p:nvSpPr></p:sp>"
                         "</p:spTree></p:cSld></p:notesMaster>"});
    const GeomResult r = load(parts);
    ASSERT_EQ(r.code, KSTV_OK);
    // A width of 0 is not usable and falls back to the default, while the height from the same
    // element is kept.
    EXPECT_EQ(r.cx, 9144000);
    // The fraction is accepted and rounded: 5000000.6 becomes 5000001.
    EXPECT_EQ(r.cy, 5000001);
    ASSERT_EQ(capture_.shows.size(), 2u);
    EXPECT_EQ(capture_.shows[0].name, "A");
    // rId3 is slide 1 and rId2 is slide 0, kept in the order of the show and not of the deck.
    // rId99 matches no slide and is dropped.
    EXPECT_EQ(capture_.shows[0].slides, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(capture_.shows[1].name, "");
    // None of this show's ids matches a slide. It is still reported, with a null list, and with an
    // empty name because the attribute is missing.
    EXPECT_TRUE(capture_.shows[1].null_slides);
    EXPECT_EQ(r.notes_master.present, 1);
    // The placeholder has no text at all; that it exists is enough to set the flag.
    EXPECT_EQ(r.notes_master.slide_number, 1);
    // The 600 characters are cut to 511, which leaves room for the terminator.
    EXPECT_EQ(std::strlen(r.notes_master.header), 511u);
    EXPECT_EQ(r.notes_master.footer[0], '\0');
}

TEST(PptxSlots, ArmedSlotsStayOnTheirThreadAndAcrossImports) {
    TempDir dir;
    const std::string path = (dir / "d.pptx").string();
    Deck deck;
    ASSERT_EQ(deck.write(path, nullptr), KSTV_OK);
    Capture here;
    // Armed by hand and not through ArmedImport, since the test needs to import once more after
    // disarming, in the same scope.
    kstv_pptx_import_motion_arm(Capture::on_transition, Capture::on_anim, nullptr, &here);
    int slides = 0;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(kstv_fmt_import_pptx_v3(path.c_str(), Capture::on_box, nullptr, &here, &slides, nullptr), KSTV_OK);
    // Two imports of one deck after a single arming: an import does not use up the slots, so each
    // of them adds its three transitions and three animations.
    EXPECT_EQ(here.transitions.size(), 6u);
    EXPECT_EQ(here.anims.size(), 6u);
    Capture there;
    // This thread has armed nothing, so its import must report no transitions. The join comes
    // before `there` is read, which keeps the two threads from touching it at once.
    std::thread([&] {
        ASSERT_EQ(kstv_fmt_import_pptx_v3(path.c_str(), Capture::on_box, nullptr, &there, &slides, nullptr), KSTV_OK);
    }).join();
    EXPECT_TRUE(there.transitions.empty());
    // Boxes still arrive, because on_box is passed as an argument of the import and does not
    // depend on the slots.
    EXPECT_EQ(there.boxes.size(), 3u);
    kstv_pptx_import_motion_disarm();
    Capture after;
    // The same import on the thread that was armed before: after disarming, nothing is reported
    // through the slots any more.
    ASSERT_EQ(kstv_fmt_import_pptx_v3(path.c_str(), Capture::on_box, nullptr, &after, &slides, nullptr), KSTV_OK);
    EXPECT_TRUE(after.transitions.empty());
}

}  // namespace
}  // namespace kstv::test::pptx

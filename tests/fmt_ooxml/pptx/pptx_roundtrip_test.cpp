// The full export read back through the presentation program's own sequence of imports: _geom
// with every slot armed, then _fx for the effects and _meta for the properties.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "pptx_deck.hpp"
#include "pptx_fixture.hpp"

namespace kstv::test::pptx {
namespace {

// Exports one deck to a temporary file and compares what several importers hand back with literal
// expected values. The fixture writes the file before each test body, and Capture, passed as the
// callbacks' user pointer, gathers the records into vectors that are examined once the import has
// returned. Positions and sizes travel as fractions of the slide, so the helpers scale them by the
// slide's width and height in EMU before comparing. The last test stands apart from the fixture
// and writes its own one-box file.
constexpr double kW = 12192000, kH = 6858000;

// Compares in EMU rather than in fractions, since a fraction that passed through whole EMU can be
// off by part of a unit. One EMU across kW is a fraction of about 8.2e-8.
void expect_emu(double got, double want, double dimension, const char* what) {
    EXPECT_LE(std::fabs(got * dimension - want * dimension), 1.0) << what << " " << got << " vs " << want;
}

// A template because boxes, shapes, pictures and tables are different record types that share only
// the field names x, y, cx and cy.
template <class R>
void expect_rect(const R& got, double x, double y, double cx, double cy) {
    expect_emu(got.x, x, kW, "x");
    expect_emu(got.y, y, kH, "y");
    expect_emu(got.cx, cx, kW, "cx");
    expect_emu(got.cy, cy, kH, "cy");
}

class RoundTrip : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test reads a file that was not
    // written. A successful export must also leave the error record empty.
    void SetUp() override {
        path_ = (dir_ / "deck.pptx").string();
        kstv_error e{};
        ASSERT_EQ(deck_.write(path_, &e), KSTV_OK) << e.message;
        EXPECT_EQ(e.code, 0);
        EXPECT_STREQ(e.message, "");
    }
    TempDir dir_;
    Deck deck_;
    std::string path_;
};

TEST_F(RoundTrip, GeomImportGivesBackEveryRecordInOrder) {
    Capture c;
    const GeomResult r = import_geom(path_, c);
    ASSERT_EQ(r.code, KSTV_OK) << r.error.message;
    EXPECT_EQ(r.slides, 3);
    EXPECT_EQ(r.cx, 12192000);
    EXPECT_EQ(r.cy, 6858000);

    // Custom shows come before the first slide. Within a slide the order is the slide itself, its
    // transition, animations, pictures, shapes, tables and then boxes. Each shape is a geom
    // followed at once by its ext, and each box is followed by its body, so records at the same
    // index belong together. The entries add up to the vector sizes asserted below, for example
    // four geom for four shapes.
    const std::vector<std::string> order = {
        "show", "show",
        "slide", "transition", "anim", "anim", "crop", "geom", "ext", "geom", "ext", "box", "body",
        "slide", "transition", "anim", "geom", "ext", "geom", "ext", "table", "box", "body",
        "slide", "transition", "crop", "box", "body"};
    EXPECT_EQ(c.order, order);

    // The sizes are asserted, not just expected, because the lines after them index into the
    // vectors.
    ASSERT_EQ(c.boxes.size(), 3u);
    const Box& b0 = c.boxes[0];
    expect_rect(b0.record, 0.1, 0.2, 0.5, 0.25);
    EXPECT_EQ(b0.text, "a\nb\n");
    EXPECT_DOUBLE_EQ(b0.record.font_size, 24);
    EXPECT_EQ(b0.record.bold, 1);
    EXPECT_EQ(b0.record.italic, 0);
    EXPECT_EQ(b0.record.has_color, 1);
    EXPECT_EQ(b0.record.color, 0xFF112233u);
    EXPECT_EQ(b0.font, "Arial & Co");
    EXPECT_EQ(b0.record.align, 2);
    EXPECT_EQ(b0.link, "https://example.com/?a=1&b=2");
    const Box& b1 = c.boxes[1];
    EXPECT_EQ(b1.record.slide, 1);
    EXPECT_EQ(b1.text, "Title <x>");
    EXPECT_DOUBLE_EQ(b1.record.font_size, 10.5);
    EXPECT_EQ(b1.record.italic + b1.record.strike, 2);
    EXPECT_EQ(b1.record.underline, 2);  // a double line
    EXPECT_EQ(b1.record.has_color, 0);
    // An unset font comes back as a null pointer, not as an empty string. The pointer is only
    // compared with null here; the name itself is checked through the captured string, as for b0.
    EXPECT_FALSE(b1.record.font != nullptr);
    EXPECT_EQ(b1.record.align, 4);
    EXPECT_EQ(b1.link, "#next");
    EXPECT_EQ(c.boxes[2].link, "#prev");
    EXPECT_EQ(c.boxes[2].record.align, 0);

    ASSERT_EQ(c.bodies.size(), 3u);
    EXPECT_EQ(c.bodies[0].direction, 2);
    EXPECT_EQ(c.bodies[0].columns, 3);
    EXPECT_EQ(c.bodies[1].direction, 1);
    EXPECT_EQ(c.bodies[1].columns, 16);  // 99 is beyond what a body can hold
    EXPECT_EQ(c.bodies[2].direction, 0);
    EXPECT_EQ(c.bodies[2].columns, 1);

    ASSERT_EQ(c.shapes.size(), 4u);
    const Shape& s0 = c.shapes[0];
    // The left edge is negative and the right edge lies at -0.1 + 1.3 = 1.2, so neither side may
    // be clamped to the slide.
    expect_rect(s0.record, -0.1, 0.2, 1.3, 0.1);  // kept partly off the slide
    EXPECT_EQ(s0.record.kind, 0);
    EXPECT_EQ(s0.record.fill, 0xFF00FF00u);
    EXPECT_EQ(s0.record.line, 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(s0.record.line_width, 0.75);
    EXPECT_EQ(s0.geom.rotation, 5400000);
    EXPECT_EQ(s0.geom.flip_h, 1);
    EXPECT_EQ(s0.geom.flip_v, 0);
    EXPECT_EQ(c.shapes[1].record.kind, 1);
    EXPECT_EQ(c.shapes[1].record.line, 0u);
    const Shape& s2 = c.shapes[2];
    EXPECT_EQ(s2.record.kind, 3);
    EXPECT_EQ(s2.record.line, 0xFF000000u);
    EXPECT_DOUBLE_EQ(s2.record.line_width, 2);
    // Compared directly and not through expect_emu, whose tolerance of one EMU could not tell a
    // size of 0 from a size of 1.
    EXPECT_NEAR(s2.record.cy * kH, 1.0, 1e-6);  // a size of 0 becomes 1 EMU
    EXPECT_EQ(s2.geom.flip_v, 1);
    EXPECT_EQ(c.shapes[3].record.kind, 0);  // the caller's own kind is a rectangle in the file
    EXPECT_EQ(c.shapes[3].record.fill, 0xFF102030u);

    ASSERT_EQ(c.exts.size(), 4u);
    EXPECT_EQ(c.exts[0].dash, 1);
    EXPECT_EQ(c.exts[0].shape, 0);
    EXPECT_EQ(c.exts[1].dash + c.exts[1].shape + c.exts[1].arrow_end, 0);
    EXPECT_EQ(c.exts[2].arrow_end, 1) << "the arrow's tail end, read as a file's line end";
    EXPECT_EQ(c.exts[2].arrow_start, 0);
    EXPECT_EQ(c.exts[3].shape, 7);
    EXPECT_EQ(c.exts[3].dash, 2);
    EXPECT_EQ(c.exts[3].arrow_start, 1);
    EXPECT_EQ(c.exts[3].arrow_end, 3);

    ASSERT_EQ(c.pictures.size(), 2u);
    // The picture must come back byte for byte, so the export may not re-encode it.
    EXPECT_EQ(c.pictures[0].bytes, deck_.png);
    EXPECT_EQ(c.pictures[0].ext, "png");
    expect_rect(c.pictures[0].record, 0.6, 0.1, 0.3, 0.3);
    EXPECT_EQ(c.pictures[0].crop.left, 1000);
    EXPECT_EQ(c.pictures[0].crop.top, 2000);
    EXPECT_EQ(c.pictures[0].crop.right, 3000);
    EXPECT_EQ(c.pictures[0].crop.bottom, 4000);
    EXPECT_EQ(c.pictures[1].record.slide, 2);
    EXPECT_EQ(c.pictures[1].bytes, deck_.jpg);
    EXPECT_EQ(c.pictures[1].ext, "jpg");
    EXPECT_EQ(c.pictures[1].crop.left + c.pictures[1].crop.bottom, 0);

    ASSERT_EQ(c.tables.size(), 1u);
    const Table& t = c.tables[0];
    EXPECT_EQ(t.record.slide, 1);
    EXPECT_EQ(t.record.rows, 2);
    EXPECT_EQ(t.record.cols, 3);
    expect_rect(t.record, 0.1, 0.3, 0.6, 0.3);
    // Cells without text are delivered too, so 2 rows by 3 columns give 6 entries. Entry 4 shows
    // why that matters: its text is empty, yet it carries a fill.
    ASSERT_EQ(t.cells.size(), 6u);
    EXPECT_EQ(t.texts, (std::vector<std::string>{"Head", "two\nlines", "", "x & y", "", "last"}));
    EXPECT_EQ(t.cells[0].bold, 1);
    EXPECT_EQ(t.cells[0].has_fill, 1);
    EXPECT_EQ(t.cells[0].fill, 0xFFDDEEFFu);
    EXPECT_EQ(t.cells[0].border, 0xFF808080u);
    EXPECT_EQ(t.cells[1].border, 0xFFFF0000u);
    EXPECT_EQ(t.cells[1].has_fill, 0);
    EXPECT_EQ(t.cells[4].has_fill, 1);
    EXPECT_EQ(t.cells[4].fill, 0xFF00FF00u);

    ASSERT_EQ(c.slides.size(), 3u);
    EXPECT_EQ(c.slides[0].transition, 2);
    // The empty middle paragraph of the notes must survive as a blank line.
    EXPECT_EQ(c.slides[0].notes, "Line 1\n\nLine 3");
    EXPECT_EQ(c.slides[1].transition, 1);
    // A slide without notes is told apart by this flag, not by an empty notes string.
    EXPECT_FALSE(c.slides[1].has_notes);
    EXPECT_EQ(c.slides[2].transition, 0);
    EXPECT_EQ(c.slides[2].notes, "x");

    ASSERT_EQ(c.transitions.size(), 3u);
    const kstv_pptx_transition& t0 = c.transitions[0].record;
    EXPECT_EQ(t0.direction, 3);
    EXPECT_EQ(t0.duration_ms, 400);
    EXPECT_EQ(t0.no_click_advance, 1);
    EXPECT_EQ(t0.has_sound, 0);
    const kstv_pptx_transition& t1 = c.transitions[1].record;
    EXPECT_EQ(t1.advance_after_ms, 5000);
    EXPECT_EQ(t1.has_sound, 1);
    // A transition can have a sound with no name, so has_sound must be tested separately from the
    // pointer.
    EXPECT_EQ(t1.sound_name, nullptr);
    EXPECT_EQ(c.transitions[2].slide, 2);
    EXPECT_EQ(c.transitions[2].record.advance_after_ms + c.transitions[2].record.has_sound, 0);

    ASSERT_EQ(c.anims.size(), 3u);
    const kstv_pptx_anim& a0 = c.anims[0];
    EXPECT_EQ(a0.slide, 0);
    EXPECT_EQ(a0.is_box, 0);
    EXPECT_EQ(a0.index, 1);
    EXPECT_EQ(a0.duration_ms, 750);
    EXPECT_EQ(a0.effect, 4);
    const kstv_pptx_anim& a1 = c.anims[1];
    EXPECT_EQ(a1.is_box, 1);
    EXPECT_EQ(a1.trigger, 2);
    EXPECT_EQ(a1.delay_ms, 250);
    EXPECT_EQ(a1.anim_class, 3);
    // Asserted before the loop, which reads exactly three points through a1.path.
    ASSERT_EQ(a1.path_count, 3);
    for (int i = 0; i < 3; ++i) {
        // The points are compared with the deck's own input, with some slack because the file
        // holds a motion path as decimal text.
        EXPECT_NEAR(a1.path[i].x, deck_.anims[1].path[i].x, 1e-5);
        EXPECT_NEAR(a1.path[i].y, deck_.anims[1].path[i].y, 1e-5);
    }
    const kstv_pptx_anim& a2 = c.anims[2];
    EXPECT_EQ(a2.slide, 1);
    EXPECT_EQ(a2.trigger, 1);
    EXPECT_EQ(a2.delay_ms, 0);      // negative delays are written as 0
    EXPECT_EQ(a2.duration_ms, 500);  // and no duration as 500
    EXPECT_EQ(a2.anim_class, 1);
    EXPECT_EQ(a2.effect, 12);

    ASSERT_EQ(c.shows.size(), 2u);
    EXPECT_EQ(c.shows[0].name, "Short & sweet");
    EXPECT_EQ(c.shows[0].slides, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(c.shows[1].name, "");
    // A show whose only slides are invalid is still reported, but its slide list is null, so a
    // callback has to check the pointer before reading it.
    EXPECT_TRUE(c.shows[1].null_slides);  // slide 7 does not exist

    // The notes master comes back in the import's result and not through a callback, which is why
    // it has no entry in the order list.
    EXPECT_EQ(r.notes_master.present, 1);
    EXPECT_EQ(r.notes_master.slide_number, 1);
    EXPECT_STREQ(r.notes_master.header, "Head & er");
    EXPECT_STREQ(r.notes_master.footer, "Foot");
}

TEST_F(RoundTrip, EffectsAndPropertiesReadBack) {
    Capture c;
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_import_pptx_fx(path_.c_str(), Capture::on_box_fx, Capture::on_shape, &c, &e), KSTV_OK);
    ASSERT_EQ(c.effects.size(), 3u);
    EXPECT_TRUE(c.boxes.empty());  // the effects callback replaces the plain one
    EXPECT_EQ(c.shapes.size(), 4u);
    const kstv_pptx_box_fx& fx = c.effects[0].fx;
    EXPECT_EQ(fx.shadow, 1);
    // DrawingML stores a shadow's offset as a distance and an angle. Here dx 2 and dy 3 become
    // about 3.606 at 56.31 degrees, and turning the rounded values back needs a small tolerance.
    EXPECT_NEAR(fx.shadow_dx, 2.0, 1e-3);
    EXPECT_NEAR(fx.shadow_dy, 3.0, 1e-3);
    EXPECT_NEAR(fx.shadow_blur, 4.0, 1e-3);
    // The alpha byte is checked exactly although DrawingML writes it as a percentage: 0x80 is
    // 128/255, about 50.196 %, and has to round back to 128.
    EXPECT_EQ(fx.shadow_color, 0x80FF0000u);
    EXPECT_DOUBLE_EQ(fx.baseline, 0.3);
    EXPECT_DOUBLE_EQ(fx.spacing, -1.5);
    EXPECT_EQ(fx.highlight, 0xFFFFFF00u);
    EXPECT_EQ(fx.small_caps, 1);
    EXPECT_EQ(c.effects[0].box.text, "a\nb\n");
    EXPECT_EQ(c.effects[1].fx.shadow, 0);
    EXPECT_EQ(c.effects[1].fx.highlight + c.effects[1].fx.small_caps, 0u);
    EXPECT_DOUBLE_EQ(c.effects[2].fx.baseline, -0.25);

    kstv_pptx_meta meta;
    // Filled with a nonzero pattern so that a field the import leaves unwritten cannot pass for an
    // empty or finished string.
    std::memset(&meta, 0x55, sizeof meta);
    ASSERT_EQ(kstv_fmt_import_pptx_meta(path_.c_str(), &meta, &e), KSTV_OK);
    EXPECT_STREQ(meta.title, "T <&>");
    EXPECT_STREQ(meta.creator, "Ana");
    EXPECT_STREQ(meta.subject, "Subj");
    EXPECT_STREQ(meta.keywords, "k1, k2");
    EXPECT_STREQ(meta.description, "Desc");
    EXPECT_STREQ(meta.language, "es-ES");
    // The properties carry the time of writing, not a fixed date.
    const std::string core = read_entry(path_, "docProps/core.xml");
    // The text starts right after this tag, so the search includes the attribute and the closing
    // bracket.
    const std::string tag = "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
    const std::size_t at = core.find(tag);
    ASSERT_NE(at, std::string::npos);
    // A UTC stamp in this form has 20 characters, as in 2001-02-03T04:05:06Z, so the last one must
    // be the Z.
    const std::string stamp = core.substr(at + tag.size(), 20);
    char year[5] = {};
    const std::time_t now = std::time(nullptr);
    // Uses gmtime because the stamp is in UTC; local time could give another year near its turn.
    std::strftime(year, sizeof year, "%Y", std::gmtime(&now));
    EXPECT_EQ(stamp.substr(0, 4), year) << stamp;
    EXPECT_EQ(stamp.back(), 'Z') << stamp;
}

TEST_F(RoundTrip, OlderEntryPointsSeeTheSameSlides) {
    // The import takes a plain function pointer, so the callback is a static member that finds its
    // object through the user pointer. Prefixing the slide number lets one list check both the
    // slide and the text.
    struct V1 {
        std::vector<std::string> texts;
        static void on(int slide, double, double, double, double, const char* text, void* user) {
            static_cast<V1*>(user)->texts.push_back(std::to_string(slide) + ":" + text);
        }
    } v1;
    // Starts at a value no import can report, so a count that was never written shows up.
    int slides = -1;
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_import_pptx(path_.c_str(), V1::on, &v1, &slides, &e), KSTV_OK);
    EXPECT_EQ(slides, 3);
    EXPECT_EQ(v1.texts, (std::vector<std::string>{"0:a\nb\n", "1:Title <x>", "2:plain"}));

    Capture c;
    ASSERT_EQ(kstv_fmt_import_pptx_v4(path_.c_str(), Capture::on_box, Capture::on_shape, Capture::on_picture,
                                      Capture::on_slide, &c, &slides, &e),
              KSTV_OK);
    EXPECT_EQ(c.boxes.size(), 3u);
    EXPECT_EQ(c.shapes.size(), 4u);
    EXPECT_EQ(c.pictures.size(), 2u);
    EXPECT_EQ(c.slides.size(), 3u);
    EXPECT_TRUE(c.anims.empty() && c.tables.empty() && c.exts.empty());  // nothing armed
}

// Text that is not valid XML character data still gives a file that opens, with the text kept
// as far as XML can carry it.
TEST(PptxText, ControlBytesAndBrokenUtf8StillReopen) {
    TempDir dir;
    const std::string path = (dir / "odd.pptx").string();
    kstv_pptx_box box{};
    // The literal is split because B and C are hexadecimal digits: written in one piece, \x01B
    // would be read as a single escape. Byte 01 is not allowed in XML 1.0, and FF and FE never
    // occur in UTF-8.
    box.text = "A\x01" "B\xff\xfe" "C";
    box.cx = box.cy = 0.5;
    box.font = "F\x02";
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_pptx_v3(path.c_str(), &box, 1, nullptr, 0, 1, &e), KSTV_OK) << e.message;
    Capture c;
    int slides = 0;
    // Null stands in for the shape callback, as only the box matters here.
    ASSERT_EQ(kstv_fmt_import_pptx_v3(path.c_str(), Capture::on_box, nullptr, &c, &slides, &e), KSTV_OK);
    ASSERT_EQ(c.boxes.size(), 1u);
    // Only the valid characters at both ends are checked, which leaves open what takes the place
    // of the bad bytes.
    EXPECT_NE(c.boxes[0].text.find('A'), std::string::npos);
    EXPECT_NE(c.boxes[0].text.find('C'), std::string::npos);
}

}  // namespace
}  // namespace kstv::test::pptx

// Slides whose elements hold what a damaged or hostile file could put in the model: each paints
// without a crash or an out-of-bounds read (the sanitizers watch), and what it draws stays
// bounded: the dash walk is capped, a picture that does not match its size is skipped.
#include <cmath>
#include <limits>

#include "canvas_record.hpp"

namespace kestova::slides::test {
namespace {

// Runs a table of cases in which one function plants bad values in slide 0 and the window, and a
// second judges the recorded drawing calls. In between, the slide, the comments pane and the notes
// pane are painted under one recorder, so a count covers the calls of all three. Two cases have an
// empty check: there it is enough that painting returns. The window and the recorder are built
// anew for each case, so no planted value reaches the next one.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct HostileCase {
    const char* name;
    // Runs after reset_window and before painting, so its values are the ones the paint meets. The
    // slide it gets is slide 0 of the window it gets.
    std::function<void(Slide&, MainWindow&)> make;
    std::function<void(const Calls&)> check;
};

size_t count(const Calls& r, const std::string& fn) { return r.of(fn).size(); }

TEST(HostileSlides, PaintWithoutCrashAndWithinBounds) {
    const std::vector<HostileCase> cases = {
        {"a dashed line 10^9 slide widths long",
         [](Slide& s, MainWindow&) {
             Shape line;
             line.kind = 3;
             line.dash = 1;
             // Still a finite float once scaled to pixels, so a test for infinity alone would let
             // it through; the cap on pieces has to end the walk.
             line.w = 1e9f;
             line.h = 0.1f;
             s.shapes = {line};
         },
         [](const Calls& r) { EXPECT_EQ(count(r, "line"), 50000u) << "100000 pieces, every other one drawn"; }},
        {"a dashed rectangle 10^9 slide widths wide",
         [](Slide& s, MainWindow&) {
             Shape rect;
             rect.dash = 1;
             // Only the top and bottom edges are this long. The sides end well before the cap, so
             // the check is an upper limit of four full walks, not an exact count.
             rect.w = 1e9f;
             rect.h = 0.2f;
             s.shapes = {rect};
         },
         [](const Calls& r) { EXPECT_LE(count(r, "line"), 4u * 50000u); }},
        {"a picture whose pixel list is one short",
         [](Slide& s, MainWindow&) {
             Picture p;
             p.w = p.h = 0.5f;
             p.px_width = p.px_height = 64;
             // 4095 values where 64 x 64 needs 4096: reading the last pixel would go one past the
             // end.
             p.pixels.assign(64 * 64 - 1, 0xFFFF0000);
             s.pictures = {p};
         },
         [](const Calls& r) { EXPECT_EQ(count(r, "image"), 0u); }},
        {"crops of 1.5 and -0.5",
         [](Slide& s, MainWindow&) {
             Picture p;
             p.w = p.h = 0.5f;
             p.px_width = p.px_height = 8;
             p.pixels.assign(64, 0xFF00FF00);
             // Starts half a picture beyond the far edge, so no source pixel is left to draw.
             p.crop_x = p.crop_y = 1.5f;
             Picture q = p;
             q.crop_x = q.crop_y = -0.5f;
             // Spans -0.5 to 1.0; the part inside the picture is 0 to 1, which is the full 8 x 8
             // that the check expects as the only image.
             q.crop_w = q.crop_h = 1.5f;
             s.pictures = {p, q};
         },
         [](const Calls& r) {
             ASSERT_EQ(count(r, "image"), 1u);
             EXPECT_EQ(r.of("image")[0].width, 8);
             EXPECT_EQ(r.of("image")[0].height, 8);
         }},
        {"a table claiming 3 x 2 with four cells",
         [](Slide& s, MainWindow&) {
             Table t;
             t.rows = 3;
             t.cols = 2;
             // Six cells are claimed and four exist, so an index worked out from rows and columns
             // can pass the end of the list.
             t.cells.resize(4);
             for (TableCell& cell : t.cells) cell.text = "x";
             s.tables = {t};
         },
         [](const Calls& r) { EXPECT_EQ(r.texts("x").size(), 4u); }},
        {"replies whose parent points past the list or at a reply",
         [](Slide& s, MainWindow& w) {
             Comment top, lost, nested;
             top.author = "A";
             lost.parent = 1000000;
             lost.text = "lost";
             // Index 1 is the lost comment, itself a reply, so this one hangs from a parent that
             // is not a thread of its own.
             nested.parent = 1;
             nested.text = "nested";
             s.comments = {top, lost, nested};
             w.comments_visible = true;
         },
         [](const Calls& r) {
             for (const std::string& t : r.all_texts()) EXPECT_EQ(t.find("lost"), std::string::npos) << t;
         }},
        {"geometry that is not a number or not finite",
         [](Slide& s, MainWindow&) {
             Shape a;
             a.x = kNaN;
             a.w = kInf;
             a.h = 0.2f;
             Shape b;
             b.kind = 9;
             b.w = b.h = kNaN;
             Shape c;
             c.kind = 2;
             c.w = 0.1f;
             c.h = kInf;
             c.rotation = kNaN;
             TextBox box = make_text_box(kNaN, 0.1f, kInf, 0.5f, "text\nmore", 20, false, 0, 0xFF000000);
             box.line_spacing = kNaN;
             // A valid integer, but far too large to loop over or allocate for column by column.
             box.columns = 1 << 30;
             s.shapes = {a, b, c};
             s.boxes = {box};
         },
         [](const Calls&) {}},
        {"sizes and counts far beyond any slide",
         [](Slide& s, MainWindow&) {
             // One word of 2000 letters without a break, then 20001 line ends: wrapping has no
             // space to cut at, and the line count is huge.
             TextBox box = make_text_box(0.1f, 0.1f, 0.5f, 0.5f, std::string(2000, 'W') + "\n" + std::string(20000, '\n'),
                                         20, false, 0, 0xFF000000);
             box.indent_level = 1 << 30;
             box.space_after = 1e30f;
             box.columns = 4;
             box.list_style = 2;
             TextRun run;
             run.text = box.text;
             run.spacing = 1e30f;
             run.font_size = 1e6f;
             box.runs = {run};
             WordArt art;
             art.text = std::string(3000, 'A');
             art.font_size = 1e30f;
             s.boxes = {box};
             s.word_arts = {art};
             s.notes = std::string(200000, 'n');
         },
         [](const Calls& r) {
             for (const Call& c : r.calls()) {
                 if (c.fn.rfind("text", 0) == 0) {
                     // A NaN fails this comparison too, so it cannot slip through as a small
                     // value.
                     EXPECT_LT(c.v[2], 65536.0f) << "text the canvas cannot draw is left out";
                 }
             }
         }},
        {"indices left from an older paint",
         [](Slide& s, MainWindow& w) {
             s.boxes = {make_text_box(0.1f, 0.1f, 0.5f, 0.2f, "short", 20, false, 0, 0xFF000000)};
             s.shapes = {Shape{}};
             s.shapes[0].w = s.shapes[0].h = 0.1f;
             w.selected_box = 0;
             // Far beyond the five bytes of "short", and too large for 32 bits, so narrowing it
             // would change the value.
             w.caret = uint64_t{1} << 40;
             w.selection_anchor = int64_t{1} << 50;
             w.text_press_box = 7;
             // Index 0 exists and the other two do not: the bad entries have to be skipped without
             // giving up on the list.
             w.selected_shapes = {0, 5, 99};
             w.selected_picture = 3;
             w.crop_mode = true;
             w.crop_picture = 3;
             w.selected_comment = 12;
             w.drag_mode = 5;
             w.drop_index = 999;
         },
         [](const Calls& r) { EXPECT_EQ(r.texts("short").size(), 1u); }},
        {"text that is not UTF-8",
         [](Slide& s, MainWindow& w) {
             TextBox box = make_text_box(0.1f, 0.1f, 0.5f, 0.5f, "\xC3\n\xE2\x82\n\x80\x80\xFF", 20, false, 0, 0xFF000000);
             box.small_caps = true;
             box.runs = {TextRun{}};
             box.runs[0].text = "\xC3\n\xE2";  // shorter than the text
             s.boxes = {box};
             WordArt art;
             art.text = "\xF0\x9F";
             s.word_arts = {art};
             s.notes = "\xE2\x82";
             w.hyphenation = true;
             w.selected_box = 0;
             w.caret = 1;
             // Past the eight bytes of the text, while the caret at 1 is inside it, so the
             // selection has one usable end.
             w.selection_anchor = 100;
             w.text_press_box = 0;
             w.text_press_x = 300;
             w.text_press_y = 300;
         },
         [](const Calls&) {}},
    };
    for (const HostileCase& k : cases) {
        SCOPED_TRACE(k.name);
        MainWindow w;
        reset_window(w);
        k.make(w.deck.slides[0], w);
        CanvasRecord r;
        render(1400, 900, [&](kstv_canvas* c) {
            w.paint_slide(c, w.deck.slides[0], 1, 1, true);
            w.paint_comments_pane(c, 1000, 0, 300, 800, 1);
            // Set after the case has run, so the notes pane is painted in its editing state
            // whatever the case chose.
            w.notes_editing = true;
            w.paint_notes_pane(c, 0, 700, 900, 200, 1);
        });
        k.check(r);
    }
}

}  // namespace
}  // namespace kestova::slides::test

// Text boxes on the slide canvas, checked against the calls they make: run pieces (baseline
// shift, character spacing, one call per piece), bullets and numbers, columns, small capitals,
// opacity, justification, anchors, direction, the slide-number placeholder, prompts, selection,
// caret and the press that places the caret. The slide rectangle is 1280 wide, so a point is
// 4/3 pixel.
#include <algorithm>
#include <cmath>

#include "canvas_record.hpp"
#include "draw_helpers.hpp"
#include "text_runs.hpp"

namespace kestova::slides::test {
namespace {

// The box sits at fractions of the 1280 by 720 slide: left 128 px, top 72 px, 768 px wide, 432 px
// high. The default 15 pt makes 20 px text, which is why most tests below measure at 20.
TextBox box_of(const std::string& text, float points = 15) {
    TextBox b;
    b.x = 0.1f;
    b.y = 0.1f;
    b.w = 0.6f;
    b.h = 0.6f;
    b.text = text;
    b.font_size = points;
    b.color = 0xFF102030;
    b.has_color = true;
    return b;
}

// A run carries its own copy of its characters, so a test that sets runs also sets the box's text
// to their concatenation. Byte offsets then mean the same place in both.
TextRun run_of(const std::string& text) {
    TextRun r;
    r.text = text;
    return r;
}

// Paints slide 0 of the window with the box as its only element.
Calls paint_box(MainWindow& w, const TextBox& box, bool editing = false, float opacity = 1) {
    // The deck takes a copy of the box and drops whatever slide 0 held before. A test can
    // therefore repaint with a changed box, or read the deck's copy afterwards to see what
    // painting left in it.
    w.deck.slides[0].boxes = {box};
    CanvasRecord record;
    // At scale 1 the slide's 1280 by 720 px fit inside the 1300 by 740 canvas, so the recorded
    // positions are slide pixels.
    render(1300, 740, [&](kstv_canvas* c) { w.paint_slide(c, w.deck.slides[0], 1, opacity, editing); });
    return record;
}

// The caret bars among the fills: 1.5 px wide in the accent colour, one line high (the edited
// box's frame strips are as wide but as high as the box).
std::vector<Call> carets(const Calls& r) {
    std::vector<Call> out;
    // The height limit tells the two kinds of bar apart: a frame strip of the usual test box is
    // 432 px high, while a line of its 20 px text stays well under 100.
    for (const Call& c : r.of("fill_rect"))
        if (c.colour == kAccent && c.w() == 1.5f && c.h() < 100) out.push_back(c);
    return out;
}

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override { reset_window(w); }
    MainWindow w;
};

TEST_F(TextLayout, InsetsAndParagraphSpacingPlaceTheLines) {
    const float pt = 96 / 72.0f;  // pixels per point on a 1280-pixel slide
    TextBox plain = make_text_box(0.1f, 0.1f, 0.5f, 0.5f, "One\nTwo", 20, false, 0, 0xFF000000);
    const Calls before = paint_box(w, plain);
    ASSERT_EQ(before.texts("One").size(), 1u);
    ASSERT_EQ(before.texts("Two").size(), 1u);
    // The natural line pitch is taken from the first paint and not computed, so the later
    // expectations hold whatever the font's metrics are.
    const float x0 = 128, line = before.texts("Two")[0].y() - before.texts("One")[0].y();
    EXPECT_NEAR(before.texts("One")[0].x(), x0 + 6, 1e-3) << "the painter's own margin";

    TextBox spaced = plain;
    spaced.has_insets = true;
    // Insets are in points, with the left at index 0 and the top at index 1. 36 pt is 48 px, so
    // the text starts at 128 + 48 = 176 px. The inset replaces the 6 px margin and does not add to
    // it.
    spaced.insets[0] = 36;
    spaced.insets[1] = 18;
    spaced.space_before = 12;
    spaced.space_after = 6;
    const Calls after = paint_box(w, spaced);
    ASSERT_EQ(after.texts("One").size(), 1u);
    ASSERT_EQ(after.texts("Two").size(), 1u);
    EXPECT_NEAR(after.texts("One")[0].x(), x0 + 36 * pt, 1e-3);
    // The first line moves down by (18 + 12) x 4/3 = 40 px, less the 6 px margin that no longer
    // applies: 34 px.
    EXPECT_NEAR(after.texts("One")[0].y() - before.texts("One")[0].y(), (18 + 12) * pt - 6, 1e-3)
        << "the top inset and the space before";
    EXPECT_NEAR(after.texts("Two")[0].y() - after.texts("One")[0].y(), line + (12 + 6) * pt, 1e-3)
        << "a paragraph's space after and the next one's space before";

    // An exact pitch replaces the natural one but not the paragraph spacing: (30 + 12 + 6) x 4/3 =
    // 64 px between the baselines.
    spaced.line_points = 30;
    const Calls exact = paint_box(w, spaced);
    EXPECT_NEAR(exact.texts("Two")[0].y() - exact.texts("One")[0].y(), (30 + 12 + 6) * pt, 1e-3);
}

// Spacing a paragraph holds of its own wins over the box's, for that paragraph only: its space
// before and after, its line pitch (on a wrapped paragraph's later lines too), and the block a
// bottom anchor lifts.
TEST_F(TextLayout, AParagraphsOwnSpacingPlacesOnlyItsLines) {
    const float pt = 96 / 72.0f;
    TextBox box = make_text_box(0.1f, 0.1f, 0.5f, 0.5f, "A\nB\nC\nD", 20, false, 0, 0xFF000000);
    box.space_before = 6;
    const Calls plain = paint_box(w, box);
    ASSERT_EQ(plain.texts("B").size(), 1u);
    // The box's 6 pt before each paragraph (8 px) is already in the measured distance, so it is
    // taken off to leave the bare line pitch.
    const float line = plain.texts("B")[0].y() - plain.texts("A")[0].y() - 6 * pt;
    // A line that was not drawn gives -1, so the comparisons below fail on a number and do not
    // index an empty list.
    const auto ys = [](const Calls& r) {
        std::vector<float> out;
        for (const char* t : {"A", "B", "C", "D"}) out.push_back(r.texts(t).empty() ? -1 : r.texts(t)[0].y());
        return out;
    };
    const std::vector<float> base = ys(plain);

    // Paragraph indexes count from 0, so 1 is B. The object is reset before each use so that one
    // field is set at a time; the fields left unset fall back to the box's values.
    Paragraph own;
    own.space_before = 24;
    box.set_paragraph(1, own);  // B: 24 pt before in place of 6
    own = Paragraph{};
    own.space_after = 30;
    box.set_paragraph(2, own);  // C: 30 pt after
    own = Paragraph{};
    own.line_points = 40;
    box.set_paragraph(3, own);  // D: exact 40 pt lines
    const std::vector<float> got = ys(paint_box(w, box));
    EXPECT_NEAR(got[0], base[0], 1e-3) << "the first paragraph keeps the box's spacing";
    EXPECT_NEAR(got[1] - got[0], line + 24 * pt, 1e-3);
    EXPECT_NEAR(got[2] - got[1], line + 6 * pt, 1e-3);
    // Three sources add up here: D's own 40 pt pitch, C's own 30 pt after and the box's 6 pt
    // before, which D does not override. That is 76 pt, or about 101.3 px.
    EXPECT_NEAR(got[3] - got[2], 40 * pt + (30 + 6) * pt, 1e-3);

    // A paragraph at 0 before, under a box at 6, is drawn without space.
    own = Paragraph{};
    // Zero is a value of its own and differs from unset, which would bring back the box's 6 pt.
    own.space_before = 0;
    box.set_paragraph(1, own);
    const std::vector<float> zero = ys(paint_box(w, box));
    EXPECT_NEAR(zero[1] - zero[0], line, 1e-3);

    // A double-spaced paragraph that wraps keeps its pitch on every line.
    TextBox wrapped = make_text_box(0.1f, 0.1f, 0.07f, 0.8f, "x\nwordy wordy wordy wordy", 20, false, 0, 0xFF000000);
    own = Paragraph{};
    own.line_spacing = 2;
    wrapped.set_paragraph(1, own);
    const Calls lines = paint_box(w, wrapped);
    const std::vector<Call> words = lines.texts("wordy");
    ASSERT_GE(words.size(), 2u) << "the paragraph wraps";
    const float x_line = plain.texts("B")[0].y() - plain.texts("A")[0].y() - 6 * pt;
    EXPECT_NEAR(words[1].y() - words[0].y(), 2 * x_line, 1e-3);
    // The pitch counts above a line: the first "wordy" already stands two line heights below "x",
    // although "x" itself has normal spacing.
    EXPECT_NEAR(words[0].y() - lines.texts("x")[0].y(), 2 * x_line, 1e-3);

    // Bottom-anchored: the last line sits on the bottom inset whatever the spacing above it.
    box.anchor = 2;
    box.has_insets = true;
    box.insets[3] = 0;
    const Calls anchored = paint_box(w, box);
    // The same box without its paragraph entries is the reference. D lands on the same baseline in
    // both, so its 40 pt pitch adds nothing beneath it. A ends up higher because C's 30 pt after
    // outweighs the 6 pt that B gave up.
    TextBox single = box;
    single.paragraphs.clear();
    const Calls anchored_plain = paint_box(w, single);
    ASSERT_EQ(anchored.texts("D").size(), 1u);
    ASSERT_EQ(anchored_plain.texts("D").size(), 1u);
    EXPECT_NEAR(anchored.texts("D")[0].y(), anchored_plain.texts("D")[0].y(), 1e-3);
    EXPECT_LT(anchored.texts("A")[0].y(), anchored_plain.texts("A")[0].y());

    // The box-wide command gives every paragraph the box's spacing again.
    box.clear_paragraph_spacing(true, true, true);
    // The anchor and insets go back to their first state too, since the base positions were
    // measured with a top anchor and the painter's own margin.
    box.anchor = 0;
    box.has_insets = false;
    const std::vector<float> cleared = ys(paint_box(w, box));
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(cleared[k], base[k], 1e-3) << k;
}

TEST_F(TextLayout, BaselineShiftShrinksAndRaisesItsRun) {
    TextBox box = box_of("");  // 15 pt: 20 px
    box.runs = {run_of("a"), run_of("b"), run_of("c")};
    // The shift is a fraction of the box's 20 px text: 0.3 x 20 = 6 px up, and y grows downwards,
    // so the baseline falls by 6. The run shrinks to 0.66 of its size, 13.2 px, for a negative
    // shift as for a positive one's distance.
    box.runs[1].baseline = 0.3f;
    box.runs[2].baseline = -0.3f;
    box.text = "abc";
    const Calls r = paint_box(w, box);
    ASSERT_EQ(r.texts("a").size(), 1u);
    const Call a = r.texts("a")[0], b = r.texts("b")[0], c = r.texts("c")[0];
    EXPECT_FLOAT_EQ(a.v[2], 20);
    EXPECT_NEAR(b.v[2], 13.2, 1e-4);
    EXPECT_NEAR(b.y(), a.y() - 6, 1e-4);
    EXPECT_NEAR(c.y(), a.y() + 6, 1e-4);
    EXPECT_NEAR(b.x(), a.x() + measure("a", 20), 1e-3) << "each piece starts where the last ended";
}

// The range is half open and counted in bytes of the box's joined text, so "ñ" takes two positions
// but counts as one character for spacing.
struct RunCase {
    const char* name;
    std::vector<TextRun> runs;
    size_t first, end;
    float expected_extra;       // over the plain measure of the range at 30 px
    size_t expected_text_calls;
};

TEST_F(TextLayout, RunPiecesSpacingAndSizes) {
    TextRun spaced = run_of("Año");
    // Spacing is in points and scales with the drawn size: 20 pt drawn at 30 px is 1.5 px per
    // point, so 2 pt become 3 px. It follows the last character too, which gives 9 px for three.
    spaced.spacing = 2;
    TextRun shadowed = run_of("ab");
    shadowed.shadow = true;
    TextRun big = run_of("xy");
    big.font_size = 10;  // half the box's 20 pt
    const std::vector<RunCase> cases = {
        {"2 pt spacing at 1.5 px/pt adds 3 px after each of three characters", {spaced}, 0, 4, 9, 3},
        {"a piece without spacing is one call", {run_of("plain")}, 0, 5, 0, 1},
        {"a shadow draws the piece twice", {shadowed}, 0, 2, 0, 2},
        {"a range across two runs draws two pieces", {run_of("ab"), run_of("cd")}, 1, 3, 0, 2},
        {"an empty or reversed range draws nothing", {run_of("ab")}, 2, 1, 0, 0},
    };
    for (const RunCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        TextBox box = box_of("", 20);
        box.runs = rc.runs;
        for (const TextRun& run : rc.runs) box.text += run.text;
        float advance = 0;
        CanvasRecord r;
        // The call draws at 30 px from x 10 on baseline 50 and returns how far the pen moved,
        // without the starting x.
        render(200, 100, [&](kstv_canvas* c) { advance = w.draw_text_runs(c, box, rc.first, rc.end, 10, 50, 30, 0, 0xFF000000, 1); });
        EXPECT_EQ(r.of("text_font").size(), rc.expected_text_calls);
        if (rc.first >= rc.end) {
            EXPECT_EQ(advance, 0);
            continue;
        }
        float plain = 0;
        // Stepping by whole UTF-8 characters keeps "ñ" from being cut in half, which would measure
        // two invalid pieces.
        for (size_t i = rc.first; i < rc.end;) {
            const size_t next = utf8_next(box.text, i, rc.end);
            plain += measure(box.text.substr(i, next - i), 30);
            i = next;
        }
        EXPECT_NEAR(advance, plain + rc.expected_extra, 0.05);
        // Caret and selection positions depend on measured widths, so a difference between
        // measuring and drawing would put them beside the glyphs.
        EXPECT_NEAR(w.measure_text_runs(nullptr, box, rc.first, rc.end, 30, 0), advance, 0.05)
            << "measuring advances as drawing does";
    }
    TextBox box = box_of("", 20);
    box.runs = {big};
    box.text = "xy";
    CanvasRecord r;
    // The run's size keeps its ratio to the box's: 10 / 20 x 32 = 16 px.
    render(200, 100, [&](kstv_canvas* c) { w.draw_text_runs(c, box, 0, 2, 0, 50, 32, 0, 0xFF000000, 1); });
    EXPECT_FLOAT_EQ(r.of("text_font")[0].v[2], 16) << "a 10 pt run in a 20 pt box drawn at 32 px";
}

TEST_F(TextLayout, NumbersCountEveryLineAndBulletsPrecedeTheText) {
    TextBox box = box_of("one\n\nthree");
    box.list_style = 2;
    Calls r = paint_box(w, box);
    EXPECT_EQ(r.texts("1. ").size(), 1u);
    EXPECT_EQ(r.texts("2. ").size(), 1u) << "the empty line keeps its number";
    EXPECT_EQ(r.texts("3. ").size(), 1u);
    // The marker is a call of its own, and the text starts after its full width, trailing space
    // included.
    EXPECT_NEAR(r.texts("three")[0].x(), r.texts("3. ")[0].x() + measure("3. ", 20), 1e-3);
    box.list_style = 1;
    r = paint_box(w, box);
    EXPECT_EQ(r.texts("• ").size(), 3u);
}

TEST_F(TextLayout, ColumnsAreClampedToFourAndFillInTurn) {
    // A box 2 lines high per column: 1.25 x (ascent + descent) per line.
    TextBox box = box_of("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    const FontMetrics m = font_metrics(nullptr, 20);
    const float L = (m.ascent + m.descent) * 1.25f;
    // The 12 px are the top and bottom margins. The remaining 2.5 line heights hold two whole
    // lines, and the spare half keeps rounding from changing that count.
    box.h = (2.5f * L + 12) / 720;
    box.columns = 6;
    const Calls r = paint_box(w, box);
    const float left = 0.1f * 1280 + 6, column = (0.6f * 1280 - 12) / 4;
    for (const auto& [text, col, row] : std::vector<std::tuple<std::string, int, int>>{
             {"1", 0, 0}, {"2", 0, 1}, {"3", 1, 0}, {"7", 3, 0}, {"8", 3, 1}, {"9", 3, 2}, {"10", 3, 3}}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(r.texts(text).size(), 1u);
        EXPECT_NEAR(r.texts(text)[0].x(), left + static_cast<float>(col) * column, 1e-3);
        EXPECT_NEAR(r.texts(text)[0].y(), r.texts("1")[0].y() + static_cast<float>(row) * L, 1e-3);
    }
    box.columns = 0;
    const Calls one = paint_box(w, box);
    EXPECT_NEAR(one.texts("10")[0].x(), left, 1e-3) << "columns 0 draws one column";
}

TEST_F(TextLayout, SmallCapitalsOfTheLatinRange) {
    TextBox box = box_of("Año ÿ÷é", 20);
    box.small_caps = true;
    box.has_color = false;
    const Calls r = paint_box(w, box);
    ASSERT_EQ(r.of("text_font").size(), 1u);
    // "ÿ" stays because its capital lies outside the Latin-1 range, and "÷" because it is a sign
    // with no capital, although its code sits among the small letters.
    EXPECT_EQ(r.of("text_font")[0].text, "AÑO ÿ÷É");
    // The whole text is drawn at 0.78 of its size, the original capital "A" included: 20 x 0.78 =
    // 15.6 pt, or 20.8 px.
    EXPECT_NEAR(r.of("text_font")[0].v[2], 15.6f * 4 / 3, 1e-4) << "15.6 pt";
    EXPECT_EQ(w.deck.slides[0].boxes[0].text, "Año ÿ÷é") << "the deck keeps its text";
}

TEST_F(TextLayout, OpacityFadesEveryColourOnce) {
    TextBox box = box_of("ab");
    box.runs = {run_of("a"), run_of("b")};
    box.runs[1].has_color = true;
    box.runs[1].color = 0xFFFF0000;
    box.list_style = 1;
    box.double_underline = true;
    const Calls r = paint_box(w, box, false, 0.5f);
    // Half of 0xFF rounds to 0x80. Fading twice would give about 0x40, so this value also shows
    // that the opacity is applied a single time.
    EXPECT_EQ(r.texts("a")[0].colour, 0x80102030u);
    EXPECT_EQ(r.texts("b")[0].colour, 0x80FF0000u);
    EXPECT_EQ(r.texts("• ")[0].colour, 0x80102030u);
    const auto fills = r.of("fill_rect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].colour, 0x80102030u) << "the second underline";
    // Scaling touches the alpha byte and keeps the colour bytes even at zero. A factor above 1
    // counts as 1, so a half-transparent colour cannot become more opaque.
    EXPECT_EQ(scale_alpha(0xFF123456, 0), 0x00123456u);
    EXPECT_EQ(scale_alpha(0x80123456, 1.5f), 0x80123456u);
}

TEST_F(TextLayout, JustifiedOnlyOutsideTheEditorAndNeverOnTheLastLine) {
    TextBox box = box_of("a b c\nlast line");
    // Alignment 3 justifies. The exempt last line is that of the whole text: "a b c" ends its
    // paragraph and is stretched all the same.
    box.align = 3;
    Calls show = paint_box(w, box, false);
    ASSERT_EQ(show.texts("a").size(), 1u);
    EXPECT_EQ(show.texts("a b c").size(), 0u);
    const float column = 0.6f * 1280 - 12;
    const float slack = column - measure("a b c", 20);
    // Each word is drawn separately. Both spaces lie before "c", so it is shifted by the whole
    // slack, while "b" would be shifted by half.
    EXPECT_NEAR(show.texts("c")[0].x(), show.texts("a")[0].x() + measure("a b ", 20) + slack, 0.05)
        << "the spaces share the slack";
    EXPECT_EQ(show.texts("last line").size(), 1u);
    const Calls editor = paint_box(w, box, true);
    EXPECT_EQ(editor.texts("a b c").size(), 1u);
}

TEST_F(TextLayout, AnchorsAlignmentAndDirection) {
    const FontMetrics m = font_metrics(nullptr, 20);
    const float L = (m.ascent + m.descent) * 1.25f, h = 0.6f * 720, top = 0.1f * 720 + 6;
    // The block is one line's ascent and descent plus two pitches for the lines after it, so no
    // line gap is counted under the last. What is left of the height is all below the text for a
    // top anchor, halved for the middle and all above it for the bottom.
    const float block = m.ascent + m.descent + 2 * L, free = h - 12 - block;
    struct Case {
        int32_t anchor, align, direction;
        float dy;      // of the first baseline past the top
        bool right;    // the line ends at the box's right inset
    } cases[] = {{0, 0, 0, 0, false}, {1, 0, 0, free / 2, false}, {2, 0, 0, free, false}, {7, 2, 0, free, true},
                 {0, 0, 1, 0, true}};
    // Two cases go beyond the plain values: anchor 7, which is out of range, acts as bottom, and
    // alignment 0 with direction 1 starts from the right edge.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "anchor " << k.anchor << " align " << k.align << " direction " << k.direction);
        TextBox box = box_of("one\ntwo\nthree");
        box.anchor = k.anchor;
        box.align = k.align;
        box.direction = k.direction;
        const Calls r = paint_box(w, box);
        EXPECT_NEAR(r.texts("one")[0].y(), top + m.ascent + k.dy, 1e-3);
        const float right = 0.1f * 1280 + 0.6f * 1280 - 6;
        const float expected_x = k.right ? right - measure("three", 20) : 0.1f * 1280 + 6;
        EXPECT_NEAR(r.texts("three")[0].x(), expected_x, 1e-3);
    }
    TextBox tall = box_of("one\ntwo");
    // The box is 7.2 px high, so the free height is negative. It counts as zero, and the middle
    // anchor keeps the first line at the top instead of lifting it out of the box.
    tall.h = 0.01f;
    tall.anchor = 1;
    EXPECT_NEAR(paint_box(w, tall).texts("one")[0].y(), top + m.ascent, 1e-3) << "a block taller than its box";

    TextBox vertical = box_of("one\n\nthree");
    vertical.direction = 2;
    vertical.list_style = 1;
    const Calls r = paint_box(w, vertical);
    ASSERT_EQ(r.of("text_rotated").size(), 2u) << "no bullets, empty lines skipped";
    const float x_right = 0.1f * 1280 + 0.6f * 1280 - 6;
    EXPECT_NEAR(r.texts("one")[0].x(), x_right, 1e-3);
    // Vertical lines advance from right to left by one pitch each. The empty line draws nothing
    // but keeps its place, so "three" is two pitches from the edge.
    EXPECT_NEAR(r.texts("three")[0].x(), x_right - 2 * L, 1e-3);
    EXPECT_FLOAT_EQ(r.texts("three")[0].v[3], 90);
}

TEST_F(TextLayout, TheSlideNumberPlaceholderShowsItsPositionUnlessEdited) {
    w.deck = Presentation{};
    for (int i = 0; i < 12; ++i) w.deck.add_blank_slide();
    TextBox number = box_of("");
    number.is_placeholder = true;
    number.placeholder_kind = 3;
    number.prompt = "Number";
    // Index 2 of twelve slides is shown as "3 / 12": the position counts from 1.
    w.deck.slides[2].boxes = {number};
    CanvasRecord show;
    render(1300, 740, [&](kstv_canvas* c) { w.paint_slide(c, w.deck.slides[2], 1, 1, false); });
    EXPECT_EQ(show.texts("3 / 12").size(), 1u);
    // The record goes on collecting across paints, so the first paint's "3 / 12" would still be
    // found without this.
    show.clear();
    // The box must be the selected one on the current slide for the editor to treat it as being
    // edited, which hides both the number and the prompt.
    w.current_slide = 2;
    w.selected_box = 0;
    w.caret = 0;
    render(1300, 740, [&](kstv_canvas* c) { w.paint_slide(c, w.deck.slides[2], 1, 1, true); });
    EXPECT_TRUE(show.texts("3 / 12").empty());
    EXPECT_TRUE(show.texts("Number").empty()) << "the edited box shows its empty text with a caret";
    EXPECT_EQ(carets(show).size(), 1u);
}

TEST_F(TextLayout, PromptsOnlyInTheEditorInTheUiFace) {
    TextBox title = box_of("");
    title.is_placeholder = true;
    title.placeholder_kind = 0;
    title.prompt = "Click to add title";
    Calls editor = paint_box(w, title, true);
    ASSERT_EQ(editor.texts("Click to add title").size(), 1u);
    // The recorded function tells the faces apart: box text goes through text_font, a prompt
    // through text.
    EXPECT_EQ(editor.texts("Click to add title")[0].fn, "text");
    EXPECT_EQ(editor.texts("Click to add title")[0].colour, 0xFFB0B0B0u);
    EXPECT_TRUE(paint_box(w, title, false).texts("Click to add title").empty());
}

TEST_F(TextLayout, APlaceholderWithoutItsOwnPromptShowsItsKindsInTheUiLanguage) {
    const struct {
        int32_t kind;
        const char* own;
        bool spanish;
        const char* shown;
    } cases[] = {
        {0, "", false, "Click to add title"},    {0, "", true, "Haz clic para agregar el titulo"},
        {1, "", false, "Click to add subtitle"}, {1, "", true, "Haz clic para agregar el subtitulo"},
        {2, "", false, "Click to add text"},     {2, "", true, "Haz clic para agregar texto"},
        {2, "Mine", true, "Mine"},               {3, "", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.spanish ? " es" : " en"));
        TextBox box = box_of("");
        box.is_placeholder = true;
        box.placeholder_kind = c.kind;
        box.prompt = c.own;
        w.spanish = c.spanish;
        const Calls r = paint_box(w, box, true);
        size_t shown = 0;
        // Prompts of both languages are counted, so one in the wrong language, or a second one
        // beside the right one, fails the test.
        for (const Call& call : r.of("text")) shown += call.text.rfind("Click", 0) == 0 || call.text.rfind("Haz", 0) == 0 || call.text == "Mine";
        EXPECT_EQ(shown, c.shown != nullptr ? 1u : 0u);
        if (c.shown != nullptr) { EXPECT_EQ(r.texts(c.shown).size(), 1u); }
    }
    w.spanish = false;
}

TEST_F(TextLayout, SelectionTintAndCaretOfTheEditedBox) {
    TextBox box = box_of("hello\nworld");
    w.selected_box = 0;
    w.caret = 8;  // "wo|rld"
    // The selection covers bytes 2 to 8, anchor before caret. It gives one tint per line, "llo"
    // and "wo", and the line break at byte 5 gets no width of its own.
    w.selection_anchor = 2;
    const Calls r = paint_box(w, box, true);
    std::vector<Call> tints;
    for (const Call& c : r.of("fill_rect"))
        if (c.colour == kSelectionTint) tints.push_back(c);
    ASSERT_EQ(tints.size(), 2u);
    const float tx = 0.1f * 1280 + 6;
    EXPECT_NEAR(tints[0].x(), tx + measure("he", 20), 1e-3);
    EXPECT_NEAR(tints[0].w(), measure("llo", 20), 1e-3);
    EXPECT_NEAR(tints[1].x(), tx, 1e-3);
    EXPECT_NEAR(tints[1].w(), measure("wo", 20), 1e-3);
    ASSERT_EQ(carets(r).size(), 1u);
    EXPECT_NEAR(carets(r)[0].x(), tx + measure("wo", 20), 1e-3);
    // Offset 5 is the line break itself, after "hello"; offset 6 would be the start of "world". An
    // anchor of -1 means no selection.
    w.caret = 5;
    w.selection_anchor = -1;
    const Calls end = paint_box(w, box, true);
    ASSERT_EQ(carets(end).size(), 1u) << "a caret on a line end is drawn there, not at the next line's start";
    EXPECT_NEAR(carets(end)[0].x(), tx + measure("hello", 20), 1e-3);
    EXPECT_LT(carets(end)[0].y(), carets(r)[0].y()) << "on the first line";
}

TEST_F(TextLayout, APressBecomesTheNearestCharacterBoundaryOfItsLine) {
    const FontMetrics m = font_metrics(nullptr, 20);
    const float first = 0.1f * 720 + 6 + m.ascent, L = (m.ascent + m.descent) * 1.25f, tx = 0.1f * 1280 + 6;
    struct Case {
        const char* name;
        float x, y;
        // The caret is a byte offset into "abcd\nefg\náb": the lines start at 0, 5 and 9. "á"
        // takes two bytes, so the end of the text is 12, not 11.
        uint64_t caret;
    } cases[] = {
        {"inside the first line", tx + measure("ab", 20) + 1, first, 2},
        {"above the first line", tx + measure("a", 20) - 1, 0, 1},
        {"between lines, the lower one", tx, first + L - m.ascent + 1, 5},
        {"below the last line", tx + 1000, 2000, 12},
        {"left of the text", 0, first + L, 5},
        {"inside a two-byte character's line", tx + measure("áb", 20) - 1, first + 2 * L, 9 + 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        w.selected_box = 0;
        // A press is left on the window as a box index and a point, and the next paint turns it
        // into a caret, since the line positions are worked out there. Painting then sets the
        // index to -1, so one press moves the caret once.
        w.text_press_box = 0;
        w.text_press_x = k.x;
        w.text_press_y = k.y;
        paint_box(w, box_of("abcd\nefg\náb"), true);
        EXPECT_EQ(w.caret, k.caret);
        EXPECT_EQ(w.text_press_box, -1);
    }
}

}  // namespace
}  // namespace kestova::slides::test

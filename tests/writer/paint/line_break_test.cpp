// A line break inside a paragraph (a line feed, as a .docx of another program holds it) ends its
// line in the page view: the text after it starts the next line of the same paragraph, the feed
// itself draws nothing and has no width, and clicks, the caret and selections stay sound around
// it. Header, footer and note texts draw each of their lines under the one before.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "paint_support.hpp"

namespace kestova::writer::test {
namespace {

using Spans = std::vector<std::pair<int32_t, int32_t>>;

class LineBreakTest : public PaintFixture {
protected:
    // One paragraph holding `text` as read from a file: its line feeds stay in the paragraph.
    void break_text(const std::string& text, int32_t paragraph = 0) {
        if (const int32_t old = editor.paragraph_length(paragraph); old > 0) editor.do_erase(paragraph, 0, old);
        editor.do_insert(paragraph, 0, text.data(), static_cast<int32_t>(text.size()));
    }
    Spans spans(int32_t paragraph = 0) const {
        Spans out;
        for (const auto* b : boxes_of(paragraph)) out.emplace_back(b->start, b->length);
        return out;
    }
    float text_end_x(const TextEditor::LineBox& b) const {
        return b.x + editor.measure_span(0, editor.read_paragraph(0), b.start, b.length, b.font_px);
    }
    int32_t caret_pixels(const TextEditor::LineBox& b, float x) const {
        return count_color(x - 2, b.top + 2, 5, b.height / 2, 0xff000000, 0);
    }
};

TEST_F(LineBreakTest, TheTextAfterABreakStartsTheNextLineOfItsParagraph) {
    std::string long_line;
    for (int i = 0; i < 30; ++i) long_line += "words ";
    const size_t feed = long_line.size() - 1;  // replaces the last space
    long_line[feed] = '\n';
    long_line += "end";
    const struct {
        std::string text;
        Spans lines;  // empty: only the last line's start is checked
    } cases[] = {
        {"first line\nsecond line", {{0, 10}, {11, 11}}},
        {"\nafter a break at the start", {{0, 0}, {1, 26}}},
        {"before a break at the end\n", {{0, 25}, {26, 0}}},
        {"one\n\nthree", {{0, 3}, {4, 0}, {5, 5}}},  // two in a row: an empty line between
        {long_line, {}},                              // a break inside a wrapped line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        break_text(c.text);
        render();
        ASSERT_EQ(editor.paragraph_count(), 1);
        const auto boxes = boxes_of(0);
        if (!c.lines.empty()) {
            EXPECT_EQ(spans(), c.lines);
        } else {
            ASSERT_GE(boxes.size(), 3u);
            EXPECT_EQ(spans().back(), std::make_pair(static_cast<int32_t>(feed) + 1, 3));
            const auto* before = boxes[boxes.size() - 2];
            EXPECT_LE(before->start + before->length, static_cast<int32_t>(feed));
            EXPECT_GT(before->start + before->length, static_cast<int32_t>(feed) - 10);
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            // Each line below the one before, at the paragraph's left edge.
            EXPECT_FLOAT_EQ(boxes[i]->x, editor.paint_geometry.text_left);
            if (i > 0) {
                EXPECT_FLOAT_EQ(boxes[i]->top, boxes[i - 1]->top + boxes[i - 1]->height);
            }
            // Nothing drawn after a line's text, where the feed's missing glyph would stand (the
            // caret at the paragraph's end is left out).
            const float end = text_end_x(*boxes[i]);
            EXPECT_EQ(count_ink(end + 3, boxes[i]->top, 3 * boxes[i]->font_px, boxes[i]->height), 0) << i;
            if (boxes[i]->length > 0) {
                EXPECT_GT(count_ink(boxes[i]->x, boxes[i]->top, end - boxes[i]->x, boxes[i]->height), 10) << i;
            }
        }
    }
}

TEST_F(LineBreakTest, ClicksAndTheCaretOnEitherSideOfABreak) {
    break_text("first line\nsecond line");
    editor.set_caret(0, 0);
    render();
    const auto boxes = boxes_of(0);
    ASSERT_EQ(boxes.size(), 2u);
    const auto& first = *boxes[0];
    const auto& second = *boxes[1];
    const float mid1 = first.top + first.height / 2, mid2 = second.top + second.height / 2;
    const struct {
        const char* what;
        float x, y;
        int32_t offset;
    } hits[] = {
        {"the second line's start", second.x + 1, mid2, 11},
        {"past the second line's end", second.x + 600, mid2, 22},
        {"past the first line's end: before the break", first.x + 600, mid1, 10},
        {"the first line's start", first.x + 1, mid1, 0},
    };
    for (const auto& h : hits) {
        int32_t p = -1, o = -1;
        ASSERT_TRUE(editor.hit_test(h.x, h.y, &p, &o)) << h.what;
        EXPECT_EQ(std::make_pair(p, o), std::make_pair(0, h.offset)) << h.what;
    }
    // A click on the second line puts the caret there, drawn at that line's start only.
    editor.on_mouse(0, static_cast<int32_t>(second.x + 1), static_cast<int32_t>(mid2), 0);
    editor.on_mouse(2, static_cast<int32_t>(second.x + 1), static_cast<int32_t>(mid2), 0);
    EXPECT_EQ(caret(), std::make_pair(0, 11));
    render();
    EXPECT_GT(caret_pixels(second, second.x), 0);
    EXPECT_EQ(caret_pixels(first, text_end_x(first)), 0);
    // One step left crosses the break: the caret stands at the end of the first line.
    editor.move_caret(0, -1);
    EXPECT_EQ(caret(), std::make_pair(0, 10));
    render();
    EXPECT_GT(caret_pixels(first, text_end_x(first)), 0);
    EXPECT_EQ(caret_pixels(second, second.x), 0);
    editor.move_caret(0, 1);
    EXPECT_EQ(caret(), std::make_pair(0, 11));
}

// Beside a square-wrapped picture the lines a break starts are narrowed as the others are, and
// the line cache keeps them.
TEST_F(LineBreakTest, BreaksBesideASquareWrappedPicture) {
    std::string words;
    for (int i = 0; i < 60; ++i) words += "flowing ";
    const std::string text = "one\ntwo\n\n" + words + "\nlast";
    set_text({"", ""});
    break_text(text, 1);
    add_image(0, 2, 3);
    render();
    ASSERT_EQ(editor.image_rects.size(), 1u);
    const auto& pic = editor.image_rects[0];
    const Spans lines = spans(1);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(Spans(lines.begin(), lines.begin() + 3), (Spans{{0, 3}, {4, 3}, {8, 0}}));
    EXPECT_EQ(lines[3].first, 9);
    EXPECT_EQ(lines.back(), std::make_pair(static_cast<int32_t>(text.size()) - 4, 4));
    const auto boxes = boxes_of(1);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(boxes[i]->x, pic.x + pic.width + 6, 0.01) << i;
    EXPECT_FLOAT_EQ(boxes.back()->x, editor.paint_geometry.text_left);
    const uint64_t wraps = editor.paint_wraps;
    render();
    EXPECT_EQ(editor.paint_wraps, wraps);
    EXPECT_EQ(spans(1), lines);
}

// A justified line that a break ends is set like the paragraph's last line; a selection over the
// break shows on the line it ends, also when that line is empty.
TEST_F(LineBreakTest, JustificationAndSelectionAtABreak) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "justify ";
    text += "ends\nshort line\n\nlast";
    break_text(text);
    para(0).align = 3;
    render();
    auto boxes = boxes_of(0);
    ASSERT_GE(boxes.size(), 5u);
    const auto at_break = std::find_if(boxes.begin(), boxes.end(), [&](const auto* b) {
        const auto end = static_cast<size_t>(b->start + b->length);
        return end < text.size() && text[end] == '\n';
    });
    ASSERT_NE(at_break, boxes.end());
    EXPECT_GT(boxes[0]->extra, 0);  // a line the width ends is stretched
    EXPECT_FALSE((*at_break)->justified);
    EXPECT_EQ((*at_break)->extra, 0);
    EXPECT_FALSE(boxes[boxes.size() - 3]->justified);  // "short line"

    const auto& empty = *boxes[boxes.size() - 2];
    ASSERT_EQ(empty.length, 0);
    const auto probe = [&] { return count_color(empty.x, empty.top + 2, 6, empty.height / 2, 0xffffffff, 0); };
    render();
    const int32_t white = probe();
    EXPECT_GT(white, 0);
    select(0, empty.start - 1, 0, empty.start + 2);
    render();
    EXPECT_LT(probe(), white);
}

TEST_F(LineBreakTest, ATabInTheHeaderAndFooterIsWhiteSpace) {
    set_text({"body"});
    editor.setup.header_footer = true;
    const float size = 9.5f * 96 / 72;
    const float left_w = kstv_canvas_measure_text(nullptr, "Left", 4, size);
    const float right_w = kstv_canvas_measure_text(nullptr, "Right", 5, size);
    ASSERT_LT(left_w + 6, 48.0f);  // the next default stop lies 48 px from the text's start
    const PaintGeometry& g = editor.paint_geometry;
    const uint32_t grey = 0xff595959;
    for (const bool header : {true, false}) {
        editor.setup.header_text = header ? "Left\tRight" : "";
        editor.setup.footer_text = header ? "" : "Left\tRight";
        render(1280, 1200);  // the whole page
        const float top = editor.page_tops[0] + editor.doc_area_top - editor.scroll_y;
        const float band = header ? top + 0.2f * g.top_margin : top + g.page_h - g.top_margin + 0.3f * g.top_margin;
        const float band_h = 0.5f * g.top_margin;
        // The header is centred as a whole, tab included; the footer starts at the text's left.
        const float x0 = header ? g.text_left + (g.text_w - 48 - right_w) / 2 : g.text_left;
        SCOPED_TRACE(header ? "header" : "footer");
        EXPECT_GT(count_color(x0, band, left_w, band_h, grey, 60), 5);
        EXPECT_EQ(count_ink(x0 + left_w + 2, band, 48 - left_w - 4, band_h), 0);  // the tab's white space
        EXPECT_GT(count_color(x0 + 48, band, right_w, band_h, grey, 60), 5);
        EXPECT_EQ(count_ink(x0 + 48 + right_w + 2, band, 40, band_h), 0);
    }
}

// A header, footer or note text from a file holds its paragraphs and line breaks as line feeds:
// each line is drawn under the one before (the header's last line where a one-line header
// stands), and no feed draws a box after its line.
TEST_F(LineBreakTest, HeaderFooterAndNoteTextsDrawEachLine) {
    set_text({"body"});
    editor.setup.header_footer = true;
    editor.setup.header_text = "Header one\nHeader two";
    editor.setup.footer_text = "Footer one\nFooter two";
    editor.notes.push_back({0, "1", "note one\nnote two", false});
    editor.notes.push_back({0, "i", "end one\n\nend three", true});
    editor.zoom = 1;
    render(1100, 1500);
    const PaintGeometry& g = editor.paint_geometry;
    ASSERT_EQ(editor.page_tops.size(), 1u);
    const float top = editor.page_tops[0] + editor.doc_area_top - editor.scroll_y;
    const float size = 9.5f * 96 / 72;
    float ascent = 0.8f * size, descent = 0.25f * size;
    kstv_canvas_font_metrics(nullptr, size, &ascent, &descent);
    const float step = 1.4f * ascent;
    const auto width = [&](const std::string& t) {
        return kstv_canvas_measure_text(nullptr, t.data(), static_cast<int32_t>(t.size()), size);
    };
    const auto centred = [&](const std::string& t) { return g.text_left + (g.text_w - width(t)) / 2; };
    const float header = top + 0.55f * g.top_margin + 0.5f * ascent;
    const float footer = top + g.page_h - g.top_margin + 0.55f * g.top_margin + 0.5f * ascent;
    const float note = top + g.page_h - g.top_margin - (1.4f * 2 + 0.6f) * ascent + ascent;
    const float endnote = top + g.page_h + 18 + g.top_margin + 2.2f * ascent + ascent;
    const struct {
        std::string text;
        float x, baseline;
        uint32_t color;
    } lines[] = {
        {"Header one", centred("Header one"), header - step, 0xff595959},
        {"Header two", centred("Header two"), header, 0xff595959},
        {"Footer one", g.text_left, footer, 0xff595959},
        {"Footer two", g.text_left, footer + step, 0xff595959},
        {"1 note one", g.text_left, note, 0xff595959},
        {"note two", g.text_left, note + step, 0xff595959},
        {"i end one", g.text_left, endnote, 0xff1a1a1a},
        {"end three", g.text_left, endnote + 3 * ascent, 0xff1a1a1a},
    };
    for (const auto& l : lines) {
        const float w = width(l.text);
        EXPECT_GT(count_color(l.x, l.baseline - ascent, w, ascent + 1, l.color, 80), 20) << l.text;
        EXPECT_EQ(count_ink(l.x + w + 2, l.baseline - ascent, 3 * size, ascent + descent), 0) << l.text;
    }
    // The empty line between the endnote's first and third is empty.
    EXPECT_EQ(count_ink(g.text_left, endnote + 1.5f * ascent - ascent + 2, g.text_w, ascent - 4), 0);

    // A header of more lines than fit above its line runs down from near the page's top instead
    // of leaving the page.
    editor.setup.header_text = "L1\nL2\nL3\nL4\nL5\nL6";
    render(1100, 1500);
    const float high = top + 0.15f * g.top_margin + ascent;
    ASSERT_LT(header - 5 * step, high);
    for (const auto& [line, baseline] : {std::pair{"L1", high}, {"L6", high + 5 * step}}) {
        EXPECT_GT(count_color(centred(line), baseline - ascent, width(line), ascent + 1, 0xff595959, 80), 10) << line;
    }

    // Texts of a hundred thousand lines, as a hostile file may hold: the lines that show are
    // drawn in their places, the note's last above the bottom margin.
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "filler\n";
    editor.setup.header_text = "Header start\n" + many;
    editor.notes = {{0, "1", many + "note end", false}};
    render(1100, 1500);
    EXPECT_GT(count_color(centred("Header start"), high - ascent, width("Header start"), ascent + 1, 0xff595959, 80), 20);
    EXPECT_GT(count_color(centred("filler"), high + step - ascent, width("filler"), ascent + 1, 0xff595959, 80), 20);
    const float last_note = top + g.page_h - g.top_margin - 0.6f * ascent - step + ascent;
    EXPECT_GT(count_color(g.text_left, last_note - ascent, width("note end"), ascent + 1, 0xff595959, 80), 20);
}

}  // namespace
}  // namespace kestova::writer::test

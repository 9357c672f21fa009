// What the paint draws around and over the text, probed in the pixels of off-screen paints:
// header, footer, page numbers, footnotes and endnotes, comment markers and the balloon, ruler,
// gridlines, watermark, border, and the line layers (selection, caret, shading, highlights,
// find hits, tab leaders, line numbers, spelling and formatting marks, change bars).
#include "fmt_edit.hpp"
#include "paint_helpers.hpp"
#include "paint_support.hpp"
#include "support/scoped_env.hpp"

namespace kestova::writer::test {
namespace {

class DecorationsTest : public PaintFixture {
protected:
    // A whole Letter page in view: zoom 0.5 in a tall frame.
    void render_whole_page(int32_t h = 700) {
        editor.zoom = 0.5f;
        render(1000, h);
    }
    float page_top(size_t i = 0) const { return editor.page_tops[i] + editor.doc_area_top - editor.scroll_y; }
};

TEST_F(DecorationsTest, PageNumbersSitInTheFooterByTheirPosition) {
    set_text({"text"});
    editor.setup.page_number_field = true;
    const uint32_t grey = 0xff595959;
    const struct {
        int32_t position;
        std::string footer;
        float from, to;  // where the number lies, as parts of the text width
    } cases[] = {
        {0, "A footer", 0.8f, 1.0f},  // left moves to the right end beside a footer text
        {0, "", 0.0f, 0.2f},
        {1, "", 0.4f, 0.6f},
        {2, "", 0.8f, 1.0f},
    };
    for (const auto& c : cases) {
        editor.setup.header_footer = true;
        editor.setup.footer_text = c.footer;
        editor.setup.page_number_position = c.position;
        render_whole_page();
        const PaintGeometry& g = editor.paint_geometry;
        const float foot = page_top() + g.page_h - g.top_margin, band_h = g.top_margin;
        const float w = g.text_w;
        EXPECT_GT(count_color(g.text_left + c.from * w, foot + 0.25f * band_h, 0.2f * w, 0.7f * band_h, grey, 60), 10)
            << c.position << " '" << c.footer << "'";
        const float empty_from = c.from > 0.5f ? 0.3f : 0.7f;  // middle or right part
        if (c.footer.empty() && c.position != 1) {
            EXPECT_EQ(count_color(g.text_left + empty_from * w, foot + 0.25f * band_h, 0.15f * w, 0.7f * band_h, grey, 60), 0);
        }
        // Nothing of it in the header band.
        EXPECT_EQ(count_color(g.text_left + 0.75f * w, page_top() + 0.3f * g.top_margin, 0.25f * w, 0.45f * g.top_margin,
                              grey, 60),
                  0);
    }
    // Page numbers without the header and footer layer: no number at all.
    editor.setup.header_footer = false;
    editor.setup.page_number_position = 2;
    render_whole_page();
    const PaintGeometry& g = editor.paint_geometry;
    EXPECT_EQ(count_color(g.text_left, page_top() + g.page_h - g.top_margin, g.text_w, g.top_margin, grey, 60), 0);
}

TEST_F(DecorationsTest, FootnotesGoToThePageOfTheirParagraphAndEndnotesBelowTheLast) {
    set_text({"first", "second"});
    para(1).page_break_before = true;
    editor.notes.push_back({0, "1", "A note on page one", false});
    editor.notes.push_back({1, "2", "A note on page two", false});
    editor.notes.push_back({1, "i", "An endnote", true});
    render_whole_page(1300);
    ASSERT_EQ(editor.page_tops.size(), 2u);
    const PaintGeometry& g = editor.paint_geometry;
    const float size = 9.5f * 0.5f * 96 / 72;
    float ascent = 0.8f * size, descent = 0.25f * size;
    kstv_canvas_font_metrics(nullptr, size, &ascent, &descent);
    for (size_t page = 0; page < 2; ++page) {
        // One footnote a page: the separator then the note above the bottom margin.
        const float a = page_top(page) + g.page_h - g.top_margin - 2.0f * ascent;
        EXPECT_GT(count_color(g.text_left, a - 0.5f * ascent - 1, 0.35f * g.text_w - 1, 3, 0xffb0b0b0, 2), 20) << page;
        EXPECT_GT(count_color(g.text_left, a, 0.5f * g.text_w, ascent + 2, 0xff595959, 80), 5) << page;
    }
    // The endnotes' title lies where a third page's body would begin, and it can be scrolled to.
    const float title = page_top(1) + g.page_h + 18 + g.top_margin;
    EXPECT_GT(count_color(g.text_left, title, 0.3f * g.text_w, 1.1f * ascent + 2, 0xff0e5aa8, 100), 5);
    EXPECT_GT(editor.content_height + editor.doc_area_top, title + 2.2f * ascent + 1.5f * ascent);
    // They lie on a sheet of the page's colour, so their dark text can be read; below the sheet
    // the workspace shows again.
    const float note_line = title + 2.2f * ascent;
    EXPECT_EQ(pixel(g.page_x + 4, title - 0.5f * g.top_margin), 0xffffffffu);
    EXPECT_EQ(pixel(g.page_x + 4, note_line + ascent), 0xffffffffu);
    EXPECT_GT(count_color(g.text_left, note_line, 0.3f * g.text_w, ascent + 2, 0xff1a1a1a, 90), 5);
    EXPECT_EQ(pixel(g.page_x + 4, note_line + 1.5f * ascent + g.top_margin + 8), 0xff323237u);
    // In Spanish the same layout; in a continuous view no notes are drawn.
    editor.print_layout = false;
    render_whole_page();
    EXPECT_EQ(count_color(0, 0, 1000, 700, 0xffb0b0b0, 0), 0);
}

TEST_F(DecorationsTest, CommentMarkersStackAndTheBalloonWraps) {
    set_text({"commented paragraph", "other", "last"});
    editor.comments.push_back({0, "Ana", "first", false, {}, {}});
    editor.comments.push_back({0, "Luis", "second", false, {}, {}});
    editor.comments.push_back({1, "Eva", "elsewhere", false, {}, {}});
    editor.comments.push_back({0, "Ana", "again", true, {}, {}});
    render();
    ASSERT_EQ(editor.comment_rects.size(), 4u);
    const auto& r = editor.comment_rects;
    EXPECT_FLOAT_EQ(r[1].y - r[0].y, 14);  // two on one paragraph: 14 zs apart
    EXPECT_FLOAT_EQ(r[2].y, boxes_of(1)[0]->top);
    EXPECT_FLOAT_EQ(r[3].y, r[0].y);  // another paragraph between them in the list resets the stack
    EXPECT_FLOAT_EQ(r[0].x, editor.paint_geometry.page_x + 816 - 96 + 4);
    EXPECT_EQ(pixel(r[1].x + 8, r[1].y + 5), 0xffffde7au);
    EXPECT_EQ(pixel(r[3].x + 8, r[3].y + 5), 0xffc9c9c9u);  // resolved
    // At zoom 2 the stack is 28 px.
    editor.zoom = 2;
    render();
    EXPECT_FLOAT_EQ(editor.comment_rects[1].y - editor.comment_rects[0].y, 28);
    editor.zoom = 1;

    // The current comment's balloon: 20 lines show 14, the 14th ending " ...".
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "line" + std::to_string(i) + (i < 20 ? "\n" : "");
    const auto lines = paint::balloon_lines(nullptr, text, 200, 13);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[13], "line14 ...");
    EXPECT_EQ(paint::balloon_lines(nullptr, "", 200, 13), (std::vector<std::string>{""}));
    const float one = kstv_canvas_measure_text(nullptr, "word", 4, 13);
    EXPECT_EQ(paint::balloon_lines(nullptr, "word  word", one * 1.5f, 13), (std::vector<std::string>{"word", "word"}));
    editor.comments[1].text = text;
    editor.current_comment = 1;
    render();
    EXPECT_EQ(pixel(editor.comment_rects[1].x + 8, editor.comment_rects[1].y + 5), 0xfff2b705u);
    const float bx = editor.comment_rects[1].x + 16 + 8;
    const float size = 10 * 96 / 72.0f;
    float ascent = 0.8f * size, descent = 0.25f * size;
    kstv_canvas_font_metrics(nullptr, size, &ascent, &descent);
    const float height = 15 * 1.3f * (ascent + descent) + 16;
    EXPECT_EQ(pixel(bx + 100, boxes_of(0)[0]->top + height - 3), 0xfffff6d8u);
    EXPECT_NE(pixel(bx + 100, boxes_of(0)[0]->top + height + 3), 0xfffff6d8u);
    // Near the bottom of the window the balloon moves up to end at the document area's bottom.
    editor.scroll_y = 0;
    editor.comments.push_back({2, "Ana", text, false, {}, {}});
    editor.current_comment = 4;
    render(1280, 400);
    const float bottom = editor.doc_area_top + editor.viewport_height;
    EXPECT_EQ(pixel(bx + 100, bottom - 3), 0xfffff6d8u);
    // Comments hidden: nothing recorded.
    editor.show_comments = false;
    render();
    EXPECT_TRUE(editor.comment_rects.empty());
}

TEST_F(DecorationsTest, RulerGridlinesWatermarkAndBorder) {
    set_text({"x"});
    editor.show_ruler = true;
    editor.show_gridlines = true;
    editor.page_border = true;
    editor.page_border_color = 0xffff0000;
    editor.page_border_width = 3;
    editor.watermark = "DRAFT";
    render();
    const PaintGeometry& g = editor.paint_geometry;
    const float doc_top = editor.doc_area_top;
    EXPECT_EQ(pixel(g.page_x + 10, doc_top + 5), 0xffc8c8c8u);         // margin shade
    EXPECT_EQ(pixel(g.text_left + 48, doc_top + 5), 0xffedededu);      // ruler
    EXPECT_NE(pixel(g.text_left + 96, doc_top + 12), 0xffedededu);     // an inch tick
    EXPECT_EQ(pixel(g.page_x + g.side_margin / 2, page_top() + 400), 0xffff0000u);  // border, left edge
    const float gy = page_top() + g.top_margin + 200;
    const uint32_t grid = std::min(pixel(g.text_left + 95, gy) & 0xff, pixel(g.text_left + 96, gy) & 0xff);
    EXPECT_LT(grid, 0xe8u);  // a faint vertical gridline
    EXPECT_EQ(pixel(g.text_left + 120, page_top() + g.top_margin + 200), 0xffffffffu);
    // The watermark's translucent grey in the middle of the page.
    EXPECT_GT(count_color(g.page_x, page_top() + 300, g.page_w, 500, 0xfff3f3f3, 3), 500);
    // The shadow of the page.
    EXPECT_EQ(pixel(g.page_x + g.page_w + 1, page_top() + 100), 0xff1b1b1du);
    // No ruler or gridlines in a continuous view.
    editor.print_layout = false;
    render();
    EXPECT_NE(pixel(g.page_x + 10, doc_top + 5), 0xffc8c8c8u);
}

TEST_F(DecorationsTest, LineLayers) {
    // The length and vowel rule marks the words: no dictionary.
    kstv::test::ScopedEnv env;
    env.set("KESTOVA_DICTIONARY_DIR", "/nonexistent/dictionaries");
    set_text({"alpha beta gamma", "second\tafter", "zzzzzzzz end"});
    TextEditor::ParaFmt& second = para(1);
    second.tab_stops = {{200, 0, 1}};
    editor.sync_char_fmts();
    for (int32_t o = 6; o < 10; ++o) edit_fmt(editor, 0, static_cast<size_t>(o), [&](TextEditor::CharFmt& f) { f.highlight = 0xffffff00; });
    editor.line_numbers = true;
    editor.auto_spell = true;
    editor.show_marks = true;
    editor.anchor_para = 0;
    editor.anchor_offset = 11;
    editor.set_caret(1, 0);  // the selection runs over the paragraph break
    render();
    const auto& l0 = *boxes_of(0)[0];
    const auto& l1 = *boxes_of(1)[0];
    const auto& l2 = *boxes_of(2)[0];
    const auto at = [&](const TextEditor::LineBox& b, int32_t offset) {
        return b.x + editor.measure_span(b.paragraph, editor.read_paragraph(b.paragraph), 0, offset, b.font_px);
    };
    // Highlight under "beta", selection from "gamma" to 6 px past the paragraph's end.
    EXPECT_GT(count_color(at(l0, 6), l0.top + 4, at(l0, 10) - at(l0, 6), 6, 0xffffff00, 2), 10);
    const float end0 = at(l0, 16);
    EXPECT_GT(count_color(end0 + 1, l0.top + 4, 4, 6, 0xffc7dcff, 24), 5);  // the selected paragraph break
    // The caret at the start of the second paragraph.
    EXPECT_GT(count_color(l1.x, l1.top + 2, 2, l1.height / 2, 0xff000000, 40), 4);
    // The tab's dot leader runs up to the stop 200 pt from the line's start.
    const float stop = l1.x + 200 * 96 / 72.0f;
    EXPECT_GT(count_color(at(l1, 6) + 10, l1.top, stop - at(l1, 6) - 20, l1.height, 0xff1a1a1a, 80), 10);
    // "after" is drawn after the stop, the line number in the left margin.
    EXPECT_GT(count_ink(stop, l1.top, 40, l1.height), 10);
    EXPECT_GT(count_color(editor.paint_geometry.page_x, l1.top, 20, l1.height, 0xff9aa0a6, 60), 3);
    // A vowel-less word gets the red zigzag, the others none.
    EXPECT_GT(count_color(l2.x, l2.top + l2.height * 0.5f, at(l2, 8) - l2.x, l2.height * 0.5f, 0xffe81123, 90), 5);
    EXPECT_EQ(count_color(at(l2, 9), l2.top + l2.height * 0.5f, at(l2, 12) - at(l2, 9), l2.height * 0.5f, 0xffe81123, 90), 0);
    // Formatting marks: a pilcrow after the last line.
    EXPECT_GT(count_color(at(l2, 12), l2.top, 20, l2.height, 0xff9aa0a6, 60), 5);
}

TEST_F(DecorationsTest, TrackedChangesMarkTheirParagraph) {
    set_text({"one", "two"});
    editor.tracked_changes.push_back({1, "two", true, 0, {}, {}});
    editor.tracked_changes.push_back({9, "gone", true, 0, {}, {}});  // beyond the last paragraph: no mark
    editor.show_markup = true;
    render();
    const auto& b = *boxes_of(1)[0];
    EXPECT_GT(count_color(b.x - 11, b.top, 3, b.height, 0xffc0392b, 10), 10);
    EXPECT_EQ(count_color(b.x - 11, boxes_of(0)[0]->top, 3, b.height, 0xffc0392b, 10), 0);
}

// An insertion is underlined in its colour from its offset; a deletion is marked where it stood
// and its text is drawn struck through in the margin beside the line.
TEST_F(DecorationsTest, TrackedChangesDrawInsertionsUnderlinedAndDeletionsStruck) {
    set_text({"The quick fox jumps", "untouched"});
    editor.tracked_changes.push_back({0, "quick ", true, 4, "Ana", {}});
    editor.tracked_changes.push_back({0, "brown ", false, 10, "Ana", {}});
    editor.show_markup = true;
    render();
    const auto& b = *boxes_of(0)[0];
    const PaintGeometry& g = editor.paint_geometry;
    const uint32_t blue = 0xff1f6fd1, red = 0xffc0392b;
    const float x4 = b.x + editor.measure_span(0, "The quick fox jumps", 0, 4, b.font_px);
    const float x10 = b.x + editor.measure_span(0, "The quick fox jumps", 0, 10, b.font_px);
    EXPECT_GT(count_color(x4, b.top + 0.6f * b.height, x10 - x4, 0.4f * b.height, blue, 30), 10);
    EXPECT_EQ(count_color(b.x, b.top + 0.6f * b.height, x4 - b.x - 2, 0.4f * b.height, blue, 30), 0);
    EXPECT_EQ(count_color(x10 + 8, b.top + 0.6f * b.height, 40, 0.4f * b.height, blue, 30), 0);
    EXPECT_GT(count_color(x10 - 4, b.top + 0.6f * b.height, 8, 0.4f * b.height, red, 30), 2);  // the mark
    // The deleted text in the right margin, struck through.
    const float margin = g.text_left + g.text_w;
    EXPECT_GT(count_color(margin + 4, b.top, g.side_margin - 8, b.height, red, 40), 20);
    const auto& other = *boxes_of(1)[0];
    EXPECT_EQ(count_color(margin + 4, other.top, g.side_margin - 8, other.height, red, 40), 0);
    EXPECT_EQ(count_color(other.x, other.top, 200, other.height, blue, 30), 0);
    // Without the markup nothing of it is drawn.
    editor.show_markup = false;
    render();
    EXPECT_EQ(count_color(x4, b.top + 0.6f * b.height, x10 - x4, 0.4f * b.height, blue, 30), 0);
    EXPECT_EQ(count_color(margin + 4, b.top, g.side_margin - 8, b.height, red, 40), 0);
}

}  // namespace
}  // namespace kestova::writer::test

// Footnotes take their room from the body of their page: the body's lines end above the note
// separator, a line that would reach into the notes moves to the next page, and the notes of its
// references go with it. Checked in the line boxes and in the pixels of the separator.
#include "paint_support.hpp"

namespace kestova::writer::test {
namespace {

constexpr uint32_t kSeparator = 0xffb0b0b0;

class FootnoteRoomTest : public PaintFixture {
protected:
    // A whole Letter page in view at zoom 1 (1056 px high) in a frame as tall as three pages.
    void render_pages() {
        editor.scroll_y = 0;
        render(1000, 3300);
    }
    float page_top(int32_t page) const {
        return editor.page_tops[static_cast<size_t>(page)] + editor.doc_area_top - editor.scroll_y;
    }
    // The top row of the note separator on a page; -1 when the page has none.
    float separator_top(int32_t page) const {
        const PaintGeometry& g = editor.paint_geometry;
        const float top = page_top(page);
        for (float y = top; y < top + g.page_h; y += 1)
            if (count_color(g.text_left, y, 0.3f * g.text_w, 1, kSeparator, 2) > 20) return y;
        return -1;
    }
    float lowest_line(int32_t page) const {
        float bottom = -1;
        for (const auto& b : editor.line_boxes)
            if (b.page == page) bottom = std::max(bottom, b.top + b.height);
        return bottom;
    }
    int32_t page_of(int32_t paragraph, bool last_line = false) const {
        const auto boxes = boxes_of(paragraph);
        return boxes.empty() ? -1 : (last_line ? boxes.back() : boxes.front())->page;
    }
    // Paragraphs of one line each, enough for three pages; the mark of a note as a raised piece
    // at the end of its paragraph.
    void fill(int32_t count, const std::string& long_para = {}, int32_t long_at = -1) {
        std::vector<std::string> paras;
        for (int32_t i = 0; i < count; ++i)
            paras.push_back(i == long_at ? long_para : "Body paragraph " + std::to_string(i) + " of the page");
        set_text(paras);
    }
    void add_note(int32_t paragraph, const std::string& mark, const std::string& text) {
        const int32_t at = static_cast<int32_t>(editor.read_paragraph(paragraph).size());
        editor.do_insert(paragraph, at, mark.data(), static_cast<int32_t>(mark.size()));
        editor.sync_char_fmts();
        editor.char_fmts[static_cast<size_t>(paragraph)].update(static_cast<size_t>(at), static_cast<size_t>(at) + mark.size(),
                                                                [](TextEditor::CharFmt& f) { f.baseline = 1; });
        editor.notes.push_back({paragraph, mark, text, false});
    }
    // The last paragraph whose line lies on the first page.
    int32_t last_on_first_page() {
        render_pages();
        int32_t last = -1;
        for (const auto& b : editor.line_boxes)
            if (b.page == 0) last = std::max(last, b.paragraph);
        return last;
    }
};

TEST_F(FootnoteRoomTest, TheBodyEndsAboveTheNotesAndALineThatDoesNotFitMovesWithItsNote) {
    std::string half_page;
    for (int i = 0; i < 320; ++i) half_page += "note words ";
    const struct {
        const char* name;
        bool long_note;        // the first note is as long as half a page
        bool on_last_line;     // the second note's reference is on the page's last line
    } cases[] = {
        {"two short notes", false, true},
        {"a note of half a page", true, false},
        {"a long note and one on the last line", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor.new_document();
        editor.notes.clear();
        fill(90);
        const int32_t last = last_on_first_page();
        ASSERT_GT(last, 10);
        add_note(2, "\xC2\xB9", c.long_note ? half_page : "The first note.");
        if (c.on_last_line) add_note(last, "\xC2\xB2", "The second note.");
        render_pages();
        const float sep = separator_top(0);
        ASSERT_GT(sep, 0);
        // No body line of the first page reaches the separator; the notes lie below it.
        EXPECT_LT(lowest_line(0), sep);
        const PaintGeometry& g = editor.paint_geometry;
        EXPECT_GT(count_color(g.text_left, sep + 2, g.text_w, page_top(0) + g.page_h - g.top_margin - sep, 0xff595959, 80), 20);
        if (c.long_note) {
            // Half a page of note, wrapped at the text width: the body keeps the other half.
            const float text_h = g.page_h - 2 * g.top_margin;
            EXPECT_GT(page_top(0) + g.page_h - g.top_margin - sep, 0.4f * text_h);
            EXPECT_LT(lowest_line(0) - (page_top(0) + g.top_margin), 0.6f * text_h);
        }
        if (c.on_last_line) {
            // The line with the second reference went to the next page and its note with it.
            EXPECT_EQ(page_of(last), 1);
            EXPECT_GT(separator_top(1), lowest_line(1));
            // The first page shows one note only when the first is short: one separator band, no
            // second note's line under the first one.
            if (!c.long_note) {
                const float room = page_top(0) + g.page_h - g.top_margin - sep;
                EXPECT_LT(room, 4 * 9.5f * 96 / 72);
            }
        } else {
            EXPECT_LT(separator_top(1), 0);  // no notes on the second page
        }
        for (int32_t p = 0; p < static_cast<int32_t>(editor.page_tops.size()); ++p) {
            const float s = separator_top(p);
            if (s > 0) {
                EXPECT_LT(lowest_line(p), s) << "page " << p;
            }
        }
    }
}

TEST_F(FootnoteRoomTest, AReferenceOnALaterLineOfAParagraphTakesThatLinesPage) {
    // A paragraph of many lines crossing the first page's bottom, its mark at its end: the note
    // goes to the second page with the line that holds the mark, and the lines before it stay.
    std::string words;
    for (int i = 0; i < 700; ++i) words += "word ";
    fill(12, words, 8);
    add_note(8, "\xC2\xB9", "A note on the paragraph's last line.");
    add_note(1, "\xC2\xB2", "A note near the top.");
    render_pages();
    EXPECT_EQ(page_of(8), 0);
    EXPECT_EQ(page_of(8, true), 1);
    const float first = separator_top(0), second = separator_top(1);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_LT(lowest_line(0), first);
    EXPECT_LT(lowest_line(1), second);
    // One note on each page: the same room above the bottom margin.
    EXPECT_NEAR(page_top(0) - first, page_top(1) - second, 1.0f);

    // Scrolled, the layout kept from the last paint puts the lines on the same pages.
    std::vector<std::pair<int32_t, int32_t>> pages;
    for (const auto& b : editor.line_boxes) pages.emplace_back(b.paragraph, b.page);
    editor.scroll_y = 900;
    render(1000, 900);
    editor.scroll_y = 1800;
    render(1000, 900);
    std::vector<std::pair<int32_t, int32_t>> again;
    for (const auto& b : editor.line_boxes) again.emplace_back(b.paragraph, b.page);
    EXPECT_EQ(again, pages);
}

TEST_F(FootnoteRoomTest, ANoteLongerThanAPageTakesAPageOfItsOwnAndEndsAtTheMargin) {
    std::string huge;
    for (int i = 0; i < 20000; ++i) huge += "word ";
    fill(12);
    add_note(2, "\xC2\xB9", huge);
    render_pages();
    // Its reference line starts the next page with as much of the note as that page holds; the
    // paragraphs after it go on past it.
    EXPECT_EQ(page_of(1), 0);
    EXPECT_EQ(page_of(2), 1);
    EXPECT_EQ(page_of(3), 2);
    const float sep = separator_top(1);
    ASSERT_GT(sep, 0);
    EXPECT_LT(lowest_line(1), sep);
    const PaintGeometry& g = editor.paint_geometry;
    const float bottom = page_top(1) + g.page_h - g.top_margin;
    EXPECT_GT(count_color(g.text_left, sep, g.text_w, bottom - sep, 0xff595959, 80), 100);
    EXPECT_EQ(count_color(g.text_left, bottom + 0.5f * g.top_margin, g.text_w, 0.5f * g.top_margin, 0xff595959, 80), 0);
}

}  // namespace
}  // namespace kestova::writer::test

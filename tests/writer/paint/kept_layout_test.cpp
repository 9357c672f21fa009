// The layout a screen paint keeps for the next: after each kind of change, a paint that takes the
// unchanged paragraphs off screen from the last one draws the same frame and records the same line
// boxes, pages and heights as a paint that lays everything out afresh; a keystroke measures only
// what it changed; and a paper paint leaves the screen's line cache warm.
#include <functional>
#include <string>
#include <vector>

#include "fmt_edit.hpp"
#include "layout_memo.hpp"
#include "paint_support.hpp"

namespace kestova::writer::test {
namespace {

class KeptLayoutTest : public PaintFixture {
protected:
    struct Shot {
        std::vector<uint32_t> frame;
        std::vector<records::LineBox> boxes;
        std::vector<float> page_tops;
        float content_height = 0;
    };

    // 90 paragraphs over several pages: headings, a numbered list, long and short paragraphs; the
    // view scrolled to the middle of the document and painted twice, so that the layout is kept.
    void open_document() {
        std::vector<std::string> paras;
        for (int i = 0; i < 90; ++i) {
            std::string text = "Paragraph " + std::to_string(i);
            for (int w = 0; w < (i * 7) % 40; ++w) text += " words";
            paras.push_back(text);
        }
        set_text(paras);
        para(3).style = 1;
        for (int i = 10; i < 16; ++i) para(i).list_kind = 2;
        para(47).style = 2;
        render();
        editor.scroll_y = editor.content_height / 2;
        render();
        render();
    }

    Shot shot() const {
        Shot s{frame, editor.line_boxes, editor.page_tops, editor.content_height};
        return s;
    }

    // The boxes a paragraph drew in the last paint, as (paragraph, top).
    int32_t first_visible_paragraph() const {
        for (const records::LineBox& b : editor.line_boxes)
            if (b.top >= editor.doc_area_top) return b.paragraph;
        return 0;
    }
};

TextEditor::ParaFmt& para_of(TextEditor& e, int32_t p) {
    e.sync_para_fmts();
    return e.para_fmts[static_cast<size_t>(p)];
}

bool same_boxes(const std::vector<records::LineBox>& a, const std::vector<records::LineBox>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const records::LineBox& x = a[i];
        const records::LineBox& y = b[i];
        if (x.paragraph != y.paragraph || x.start != y.start || x.length != y.length || x.x != y.x || x.top != y.top ||
            x.height != y.height || x.font_px != y.font_px || x.text_style != y.text_style || x.page != y.page ||
            x.column != y.column || x.list_number != y.list_number || x.extra != y.extra ||
            x.draw_bits != y.draw_bits || x.justified != y.justified)
            return false;
    }
    return true;
}

TEST_F(KeptLayoutTest, TakenParagraphsPaintAsAFreshLayout) {
    const struct {
        const char* what;
        std::function<void(TextEditor&, int32_t)> change;  // given the first visible paragraph
    } cases[] = {
        {"a keystroke on screen", [](TextEditor& e, int32_t v) { e.set_caret(v + 1, 3); type(e, "x"); }},
        {"a line more on screen",
         [](TextEditor& e, int32_t v) {
             e.set_caret(v + 1, 3);
             type(e, " and enough more words to need a line of their own at this width, and then some more.");
         }},
        {"a paragraph joined above",
         [](TextEditor& e, int32_t) {
             e.set_caret(20, 0);
             e.on_key(8, false, false);  // Backspace
         }},
        {"text typed above the view",
         [](TextEditor& e, int32_t) {
             e.set_caret(5, 2);
             type(e, " a few more words that wrap the paragraph onto another line of the page it is on");
         }},
        {"a bold paragraph below", [](TextEditor& e, int32_t) { para_of(e, 85).flags = records::kBold; }},
        {"centred, off screen", [](TextEditor& e, int32_t) { para_of(e, 84).align = 1; }},
        {"a list renumbered", [](TextEditor& e, int32_t) { para_of(e, 9).list_kind = 2; }},
        {"a page break above", [](TextEditor& e, int32_t) { para_of(e, 25).page_break_before = true; }},
        {"a larger run below",
         [](TextEditor& e, int32_t) { edit_fmts(e, 80, 0, 6, [](TextEditor::CharFmt& f) { f.size = 30; }); }},
        {"a bold run centred below",
         [](TextEditor& e, int32_t) {
             para_of(e, 86).align = 1;
             edit_fmts(e, 86, 0, 9, [](TextEditor::CharFmt& f) { f.flags |= records::kBold; });
         }},
        {"space after a paragraph above", [](TextEditor& e, int32_t) { para_of(e, 30).space_after = 30; }},
        // A page break keeps the paragraphs after it in place while the lines before it grow or
        // shrink: they are taken with their lines at other places in the list.
        {"a line more and a line fewer before a page break",
         [this](TextEditor& e, int32_t) {
             para_of(e, 25).page_break_before = true;
             render();
             e.set_caret(23, 3);
             type(e, " with words enough to need another line of the page it is on, and more words yet");
             render();
             e.do_erase(23, 3, 40);
             render();
             e.do_erase(23, 3, 40);
         }},
        {"a line more on screen, painted, and taken away",
         [this](TextEditor& e, int32_t v) {
             const std::string more = " and enough more words to need a line of their own at this width, and then some.";
             e.set_caret(v + 1, 3);
             type(e, more);
             render();
             e.do_erase(v + 1, 3, static_cast<int32_t>(more.size()));
         }},
        {"a paragraph split on screen",
         [](TextEditor& e, int32_t v) {
             e.set_caret(v + 1, 5);
             e.on_key(13, false, false);  // Return
         }},
        {"a keystroke painted, then undone",
         [this](TextEditor& e, int32_t v) {
             e.set_caret(v + 1, 3);
             type(e, " typed and taken back by undo, words enough for a line of its own at this width");
             render();
             e.undo();
         }},
        {"scrolled", [](TextEditor& e, int32_t) { e.scroll_y += 300; }},
        {"nothing", [](TextEditor&, int32_t) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_document();
        const float scroll = editor.scroll_y;
        c.change(editor, first_visible_paragraph());
        if (std::string(c.what) != "scrolled") editor.scroll_y = scroll;
        render();
        const Shot kept = shot();
        editor.layout_memo_.reset();
        render();
        const Shot fresh = shot();
        EXPECT_TRUE(kept.frame == fresh.frame);
        EXPECT_TRUE(same_boxes(kept.boxes, fresh.boxes));
        EXPECT_EQ(kept.page_tops, fresh.page_tops);
        EXPECT_EQ(kept.content_height, fresh.content_height);
    }
}

TEST_F(KeptLayoutTest, AKeystrokeMeasuresOnlyWhatItChanged) {
    open_document();
    const int32_t v = first_visible_paragraph();
    const int32_t count = editor.paragraph_count();
    // The paragraphs on screen are drawn, the others taken.
    uint64_t reused = editor.paint_reused;
    render();
    EXPECT_GT(editor.paint_reused - reused, static_cast<uint64_t>(count) * 3 / 4);
    editor.set_caret(v + 1, 3);
    type(editor, "x");
    const uint64_t wraps = editor.paint_wraps;
    reused = editor.paint_reused;
    render();
    EXPECT_EQ(editor.paint_wraps, wraps + 1);
    EXPECT_GT(editor.paint_reused - reused, static_cast<uint64_t>(count) * 3 / 4);
    // A change the keys do not hold (the line cache emptied by a command) lays everything out.
    editor.layout_cache.clear();
    reused = editor.paint_reused;
    render();
    EXPECT_EQ(editor.paint_reused, reused);
}

// A paper paint lays the document out at the paper's width without emptying the screen's lines:
// the next screen paint wraps nothing.
TEST_F(KeptLayoutTest, APaperPaintLeavesTheScreenCacheWarm) {
    open_document();
    editor.zoom = 1.5f;
    render();
    const uint64_t wraps = editor.paint_wraps;
    editor.paper_paint = true;
    const float zoom = editor.zoom;
    editor.zoom = 1;
    render(816, 1056);
    EXPECT_GT(editor.paint_wraps, wraps);  // paper's own width
    editor.paper_paint = false;
    editor.zoom = zoom;
    const uint64_t paper = editor.paint_wraps;
    render();
    EXPECT_EQ(editor.paint_wraps, paper);
    // Its lines are kept too: a second paper paint wraps nothing either.
    editor.paper_paint = true;
    editor.zoom = 1;
    render(816, 1056);
    EXPECT_EQ(editor.paint_wraps, paper);
    editor.paper_paint = false;
}

}  // namespace
}  // namespace kestova::writer::test

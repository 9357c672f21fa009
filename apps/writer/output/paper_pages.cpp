// Each page is painted on its own: the view is scrolled so that the page fills the painted area,
// whose height is one page, and the painter's own culling leaves the other pages out. A scale of
// 0.75 with zoom 1 makes one unit of the paint one point (page sizes are 96 dpi pixels).
#include "paper_pages.hpp"

#include <algorithm>
#include <cmath>

#include "paint_state.hpp"

namespace kestova::writer {

namespace {

constexpr float kPointScale = 0.75f;

// The view settings the paper paint changes, put back when it ends.
struct KeptView {
    TextEditor& e;
    float scroll_y, zoom, ui_scale;
    bool print_layout, draft_view, outline_view, fit_page_pending, show_status_bar, show_ruler, show_gridlines,
        show_comments, auto_spell, show_marks, ai_panel_visible, find_bar_open, highlight_all;
    int32_t selected_image, current_table, current_comment;

    explicit KeptView(TextEditor& editor)
        : e(editor), scroll_y(editor.scroll_y), zoom(editor.zoom), ui_scale(editor.ui_scale),
          print_layout(editor.print_layout), draft_view(editor.draft_view), outline_view(editor.outline_view),
          fit_page_pending(editor.fit_page_pending), show_status_bar(editor.show_status_bar),
          show_ruler(editor.show_ruler), show_gridlines(editor.show_gridlines), show_comments(editor.show_comments),
          auto_spell(editor.auto_spell), show_marks(editor.show_marks), ai_panel_visible(editor.ai_panel_visible),
          find_bar_open(editor.find_bar_open), highlight_all(editor.highlight_all),
          selected_image(editor.selected_image), current_table(editor.current_table),
          current_comment(editor.current_comment) {
        e.paper_paint = true;
        e.zoom = 1;
        e.print_layout = true;
        e.draft_view = e.outline_view = e.fit_page_pending = false;
        e.show_status_bar = e.show_ruler = e.show_gridlines = e.show_comments = false;
        e.auto_spell = e.show_marks = e.ai_panel_visible = e.find_bar_open = e.highlight_all = false;
        e.selected_image = e.current_table = e.current_comment = -1;
    }
    ~KeptView() {
        e.paper_paint = false;
        e.scroll_y = scroll_y, e.zoom = zoom, e.ui_scale = ui_scale;
        e.print_layout = print_layout, e.draft_view = draft_view, e.outline_view = outline_view;
        e.fit_page_pending = fit_page_pending, e.show_status_bar = show_status_bar, e.show_ruler = show_ruler;
        e.show_gridlines = show_gridlines, e.show_comments = show_comments, e.auto_spell = auto_spell;
        e.show_marks = show_marks, e.ai_panel_visible = ai_panel_visible, e.find_bar_open = find_bar_open;
        e.highlight_all = highlight_all, e.selected_image = selected_image, e.current_table = current_table;
        e.current_comment = current_comment;
    }
};

bool has_endnotes(const TextEditor& e) {
    return std::any_of(e.notes.begin(), e.notes.end(), [](const records::Note& n) { return n.endnote; });
}

}  // namespace

std::vector<paper::PageRecording> record_document_pages(TextEditor& e) {
    std::vector<paper::PageRecording> pages;
    if (e.doc == nullptr) return pages;
    const KeptView kept(e);
    const float s = kPointScale;
    const float page_w = static_cast<float>(e.page_width()) * s, page_h = static_cast<float>(e.page_height()) * s;
    // The paint centres the page in its area and puts the document area below a 30-unit strip.
    const float margin = 8 * s, doc_top = 30 * s, gap = 18 * s;
    const int32_t width = static_cast<int32_t>(std::ceil(page_w + 2 * margin));
    const int32_t height = static_cast<int32_t>(std::ceil(doc_top + page_h));
    const float page_x = std::max((static_cast<float>(width) - page_w) / 2, margin);

    // Page k's band, from the first paint's page tops (the first page lies 16 units down).
    std::vector<float> tops = {16 * s};
    for (size_t k = 0; k < tops.size(); ++k) {
        paper::PageRecording& page = pages.emplace_back(page_w, page_h);
        kstv_canvas* c = page.canvas();
        if (c == nullptr) {
            pages.clear();
            return pages;
        }
        e.scroll_y = tops[k];
        kstv_canvas_translate(c, -page_x, -doc_top);
        kstv_canvas_clip_rect(c, page_x, doc_top, page_w, page_h);
        e.paint(c, 0, 0, width, height, s);
        page.stop();
        if (k == 0) {
            tops = e.page_tops;
            if (tops.empty()) break;
            // The endnotes lie on a sheet of their own below the last page.
            if (has_endnotes(e)) tops.push_back(tops.back() + page_h + gap);
        }
    }
    return pages;
}

}  // namespace kestova::writer

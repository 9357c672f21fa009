// Each page is painted on its own: the view is scrolled so that the page fills the painted area,
// whose height is one page, and the painter's own culling leaves the other pages out. A scale of
// 0.75 with zoom 1 makes one unit of the paint one point (page sizes are 96 dpi pixels). Each
// page is recorded at its own size, as its section sets it.
#include "paper_pages.hpp"

#include <algorithm>
#include <cmath>

#include "paint_state.hpp"
#include "paper/picture_files.hpp"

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

namespace {

// Pictures read from a file keep their bytes: a JPEG is placed as that file.
paper::PictureSource image_picture_source(const TextEditor& e) {
    std::vector<paper::PictureFile> files;
    for (const records::ImageObject& image : e.images)
        if (image.source && image.pixels != nullptr)
            files.push_back({image.pixels, image.px_width, image.px_height, paper::FileBytes(image.source)});
    return paper::jpeg_picture_source(files);
}

}  // namespace

std::vector<paper::PageRecording> record_document_pages(TextEditor& e) {
    std::vector<paper::PageRecording> pages;
    if (e.doc == nullptr) return pages;
    const KeptView kept(e);
    const float s = kPointScale;
    // The paint centres the page in its area and puts the document area below a 30-unit strip.
    const float margin = 8 * s, doc_top = 30 * s, gap = 18 * s;
    const paper::PictureSource pictures = image_picture_source(e);

    // Page k's band and size, from the first paint's pages (the first page lies 16 units down,
    // at its section's size).
    int32_t first_w = e.page_width(), first_h = e.page_height();
    e.section_page_size(e.section_of_paragraph(0), &first_w, &first_h);
    std::vector<float> tops = {16 * s};
    std::vector<records::PageSize> sizes = {{static_cast<float>(first_w) * s, static_cast<float>(first_h) * s}};
    for (size_t k = 0; k < tops.size() && k < sizes.size(); ++k) {
        const float page_w = sizes[k].w, page_h = sizes[k].h;
        const int32_t width = static_cast<int32_t>(std::ceil(page_w + 2 * margin));
        const int32_t height = static_cast<int32_t>(std::ceil(doc_top + page_h));
        const float page_x = std::max((static_cast<float>(width) - page_w) / 2, margin);
        paper::PageRecording& page = pages.emplace_back(page_w, page_h);
        page.set_picture_source(pictures);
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
            sizes = e.page_sizes;
            if (tops.empty() || sizes.size() != tops.size()) break;
            // The endnotes lie on a sheet of their own below the last page, of its size.
            if (has_endnotes(e)) {
                tops.push_back(tops.back() + sizes.back().h + gap);
                sizes.push_back(sizes.back());
            }
        }
    }
    return pages;
}

}  // namespace kestova::writer

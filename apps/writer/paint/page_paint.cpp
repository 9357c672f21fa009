// The editor's paint, which is also its layout: tab strip, document area, pages (or one
// continuous sheet), the paragraphs with their objects, images in front of the text, page
// furniture, notes, comments, ruler and gridlines, then the assistant panel, the find bar and the
// status line. Each paint records the line boxes, page tops, hit areas and heights that input,
// hit testing and scrolling read until the next paint.
#include <algorithm>
#include <cmath>

#include "app_shell/child_processes.hpp"
#include "paint_helpers.hpp"
#include "paint_state.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

constexpr uint32_t kDocumentAreaColor = 0xff323237;

struct Margins {
    float side, top;
};

Margins margins_of(int32_t preset) {
    switch (preset) {
    case 1: return {48, 48};
    case 2: return {144, 108};
    default: return {96, 72};
    }
}

// `lowest` -1 keeps objects a file puts before its first paragraph there.
template <typename T>
void clamp_anchors(std::vector<T>& objects, int32_t count, int32_t lowest = 0) {
    for (T& o : objects) o.anchor_para = std::clamp(o.anchor_para, lowest, std::max(count - 1, 0));
}

}  // namespace

ParaLook TextEditor::paragraph_look(int32_t style, uint32_t accent) {
    switch (style) {
    case 1: return {1.7f, accent, 0, 0};
    case 2: return {1.35f, accent, 0, 0};
    case 3: return {1.17f, accent, 0, 0};
    case 4: return {1.15f, 0xff595959, 0, 0};
    case 5: return {1, 0xff595959, records::kItalic, 36};
    case 6: return {1, accent, records::kItalic, 36};
    case 11: return {2, 0xff1a1a1a, records::kBold, 0};
    case 14: return {1, accent, records::kBold, 36};
    case 15:
    case 16: return {1, accent, records::kBold | records::kItalic, 36};
    default: return {};
    }
}

float TextEditor::PaintState::align_x(float left, float span, float w, int32_t kind) {
    return paint::align_x(left, span, w, kind);
}

void TextEditor::PaintState::draw_watermark(float top) {
    const std::string& text = editor.watermark;
    if (text.empty()) return;
    // A long text is made smaller until it fits across the page, a tenth of its width spare.
    float size = 0.16f * page_w;
    float w = kstv_canvas_measure_text(canvas, text.data(), static_cast<int32_t>(text.size()), size);
    if (w > 0.9f * page_w) {
        size *= 0.9f * page_w / w;
        w = kstv_canvas_measure_text(canvas, text.data(), static_cast<int32_t>(text.size()), size);
    }
    float ascent = 0.8f * size, descent = 0.25f * size;
    kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
    kstv_canvas_draw_text(canvas, text.data(), static_cast<int32_t>(text.size()), std::max(page_x, page_x + (page_w - w) / 2),
                          top + (ascent + page_h - descent) / 2, size, 0x1a8a8a8a);
}

void TextEditor::PaintState::draw_page_border(float top) {
    if (!editor.page_border) return;
    const float w = std::max(s * editor.page_border_width, 1.0f);
    const uint32_t c = editor.page_border_color;
    const float l = page_x + side_margin / 2, r = page_x + page_w - side_margin / 2;
    const float t = top + top_margin / 2, b = top + page_h - top_margin / 2;
    kstv_canvas_draw_line(canvas, l, t, r, t, c, w, 1);
    kstv_canvas_draw_line(canvas, l, b, r, b, c, w, 1);
    kstv_canvas_draw_line(canvas, l, t, l, b, c, w, 1);
    kstv_canvas_draw_line(canvas, r, t, r, b, c, w, 1);
}

void TextEditor::PaintState::paint_document_area() {
    const float right = doc_left + doc_w, bottom = doc_top + doc_h;
    // The column: whole pixels inside the document area and the sheets' horizontal span.
    const float l = std::ceil(std::max(page_x, doc_left)), r = std::floor(std::min(page_x + page_w, right));
    const float t = std::ceil(doc_top), b = std::floor(bottom);
    const bool column = doc_w > 0 && doc_h > 0 && l < r && t < b && std::fabs(l) < 1e8f && std::fabs(r) < 1e8f &&
                        std::fabs(t) < 1e8f && std::fabs(b) < 1e8f;
    if (!column) {
        kstv_canvas_fill_rect(canvas, doc_left, doc_top, doc_w, doc_h, kDocumentAreaColor);
        return;
    }
    // The outer edges are the area's own; the inner ones lie on whole pixels.
    if (t > doc_top) kstv_canvas_fill_rect(canvas, doc_left, doc_top, doc_w, t - doc_top, kDocumentAreaColor);
    if (b < bottom) kstv_canvas_fill_rect(canvas, doc_left, b, doc_w, bottom - b, kDocumentAreaColor);
    if (l > doc_left) kstv_canvas_fill_rect(canvas, doc_left, t, l - doc_left, b - t, kDocumentAreaColor);
    if (r < right) kstv_canvas_fill_rect(canvas, r, t, right - r, b - t, kDocumentAreaColor);
    grey_pending = true;
    grey_left = static_cast<int32_t>(l);
    grey_right = static_cast<int32_t>(r);
    grey_top = static_cast<int32_t>(t);
    grey_bottom = static_cast<int32_t>(b);
}

void TextEditor::PaintState::paint_grey_rows(int32_t to) {
    to = std::min(to, grey_bottom);
    if (grey_pending && to > grey_top) {
        kstv_canvas_fill_rect(canvas, static_cast<float>(grey_left), static_cast<float>(grey_top),
                              static_cast<float>(grey_right - grey_left), static_cast<float>(to - grey_top),
                              kDocumentAreaColor);
        grey_top = to;
    }
    grey_pending = grey_top < grey_bottom;
}

void TextEditor::PaintState::grey_before(float bottom) {
    if (!grey_pending) return;
    if (!(bottom < static_cast<float>(grey_bottom))) return paint_grey_rows(grey_bottom);
    // Down to a row past the one `bottom` falls in.
    if (bottom > static_cast<float>(grey_top)) paint_grey_rows(static_cast<int32_t>(std::floor(bottom)) + 2);
}

void TextEditor::PaintState::cover_with_sheet(float left, float top, float right, float bottom, uint32_t color) {
    if (!grey_pending) return;
    // A sheet that does not span the whole column, or shows what is under it, is drawn over grey.
    const bool covers = (color >> 24) == 0xff && left <= static_cast<float>(grey_left) &&
                        right >= static_cast<float>(grey_right) && std::isfinite(top) && std::isfinite(bottom);
    if (!covers) return paint_grey_rows(grey_bottom);
    // The rows it covers whole are left to it; the grey above them is painted now.
    const float from = std::ceil(top), to = std::floor(bottom);
    if (!(from < to)) return;
    if (from > static_cast<float>(grey_top))
        paint_grey_rows(from < static_cast<float>(grey_bottom) ? static_cast<int32_t>(from) : grey_bottom);
    if (to > static_cast<float>(grey_top)) grey_top = to < static_cast<float>(grey_bottom) ? static_cast<int32_t>(to) : grey_bottom;
    grey_pending = grey_top < grey_bottom;
}

void TextEditor::PaintState::begin_page(float top) {
    // Pages wholly outside the document area are only counted.
    if (top < doc_top + doc_h && doc_top < top + page_h + 3 * s) {
        cover_with_sheet(page_x, top, page_x + page_w, top + page_h, page_color);
        grey_before(top + page_h + 3 * s);  // under the shadow
        // The shadow shows only along the right and bottom edges.
        kstv_canvas_fill_rect(canvas, page_x + page_w, top + 3 * s, 3 * s, page_h, 0xff1b1b1d);
        kstv_canvas_fill_rect(canvas, page_x + 3 * s, top + page_h, page_w - 3 * s, 3 * s, 0xff1b1b1d);
        kstv_canvas_fill_rect(canvas, page_x, top, page_w, page_h, page_color);
        draw_watermark(top);
        draw_page_border(top);
    }
    page_top = top;
    place_stories(pages.empty() || pages.back().section != section);
    pages.push_back({top, page_index, page_x, page_w, page_h, section});
    editor.page_tops.push_back(top + editor.scroll_y - doc_top);
    editor.page_sizes.push_back({page_w, page_h});
}

void TextEditor::PaintState::set_page_shape(float w, float h) {
    if (continuous || !(w > 0) || !(h > 0)) return;
    page_w = w;
    page_h = h;
    page_x = std::max(x + (doc_w - page_w) / 2, x + 8 * s);
    text_left = page_x + side_margin;
    text_w = page_w - 2 * side_margin;
    column_w = column_width(text_w, columns, column_gap);
}

void TextEditor::PaintState::next_page() {
    if (continuous) return;
    ++page_index;
    page_top += (pages.empty() ? page_h : pages.back().h) + page_gap;
    begin_page(page_top);
    y = body_top();
    column = 0;
    note_lines = 0;
    if (!editor.line_numbers_continuous) line_number = editor.line_number_start;
}

void TextEditor::PaintState::next_column() {
    if (continuous) return;
    if (column + 1 >= columns) {
        next_page();
        return;
    }
    ++column;
    note_lines = 0;
    y = body_top();
}

void TextEditor::paint_tab_strip(PaintState& ps) {
    kstv_canvas* canvas = ps.canvas;
    const float s = ps.s, x = ps.x, y0 = ps.y0, width = ps.width;
    kstv_canvas_fill_rect(canvas, x, y0, width, 30 * s, 0xff252526);
    const std::string title = path.empty() ? ui_text(is_spanish(), "document.default_name") : path.filename().string();
    const float tab_size = 11.5f * s * 96 / 72;
    float tab_ascent = 0.8f * tab_size, tab_descent = 0.25f * tab_size;
    kstv_canvas_font_metrics(canvas, tab_size, &tab_ascent, &tab_descent);
    const float title_w = kstv_canvas_measure_text(canvas, title.c_str(), static_cast<int32_t>(title.size()), tab_size);
    const float tab_w = 36 * s + title_w;
    kstv_canvas_fill_rect(canvas, x + 6 * s, y0 + 4 * s, tab_w, 26 * s, 0xff1e1e1e);
    kstv_canvas_fill_rect(canvas, x + 6 * s, y0 + 4 * s, tab_w, 2 * s, 0xff0e76ff);
    kstv_canvas_draw_text(canvas, title.c_str(), static_cast<int32_t>(title.size()), x + 16 * s,
                          (26 * s + tab_ascent - tab_descent) / 2 + y0 + 4 * s, tab_size, 0xffebebeb);
    kstv_canvas_draw_text(canvas, "+", 1, x + 6 * s + tab_w + 8 * s, y0 + 15 * s + tab_ascent / 2, 1.2f * tab_size,
                          0xffa0a0a0);

}

// Below the tab strip, above the status line and left of the assistant panel. A paper paint
// clips to its own page.
void TextEditor::clip_to_document_area(PaintState& ps) const {
    if (paper_paint) return;
    kstv_canvas_save(ps.canvas);
    kstv_canvas_clip_rect(ps.canvas, ps.doc_left, ps.doc_top, ps.doc_w, std::max(ps.doc_h, 0.0f));
}

void TextEditor::end_document_area_clip(PaintState& ps) const {
    if (!paper_paint) kstv_canvas_restore(ps.canvas);
}

void TextEditor::paint(kstv_canvas* canvas, int32_t ix, int32_t iy, int32_t iwidth, int32_t iheight, float scale) {
    if (doc == nullptr) return;
    // 1. Finished background work first, and programs the editor started (xdg-open) that ended.
    app::reap_children();
    drain_assist_job();
    drain_remote_open();
    drain_text_save();
    finish_pdf_exports(false);
    PaintState ps(*this);
    ps.canvas = canvas;
    ps.x = static_cast<float>(ix);
    ps.y0 = static_cast<float>(iy);
    ps.width = static_cast<float>(iwidth);
    ps.height = static_cast<float>(iheight);
    const float s = scale > 0 ? scale : 1;
    const float x = ps.x, y0 = ps.y0, width = ps.width, height = ps.height;
    kstv_canvas_save(canvas);
    kstv_canvas_clip_rect(canvas, x, y0, width, height);
    ui_scale = s;

    // 2. Fit to page.
    if (fit_page_pending) {
        const float avail = height - 24 * s - 30 * s - 32 * s;
        if (avail > 0) zoom = std::clamp(avail / (static_cast<float>(page_height()) * s), 0.5f, 3.0f);
        fit_page_pending = false;
    }
    ps.s = s;
    ps.zs = s * zoom;
    ps.pt_px = ps.zs * 96 / 72;
    const float zs = ps.zs;
    ps.default_font_px = ps.pt_px * default_font_size;
    ps.status_h = show_status_bar ? 24 * s : 0;
    ps.panel_w = ai_panel_visible ? std::min(0.38f * width, 300 * s) : 0;
    ps.doc_left = x;
    ps.doc_top = y0 + 30 * s;
    ps.doc_w = width - ps.panel_w;
    ps.doc_h = height - ps.status_h - 30 * s;

    // 3. Tab strip with the document's name and a "+" (not on paper).
    if (!paper_paint) paint_tab_strip(ps);
    // 5. Geometry (the first page's size is its section's), caret, formats in line with the text,
    // selection.
    ps.continuous = !print_layout || draft_view;
    const Margins m = margins_of(margins);
    int32_t first_w = page_width(), first_h = page_height();
    section_page_size(section_of_paragraph(0), &first_w, &first_h);
    ps.page_w = draft_view ? std::max(ps.doc_w - 16 * s, 160 * s) : static_cast<float>(first_w) * zs;
    ps.page_h = static_cast<float>(first_h) * zs;
    ps.side_margin = draft_view ? 24 * s : m.side * zs;
    ps.top_margin = draft_view ? 12 * s : m.top * zs;
    ps.page_x = std::max(x + (ps.doc_w - ps.page_w) / 2, x + 8 * s);
    ps.text_left = ps.page_x + ps.side_margin;
    ps.text_w = ps.page_w - 2 * ps.side_margin;
    ps.page_gap = 18 * s;
    ps.page_top = ps.doc_top + 16 * s - scroll_y;
    ps.page_color = page_color != 0 ? page_color : 0xffffffff;
    ps.accent = theme_accent != 0 ? theme_accent : 0xff0e5aa8;
    ps.line_number = line_number_start;
    caret(&ps.caret_para, &ps.caret_offset);
    sync_para_fmts();
    sync_char_fmts();
    ps.sel = selection_bounds(&ps.sel_start_para, &ps.sel_start_offset, &ps.sel_end_para, &ps.sel_end_offset);
    if (paper_paint) ps.caret_para = -1, ps.sel = false;
    page_tops.clear();
    page_sizes.clear();
    // 4. The document area, around the sheets to come (not on paper).
    if (!paper_paint) ps.paint_document_area();

    // Pages, objects, notes and comments stay inside the document area.
    clip_to_document_area(ps);

    ps.section = section_of_paragraph(0);
    // 6. The first page, or the one sheet of a continuous view.
    if (ps.continuous) {
        const float sheet_h = std::max(ps.doc_h + scroll_y + ps.page_h, ps.page_h);
        ps.cover_with_sheet(ps.page_x, ps.page_top, ps.page_x + ps.page_w, ps.page_top + sheet_h, ps.page_color);
        kstv_canvas_fill_rect(canvas, ps.page_x, ps.page_top, ps.page_w, sheet_h, ps.page_color);
        if (!draft_view) ps.draw_watermark(ps.page_top);
        page_tops.push_back(16 * s);
    } else {
        ps.begin_page(ps.page_top);
    }

    // 7. Records of the last paint emptied, anchors clamped.
    ps.y = ps.body_top();
    recycle_line_boxes();
    image_rects.clear();
    comment_rects.clear();
    const int32_t count = paragraph_count();
    cell_boxes.clear();
    tables_clamp_anchors(count);
    begin_layout_cache(count);
    clamp_anchors(images, count, -1);
    clamp_anchors(notes, count);
    clamp_anchors(comments, count);
    clamp_anchors(charts, count);
    if (current_table >= static_cast<int32_t>(tables.size())) current_table = -1;

    // 8. Columns and tracked-change marks.
    if (ps.continuous) {
        ps.columns = 1;
        ps.column_gap = 0;
    } else {
        ps.columns = std::max(columns, 1);
        ps.column_gap = ps.columns >= 2 ? 24 * zs : 0;
    }
    ps.column_w = PaintState::column_width(ps.text_w, ps.columns, ps.column_gap);
    if (show_markup && !tracked_changes.empty()) {
        ps.change_marks.assign(static_cast<size_t>(count), 0);
        for (size_t i = 0; i < tracked_changes.size(); ++i) {
            const TrackedChange& t = tracked_changes[i];
            if (t.paragraph < 0 || t.paragraph >= count) continue;
            ps.change_marks[static_cast<size_t>(t.paragraph)] = 1;
            ps.changes_by_para.emplace_back(t.paragraph, static_cast<int32_t>(i));
        }
        std::sort(ps.changes_by_para.begin(), ps.changes_by_para.end());
    }
    paint_geometry = {ps.continuous, ps.page_x, ps.page_w, ps.page_h, ps.side_margin, ps.top_margin,
                      ps.text_left,  ps.text_w, ps.columns, ps.column_w, ps.column_gap};

    // 9. Paragraphs with their objects; 10. images in front of the text.
    ps.find_note_refs();
    paint_paragraphs(ps);
    end_layout_cache();
    ps.grey_before_anything();
    for (const PaintState::Deferred& d : ps.deferred_images)
        if (d.index >= 0 && d.index < static_cast<int32_t>(images.size()))
            draw_image(ps, d.index, d.x, d.y, d.w, d.h, d.page_top);

    // 11. Heights for scrolling.
    content_height = std::max(ps.lowest_float, ps.y) + scroll_y - ps.doc_top + ps.top_margin;
    viewport_height = ps.doc_h;
    doc_area_top = ps.doc_top;

    // 12-16. Page furniture, notes, comments, ruler and gridlines.
    if (!ps.continuous) {
        paint_page_layers(ps);
        paint_endnotes(ps);
    }
    if (show_comments) paint_comments(ps);
    if (show_ruler && !ps.continuous) paint_ruler(ps);
    if (show_gridlines && !ps.continuous) paint_gridlines(ps);
    end_document_area_clip(ps);

    // 17-19. Assistant panel, find bar, status line.
    ai_hit_areas.clear();
    if (ai_panel_visible && ps.panel_w > 0)
        paint_assistant_panel(canvas, x + ps.doc_w, y0, ps.panel_w, height - ps.status_h, s);
    if (find_bar_open) paint_find_bar(canvas, x, ps.doc_top, ps.doc_w, s);
    if (show_status_bar) paint_status_line(canvas, x, y0, width, height, s, ps.doc_top, ps.page_gap, ps.pages);
    kstv_canvas_restore(canvas);
}

void TextEditor::paint_callback(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale,
                                void* user) {
    static_cast<TextEditor*>(user)->paint(canvas, x, y, width, height, scale);
}

}  // namespace kestova::writer

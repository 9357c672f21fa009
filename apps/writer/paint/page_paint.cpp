// The editor's paint: tab strip, document area, pages with their paragraphs laid out line by line
// (selection, find hits, text runs in their formats, caret), then the find bar and the status
// line. Painting is also layout: it records the line boxes, page tops and heights that hit
// testing and scrolling read until the next paint.
#include <algorithm>

#include "app_shell/child_processes.hpp"
#include "paint_helpers.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

struct StyleLook {
    float size_factor = 1;
    uint32_t color = 0xff1a1a1a;
    uint32_t bits = 0;
    float extra_indent = 0;  // in zs units
};

StyleLook style_look(int32_t style, uint32_t accent) {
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

}  // namespace

void TextEditor::paint(kstv_canvas* canvas, int32_t ix, int32_t iy, int32_t iwidth, int32_t iheight, float scale) {
    if (doc == nullptr) return;
    const auto x = static_cast<float>(ix), y0 = static_cast<float>(iy);
    const auto width = static_cast<float>(iwidth), height = static_cast<float>(iheight);
    const float s = scale > 0 ? scale : 1;
    const float zs = s * zoom, pt_px = zs * 96 / 72;
    kstv_canvas_save(canvas);
    kstv_canvas_clip_rect(canvas, x, y0, width, height);
    ui_scale = s;

    const float status_h = show_status_bar ? 24 * s : 0;
    const float doc_top = y0 + 30 * s, doc_w = width, doc_h = height - status_h - 30 * s;

    // Tab strip with the document's name.
    kstv_canvas_fill_rect(canvas, x, y0, width, 30 * s, 0xff252526);
    const std::string title = path.empty() ? "Documento 1" : path.filename().string();
    const float tab_size = 11.5f * s * 96 / 72;
    float tab_ascent = 0.8f * tab_size, tab_descent = 0.25f * tab_size;
    kstv_canvas_font_metrics(canvas, tab_size, &tab_ascent, &tab_descent);
    const float title_w = kstv_canvas_measure_text(canvas, title.c_str(), static_cast<int32_t>(title.size()), tab_size);
    kstv_canvas_fill_rect(canvas, x + 6 * s, y0 + 4 * s, 36 * s + title_w, 26 * s, 0xff1e1e1e);
    kstv_canvas_fill_rect(canvas, x + 6 * s, y0 + 4 * s, 36 * s + title_w, 2 * s, 0xff0e76ff);
    kstv_canvas_draw_text(canvas, title.c_str(), static_cast<int32_t>(title.size()), x + 16 * s,
                          (26 * s + tab_ascent - tab_descent) / 2 + y0 + 4 * s, tab_size, 0xffebebeb);

    kstv_canvas_fill_rect(canvas, x, doc_top, doc_w, doc_h, 0xff323237);

    // Page geometry.
    const bool continuous = !print_layout || draft_view;
    const Margins m = margins_of(margins);
    const float page_w = draft_view ? std::max(doc_w - 16 * s, 160 * s) : static_cast<float>(page_width()) * zs;
    const float page_h = static_cast<float>(page_height()) * zs;
    const float side_margin = draft_view ? 24 * s : m.side * zs;
    const float top_margin = draft_view ? 12 * s : m.top * zs;
    const float page_x = std::max(x + (doc_w - page_w) / 2, x + 8 * s);
    const float text_left = page_x + side_margin, text_w = page_w - 2 * side_margin;
    const float page_gap = 18 * s;
    const uint32_t page_fill = page_color != 0 ? page_color : 0xffffffff;
    const uint32_t accent = theme_accent != 0 ? theme_accent : 0xff0e5aa8;
    float page_top = doc_top + 16 * s - scroll_y;
    std::vector<PageMark> pages;

    sync_para_fmts();
    sync_char_fmts();
    int32_t caret_para = 0, caret_offset = 0;
    caret(&caret_para, &caret_offset);
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    const bool selection = selection_bounds(&sp, &so, &ep, &eo);
    page_tops.clear();

    const auto begin_page = [&](float top) {
        kstv_canvas_fill_rect(canvas, page_x, top, page_w, page_h, page_fill);
        pages.push_back({top, static_cast<int32_t>(pages.size())});
        page_tops.push_back(top + scroll_y - doc_top);
    };
    if (continuous) {
        kstv_canvas_fill_rect(canvas, page_x, page_top, page_w, std::max(doc_h + scroll_y + page_h, page_h), page_fill);
        page_tops.push_back(16 * s);
    } else {
        begin_page(page_top);
    }
    float y = page_top + top_margin;
    const auto next_page = [&] {
        if (continuous) return;
        page_top += page_h + page_gap;
        begin_page(page_top);
        y = page_top + top_margin;
    };
    line_boxes.clear();

    const int32_t count = paragraph_count();
    cell_boxes.clear();
    tables_clamp_anchors(count);
    if (static_cast<int32_t>(layout_cache.size()) != count) layout_cache.resize(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n) {
        const ParaFmt pf = n < static_cast<int32_t>(para_fmts.size()) ? para_fmts[static_cast<size_t>(n)] : ParaFmt{};
        if (!continuous && pf.page_break_before && n > 0) next_page();
        const StyleLook look = style_look(pf.style, accent);
        const uint32_t para_color = pf.text_color != 0 ? pf.text_color : look.color;
        const float font_px = (pf.font_size > 0 ? pf.font_size * pt_px : default_font_size * pt_px) * look.size_factor;
        const uint32_t text_style = pf.flags | look.bits;
        float ascent = 0.8f * font_px, descent = 0.25f * font_px;
        kstv_canvas_font_metrics(canvas, font_px, &ascent, &descent);
        const float line_h = (ascent + descent) * 1.4f * (pf.line_spacing > 0 ? pf.line_spacing : 1);
        if (pf.space_before > 0) y += pf.space_before * pt_px;
        const float indent = static_cast<float>(pf.indent_level) * 36 * zs + look.extra_indent * zs;
        const float text_indent = indent + (pf.list_kind != 0 ? 26 * zs : 0);
        const float avail_w =
            std::max(text_w - text_indent - static_cast<float>(pf.right_indent_level) * 36 * zs, 40 * zs);
        const std::string text = read_paragraph(n);
        // Wrapped again only when the text, the width, the size, hyphenation or the style bits changed.
        uint64_t key = paint::fnv1a(text);
        key = paint::hash_combine(key, static_cast<int64_t>(avail_w * 8));
        key = paint::hash_combine(key, static_cast<int64_t>(font_px * 8));
        key = paint::hash_combine(key, hyphenation ? 1 : 0);
        key = paint::hash_combine(key, text_style);  // bold paragraph bits change widths too
        records::LayoutCacheEntry& cached = layout_cache[static_cast<size_t>(n)];
        if (cached.key != key || cached.lines.empty()) {
            cached.key = key;
            cached.lines = wrap_text(canvas, text, avail_w, font_px, text_style, hyphenation);
            if (cached.lines.empty()) cached.lines.push_back({0, 0});
        }
        const std::vector<LineSpan>& lines = cached.lines;

        for (size_t i = 0; i < lines.size(); ++i) {
            const LineSpan& line = lines[i];
            if (!continuous && y > page_top + top_margin && y + line_h > page_top + page_h - top_margin &&
                line_h < page_h - 2 * top_margin)
                next_page();
            const float left = text_left + text_indent;
            const bool visible = page_top < y + line_h && y < page_top + page_h;
            const bool placed_by_width = pf.align == 1 || pf.align == 2 || pf.rtl;
            const float line_w = visible || placed_by_width ? measure_span(n, text, line.start, line.length, font_px) : 0;
            const float first = i == 0 && pf.first_line != 0 ? pf.first_line * pt_px : 0;
            const float free = std::max(40 * zs, avail_w) - line_w;
            float lx = left + first;
            if (pf.align == 1) lx = std::max(left, left + free / 2) + first;
            else if (pf.align == 2) lx = std::max(left, left + free);
            else if (pf.rtl) lx = std::max(left, left + free) + first;
            const float baseline = y + ascent;
            const int32_t line_end = line.start + line.length;
            const auto width_to = [&](int32_t to) { return measure_span(n, text, line.start, to - line.start, font_px); };

            if (visible) {
                if (highlight_all)
                    for (const FindHit& hit : find_hits) {
                        if (hit.paragraph != n) continue;
                        const int32_t from = std::max(hit.offset, line.start);
                        const int32_t to = std::min(hit.offset + hit.length, line_end);
                        if (from >= to) continue;
                        kstv_canvas_fill_rect(canvas, lx + width_to(from), y + 0.08f * ascent,
                                              std::max(2 * zs, measure_span(n, text, from, to - from, font_px)),
                                              ascent + 0.7f * descent, 0x66ffd54f);
                    }
                if (selection && n >= sp && n <= ep) {
                    const int32_t from = std::max(n == sp ? so : 0, line.start);
                    const int32_t to = std::min(n == ep ? eo : static_cast<int32_t>(text.size()), line_end);
                    const bool ends_para = n != ep && line_end == static_cast<int32_t>(text.size());
                    if (from < to || ends_para) {
                        float w = from < to ? measure_span(n, text, from, to - from, font_px) : 0;
                        if (ends_para) w += 6 * zs;
                        kstv_canvas_fill_rect(canvas, lx + width_to(std::min(from, line_end)), y + 0.08f * ascent,
                                              std::max(2 * zs, w), ascent + 0.7f * descent, 0x553d8dff);
                    }
                }
                if (i == 0 && pf.list_kind != 0) {
                    const std::string mark = pf.list_kind == 1 ? (pf.bullet.empty() ? "\xE2\x80\xA2" : pf.bullet)
                                                               : format_list_number(pf.number_start, pf.number_format) + ".";
                    kstv_canvas_draw_text_font(canvas, mark.c_str(), static_cast<int32_t>(mark.size()),
                                               text_left + indent, baseline, font_px, para_color, 0, nullptr);
                }
                // Text runs of equal effective format.
                float rx = lx;
                for (int32_t a = line.start; a < line_end;) {
                    const CharFmt f = effective_fmt_at(n, a);
                    int32_t b = a + 1;
                    while (b < line_end && effective_fmt_at(n, b) == f) ++b;
                    const uint32_t color = !f.link.empty() ? 0xff0563c1 : f.color != 0 ? f.color : para_color;
                    uint32_t bits = f.flags | look.bits;
                    if (!f.link.empty() || (f.flags & records::kDoubleUnderline) != 0) bits |= records::kUnderline;
                    bits &= ~0xF00u;
                    const float size = f.baseline != 0 ? 0.65f * font_px : font_px;
                    const float shift = f.baseline > 0 ? -0.33f * ascent : f.baseline < 0 ? 0.14f * ascent : 0;
                    const char* family = f.font_family.empty() ? nullptr : f.font_family.c_str();
                    if (f.highlight != 0)
                        kstv_canvas_fill_rect(canvas, rx - zs, y + 0.12f * ascent,
                                              measure_span(n, text, a, b - a, font_px) + 2 * zs,
                                              ascent + 0.6f * descent, f.highlight);
                    kstv_canvas_draw_text_font(canvas, text.data() + a, b - a, rx, baseline + shift, size, color,
                                               static_cast<int32_t>(bits), family);
                    rx += measure_span(n, text, a, b - a, font_px);
                    a = b;
                }
                if (caret_para == n && caret_offset >= line.start && caret_offset <= line_end)
                    kstv_canvas_fill_rect(canvas, lx + width_to(caret_offset), y, std::max(1.5f * zs, 1.0f),
                                          ascent + descent, 0xff000000);
            }
            line_boxes.push_back({n, line.start, line.length, lx, y, line_h, font_px, text_style});
            y += line_h;
        }
        if (!pf.no_spacing) y += 4 * pt_px;
        if (pf.space_after > 0) y += pf.space_after * pt_px;
        // The tables anchored after this paragraph, in list order.
        for (size_t t = 0; t < tables.size(); ++t)
            if (tables[t].anchor_para == n)
                paint_table(canvas, static_cast<int32_t>(t), text_left, text_w, &page_top, page_h, top_margin,
                            !continuous, next_page, &y, zs);
    }

    content_height = y + scroll_y - doc_top + top_margin;
    viewport_height = doc_h;
    doc_area_top = doc_top;
    if (find_bar_open) paint_find_bar(canvas, x, doc_top, doc_w, s);
    if (show_status_bar) paint_status_line(canvas, x, y0, width, height, s, doc_top, page_gap, pages);
    kstv_canvas_restore(canvas);
}

// Each frame also reaps the programs the editor started (xdg-open) and takes the assistant's
// answer so far.
void TextEditor::paint_callback(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale,
                                void* user) {
    auto* editor = static_cast<TextEditor*>(user);
    app::reap_children();
    editor->poll_assist_job();
    editor->paint(canvas, x, y, width, height, scale);
}

}  // namespace kestova::writer

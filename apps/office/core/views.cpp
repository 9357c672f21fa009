#include "views.hpp"

#include <algorithm>
#include <cmath>

#include "documents.hpp"

namespace kestova::shell {

uint32_t tint(uint32_t argb, float factor) {
    auto channel = [&](int shift) {
        const float c = static_cast<float>((argb >> shift) & 0xff);
        return static_cast<uint32_t>(c + (255.0f - c) * factor) << shift;
    };
    return (argb & 0xff000000u) | channel(16) | channel(8) | channel(0);
}

void stroke_rect(kstv_canvas* c, float x, float y, float w, float h, float t, uint32_t argb) {
    if (w <= 0 || h <= 0) return;
    kstv_canvas_fill_rect(c, x, y, w, t, argb);
    kstv_canvas_fill_rect(c, x, y + h - t, w, t, argb);
    kstv_canvas_fill_rect(c, x, y, t, h, argb);
    kstv_canvas_fill_rect(c, x + w - t, y, t, h, argb);
}

void font_metrics(kstv_canvas* c, float size, float& ascent, float& descent) {
    ascent = 0.8f * size;
    descent = 0.25f * size;
    kstv_canvas_font_metrics(c, size, &ascent, &descent);
}

std::string ellipsize(kstv_canvas* c, const std::string& text, float max_width, float size) {
    auto width = [&](const std::string& t) { return kstv_canvas_measure_text(c, t.c_str(), -1, size); };
    if (text.empty() || width(text) <= max_width) return text;
    std::string t = text;
    for (;;) {
        if (t.size() < 2) return t + "...";
        if (width(t + "...") <= max_width) return t + "...";
        std::size_t cut = t.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
        t.resize(cut);
    }
}

void draw_folder_glyph(kstv_canvas* c, float x, float y, float p, float s) {
    const float q = 0.22f * p;
    kstv_canvas_fill_rect(c, x, y + 0.1f * q, 0.42f * p, q, 0xffe6cb96);
    kstv_canvas_fill_rect(c, x, y + 0.72f * q, p, p - 0.72f * q, 0xffd9b775);
    kstv_canvas_fill_rect(c, x, y + 0.72f * q, p, std::max(s, 1.0f), 0xffe6cb96);
}

void draw_pencil_glyph(kstv_canvas* c, float x, float y, float p, uint32_t colour, float s) {
    const float u = std::max(1.4f * s, 1.0f);
    kstv_canvas_draw_line(c, x + 0.18f * p, y + 0.82f * p, x + 0.74f * p, y + 0.26f * p, colour, u, 1);
    kstv_canvas_draw_line(c, x + 0.74f * p, y + 0.26f * p, x + 0.86f * p, y + 0.14f * p, colour, 1.6f * u, 1);
    kstv_canvas_draw_line(c, x + 0.18f * p, y + 0.82f * p, x + 0.1f * p, y + 0.9f * p, colour, 1.4f * u, 1);
}

namespace {

void lock_shape(kstv_canvas* c, float x, float y, float k, uint32_t colour, float body, float left_at, float right_at,
                float top, float v) {
    const float bw = body * k;
    const float bl = x + (k - bw) / 2, bt = y + k - 0.52f * k;
    kstv_canvas_fill_rect(c, bl, bt, bw, 0.52f * k, colour);
    const float st = y + top * k + v;
    kstv_canvas_draw_line(c, bl + left_at * bw, bt, bl + left_at * bw, st, colour, v, 1);
    kstv_canvas_draw_line(c, bl + right_at * bw, bt, bl + right_at * bw, st, colour, v, 1);
    kstv_canvas_draw_line(c, bl + left_at * bw, st, bl + right_at * bw, st, colour, v, 1);
}

void draw_card_padlock(kstv_canvas* c, float x, float y, float b, uint32_t colour, float s) {
    lock_shape(c, x, y, b, colour, 0.72f, 0.2f, 0.8f, 0.05f, std::max(1.6f * s, 1.0f));
}

}  // namespace

void draw_lock_glyph(kstv_canvas* c, float x, float y, float k, uint32_t colour, float s) {
    lock_shape(c, x, y, k, colour, 0.74f, 0.18f, 0.82f, 0.06f, std::max(1.2f * s, 1.0f));
}

void draw_page_glyph(kstv_canvas* c, uint32_t k, float x, float y, float w, float h, float s) {
    kstv_canvas_fill_rect(c, x, y, w, 0.16f * h, k);
    const float m = 0.12f * w, inner = w - 2 * m, u = std::max(1.4f * s, 1.0f);
    kstv_canvas_fill_rect(c, x + m, y + 0.3f * h, 0.62f * inner, 1.6f * u, tint(k, 0.3f));
    const float widths[3] = {1.0f, 0.92f, 0.58f};
    for (int j = 0; j < 3; ++j)
        kstv_canvas_fill_rect(c, x + m, y + 0.46f * h + j * 0.135f * h, inner * widths[j], u, 0xffc4c8d0);
}

void SidebarView::paint(kstv_canvas* c, float x, float y, float w, float h, const SidebarItem* items, int32_t count,
                        int32_t selected, bool spanish, float s, float mx, float my) {
    rows.clear();
    kstv_canvas_fill_rect(c, x, y, w, h, 0xff252528);
    const float p = 10 * s;
    const float L = x + p, T = y + p, W = w - 2 * p, R = L + W;

    new_document_rect = {L, T, R, T + 44 * s};
    kstv_canvas_fill_rect(c, L, T, W, 44 * s, new_document_rect.contains(mx, my) ? 0xff3a3a40 : 0xff2d2d30);
    const float il = L + 12 * s, it = T + 13 * s, t = std::max(2.4f * s, 2.0f);
    kstv_canvas_fill_rect(c, il, it + (18 * s - t) / 2, 18 * s, t, 0xffe8e8f0);
    kstv_canvas_fill_rect(c, il + (18 * s - t) / 2, it, t, 18 * s, 0xffe8e8f0);
    float a = 0, d = 0;
    const float f13 = points(13, s);
    font_metrics(c, f13, a, d);
    kstv_canvas_draw_text(c, spanish ? "Nuevo documento" : "New document", -1, il + 30 * s,
                          T + (a + 44 * s) / 2 - d / 2, f13, 0xffffffff);

    const float f105 = points(10.5f, s);
    font_metrics(c, f105, a, d);
    kstv_canvas_draw_text(c, spanish ? "CARPETAS" : "FOLDERS", -1, L, T + 44 * s + 16 * s + a, f105, 0xffb0b0b8);
    const float y0 = T + 44 * s + 16 * s + a + d + 8 * s;

    const float nt = y + h - p - 36 * s;
    const float f12 = points(12, s);
    font_metrics(c, f12, a, d);
    for (int32_t i = 0; items != nullptr && i < count; ++i) {
        const float rt = y0 + static_cast<float>(i) * 44 * s;
        if (rt + 40 * s > nt - 8 * s) break;
        SidebarRow row;
        row.rect = {L, rt, R, rt + 40 * s};
        row.folder_index = i;
        const bool hovered = row.rect.contains(mx, my), is_selected = i == selected;
        if (hovered || is_selected) {
            kstv_canvas_fill_rect(c, L, rt, W, 40 * s, 0xff3a3a40);
            if (is_selected) kstv_canvas_fill_rect(c, L, rt, 3 * s, 40 * s, 0xff4a6fb0);
        }
        draw_folder_glyph(c, L + 12 * s, rt + 10 * s, 20 * s, s);
        float rl = R - 8 * s;
        if (hovered || is_selected) {
            const float pl = rl - 18 * s, pt = rt + 11 * s;
            row.rename_rect = {pl, pt, pl + 18 * s, pt + 18 * s};
            draw_pencil_glyph(c, pl, pt, 18 * s, hovered ? 0xffe8e8f0 : 0xffb0b0b8, s);
            rl = pl - 6 * s;
        }
        row.actions_visible = hovered || is_selected;
        float tx = L + 44 * s;
        if (items[i].encrypted || items[i].permanent) {
            draw_lock_glyph(c, tx, rt + (40 * s - 11 * s) / 2, 11 * s, items[i].encrypted ? 0xffe0b341 : 0xff8a8a92, s);
            tx += 11 * s + 6 * s;
        }
        const std::string name = ellipsize(c, items[i].name ? items[i].name : "", std::max(0.0f, rl - tx), f12);
        kstv_canvas_draw_text(c, name.c_str(), -1, tx, rt + (a + 40 * s) / 2 - d / 2, f12, 0xffffffff);
        rows.push_back(row);
    }

    new_folder_rect = {L, nt, R, nt + 36 * s};
    kstv_canvas_fill_rect(c, L, nt, W, 36 * s, new_folder_rect.contains(mx, my) ? 0xff4a6fb0 : 0xff3a3a42);
    const char* label = spanish ? "+ Nueva carpeta" : "+ New folder";
    const float lw = kstv_canvas_measure_text(c, label, -1, f12);
    kstv_canvas_draw_text(c, label, -1, L + (W - lw) / 2, nt + (a + 36 * s) / 2 - d / 2, f12, 0xffe8e8f0);
}

SidebarAction SidebarView::hit(float x, float y) const {
    for (const auto& row : rows)
        if (row.actions_visible && row.rename_rect.contains(x, y)) return {SidebarAction::rename_folder, row.folder_index};
    for (const auto& row : rows)
        if (row.rect.contains(x, y)) return {SidebarAction::open_folder, row.folder_index};
    if (new_document_rect.contains(x, y)) return {SidebarAction::new_document, -1};
    if (new_folder_rect.contains(x, y)) return {SidebarAction::new_folder, -1};
    return {};
}

int32_t SidebarView::folder_at(float x, float y) const {
    for (const auto& row : rows)
        if (row.rect.contains(x, y)) return row.folder_index;
    return -1;
}

int FolderView::columns_for(float w, float s) {
    const float g = 18 * s;
    return std::max(1, static_cast<int>((w + g) / (150 * s + g)));
}

void FolderView::paint(kstv_canvas* c, float x, float y, float w, float h, const char* title,
                       const FolderViewItem* items, int32_t count, int32_t hovered, bool spanish, float s) {
    item_rects.clear();
    kstv_canvas_fill_rect(c, x, y, w, h, 0xff1e1e20);
    float at = 0, dt = 0;
    const float f18 = points(18, s);
    font_metrics(c, f18, at, dt);
    if (title != nullptr && *title != 0) {
        const std::string t = ellipsize(c, title, std::max(w, 0.0f), f18);
        kstv_canvas_draw_text(c, t.c_str(), -1, x, y + at, f18, 0xffffffff);
    }
    const float y1 = y + at + dt;
    float ac = 0, dc = 0;
    const float f12 = points(12, s);
    font_metrics(c, f12, ac, dc);
    const int32_t n_items = std::max(count, 0);
    const std::string count_line =
        std::to_string(n_items) + (spanish ? (n_items == 1 ? " elemento" : " elementos") : (n_items == 1 ? " item" : " items"));
    kstv_canvas_draw_text(c, count_line.c_str(), -1, x, y1 + ac + 4 * s, f12, 0xffb0b0b8);

    if (count <= 0 || items == nullptr) {
        const float e = std::min(0.3f * w, 96 * s);
        const float el = x + (w - e) / 2, et = y + 0.3f * h, eh = 1.22f * e, f = 0.32f * e;
        if (kstv_path* path = kstv_path_create()) {
            kstv_path_move_to(path, el, et);
            kstv_path_line_to(path, el + e - f, et);
            kstv_path_line_to(path, el + e, et + f);
            kstv_path_line_to(path, el + e, et + eh);
            kstv_path_line_to(path, el, et + eh);
            kstv_path_close(path);
            kstv_canvas_fill_path(c, path, 0xff3a3a42, 1);
            kstv_path_destroy(path);
        }
        for (int j = 0; j < 3; ++j)
            kstv_canvas_fill_rect(c, el + 0.16f * e, et + eh * (0.42f + 0.16f * j), e * (j < 2 ? 0.66f : 0.4f),
                                  std::max(2 * s, 1.0f), 0xff1e1e20);
        float a1 = 0, d1 = 0, a2 = 0, d2 = 0;
        const float f14 = points(14, s), f115 = points(11.5f, s);
        font_metrics(c, f14, a1, d1);
        font_metrics(c, f115, a2, d2);
        const char* line1 = spanish ? "Esta carpeta esta vacia" : "This folder is empty";
        const char* line2 = spanish ? "Los documentos que guardes aqui apareceran en esta vista."
                                    : "Documents you save here will appear in this view.";
        const float b1 = et + eh + a1 + 18 * s;
        kstv_canvas_draw_text(c, line1, -1, x + (w - kstv_canvas_measure_text(c, line1, -1, f14)) / 2, b1, f14,
                              0xffb0b0b8);
        kstv_canvas_draw_text(c, line2, -1, x + (w - kstv_canvas_measure_text(c, line2, -1, f115)) / 2,
                              b1 + d1 + a2 + 8 * s, f115, 0xffb0b0b8);
        return;
    }

    const float g = 18 * s;
    const float gt = y1 + ac + dc + 4 * s + g;
    const int n = columns_for(w, s);
    const float cw = (w - static_cast<float>(n - 1) * g) / static_cast<float>(n);
    const float q = 0.08f * cw, tw = cw - 2 * q, th = 1.2f * tw, ch = th + 42 * s;
    float an = 0, dn = 0, al = 0, dl = 0;
    const float f125 = points(12.5f, s), f11 = points(11, s);
    font_metrics(c, f125, an, dn);
    font_metrics(c, f11, al, dl);
    for (int32_t i = 0; i < count; ++i) {
        const float cx = x + static_cast<float>(i % n) * (cw + g);
        const float cy = gt + static_cast<float>(i / n) * (ch + g);
        if (cy + ch > y + h) break;
        const uint32_t k = kind_colour(items[i].kind);
        const bool is_hovered = i == hovered;
        if (is_hovered) kstv_canvas_fill_rect(c, cx - 6 * s, cy - 6 * s, cw + 12 * s, ch + 12 * s, 0xff3a3a40);
        const float tx = cx + q;
        kstv_canvas_fill_rect(c, tx + 4 * s, cy + 4 * s, tw, th, 0xff191919);
        kstv_canvas_fill_rect(c, tx + 2 * s, cy + 2 * s, tw, th, 0xff121214);
        kstv_canvas_fill_rect(c, tx, cy, tw, th, 0xfff4f4f6);
        kstv_canvas_save(c);
        kstv_canvas_clip_rect(c, tx, cy, tw, th);
        draw_page_glyph(c, k, tx, cy, tw, th, s);
        kstv_canvas_restore(c);
        if (is_hovered) stroke_rect(c, tx - s, cy - s, tw + 2 * s, th + 2 * s, 2 * s, 0xff4a6fb0);
        else stroke_rect(c, tx, cy, tw, th, s, 0xffd9dbe1);
        if (items[i].encrypted) {
            const float b = 15 * s, bx = tx + tw - b - 6 * s, by = cy + 6 * s;
            kstv_canvas_fill_rect(c, bx - 3 * s, by - 3 * s, b + 6 * s, b + 6 * s, 0xff2a2a30);
            draw_card_padlock(c, bx, by, b, 0xffe0b341, s);
        }
        const std::string name = ellipsize(c, items[i].name ? items[i].name : "", cw - 8 * s, f125);
        kstv_canvas_draw_text(c, name.c_str(), -1, cx + 4 * s, cy + th + 8 * s + an, f125, 0xffffffff);
        if (items[i].label != nullptr && *items[i].label != 0) {
            const std::string label = ellipsize(c, items[i].label, cw - 8 * s, f11);
            kstv_canvas_draw_text(c, label.c_str(), -1, cx + 4 * s, cy + th + 8 * s + an + dn + 4 * s + al, f11,
                                  0xffb0b0b8);
        }
        item_rects.push_back({cx, cy, cx + cw, cy + ch});
    }
}

int32_t FolderView::item_at(float x, float y) const {
    for (std::size_t i = 0; i < item_rects.size(); ++i)
        if (item_rects[i].contains(x, y)) return static_cast<int32_t>(i);
    return -1;
}

}  // namespace kestova::shell

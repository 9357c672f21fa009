// Charts and drawing objects over the grid: the charts at their frames, then every drawing object
// at its anchor cell (picture or metafile commands, frame, the text or placeholder its URI asks
// for, and the selection marks), and the object boxes published for the mouse.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cell_grid.hpp"
#include "chart_render.hpp"
#include "grid_frame.hpp"

namespace kestova::calc {

namespace {

constexpr uint32_t kObjectFrame = 0xFFB7B7B7, kObjectText = 0xFF1F1F1F, kCard = 0xFFF3F4F6;
constexpr uint32_t kMediaDisc = 0xFF2B6CB0, kPageOutline = 0xFF9AA0A6, kPageLines = 0xFFC4C7CC;
constexpr uint32_t kSelection = 0xFF137E43, kDelete = 0xFFE04F4F, kWhite = 0xFFFFFFFF;

struct WordArtStyle {
    uint32_t fill, shadow, outline;  // alpha 0: not drawn
};
constexpr WordArtStyle kWordArt[6] = {
    {0xFF2E6FDB, 0x552B2B2B, 0}, {0xFFE8663C, 0x552B2B2B, 0}, {0xFF2FA85B, 0, 0},
    {0xFF7B45C8, 0x66202020, 0}, {0xFFFFFFFF, 0, 0xFFD23A3A}, {0xFFD9A21B, 0x44202020, 0},
};

// The object's box on screen.
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    float px(float fx) const { return x + fx * w; }
    float py(float fy) const { return y + fy * h; }
};

bool has_alpha(uint32_t colour) { return (colour >> 24) != 0; }

// A picture the canvas may read: at least pixel_width x pixel_height values. A shorter vector
// (a damaged record) counts as no picture rather than being read past its end.
bool usable_pixels(const std::shared_ptr<const std::vector<uint32_t>>& pixels, int32_t w, int32_t h) {
    if (!pixels || pixels->empty() || w < 1 || h < 1) return false;
    return pixels->size() / static_cast<size_t>(w) >= static_cast<size_t>(h);
}

int32_t text_length(const std::string& text) {
    return static_cast<int32_t>(std::min<size_t>(text.size(), 0x7FFFFFFF));
}

float measure(kstv_canvas* canvas, const std::string& text, float size) {
    return kstv_canvas_measure_text(canvas, text.c_str(), text_length(text), size);
}

// The largest size from `start` down in steps of s at which the text fits `room`, not going on
// below `floor`.
float fitted_size(kstv_canvas* canvas, const std::string& text, float start, float room, float floor, float s,
                  float* width) {
    float size = start;
    float tw = measure(canvas, text, size);
    while (tw > room && size > floor) {
        size -= s;
        tw = measure(canvas, text, size);
    }
    *width = tw;
    return size;
}

void draw_text(kstv_canvas* canvas, const std::string& text, float x, float baseline, float size, uint32_t colour) {
    kstv_canvas_draw_text(canvas, text.c_str(), text_length(text), x, baseline, size, colour);
}

// Leading blanks, an optional sign and decimal digits; no digits read as 0. Saturates instead of
// overflowing on a long number.
int32_t leading_int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = std::min<int64_t>(value * 10 + (text[i++] - '0'), 1LL << 32);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

void play_path(kstv_canvas* canvas, const wmf::DrawCmd& cmd, const Box& b) {
    const size_t npoints = cmd.points.size() / 2;
    const float width = std::max(cmd.stroke_width * b.h, 1.0f);
    if (cmd.contours.size() < 2) {
        if (npoints < 2) return;
        std::vector<float> mapped(2 * npoints);
        for (size_t i = 0; i < npoints; ++i) {
            mapped[2 * i] = b.px(cmd.points[2 * i]);
            mapped[2 * i + 1] = b.py(cmd.points[2 * i + 1]);
        }
        kstv_canvas_draw_polygon(canvas, mapped.data(), static_cast<int32_t>(std::min<size_t>(npoints, 0x7FFFFFFF)),
                                 cmd.closed ? 1 : 0, cmd.fill, cmd.stroke, width, 1);
        return;
    }
    kstv_path* path = kstv_path_create();
    if (path == nullptr) return;
    kstv_path_set_fill_rule(path, cmd.winding == 1 ? 0 : 1);
    size_t next = 0;
    for (int32_t count : cmd.contours) {
        if (count < 1) continue;
        // Counts that ask for more points than the command holds end the path there.
        if (static_cast<size_t>(count) > npoints - next) break;
        kstv_path_move_to(path, b.px(cmd.points[2 * next]), b.py(cmd.points[2 * next + 1]));
        for (size_t i = next + 1; i < next + static_cast<size_t>(count); ++i)
            kstv_path_line_to(path, b.px(cmd.points[2 * i]), b.py(cmd.points[2 * i + 1]));
        if (cmd.closed) kstv_path_close(path);
        next += static_cast<size_t>(count);
    }
    if (cmd.fill != 0) kstv_canvas_fill_path(canvas, path, cmd.fill, 1);
    if (cmd.stroke != 0) kstv_canvas_stroke_path(canvas, path, cmd.stroke, width, 0, 0, 1);
    kstv_path_destroy(path);
}

void play_commands(kstv_canvas* canvas, const std::vector<wmf::DrawCmd>& commands, const Box& b) {
    int32_t clips = 0;
    for (const wmf::DrawCmd& cmd : commands) {
        switch (cmd.kind) {
            case 3:
                kstv_canvas_save(canvas);
                kstv_canvas_clip_rect(canvas, b.px(cmd.clip_x0), b.py(cmd.clip_y0),
                                      std::max((cmd.clip_x1 - cmd.clip_x0) * b.w, 0.0f),
                                      std::max((cmd.clip_y1 - cmd.clip_y0) * b.h, 0.0f));
                ++clips;
                break;
            case 0:
                play_path(canvas, cmd, b);
                break;
            case 1: {
                if (cmd.text.empty() || !(cmd.text_size > 0)) break;
                const float size = std::max(cmd.text_size * b.h, 4.0f);
                const float x = b.px(cmd.text_x), y = b.py(cmd.text_y);
                const int32_t style = static_cast<int32_t>(cmd.text_style & 0xFu);
                if (cmd.text_angle == 0)
                    kstv_canvas_draw_text_font(canvas, cmd.text.c_str(), text_length(cmd.text), x, y, size,
                                               cmd.text_color, style,
                                               cmd.font_face.empty() ? nullptr : cmd.font_face.c_str());
                else
                    kstv_canvas_draw_text_rotated(canvas, cmd.text.c_str(), text_length(cmd.text), x, y, size,
                                                  cmd.text_color, style, cmd.text_angle);
                break;
            }
            case 2:
                if (!usable_pixels(cmd.pixels, cmd.image_width, cmd.image_height)) break;
                kstv_canvas_draw_image(canvas, cmd.pixels->data(), cmd.image_width, cmd.image_height, 0,
                                       b.px(cmd.image_x), b.py(cmd.image_y), cmd.image_w * b.w, cmd.image_h * b.h);
                break;
            default:
                break;
        }
    }
    for (int32_t i = 0; i < clips; ++i) kstv_canvas_restore(canvas);
}

void outline(kstv_canvas* canvas, const Box& b, uint32_t colour, float width) {
    kstv_canvas_draw_line(canvas, b.x, b.y, b.x + b.w, b.y, colour, width, 0);
    kstv_canvas_draw_line(canvas, b.x, b.y + b.h, b.x + b.w, b.y + b.h, colour, width, 0);
    kstv_canvas_draw_line(canvas, b.x, b.y, b.x, b.y + b.h, colour, width, 0);
    kstv_canvas_draw_line(canvas, b.x + b.w, b.y, b.x + b.w, b.y + b.h, colour, width, 0);
}

void draw_wordart(kstv_canvas* canvas, std::string_view rest, const Box& b, float s) {
    int32_t style = 0;
    std::string text;
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
        text = std::string(rest);
    } else {
        style = std::clamp(leading_int(rest.substr(0, bar)), 0, 5);
        text = std::string(rest.substr(bar + 1));
    }
    if (text.empty()) return;
    float tw = 0;
    const float size = fitted_size(canvas, text, std::min(40 * s, 0.5f * b.h), b.w - 6 * s, 8 * s, s, &tw);
    const float x = b.x + (b.w - tw) / 2, baseline = b.y + b.h / 2 + 0.34f * size;
    const WordArtStyle& st = kWordArt[style];
    if (has_alpha(st.shadow)) draw_text(canvas, text, x + 2 * s, baseline + 2 * s, size, st.shadow);
    if (has_alpha(st.outline)) {
        const float d = 1.5f * s;
        draw_text(canvas, text, x - d, baseline, size, st.outline);
        draw_text(canvas, text, x + d, baseline, size, st.outline);
        draw_text(canvas, text, x, baseline - d, size, st.outline);
        draw_text(canvas, text, x, baseline + d, size, st.outline);
    }
    if (has_alpha(st.fill)) draw_text(canvas, text, x, baseline, size, st.fill);
}

void draw_box_text(kstv_canvas* canvas, const std::string& text, const Box& b, float s) {
    if (text.empty()) return;
    float tw = 0;
    const float size = fitted_size(canvas, text, std::min(18 * s, 0.34f * b.h), b.w - 8 * s, 8 * s, s, &tw);
    draw_text(canvas, text, b.x + (b.w - tw) / 2, b.y + b.h / 2 + 0.32f * size, size, kObjectText);
}

void draw_media_icon(kstv_canvas* canvas, float cx, float cy, float ia, const Box& b, float s) {
    const float r = 0.3f * std::min(ia, b.w);
    kstv_canvas_draw_ellipse(canvas, cx - r, cy - r, 2 * r, 2 * r, kMediaDisc, kMediaDisc, s, 1);
    const float q = r / 2;
    if (kstv_path* path = kstv_path_create()) {
        kstv_path_move_to(path, cx - 0.6f * q, cy - q);
        kstv_path_line_to(path, cx - 0.6f * q, cy + q);
        kstv_path_line_to(path, cx + q, cy);
        kstv_path_close(path);
        kstv_canvas_fill_path(canvas, path, kWhite, 1);
        kstv_path_destroy(path);
    }
}

void draw_document_icon(kstv_canvas* canvas, float cx, float cy, float ia, const Box& b, float s) {
    const float iw = std::min(0.72f * ia, 0.34f * b.w), ih = 1.28f * iw;
    const float x = cx - iw / 2, y = cy - ih / 2, fo = 0.3f * iw;
    kstv_canvas_fill_rect(canvas, x, y, iw, ih, kWhite);
    auto line = [&](float x0, float y0, float x1, float y1, uint32_t colour) {
        kstv_canvas_draw_line(canvas, x0, y0, x1, y1, colour, s, 0);
    };
    line(x, y, x + iw - fo, y, kPageOutline);                    // top, up to the fold
    line(x, y, x, y + ih, kPageOutline);                         // left
    line(x, y + ih, x + iw, y + ih, kPageOutline);               // bottom
    line(x + iw, y + fo, x + iw, y + ih, kPageOutline);          // right, below the fold
    line(x + iw - fo, y, x + iw, y + fo, kPageOutline);          // the fold's diagonal
    line(x + iw - fo, y, x + iw - fo, y + fo, kPageOutline);     // its inner vertical edge
    line(x + iw - fo, y + fo, x + iw, y + fo, kPageOutline);     // and inner horizontal edge
    for (float at : {0.45f, 0.61f, 0.77f}) line(x + 0.18f * iw, y + at * ih, x + 0.82f * iw, y + at * ih, kPageLines);
}

void draw_placeholder(kstv_canvas* canvas, std::string_view rest, bool media, const Box& b, float s) {
    std::string label(rest);
    if (media) {
        const size_t cut = label.find_last_of("/\\");
        if (cut != std::string::npos) label = label.substr(cut + 1);
    }
    kstv_canvas_fill_rect(canvas, b.x, b.y, b.w, b.h, kCard);
    const float ia = 0.55f * b.h, cx = b.x + b.w / 2, cy = b.y + ia / 2;
    if (media) draw_media_icon(canvas, cx, cy, ia, b, s);
    else draw_document_icon(canvas, cx, cy, ia, b, s);
    if (label.empty()) return;
    float tw = 0;
    const float size = fitted_size(canvas, label, std::min(14 * s, 0.16f * b.h), b.w - 8 * s, 7 * s, s, &tw);
    draw_text(canvas, label, b.x + (b.w - tw) / 2, b.y + ia + (b.h - ia) / 2 + 0.32f * size, size, kObjectText);
}

void draw_decorations(kstv_canvas* canvas, const std::string& uri, const Box& b, float s) {
    const std::string_view u(uri);
    auto after = [&](std::string_view prefix, std::string_view* rest) {
        if (u.substr(0, prefix.size()) != prefix) return false;
        *rest = u.substr(prefix.size());
        return true;
    };
    std::string_view rest;
    if (after("wordart://", &rest)) draw_wordart(canvas, rest, b, s);
    else if (after("eq://", &rest) || after("text://", &rest)) draw_box_text(canvas, std::string(rest), b, s);
    else if (after("ole://", &rest)) draw_placeholder(canvas, rest, false, b, s);
    else if (after("media://", &rest)) draw_placeholder(canvas, rest, true, b, s);
}

void draw_selection_marks(kstv_canvas* canvas, const Box& b, float s) {
    outline(canvas, b, kSelection, 2 * s);
    const float q = 12 * s, rx = b.x + b.w - q;
    kstv_canvas_fill_rect(canvas, rx, b.y + b.h - q, q, q, kSelection);
    kstv_canvas_fill_rect(canvas, rx, b.y, q, q, kDelete);
    kstv_canvas_draw_line(canvas, rx + 3 * s, b.y + 3 * s, b.x + b.w - 3 * s, b.y + q - 3 * s, kWhite, 1.5f * s, 1);
    kstv_canvas_draw_line(canvas, b.x + b.w - 3 * s, b.y + 3 * s, rx + 3 * s, b.y + q - 3 * s, kWhite, 1.5f * s, 1);
}

// The part of a rectangle inside the clip, as a hit entry; false when nothing of it is inside.
bool clipped_hit(float x0, float y0, float x1, float y1, const HitRect& clip, int32_t code, int32_t code2,
                 HitRect* out) {
    *out = HitRect{std::max(x0, clip.x0), std::max(y0, clip.y0), std::min(x1, clip.x1), std::min(y1, clip.y1), code,
                   code2};
    return out->x0 < out->x1 && out->y0 < out->y1;
}

}  // namespace

void CellGrid::paint_objects(kstv_canvas* canvas, const GridFrame& f) {
    object_rects.clear();
    object_buttons.clear();
    if (!charts.empty()) {
        kstv_canvas_save(canvas);
        kstv_canvas_clip_rect(canvas, f.x, f.y + f.FB, f.G, std::max(f.h - f.FB - f.SB - f.TS, 0.0f));
        const CellRect used = used_rect();
        for (size_t i = 0; i < charts.size(); ++i)
            draw_chart(canvas, sheet, charts[i], static_cast<int32_t>(i) == selected_chart, f.x, f.y, f.s, spanish,
                       used.last_col, used.last_row);
        kstv_canvas_restore(canvas);
    }
    paint_drawing_objects(canvas, f);
}

void CellGrid::paint_drawing_objects(kstv_canvas* canvas, const GridFrame& f) {
    if (objects.empty()) return;
    const float s = f.s, unit = f.s * f.z;
    // The cell area and the scroll-bar column beside it.
    const HitRect clip{f.L, f.T, f.x + f.G, f.B, 0, 0};
    kstv_canvas_save(canvas);
    kstv_canvas_clip_rect(canvas, f.L, f.T, std::max(f.G - f.RH, 0.0f), std::max(f.B - f.T, 0.0f));
    for (size_t k = 0; k < objects.size(); ++k) {
        const DrawObject& o = objects[k];
        if (o.col < 0 || o.col > kMaxCol || o.row < 0 || o.row > kMaxRow) continue;
        // The anchor's corner, as cell_origin gives it, from the frame's edges. A corner past the
        // drawn slots is walked only while the object could still reach back into view.
        const int32_t cs = slot_of_column(o.col), rs = slot_of_row(o.row);
        if (cs < 0 || rs < 0) continue;
        float ax = f.L + f.CE[static_cast<size_t>(std::min(cs, f.nc))];
        for (int32_t slot = f.nc; slot < cs && ax + s * o.x < clip.x1; ++slot) {
            const int32_t c = column_at_slot(slot);
            if (c < 0) break;
            ax += col_width(c) * unit;
        }
        float ay = f.T + f.RE[static_cast<size_t>(std::min(rs, f.nr))];
        for (int32_t slot = f.nr; slot < rs && ay + s * o.y < clip.y1; ++slot) {
            const int32_t r = row_at_slot(slot);
            if (r < 0) break;
            ay += row_height(r) * unit;
        }
        const bool commands = o.metafile && !o.metafile->empty();
        const bool picture = usable_pixels(o.pixels, o.pixel_width, o.pixel_height);
        if (!commands && !picture) continue;
        const Box b{ax + s * o.x, ay + s * o.y, s * o.width, s * o.height};
        // A box of no size, or one that is not a number, has nothing to show.
        if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.w) || !std::isfinite(b.h) ||
            !(b.w > 0) || !(b.h > 0))
            continue;
        if (b.x >= clip.x1 || b.y >= clip.y1 || b.x + b.w <= clip.x0 || b.y + b.h <= clip.y0) continue;

        if (commands) play_commands(canvas, *o.metafile, b);
        else kstv_canvas_draw_image(canvas, o.pixels->data(), o.pixel_width, o.pixel_height, 0, b.x, b.y, b.w, b.h);
        if (o.framed) outline(canvas, b, kObjectFrame, s);
        draw_decorations(canvas, o.uri, b, s);

        const int32_t index = static_cast<int32_t>(k);
        HitRect hit;
        if (clipped_hit(b.x, b.y, b.x + b.w, b.y + b.h, clip, index, 0, &hit)) object_rects.push_back(hit);
        if (index == selected_object) {
            draw_selection_marks(canvas, b, s);
            const float q = 12 * s, rx = b.x + b.w - q;
            if (clipped_hit(rx, b.y, b.x + b.w, b.y + q, clip, index, 0, &hit)) object_buttons.push_back(hit);
            if (clipped_hit(rx, b.y + b.h - q, b.x + b.w, b.y + b.h, clip, index, 1, &hit))
                object_buttons.push_back(hit);
        }
    }
    kstv_canvas_restore(canvas);
}

}  // namespace kestova::calc

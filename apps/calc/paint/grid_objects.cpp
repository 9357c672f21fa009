// Charts and drawing objects over the grid: the charts at their frames, then every drawing object
// at its anchor cell (picture or metafile commands, frame, the text or placeholder its URI asks
// for, and the selection marks), and the object boxes published for the mouse.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "cell_grid.hpp"
#include "chart_render.hpp"
#include "grid_frame.hpp"
#include "object_decorations.hpp"
#include "sheet_look.hpp"

namespace kestova::calc {

namespace {

// Charts are drawn first and drawing objects after them, so an object covers a chart it overlaps.
// paint_objects empties the published hit lists and draws the charts under a wide clip. It then
// calls paint_drawing_objects, which turns each anchor cell into a pixel box, paints the content
// and appends the hit entries in paint order. Both need a GridFrame whose slots and edges are
// already filled. Metafile coordinates are fractions of the object's box, so the helpers map each
// one through Box before it reaches the canvas.
constexpr uint32_t kObjectFrame = 0xFFB7B7B7;

// The object's box on screen.
struct Box {
    // px and py map fractions of the box to pixels: with x = 100 and w = 40, px(0.5) is 120.
    // Fractions outside 0..1 are not clamped and land outside the box.
    float x = 0, y = 0, w = 0, h = 0;
    float px(float fx) const { return x + fx * w; }
    float py(float fy) const { return y + fy * h; }
};

// A picture the canvas may read: at least pixel_width x pixel_height values. A shorter vector
// (a damaged record) counts as no picture rather than being read past its end.
bool usable_pixels(const std::vector<uint32_t>& pixels, int32_t w, int32_t h) {
    // The test on w must come before the division below. Dividing the size instead of multiplying
    // w by h keeps huge dimensions from overflowing: 10 values with w = 3 hold 3 full rows, so h =
    // 3 passes and h = 4 fails.
    if (pixels.empty() || w < 1 || h < 1) return false;
    return pixels.size() / static_cast<size_t>(w) >= static_cast<size_t>(h);
}

int32_t text_length(std::string_view text) { return static_cast<int32_t>(std::min<size_t>(text.size(), 0x7FFFFFFF)); }

// Draws one shape, either as a single polygon or as a path of several contours. The stroke width
// is a fraction of the box height and at least one pixel: 0.01 in a box 50 high gives 0.5, drawn
// as 1.
void play_path(kstv_canvas* canvas, const wmf::CommandList& list, const wmf::DrawCmd& cmd, const Box& b) {
    const std::span<const float> points = list.points_of(cmd);
    const std::span<const int32_t> contours = list.contours_of(cmd);
    const size_t npoints = points.size() / 2;
    const float width = std::max(cmd.stroke_width * b.h, 1.0f);
    // With no contour count or just one, the whole point list is a single outline and the count
    // itself is not read.
    if (contours.size() < 2) {
        if (npoints < 2) return;
        std::vector<float> mapped(2 * npoints);
        for (size_t i = 0; i < npoints; ++i) {
            mapped[2 * i] = b.px(points[2 * i]);
            mapped[2 * i + 1] = b.py(points[2 * i + 1]);
        }
        kstv_canvas_draw_polygon(canvas, mapped.data(), static_cast<int32_t>(std::min<size_t>(npoints, 0x7FFFFFFF)),
                                 cmd.closed ? 1 : 0, cmd.fill, cmd.stroke, width, 1);
        return;
    }
    // All contours go into one path, so the fill rule can leave holes where they overlap; filling
    // them one by one would paint the holes over.
    kstv_path* path = kstv_path_create();
    if (path == nullptr) return;
    kstv_path_set_fill_rule(path, cmd.winding == 1 ? 0 : 1);
    size_t next = 0;
    // next is the first point of the current contour: counts 4 and 3 read points 0 to 3, then 4 to
    // 6. It never passes npoints, so the unsigned subtraction below cannot wrap.
    for (int32_t count : contours) {
        if (count < 1) continue;
        // Counts that ask for more points than the command holds end the path there.
        if (static_cast<size_t>(count) > npoints - next) break;
        kstv_path_move_to(path, b.px(points[2 * next]), b.py(points[2 * next + 1]));
        for (size_t i = next + 1; i < next + static_cast<size_t>(count); ++i)
            kstv_path_line_to(path, b.px(points[2 * i]), b.py(points[2 * i + 1]));
        if (cmd.closed) kstv_path_close(path);
        next += static_cast<size_t>(count);
    }
    // The fill comes first so that the stroke stays visible on top of it. A colour of 0 skips its
    // step.
    if (cmd.fill != 0) kstv_canvas_fill_path(canvas, path, cmd.fill, 1);
    if (cmd.stroke != 0) kstv_canvas_stroke_path(canvas, path, cmd.stroke, width, 0, 0, 1);
    kstv_path_destroy(path);
}

// Plays the commands in stored order, later ones over earlier ones. A clip command stays in force
// for everything after it, and further clips nest inside it.
void play_commands(kstv_canvas* canvas, const wmf::CommandList& list, const Box& b) {
    int32_t clips = 0;
    std::string text, face;  // NUL-terminated copies for the canvas
    for (const wmf::DrawCmd& cmd : list) {
        switch (cmd.kind) {
            case 3:
                kstv_canvas_save(canvas);
                // The size is the difference of two corners, so corners in reverse order give an
                // empty clip instead of a negative size.
                kstv_canvas_clip_rect(canvas, b.px(cmd.clip_x0), b.py(cmd.clip_y0),
                                      std::max((cmd.clip_x1 - cmd.clip_x0) * b.w, 0.0f),
                                      std::max((cmd.clip_y1 - cmd.clip_y0) * b.h, 0.0f));
                ++clips;
                break;
            case 0:
                play_path(canvas, list, cmd, b);
                break;
            case 1: {
                const std::string_view t = list.text_of(cmd);
                // Written as a negation so that a text size that is not a number is skipped too.
                if (t.empty() || !(cmd.text_size > 0)) break;
                const float size = std::max(cmd.text_size * b.h, 4.0f);
                const float x = b.px(cmd.text_x), y = b.py(cmd.text_y);
                const int32_t style = static_cast<int32_t>(cmd.text_style & 0xFu);
                text.assign(t);
                face.assign(list.face_of(cmd));
                // Only level text passes the face name; the rotated call has no parameter for it.
                if (cmd.text_angle == 0)
                    kstv_canvas_draw_text_font(canvas, text.c_str(), text_length(text), x, y, size, cmd.text_color,
                                               style, face.empty() ? nullptr : face.c_str());
                else
                    kstv_canvas_draw_text_rotated(canvas, text.c_str(), text_length(text), x, y, size,
                                                  cmd.text_color, style, cmd.text_angle);
                break;
            }
            case 2: {
                const std::vector<uint32_t>* pixels = list.pixels_of(cmd);
                // This break leaves the switch only, so an unusable picture is skipped and the
                // commands after it still play.
                if (pixels == nullptr || !usable_pixels(*pixels, cmd.image_width, cmd.image_height)) break;
                kstv_canvas_draw_image(canvas, pixels->data(), cmd.image_width, cmd.image_height, 0,
                                       b.px(cmd.image_x), b.py(cmd.image_y), cmd.image_w * b.w, cmd.image_h * b.h);
                break;
            }
            default:
                break;
        }
    }
    // One restore for each save made above. Without them the last clip would also cut the object's
    // frame, its selection marks and the objects that follow.
    for (int32_t i = 0; i < clips; ++i) kstv_canvas_restore(canvas);
}

void outline(kstv_canvas* canvas, const Box& b, uint32_t colour, float width) {
    kstv_canvas_draw_line(canvas, b.x, b.y, b.x + b.w, b.y, colour, width, 0);
    kstv_canvas_draw_line(canvas, b.x, b.y + b.h, b.x + b.w, b.y + b.h, colour, width, 0);
    kstv_canvas_draw_line(canvas, b.x, b.y, b.x, b.y + b.h, colour, width, 0);
    kstv_canvas_draw_line(canvas, b.x + b.w, b.y, b.x + b.w, b.y + b.h, colour, width, 0);
}

// The two corner squares measure 12 * s a side. paint_drawing_objects computes the same squares
// again for the mouse, so a change of size or corner must be made in both places.
void draw_selection_marks(kstv_canvas* canvas, const Box& b, float s) {
    outline(canvas, b, kSelection, 2 * s);
    const float q = 12 * s, rx = b.x + b.w - q;
    kstv_canvas_fill_rect(canvas, rx, b.y + b.h - q, q, q, kSelection);
    kstv_canvas_fill_rect(canvas, rx, b.y, q, q, kDeleteHandle);
    kstv_canvas_draw_line(canvas, rx + 3 * s, b.y + 3 * s, b.x + b.w - 3 * s, b.y + q - 3 * s, kWhite, 1.5f * s, 1);
    kstv_canvas_draw_line(canvas, b.x + b.w - 3 * s, b.y + 3 * s, rx + 3 * s, b.y + q - 3 * s, kWhite, 1.5f * s, 1);
}

// The part of a rectangle inside the clip, as a hit entry; false when nothing of it is inside.
bool clipped_hit(float x0, float y0, float x1, float y1, const HitRect& clip, int32_t code, int32_t code2,
                 HitRect* out) {
    *out = HitRect{std::max(x0, clip.x0), std::max(y0, clip.y0), std::min(x1, clip.x1), std::min(y1, clip.y1), code,
                   code2};
    // Strict comparisons: a rectangle that only touches the clip is empty. out is written even
    // then, so callers use it only after a true result.
    return out->x0 < out->x1 && out->y0 < out->y1;
}

}  // namespace

// Both lists are emptied before any early exit, so objects removed or scrolled away since the last
// frame leave no boxes behind.
void CellGrid::paint_objects(kstv_canvas* canvas, const GridFrame& f) {
    object_rects.clear();
    object_buttons.clear();
    if (!charts.empty()) {
        kstv_canvas_save(canvas);
        // This clip takes in the headers and stops above the tab strip and status bar, unlike the
        // tighter one used for drawing objects.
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
    if (objects.empty() || f.nc < 1 || f.nr < 1) return;
    // Cell sizes follow scale and zoom, object offsets and sizes the scale alone. With s = 2 and z
    // = 1.5, a column 80 wide advances 240 pixels while an object 80 wide is drawn at 160.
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
        // For an anchor past the drawn slots the walk starts at the last drawn edge: with nc = 10
        // and cs = 12 it adds the widths of slots 10 and 11.
        float ax = cs < f.nc ? f.slot_left_edge(0, cs) : f.slot_right_edge(0, f.nc - 1);
        // The offset counts because a negative one can pull the object back into view. Stopping
        // early leaves ax short of its true place, but the box then starts at or beyond clip.x1
        // and is rejected below.
        for (int32_t slot = f.nc; slot < cs && ax + s * o.x < clip.x1; ++slot) {
            const int32_t c = column_at_slot(slot);
            if (c < 0) break;
            ax += col_width(c) * unit;
        }
        float ay = rs < f.nr ? f.slot_left_edge(1, rs) : f.slot_right_edge(1, f.nr - 1);
        for (int32_t slot = f.nr; slot < rs && ay + s * o.y < clip.y1; ++slot) {
            const int32_t r = row_at_slot(slot);
            if (r < 0) break;
            ay += row_height(r) * unit;
        }
        const bool commands = o.metafile && !o.metafile->empty();
        const bool picture = o.pixels && usable_pixels(*o.pixels, o.pixel_width, o.pixel_height);
        if (!commands && !picture) continue;
        const Box b{ax + s * o.x, ay + s * o.y, s * o.width, s * o.height};
        // A box of no size, or one that is not a number, has nothing to show.
        if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.w) || !std::isfinite(b.h) ||
            !(b.w > 0) || !(b.h > 0))
            continue;
        if (b.x >= clip.x1 || b.y >= clip.y1 || b.x + b.w <= clip.x0 || b.y + b.h <= clip.y0) continue;

        // Commands win when an object has both commands and a picture.
        if (commands) play_commands(canvas, *o.metafile, b);
        else kstv_canvas_draw_image(canvas, o.pixels->data(), o.pixel_width, o.pixel_height, 0, b.x, b.y, b.w, b.h);
        if (o.framed) outline(canvas, b, kObjectFrame, s);
        draw_object_content(canvas, o.uri, ObjectBox{b.x, b.y, b.w, b.h}, s);

        const int32_t index = static_cast<int32_t>(k);
        HitRect hit;
        // The entry carries the object's position in objects, so skipped objects do not shift the
        // numbering.
        if (clipped_hit(b.x, b.y, b.x + b.w, b.y + b.h, clip, index, 0, &hit)) object_rects.push_back(hit);
        if (index == selected_object) {
            draw_selection_marks(canvas, b, s);
            // code2 tells the two squares apart: 0 is the upper one drawn in kDeleteHandle, 1 the
            // lower one.
            const float q = 12 * s, rx = b.x + b.w - q;
            if (clipped_hit(rx, b.y, b.x + b.w, b.y + q, clip, index, 0, &hit)) object_buttons.push_back(hit);
            if (clipped_hit(rx, b.y + b.h - q, b.x + b.w, b.y + b.h, clip, index, 1, &hit))
                object_buttons.push_back(hit);
        }
    }
    kstv_canvas_restore(canvas);
}

}  // namespace kestova::calc

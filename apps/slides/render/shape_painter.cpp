// The drawn shapes of a slide: geometry by kind, fill and outline, dashes and arrow ends, the
// shape's rotation and mirroring and its animation state; in the editor the selection handles,
// the rubber band and the outline of a shape being drawn.
#include <algorithm>
#include <cmath>

#include "animation.hpp"
#include "draw_helpers.hpp"
#include "main_window.hpp"
#include "shape_geometry.hpp"

namespace kestova::slides {

namespace {

// A rectangle in canvas pixels with y growing downwards, so t() is the lower edge on screen and
// r() the right one.
struct Box {
    float x, y, w, h;
    float r() const { return x + w; }
    float t() const { return y + h; }
    float cx() const { return x + w / 2; }
    float cy() const { return y + h / 2; }
};

// Builds a path with `build` and hands it to `use`; a path that cannot be made skips the step.
template <typename Build, typename Use>
void with_path(Build&& build, Use&& use) {
    // The path lives only for this call: `use` must finish with it before returning, and must not
    // keep the pointer. Both callbacks run at once, so they may capture locals by reference.
    kstv_path* p = kstv_path_create();
    if (p == nullptr) return;
    build(p);
    use(p);
    kstv_path_destroy(p);
}

// Leaves and arrives horizontally, turning at half the width. The arrow ends of kind 27 point
// along (-1, 0) and (1, 0) for that reason.
void elbow(kstv_path* p, const Box& b) {
    kstv_path_move_to(p, b.x, b.y);
    kstv_path_line_to(p, b.cx(), b.y);
    kstv_path_line_to(p, b.cx(), b.t());
    kstv_path_line_to(p, b.r(), b.t());
}

// Runs from the lower left to the upper right corner. Both halves meet at the centre in the same
// direction, because their control points are opposite corners, so the join is smooth. The curve
// is vertical at both ends, which the arrow directions of kind 30 rely on.
void bezier(kstv_path* p, const Box& b) {
    kstv_path_move_to(p, b.x, b.t());
    kstv_path_quad_to(p, b.x, b.y, b.cx(), b.cy());
    kstv_path_quad_to(p, b.r(), b.t(), b.r(), b.y);
}

void rounded_rect(kstv_path* p, const Box& b) {
    // The corner size follows the shorter side: a box of 200 by 100 gets 18.
    const float q = std::min({0.18f * b.w, 0.18f * b.h, 0.5f * b.w, 0.5f * b.h});
    kstv_path_move_to(p, b.x + q, b.y);
    kstv_path_line_to(p, b.r() - q, b.y);
    kstv_path_quad_to(p, b.r(), b.y, b.r(), b.y + q);
    kstv_path_line_to(p, b.r(), b.t() - q);
    kstv_path_quad_to(p, b.r(), b.t(), b.r() - q, b.t());
    kstv_path_line_to(p, b.x + q, b.t());
    kstv_path_quad_to(p, b.x, b.t(), b.x, b.t() - q);
    kstv_path_line_to(p, b.x, b.y + q);
    kstv_path_quad_to(p, b.x, b.y, b.x + q, b.y);
    kstv_path_close(p);
}

bool has_alpha(uint32_t argb) { return (argb >> 24) != 0; }

// Treats the points as a closed ring: the modulo joins the last one to the first. The pattern
// starts afresh on each edge, so each corner begins with a drawn dash.
void dashed_edges(kstv_canvas* c, const float* pts, int32_t n, int32_t dash, uint32_t colour, float width) {
    for (int32_t j = 0; j < n; ++j) {
        const int32_t k = (j + 1) % n;
        draw_dashed_line(c, dash, pts[2 * j], pts[2 * j + 1], pts[2 * k], pts[2 * k + 1], colour, width);
    }
}

// Step 4 of the shape painter: the geometry of one shape in its pixel box. Line widths are points
// at the slide's scale (`point` pixels each), never thinner than a hairline.
void draw_shape_geometry(kstv_canvas* c, const Shape& e, const Box& b, uint32_t F, uint32_t Ln, float s, float point) {
    // A width of 0 means no outline and stays 0; any other width is at least half a pixel. Kinds
    // that consist of nothing but a line use `thick` or their own minimum instead, so they stay
    // visible without a width.
    const float lw = e.line_width > 0 ? std::max(e.line_width * point, 0.5f) : 0.0f;
    const float thick = std::max(1.5f * s, lw);
    switch (e.kind) {
    case 1: kstv_canvas_draw_ellipse(c, b.x, b.y, b.w, b.h, F, Ln, lw, 1); return;
    case 2: {
        // The lower limit avoids a division by zero when both sides are 0.
        const float len = std::max(std::sqrt(b.w * b.w + b.h * b.h), 0.001f);
        const float ux = b.w / len, uy = b.h / len;
        // At s = 1 a length of 100 gives a head 28 long and a shaft of 72; a length of 20 gives
        // the minimum of 8. The shaft stops at the base of the head, so a thick stroke does not
        // show beside the tip. This head belongs to the kind itself and is drawn whatever
        // arrow_end holds.
        const float head = std::max(8 * s, 0.28f * len);
        const float bx = b.r() - head * ux, by = b.t() - head * uy;
        draw_dashed_line(c, e.dash, b.x, b.y, bx, by, Ln, thick);
        if (e.arrow_start != 0) draw_arrow_head(c, e.arrow_start, b.x, b.y, -ux, -uy, Ln, thick);
        const float pts[] = {b.r(), b.t(), bx - 0.55f * head * uy, by + 0.55f * head * ux,
                             bx + 0.55f * head * uy, by - 0.55f * head * ux};
        kstv_canvas_draw_polygon(c, pts, 3, 1, Ln, Ln, 0, 1);
        return;
    }
    case 3: {
        const float width = std::max(s, lw);
        draw_dashed_line(c, e.dash, b.x, b.y, b.r(), b.t(), Ln, width);
        if (e.arrow_end != 0 || e.arrow_start != 0) {
            const float len = std::max(std::sqrt(b.w * b.w + b.h * b.h), 0.001f);
            const float ux = b.w / len, uy = b.h / len;
            // Either end may still be 0 here, which draws nothing.
            draw_arrow_head(c, e.arrow_end, b.r(), b.t(), ux, uy, Ln, width);
            draw_arrow_head(c, e.arrow_start, b.x, b.y, -ux, -uy, Ln, width);
        }
        return;
    }
    case 9:
        with_path([&](kstv_path* p) { rounded_rect(p, b); },
                  [&](kstv_path* p) {
                      if (has_alpha(F)) kstv_canvas_fill_path(c, p, F, 1);
                      if (lw > 0) kstv_canvas_stroke_path(c, p, Ln, lw, 0, 1, 1);
                  });
        return;
    case 27:
        // draw_dashed_line knows only straight segments, so the dashed elbow is three of them,
        // each starting its pattern again. The solid one is a single path, so its corners are
        // joined.
        if (e.dash != 0) {
            draw_dashed_line(c, e.dash, b.x, b.y, b.cx(), b.y, Ln, thick);
            draw_dashed_line(c, e.dash, b.cx(), b.y, b.cx(), b.t(), Ln, thick);
            draw_dashed_line(c, e.dash, b.cx(), b.t(), b.r(), b.t(), Ln, thick);
        } else {
            with_path([&](kstv_path* p) { elbow(p, b); },
                      [&](kstv_path* p) { kstv_canvas_stroke_path(c, p, Ln, thick, 1, 1, 1); });
        }
        draw_arrow_head(c, e.arrow_end, b.r(), b.t(), 1, 0, Ln, thick);
        draw_arrow_head(c, e.arrow_start, b.x, b.y, -1, 0, Ln, thick);
        return;
    case 30:
        with_path([&](kstv_path* p) { bezier(p, b); },
                  [&](kstv_path* p) { kstv_canvas_stroke_path(c, p, Ln, thick, 1, 1, 1); });
        draw_arrow_head(c, e.arrow_end, b.r(), b.y, 0, -1, Ln, thick);
        draw_arrow_head(c, e.arrow_start, b.x, b.t(), 0, 1, Ln, thick);
        return;
    default: break;
    }
    float pts[2 * kMaxOutlinePoints];
    // A result of 0 means the kind has no point list, and the rectangle below takes over.
    const int32_t n = shape_outline_points(e.kind, b.x, b.y, b.w, b.h, pts);
    if (n > 0) {
        const float v = std::max(lw, 0.0f);
        const uint32_t fill = has_alpha(F) ? F : 0;
        // A dashed outline takes two steps: the polygon is filled with an outline width of 0, then
        // the edges are drawn over it. Filling last would cover the inner half of the dashes.
        if (e.dash == 0 || v <= 0) {
            if (n >= 2) kstv_canvas_draw_polygon(c, pts, n, 1, fill, Ln, v, 1);
        } else {
            if (n >= 2) kstv_canvas_draw_polygon(c, pts, n, 1, fill, 0, 0, 1);
            dashed_edges(c, pts, n, e.dash, Ln, v);
        }
        return;
    }
    // Rectangle, and every kind without a geometry of its own.
    with_path([&](kstv_path* p) { kstv_path_add_rect(p, b.x, b.y, b.w, b.h); },
              [&](kstv_path* p) {
                  if (has_alpha(F)) kstv_canvas_fill_path(c, p, F, 1);
                  // The fill is already done, so a shape without an outline still shows its
                  // colour.
                  if (lw <= 0) return;
                  if (e.dash != 0) {
                      const float rect[] = {b.x, b.y, b.r(), b.y, b.r(), b.t(), b.x, b.t()};
                      dashed_edges(c, rect, 4, e.dash, Ln, lw);
                  } else {
                      kstv_canvas_stroke_path(c, p, Ln, lw, 0, 0, 1);
                  }
              });
}

// A simplified picture while dragging: lines are solid and have no arrow ends, and the rounded
// rectangle appears with square corners. The kinds tested by number have no point list, so they
// must be caught before the final branch, which would show them as rectangles.
void draw_preview(kstv_canvas* c, int32_t kind, const Box& b, float s) {
    constexpr uint32_t kTint = 0x33D0843C;
    const float width = 1.5f * s;
    float pts[2 * kMaxOutlinePoints];
    const int32_t n = shape_outline_points(kind, b.x, b.y, b.w, b.h, pts);
    if (kind == 1) {
        kstv_canvas_draw_ellipse(c, b.x, b.y, b.w, b.h, kTint, kAccent, width, 1);
    } else if (kind == 2 || kind == 3) {
        kstv_canvas_draw_line(c, b.x, b.y, b.r(), b.t(), kAccent, width, 1);
    } else if (kind == 27) {
        kstv_canvas_draw_line(c, b.x, b.y, b.cx(), b.y, kAccent, width, 1);
        kstv_canvas_draw_line(c, b.cx(), b.y, b.cx(), b.t(), kAccent, width, 1);
        kstv_canvas_draw_line(c, b.cx(), b.t(), b.r(), b.t(), kAccent, width, 1);
    } else if (kind == 30) {
        with_path([&](kstv_path* p) { bezier(p, b); },
                  [&](kstv_path* p) { kstv_canvas_stroke_path(c, p, kAccent, width, 1, 1, 1); });
    } else if (n >= 2) {
        kstv_canvas_draw_polygon(c, pts, n, 1, kTint, kAccent, width, 1);
    } else {
        with_path([&](kstv_path* p) { kstv_path_add_rect(p, b.x, b.y, b.w, b.h); },
                  [&](kstv_path* p) {
                      kstv_canvas_fill_path(c, p, kTint, 1);
                      kstv_canvas_stroke_path(c, p, kAccent, width, 0, 0, 1);
                  });
    }
}

}  // namespace

// Borrows the shape geometry by filling in a temporary Shape, so a text box's frame looks like the
// same kind drawn as a shape. Rotation is left to the caller, which has already turned the canvas.
void draw_box_frame(kstv_canvas* c, const TextBox& box, float x, float y, float w, float h, uint32_t fill,
                    uint32_t outline, float s, float point) {
    if (!(w > 0) || !(h > 0)) return;
    Shape frame;
    // A line kind would give a stroke rather than a frame; 0 selects the plain rectangle.
    frame.kind = is_line_kind(box.geometry) ? 0 : box.geometry;
    // A transparent outline takes no width at all. A visible one without a width gets 0.75 points,
    // which is 1 pixel on a slide 1280 pixels wide.
    frame.line_width = (outline >> 24) == 0 ? 0.0f : box.outline_width > 0 ? box.outline_width : 0.75f;
    frame.dash = box.outline_dash;
    draw_shape_geometry(c, frame, {x, y, w, h}, fill, outline, s, point);
}

// A multiple selection takes precedence over the single index. The list must be kept in ascending
// order, or the binary search misses members.
bool MainWindow::shape_selected(int32_t index) const {
    if (selected_shapes.empty()) return index == selected_shape;
    return std::binary_search(selected_shapes.begin(), selected_shapes.end(), index);
}

// Paints in list order, so later shapes cover earlier ones. A negative `only` paints the whole
// list; otherwise just that index, which is how paint_slide mixes shapes with the other layers.
void MainWindow::paint_shapes(kstv_canvas* c, const Slide& slide, float s, float opacity, bool editing, int64_t only) {
    if (slide_w <= 0 || slide_h <= 0 || !(opacity > 0)) return;
    for (size_t i = 0; i < slide.shapes.size(); ++i) {
        if (only >= 0 && static_cast<size_t>(only) != i) continue;
        const Shape& e = slide.shapes[i];
        const AnimState st = animation_state(0, i);
        // The animation offset is a fraction of the slide, like the position: dx = 0.1 moves a
        // shape 128 pixels on a slide 1280 wide.
        const Box b{slide_x + slide_w * (e.x + st.dx), slide_y + slide_h * (e.y + st.dy), slide_w * e.w, slide_h * e.h};
        // A line may lie flat (no height) or stand upright (no width); other shapes need both.
        const bool drawable = is_line_kind(e.kind) ? (b.w > 0 || b.h > 0) && b.w >= 0 && b.h >= 0 : b.w > 0 && b.h > 0;
        if (!st.visible || !drawable) continue;
        // Decides both the save here and the restore after drawing, so the two stay paired.
        const bool transformed = e.rotation != 0 || e.flip_h || e.flip_v || st.scale != 1 || st.rotation != 0;
        if (transformed) {
            kstv_canvas_save(c);
            // The last transform set is the first to reach the points, which is why each scale is
            // wrapped in a move to the centre and back. The shape is thus mirrored in its own
            // axes, then scaled, then turned by the animation and lastly by its own rotation.
            // Reordering the calls changes the result: a mirror applied after the rotation would
            // reverse the direction of the turn.
            if (e.rotation != 0) kstv_canvas_rotate(c, e.rotation, b.cx(), b.cy());
            if (st.rotation != 0) kstv_canvas_rotate(c, st.rotation, b.cx(), b.cy());
            if (st.scale != 1) {
                kstv_canvas_translate(c, b.cx(), b.cy());
                kstv_canvas_scale(c, st.scale, st.scale);
                kstv_canvas_translate(c, -b.cx(), -b.cy());
            }
            if (e.flip_h || e.flip_v) {
                kstv_canvas_translate(c, b.cx(), b.cy());
                kstv_canvas_scale(c, e.flip_h ? -1.0f : 1.0f, e.flip_v ? -1.0f : 1.0f);
                kstv_canvas_translate(c, -b.cx(), -b.cy());
            }
        }
        const float op = st.opacity * opacity;
        // The last argument is pixels per point: 96 / 72, about 1.33, at a slide width of 1280,
        // and half that at 640.
        draw_shape_geometry(c, e, b, scale_alpha(e.fill, op), scale_alpha(e.line, op), s, slide_w / 1280.0f * 96.0f / 72.0f);
        // Restored before the handles, so they keep their size and are not turned or mirrored with
        // the shape.
        if (transformed) kstv_canvas_restore(c);
        if (editing && shape_selected(static_cast<int32_t>(i))) {
            for (const float hx : {b.x, b.r()})
                for (const float hy : {b.y, b.t()}) fill_centred_square(c, hx, hy, 6 * s, kAccent);
        }
    }
    // A call for one index leaves the overlays out. paint_slide adds them itself once all elements
    // are down; otherwise they would be drawn again for each shape and covered by later elements.
    if (editing && only < 0) paint_shape_overlays(c, s);
}

// The rubber band and the drawing preview depend on different values of drag_mode, so at most one
// of them appears. Both are stored as fractions of the slide and turned into pixels here.
void MainWindow::paint_shape_overlays(kstv_canvas* c, float s) {
    if (slide_w <= 0 || slide_h <= 0) return;
    // One extent is enough, so a drag straight across or down already counts.
    if (drag_mode == 7 && (marquee_w > 0 || marquee_h > 0)) {
        const Box m{slide_x + slide_w * marquee_x, slide_y + slide_h * marquee_y, slide_w * marquee_w,
                    slide_h * marquee_h};
        kstv_canvas_fill_rect(c, m.x, m.y, m.w, m.h, 0x223A8DFF);
        fill_frame_inside(c, m.x, m.y, m.w, m.h, s, kAccent);
    }
    if (drag_mode == 1 && draw_w > 0 && draw_h > 0)
        draw_preview(c, draw_tool_kind,
                     {slide_x + slide_w * draw_x, slide_y + slide_h * draw_y, slide_w * draw_w, slide_h * draw_h}, s);
}

// Tests the plain rectangle of each shape, without its outline, rotation or animation offset.
// Returns -1 when there is no slide or nothing is hit.
int32_t MainWindow::shape_at(float x, float y) const {
    const Slide* s = current();
    if (s == nullptr || slide_w <= 0 || slide_h <= 0) return -1;
    // Backwards, so that of overlapping shapes the one painted last wins. The index is unsigned:
    // comparing before the decrement takes effect ends the loop at 0 and skips an empty list.
    for (size_t i = s->shapes.size(); i-- > 0;) {
        const Shape& e = s->shapes[i];
        const float left = slide_x + slide_w * e.x, top = slide_y + slide_h * e.y;
        // The left and top edges belong to the shape, the right and bottom ones do not, so two
        // shapes side by side never both claim their common edge.
        if (x >= left && x < left + slide_w * e.w && y >= top && y < top + slide_h * e.h) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace kestova::slides

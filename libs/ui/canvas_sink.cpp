// Canvases that hand their drawing to a sink: the current Cairo path and matrix turned into the
// sink's paths, and the records' making and freeing.
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "canvas.hpp"

namespace kestova::ui::internal {

namespace {

// A sink canvas and what it owns: the copy of the sink, a one-pixel surface and its context.
struct SinkCanvas {
    // Must stay the first member: kstv_canvas_destroy_sink casts a pointer to it back to the whole
    // record.
    kstv_canvas canvas;
    // canvas.sink points here, so the record must not be moved or copied once made. Only the
    // struct is copied; whatever its user pointer refers to remains the caller's.
    kstv_canvas_sink sink;
    cairo_surface_t* surface = nullptr;
};

// The order is xx, yx, xy, yy, x0, y0, so x' = m[0]*x + m[2]*y + m[4] and y' = m[1]*x + m[3]*y +
// m[5]. Scaling by 2 with a shift of (10, 20) gives {2, 0, 0, 2, 10, 20} and takes (3, 4) to (16,
// 28).
void matrix_of(cairo_t* cr, double (&m)[6]) {
    cairo_matrix_t cm;
    cairo_get_matrix(cr, &cm);
    m[0] = cm.xx, m[1] = cm.yx, m[2] = cm.xy, m[3] = cm.yy, m[4] = cm.x0, m[5] = cm.y0;
}

// Verbs are 0 move, 1 line, 2 curve and 3 close, taking 1, 1, 3 and 0 points from the x, y pairs
// in points. A rectangle is 0, 1, 1, 1, 3 with eight doubles.
struct Path {
    std::vector<uint8_t> verbs;
    std::vector<double> points;
};

// The current path in user coordinates: Cairo keeps it in device space and copies it back out
// through the matrix.
bool copy_path(cairo_t* cr, Path& out) {
    cairo_path_t* path = cairo_copy_path(cr);
    const bool ok = path != nullptr && path->status == CAIRO_STATUS_SUCCESS;
    // header.length counts the header itself, so adding it reaches the next element, and an
    // element's points start at d[1].
    for (int i = 0; ok && i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* d = &path->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO:
        case CAIRO_PATH_LINE_TO:
            out.verbs.push_back(d->header.type == CAIRO_PATH_MOVE_TO ? 0 : 1);
            out.points.insert(out.points.end(), {d[1].point.x, d[1].point.y});
            break;
        case CAIRO_PATH_CURVE_TO:
            out.verbs.push_back(2);
            out.points.insert(out.points.end(),
                              {d[1].point.x, d[1].point.y, d[2].point.x, d[2].point.y, d[3].point.x, d[3].point.y});
            break;
        case CAIRO_PATH_CLOSE_PATH: out.verbs.push_back(3); break;
        }
    }
    if (path != nullptr) cairo_path_destroy(path);
    // The path is used up even when the copy failed, as a Cairo fill would do; otherwise it would
    // join the next shape.
    cairo_new_path(cr);
    // Cairo starts a new subpath after each close: a move that ends the path draws nothing.
    while (!out.verbs.empty() && out.verbs.back() == 0) {
        // A move owns exactly one point, so its two doubles go with it and verbs and points stay
        // in step.
        out.verbs.pop_back();
        out.points.resize(out.points.size() - 2);
    }
    // False for an empty path too, so the sink is not called with nothing to draw.
    return ok && !out.verbs.empty() && out.verbs.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2);
}

}  // namespace

void forward_fill(kstv_canvas* c, uint32_t argb, bool even_odd) {
    Path p;
    double m[6];
    matrix_of(c->canvas, m);
    // The copy comes before the callback test because it also clears the path, which has to happen
    // even when the sink takes no fills.
    if (!copy_path(c->canvas, p) || c->sink->fill == nullptr) return;
    c->sink->fill(c->sink->user, m, p.verbs.data(), static_cast<int32_t>(p.verbs.size()), p.points.data(),
                  static_cast<int32_t>(p.points.size() / 2), argb, even_odd ? 1 : 0);
}

void forward_stroke(kstv_canvas* c, uint32_t argb, float width, int32_t cap, int32_t join) {
    Path p;
    double m[6];
    matrix_of(c->canvas, m);
    if (!copy_path(c->canvas, p) || c->sink->stroke == nullptr) return;
    // The points are in user coordinates and the matrix goes along separately, so the sink applies
    // it itself. A negative, NaN or infinite width is passed as 0.
    c->sink->stroke(c->sink->user, m, p.verbs.data(), static_cast<int32_t>(p.verbs.size()), p.points.data(),
                    static_cast<int32_t>(p.points.size() / 2), argb, width > 0 && std::isfinite(width) ? width : 0,
                    cap, join);
}

void forward_clip(kstv_canvas* c) {
    Path p;
    double m[6];
    matrix_of(c->canvas, m);
    // As with cairo_clip, the current path is gone afterwards, whether or not the sink has a clip
    // callback.
    if (!copy_path(c->canvas, p) || c->sink->clip == nullptr) return;
    c->sink->clip(c->sink->user, m, p.verbs.data(), static_cast<int32_t>(p.verbs.size()), p.points.data(),
                  static_cast<int32_t>(p.points.size() / 2), 0);
}

void forward_text(kstv_canvas* c, std::string_view text, float x, float y, float size, uint32_t argb, int32_t style,
                  const char* family) {
    // The length is checked before it is narrowed to int32_t. It is passed explicitly because a
    // string_view need not end in a NUL.
    if (c->sink->text == nullptr || text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return;
    double m[6];
    matrix_of(c->canvas, m);
    // Underline and strike-through are masked out: draw_run adds those bars itself as filled
    // rectangles, and a sink that also drew them would double them.
    c->sink->text(c->sink->user, m, text.data(), static_cast<int32_t>(text.size()), x, y, size, argb,
                  style & (KSTV_TEXT_BOLD | KSTV_TEXT_ITALIC), family);
}

// The pixels are passed on without resampling, along with the matrix and the user-space rectangle,
// which leaves the scaling to the sink.
void forward_image(kstv_canvas* c, const void* pixels, int32_t width, int32_t height, int32_t row_bytes, float x,
                   float y, float w, float h) {
    if (c->sink->image == nullptr) return;
    double m[6];
    matrix_of(c->canvas, m);
    c->sink->image(c->sink->user, m, pixels, width, height, row_bytes, x, y, w, h);
}

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

KSTV_API kstv_canvas* kstv_canvas_create_sink(const kstv_canvas_sink* sink) {
    if (sink == nullptr) return nullptr;
    auto* made = new (std::nothrow) SinkCanvas();
    if (made == nullptr) return nullptr;
    made->sink = *sink;
    made->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // The context takes its own reference to the surface, so both must be released. A surface that
    // failed to be created puts the context in an error state, so the one status check covers
    // both.
    made->canvas.canvas = cairo_create(made->surface);
    if (cairo_status(made->canvas.canvas) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(made->canvas.canvas);
        cairo_surface_destroy(made->surface);
        delete made;
        return nullptr;
    }
    // Set to the record's own copy, so the caller's struct may go away after this call. A non-null
    // sink is also what marks the canvas as one that forwards.
    made->canvas.sink = &made->sink;
    static_assert(offsetof(SinkCanvas, canvas) == 0, "the record starts the sink canvas");
    return &made->canvas;
}

KSTV_API void kstv_canvas_destroy_sink(kstv_canvas* canvas) {
    // A canvas without a sink is left alone: it is not the start of a SinkCanvas, and the cast
    // below would be wrong for it.
    if (canvas == nullptr || canvas->sink == nullptr) return;
    auto* made = reinterpret_cast<SinkCanvas*>(canvas);
    cairo_destroy(made->canvas.canvas);
    cairo_surface_destroy(made->surface);
    delete made;
}

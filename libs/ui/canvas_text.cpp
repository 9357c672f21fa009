// The canvas text calls: drawing, measuring and font metrics.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "canvas.hpp"
#include "typeface.hpp"

namespace {

using kestova::ui::internal::Typeface;

// The text of a (text, length) pair: a negative length runs to the NUL.
std::string_view text_of(const char* text, int32_t length) {
    if (text == nullptr) return {};
    return length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(length));
}

bool bold(int32_t style) { return (style & KSTV_TEXT_BOLD) != 0; }
bool italic(int32_t style) { return (style & KSTV_TEXT_ITALIC) != 0; }

// FreeType makes no glyph of 65,536 device pixels or more; asked for one, Cairo keeps an error
// font it never frees and puts the whole context into an error state, so nothing drawn after it
// in the paint shows. Text that large is drawn as its glyphs' outlines, taken at a size FreeType
// makes and scaled up.
constexpr double kLargestGlyphSize = 32768;  // device pixels, well inside FreeType's limit
constexpr double kOutlineSize = 8192;

// The text size in device pixels: the longer of the two axes under the current matrix.
double device_size(cairo_t* cr, float size) {
    double ax = size, ay = 0, bx = 0, by = size;
    cairo_user_to_device_distance(cr, &ax, &ay);
    cairo_user_to_device_distance(cr, &bx, &by);
    return std::max(std::hypot(ax, ay), std::hypot(bx, by));
}

// Fills the runs' outlines, taken at kOutlineSize about the origin (x, y) and scaled to `size`.
void fill_outlines(cairo_t* cr, const std::vector<Typeface::Run>& runs, float size, double x, double y) {
    const double k = kOutlineSize / size;
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    std::vector<cairo_glyph_t> glyphs;
    for (const Typeface::Run& run : runs) {
        cairo_set_font_face(cr, run.face->cairo_face());
        cairo_set_font_size(cr, kOutlineSize);
        glyphs = run.glyphs;
        for (cairo_glyph_t& g : glyphs) g.x = (g.x - x) * k, g.y = (g.y - y) * k;
        cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    if (path->status == CAIRO_STATUS_SUCCESS) {
        cairo_set_matrix(cr, &user);
        cairo_translate(cr, x, y);
        cairo_scale(cr, 1 / k, 1 / k);
        cairo_append_path(cr, path);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
    }
    cairo_path_destroy(path);
    cairo_restore(cr);
}

// Draws the run and, for the underline and strike-through flags, the lines across its advance.
// Draws the glyphs of the text from the baseline origin (x, y); returns their advance.
// A pending background is painted under the glyphs' ink: within each face's stated ink box
// about each glyph, with room for rasterising.
void settle_under_glyphs(const kstv_canvas* canvas, const std::vector<Typeface::Run>& runs, float size) {
    using namespace kestova::ui::internal;
    if (canvas->pending_background == nullptr) return;
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    const double room = 2 + 0.05 * size;
    for (const Typeface::Run& run : runs) {
        double l = 0, t = 0, r = 0, b = 0;
        if (!run.face->ink_box(size, l, t, r, b)) return settle_background(canvas);
        for (const cairo_glyph_t& g : run.glyphs) {
            x0 = std::min(x0, g.x + l - room);
            y0 = std::min(y0, g.y + t - room);
            x1 = std::max(x1, g.x + r + room);
            y1 = std::max(y1, g.y + b + room);
        }
    }
    if (x0 <= x1) settle_background_in(canvas, x0, y0, x1, y1);
}

float show_glyphs(const kstv_canvas* canvas, const Typeface* face, std::string_view text, float x, float y, float size,
                  uint32_t color) {
    using namespace kestova::ui::internal;
    cairo_t* cr = canvas->canvas;
    std::vector<Typeface::Run> runs;
    const float advance = face->layout(text, size, x, y, runs);
    set_color(cr, color);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_font_options(cr, text_font_options());
    if (!(device_size(cr, size) < kLargestGlyphSize)) {
        settle_background(canvas);
        fill_outlines(cr, runs, size, x, y);
        return advance;
    }
    settle_under_glyphs(canvas, runs, size);
    for (const Typeface::Run& run : runs) {
        cairo_set_font_face(cr, run.face->cairo_face());
        cairo_set_font_size(cr, size);
        cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    }
    return advance;
}

// Hands the text to the canvas's sink with the family the caller asked for (null for the UI face);
// the advance is measured only when a bar needs it.
float forward_glyphs(kstv_canvas* canvas, const Typeface* face, std::string_view text, float x, float y, float size,
                     uint32_t color, int32_t style, const char* family) {
    kestova::ui::internal::forward_text(canvas, text, x, y, size, color, style, family);
    return (style & (KSTV_TEXT_UNDERLINE | KSTV_TEXT_STRIKE)) != 0 ? face->advance(text, size) : 0.0f;
}

void draw_run(kstv_canvas* canvas, const Typeface* face, std::string_view text, float x, float y, float size,
              uint32_t color, int32_t style, const char* family) {
    using namespace kestova::ui::internal;
    if (!usable_canvas(canvas) || face == nullptr || text.empty() || !std::isfinite(x) || !std::isfinite(y) ||
        !(size > 0.0f) || !std::isfinite(size))
        return;
    const float advance = canvas->sink != nullptr ? forward_glyphs(canvas, face, text, x, y, size, color, style, family)
                                                  : show_glyphs(canvas, face, text, x, y, size, color);
    if ((style & (KSTV_TEXT_UNDERLINE | KSTV_TEXT_STRIKE)) == 0) return;
    const FontMetrics m = face->metrics(size);
    const float thickness = m.underline_thickness > 0 ? m.underline_thickness : size * 0.06f;
    if ((style & KSTV_TEXT_UNDERLINE) != 0) {
        const float top = m.underline_top > 0 ? y + m.underline_top : y + size * 0.12f;
        kstv_canvas_fill_rect(canvas, x, top, advance, thickness, color);
    }
    if ((style & KSTV_TEXT_STRIKE) != 0) kstv_canvas_fill_rect(canvas, x, y - size * 0.28f, advance, thickness, color);
}

float measure(const Typeface* face, std::string_view text, float size) {
    if (face == nullptr || text.empty() || !(size > 0.0f) || !std::isfinite(size)) return 0.0f;
    return face->advance(text, size);
}

}  // namespace

using namespace kestova::ui::internal;

KSTV_API void kstv_canvas_draw_text(kstv_canvas* canvas, const char* text, int32_t length, float x, float y,
                                    float size, uint32_t color) {
    if (!usable_canvas(canvas) || text == nullptr) return;
    draw_run(canvas, ui_typeface(false, false), text_of(text, length), x, y, size, color, 0, nullptr);
}

KSTV_API void kstv_canvas_draw_text_styled(kstv_canvas* canvas, const char* text, int32_t length, float x,
                                           float y, float size, uint32_t color, int32_t style) {
    if (!usable_canvas(canvas) || text == nullptr) return;
    draw_run(canvas, ui_typeface(bold(style), italic(style)), text_of(text, length), x, y, size, color, style, nullptr);
}

KSTV_API void kstv_canvas_draw_text_font(kstv_canvas* canvas, const char* text, int32_t length, float x,
                                         float y, float size, uint32_t color, int32_t style, const char* family) {
    if (!usable_canvas(canvas) || text == nullptr) return;
    draw_run(canvas, family_typeface(family, bold(style), italic(style)), text_of(text, length), x, y, size, color,
             style, family);
}

KSTV_API void kstv_canvas_draw_text_rotated(kstv_canvas* canvas, const char* text, int32_t length, float x,
                                            float y, float size, uint32_t color, int32_t style, float degrees) {
    if (!can_draw(canvas) || text == nullptr || length == 0 || !std::isfinite(degrees)) return;
    // A save of Cairo's own, not counted in open_saves: it is undone before the call returns.
    cairo_t* cr = canvas->canvas;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, static_cast<double>(degrees) * M_PI / 180.0);
    cairo_translate(cr, -static_cast<double>(x), -static_cast<double>(y));
    kstv_canvas_draw_text_styled(canvas, text, length, x, y, size, color, style);
    cairo_restore(cr);
}

KSTV_API float kstv_canvas_measure_text(kstv_canvas*, const char* text, int32_t length, float size) {
    if (text == nullptr || length == 0) return 0.0f;
    return measure(ui_typeface(false, false), text_of(text, length), size);
}

KSTV_API float kstv_canvas_measure_text_styled(kstv_canvas*, const char* text, int32_t length, float size,
                                               int32_t style) {
    if (text == nullptr || length == 0) return 0.0f;
    return measure(ui_typeface(bold(style), italic(style)), text_of(text, length), size);
}

KSTV_API float kstv_canvas_measure_text_font(kstv_canvas*, const char* text, int32_t length, float size,
                                             int32_t style, const char* family) {
    if (text == nullptr || length == 0) return 0.0f;
    return measure(family_typeface(family, bold(style), italic(style)), text_of(text, length), size);
}

KSTV_API void kstv_canvas_font_metrics(kstv_canvas*, float size, float* ascent, float* descent) {
    if (ascent == nullptr && descent == nullptr) return;
    const Typeface* face = ui_typeface(false, false);
    const FontMetrics m = face != nullptr && std::isfinite(size) ? face->metrics(size) : FontMetrics{};
    if (ascent != nullptr) *ascent = m.ascent;
    if (descent != nullptr) *descent = m.descent;
}

// Drawing and measuring byte ranges of a text box through its runs.
#include "text_runs.hpp"

#include <algorithm>

#include "draw_helpers.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// The subtraction is unsigned, so end must not be below first. The result is capped at INT32_MAX
// because the canvas calls take a 32-bit length.
int32_t byte_length(size_t first, size_t end) { return static_cast<int32_t>(std::min<size_t>(end - first, INT32_MAX)); }

// Counts with the same utf8_next steps that draw_run_piece takes, so measured spacing covers as
// many characters as the drawing does.
size_t char_count(const std::string& text, size_t first, size_t end) {
    size_t n = 0;
    for (size_t i = first; i < end; i = utf8_next(text, i, end)) ++n;
    return n;
}

// Calls `piece` (first, end, pixel size, style, colour, format) for every run overlapping the
// range, or once for the whole range with the box's own values when it has no runs.
template <typename Piece>
void for_each_piece(const TextBox& box, size_t first, size_t end, float size, int32_t style, uint32_t colour,
                    Piece&& piece) {
    // The caller's end may lie past the text. An empty or reversed range produces no piece at all.
    end = std::min(end, box.text.size());
    if (first >= end) return;
    if (box.runs.empty()) {
        piece(first, end, size, style, colour, piece_format_of(box));
        return;
    }
    const float points = box_points(box);
    // Run offsets are not stored but summed from the run lengths, so the runs' texts joined
    // together must equal box.text, or pieces get the wrong formatting.
    size_t at = 0;
    for (const TextRun& run : box.runs) {
        const size_t run_end = at + run.text.size();
        const size_t a = std::max(first, at), b = std::min(end, run_end);
        if (a < b) {
            // The run's points are scaled by the ratio the box is drawn at: with a 20 point box
            // drawn at 40 pixels, a 30 point run gets 30 / 20 * 40 = 60. A run without a size
            // keeps the box's. Style bits are OR-ed, so a run can add bold to the base style but
            // not take it away.
            const float run_size = run.font_size > 0 ? run.font_size / points * size : size;
            piece(a, b, run_size, style | run_style(run), run.has_color ? run.color : colour, piece_format_of(run));
        }
        at = run_end;
        if (at >= end) break;
    }
}

}  // namespace

PieceFormat piece_format_of(const TextRun& run) {
    return {run.shadow, run.shadow_dx, run.shadow_dy, run.shadow_blur, run.shadow_color, run.baseline, run.spacing};
}

PieceFormat piece_format_of(const TextBox& box) {
    return {box.shadow, box.shadow_dx, box.shadow_dy, box.shadow_blur, box.shadow_color, box.baseline, box.spacing};
}

float box_points(const TextBox& box) { return box.font_size > 0 ? box.font_size : (box.is_title ? 34.0f : 20.0f); }

int32_t run_style(const TextRun& run) {
    return (run.bold ? 1 : 0) | (run.italic ? 2 : 0) | (run.underline ? 4 : 0) | (run.strike ? 8 : 0);
}

float draw_run_piece(kstv_canvas* c, const std::string& text, size_t first, size_t end, float x, float y, float size,
                     uint32_t colour, int32_t style, const char* family, const PieceFormat& f, float k,
                     float opacity) {
    end = std::min(end, text.size());
    if (first >= end) return 0;
    // Shifted text is drawn at 0.66 of the size, but the shift itself uses the full size: at size
    // 30 and baseline 0.3 the glyphs are 19.8 pixels and sit 9 pixels higher.
    const float glyph = f.baseline != 0 ? 0.66f * size : size;
    const float base = y - f.baseline * size;
    // The blur is not rendered as a blur; a quarter of it is added to both offsets. Blur 4, dx 2
    // and k 2 give (1 + 2) * 2 = 6 pixels.
    const float ox = (f.shadow_blur * 0.25f + f.shadow_dx) * k, oy = (f.shadow_blur * 0.25f + f.shadow_dy) * k;
    const uint32_t shadow = scale_alpha(f.shadow_color, opacity);
    // A size that cannot be drawn still returns its width, so the pieces after it keep their
    // place.
    if (!drawable_text_size(glyph)) return measure_run_piece(c, text, first, end, size, style, family, f, k);
    if (f.spacing == 0) {
        const char* p = text.data() + first;
        const int32_t n = byte_length(first, end);
        if (f.shadow) kstv_canvas_draw_text_font(c, p, n, x + ox, base + oy, glyph, shadow, style, family);
        kstv_canvas_draw_text_font(c, p, n, x, base, glyph, colour, style, family);
        return kstv_canvas_measure_text_font(c, p, n, glyph, style, family);
    }
    float pen = x;
    for (size_t i = first; i < end;) {
        const size_t next = utf8_next(text, i, end);
        const char* p = text.data() + i;
        const auto n = static_cast<int32_t>(next - i);
        if (f.shadow) kstv_canvas_draw_text_font(c, p, n, pen + ox, base + oy, glyph, shadow, style, family);
        kstv_canvas_draw_text_font(c, p, n, pen, base, glyph, colour, style, family);
        // Spacing follows the last character too, which matches the count in measure_run_piece and
        // separates this piece from the next one.
        pen += kstv_canvas_measure_text_font(c, p, n, glyph, style, family) + f.spacing * k;
        i = next;
    }
    return pen - x;
}

float measure_run_piece(kstv_canvas* c, const std::string& text, size_t first, size_t end, float size, int32_t style,
                        const char* family, const PieceFormat& f, float k) {
    end = std::min(end, text.size());
    if (first >= end) return 0;
    // Must use the same reduced size as draw_run_piece, or shifted pieces would be measured too
    // wide.
    const float glyph = f.baseline != 0 ? 0.66f * size : size;
    float width = kstv_canvas_measure_text_font(c, text.data() + first, byte_length(first, end), glyph, style, family);
    if (f.spacing != 0) width += static_cast<float>(char_count(text, first, end)) * f.spacing * k;
    return width;
}

float MainWindow::draw_text_runs(kstv_canvas* c, const TextBox& box, size_t first, size_t end, float x, float y,
                                 float size, int32_t style, uint32_t colour, float opacity) const {
    // Pixels per point for this box; it converts the shadow offsets and spacing, which are stored
    // in points.
    const float k = size / box_points(box);
    float pen = x;
    for_each_piece(box, first, end, size, style, colour,
                   [&](size_t a, size_t b, float px, int32_t st, uint32_t col, const PieceFormat& f) {
                       // Each piece starts where the previous one ended. The colour is faded here
                       // because draw_run_piece only fades the shadow.
                       pen += draw_run_piece(c, box.text, a, b, pen, y, px, scale_alpha(col, opacity), st,
                                             box.font.c_str(), f, k, opacity);
                   });
    return pen - x;
}

float MainWindow::measure_text_runs(kstv_canvas* c, const TextBox& box, size_t first, size_t end, float size,
                                    int32_t style) const {
    const float k = size / box_points(box);
    float width = 0;
    // The colour passed is 0 because measuring ignores it.
    for_each_piece(box, first, end, size, style, 0,
                   [&](size_t a, size_t b, float px, int32_t st, uint32_t, const PieceFormat& f) {
                       width += measure_run_piece(c, box.text, a, b, px, st, box.font.c_str(), f, k);
                   });
    return width;
}

// A negative anchor means nothing is selected, and start and end both fall on the caret. Anchor 9
// with caret 4 gives 4 to 9, whichever way the selection was made.
uint64_t MainWindow::selection_start() const {
    const uint64_t anchor = selection_anchor < 0 ? caret : static_cast<uint64_t>(selection_anchor);
    return std::min(anchor, caret);
}

uint64_t MainWindow::selection_end() const {
    const uint64_t anchor = selection_anchor < 0 ? caret : static_cast<uint64_t>(selection_anchor);
    return std::max(anchor, caret);
}

}  // namespace kestova::slides

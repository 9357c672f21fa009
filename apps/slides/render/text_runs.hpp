// Styled pieces of a text box's text: one byte range drawn or measured with the formatting of one
// run (size, style, colour, shadow, baseline shift, character spacing). A piece without spacing
// is one canvas call (two with its shadow); spacing walks it one UTF-8 character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kstv_ui.h"
#include "presentation.hpp"

namespace kestova::slides {

struct PieceFormat {
    bool shadow = false;
    float shadow_dx = 0, shadow_dy = 0, shadow_blur = 0;  // points
    uint32_t shadow_color = 0;
    float baseline = 0;  // a fraction of the size; positive raises
    float spacing = 0;   // points after every character
};

PieceFormat piece_format_of(const TextRun& run);
PieceFormat piece_format_of(const TextBox& box);

// The box's size in points: its own when above 0, else 34 for a title box and 20 otherwise.
float box_points(const TextBox& box);

// Draws text[first, end) at pen x and baseline y, size in pixels, `colour` already faded;
// `opacity` fades the shadow colour. Returns the advance. k is pixels per point.
float draw_run_piece(kstv_canvas* c, const std::string& text, size_t first, size_t end, float x, float y, float size,
                     uint32_t colour, int32_t style, const char* family, const PieceFormat& format, float k,
                     float opacity);

// The advance draw_run_piece would return.
float measure_run_piece(kstv_canvas* c, const std::string& text, size_t first, size_t end, float size, int32_t style,
                        const char* family, const PieceFormat& format, float k);

// The canvas style bits (1 bold, 2 italic, 4 underline, 8 strike) of a run.
int32_t run_style(const TextRun& run);

}  // namespace kestova::slides

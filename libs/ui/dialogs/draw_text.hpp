// Text drawing and measuring for the widgets, on character strings.
#pragma once

#include <string>
#include <string_view>

#include "kstv_ui.h"

namespace kestova::ui::internal {

float measure_chars(std::u32string_view text, float size, const char* family = nullptr);
void draw_chars(kstv_canvas* c, std::u32string_view text, float x, float baseline, float size, uint32_t color,
                const char* family = nullptr);

struct LineMetrics {
    float ascent = 0, descent = 0;
    float height() const { return ascent + descent; }
};
LineMetrics line_metrics(float size);

// The baseline that centres a line of `size` in a box from `top`, `height` high.
float centred_baseline(float top, float height, float size);

}  // namespace kestova::ui::internal

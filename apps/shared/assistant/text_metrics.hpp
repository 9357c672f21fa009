// Text sizes of the assistants' self-drawn panels (the launcher's chat, Calc's assistant panel):
// point sizes at a UI scale, and the default font's ascent and descent, which start from 0.8 and
// 0.25 of the size for a canvas that cannot tell.
#pragma once

#include "kstv_ui.h"

namespace kestova::assistant {

// Pixels of a point size at UI scale s (96 pixels to the inch).
inline float points(float pt, float s) { return pt * s * 96.0f / 72.0f; }

struct TextMetrics {
    float ascent, descent;
};

inline TextMetrics text_metrics(kstv_canvas* canvas, float size) {
    TextMetrics m{0.8f * size, 0.25f * size};
    kstv_canvas_font_metrics(canvas, size, &m.ascent, &m.descent);
    return m;
}

}  // namespace kestova::assistant

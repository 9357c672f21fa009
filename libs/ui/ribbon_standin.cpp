// Stand-in theme records and empty ribbon band (see ribbon_standin.hpp).
#include "ribbon_standin.hpp"

namespace kestova::ui::internal {

// Supplies two fixed colour and metric records and paints the ribbon's empty band. Each record is
// a function-local static, built on first use and handed out by reference; both share the accent
// colours and the metrics.
const Theme& dark_theme() {
    static const Theme t{0xFF1E1E1E, 0xFF2D2D30, 0xFF333337, 0xFF252526, 0xFF2D2D30, 0xFF3C3C3C, 0xFF3F3F46,
                         0xFFEBEBEB, 0xFFA0A0A0, 0xFF6E6E6E, 0xFF0E76FF, 0xFF3D8DFF, 0xFF0A5BC4, 0xFF3F3F46,
                         0x4D0E76FF, 92, 14, 8, 2, 12.0f, 13.0f};
    return t;
}

const Theme& light_theme() {
    static const Theme t{0xFFFAFAFA, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFF3F3F3, 0xFFF3F3F3, 0xFFFFFFFF, 0xFFE1E1E1,
                         0xFF1A1A1A, 0xFF5A5A5A, 0xFF999999, 0xFF0E76FF, 0xFF3D8DFF, 0xFF0A5BC4, 0xFFE1E1E1,
                         0x4D0E76FF, 92, 14, 8, 2, 12.0f, 13.0f};
    return t;
}

void Ribbon::paint(kstv_canvas* canvas, const Theme& theme, int32_t width, float scale) {
    const float h = static_cast<float>(height(scale));
    kstv_canvas_fill_rect(canvas, 0, 0, static_cast<float>(width), h, theme.tab_strip_background);
    // The last pixel row of the band: scale 1.25 gives 147.5, cut to height 147, so the line
    // covers row 146.
    kstv_canvas_fill_rect(canvas, 0, h - 1, static_cast<float>(width), 1, theme.border);
}

}  // namespace kestova::ui::internal

// The window theme: one fixed record of colours and sizes per window, dark or light.
#pragma once

#include <cstdint>

namespace kestova::ui::internal {

// Colours are 0xAARRGGBB. Sizes are pixels at scale 1. Some fields are part of the record without
// any reader in the toolkit (panel_background, disabled_text, accent_light, accent_dark,
// accent_translucent, extra_metric, large_font_size); they stay so programs see one shape.
struct Theme {
    uint32_t window_background;
    uint32_t ribbon_background;
    uint32_t button_face;
    uint32_t tab_strip_background;
    uint32_t panel_background;
    uint32_t active_tab_background;
    uint32_t separator_line;
    uint32_t primary_text;
    uint32_t secondary_text;
    uint32_t disabled_text;
    uint32_t accent;
    uint32_t accent_light;
    uint32_t accent_dark;
    uint32_t border;
    uint32_t accent_translucent;
    int32_t extra_metric;
    int32_t tab_padding_x;
    int32_t tab_padding_top;
    int32_t tab_indicator_height;
    float font_size;
    float large_font_size;
};

// A new window starts with the dark record and switches to the light one when created with dark 0.
const Theme& dark_theme();
const Theme& light_theme();
inline const Theme& theme_for(bool dark) { return dark ? dark_theme() : light_theme(); }

}  // namespace kestova::ui::internal

// Stand-in for the window theme and the ribbon until they land: the members the window code
// uses, with the same names and signatures (Theme, theme_for, Ribbon::height, paint, the hit
// tests and the hover state). The ribbon here has no tabs or items: it paints an empty band and
// its hit tests find nothing. window_ribbon.hpp is the only file that includes this one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::ui::internal {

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

const Theme& dark_theme();
const Theme& light_theme();
inline const Theme& theme_for(bool dark) { return dark ? dark_theme() : light_theme(); }

struct MenuEntry {
    std::string command;
    std::string label;
    bool separator = false;
};

struct CollapsedAnchor {
    bool found = false;
    int32_t x = 0, y = 0;
};

class Ribbon {
public:
    int32_t active_tab = 0;
    int32_t hover_tab = -1;

    void set_active_tab(int32_t tab) { active_tab = tab; }
    void set_hover_tab(int32_t i) { hover_tab = i; }
    bool clear_hovered_item() { return false; }
    static int32_t height(float scale) { return static_cast<int32_t>(118.0f * scale); }

    // Fills the band with the tab strip colour and draws its bottom line.
    void paint(kstv_canvas* canvas, const Theme& theme, int32_t width, float scale);

    std::string hit_corner(int32_t, int32_t, int32_t, float) const { return {}; }
    int32_t hit_tab(int32_t, int32_t, int32_t, float) const { return -1; }
    std::string hit_body(int32_t, int32_t) const { return {}; }
    int32_t hit_collapsed(int32_t, int32_t, int32_t, float) const { return -1; }
    CollapsedAnchor collapsed_anchor(int32_t) const { return {}; }
    std::vector<MenuEntry> group_menu(int32_t) const { return {}; }
    bool update_hovered_item(int32_t, int32_t) { return false; }
};

}  // namespace kestova::ui::internal

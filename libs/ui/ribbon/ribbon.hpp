// The ribbon of a window: its record (tabs, groups, items, corner button), the operations the
// ribbon calls and the window's input handling use, and the painter and hit tests that turn it
// into pixels and answer the mouse. One Ribbon per window, used on the UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kstv_ui.h"
#include "ribbon/theme.hpp"

namespace kestova::ui::internal {

enum class RibbonItemKind : uint8_t {
    small_button = 0,  // icon button, or text button without icon
    combo = 1,
    style_box = 2,
    big_button = 3,
    separator = 4,
};

// Integer rectangle in client pixels; holds (x, y) when left <= x < right and top <= y < bottom.
struct RibbonRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool holds(int32_t x, int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
    bool operator==(const RibbonRect&) const = default;
};

struct RibbonItem {
    RibbonItemKind kind = RibbonItemKind::small_button;
    uint16_t icon = 0;       // index into the icon table, 0 for none
    std::string icon_name;   // icon file name, empty for none
    std::string command;     // empty: drawn but never hit
    std::string label;       // big buttons, style boxes, menu entries
    std::string text;        // combo boxes
    int32_t row = 0;         // small buttons and combo boxes: 1 is the lower row
    int32_t width = 0;       // combo, style box, big button at scale 1; <= 0 is the default
    uint8_t dropdown = 0;
    RibbonRect rect;         // from the last paint of its tab; zero while its group is collapsed
};

struct RibbonGroup {
    std::string caption;
    std::vector<RibbonItem> items;
    std::string launcher_command;
    RibbonRect launcher_rect;
};

struct MenuEntry {
    std::string command;
    std::string label;
    bool separator = false;
    bool operator==(const MenuEntry&) const = default;
};

struct CollapsedButton {
    int32_t group = 0;
    RibbonRect rect;
};

// Which item the mouse is over, by position and the generation of the tab list, so comparing it
// never reaches an item: items are only appended, and set_tabs (the only removal) bumps the
// generation.
struct ItemIdentity {
    int32_t tab = -1, group = -1, item = -1;
    uint64_t generation = 0;
    bool operator==(const ItemIdentity&) const = default;
};

struct CollapsedAnchor {
    bool found = false;
    int32_t x = 0, y = 0;
    RibbonRect rect;
};

class Ribbon {
public:
    std::vector<std::string> tab_captions;
    int32_t active_tab = 0;
    int32_t hover_tab = -1;
    bool has_hovered_item = false;
    ItemIdentity hovered_item;
    std::vector<std::vector<RibbonGroup>> tab_groups;
    std::vector<std::pair<int32_t, int32_t>> tab_spans;
    int32_t layout_width = -1;
    float layout_scale = 0.0f;
    std::vector<CollapsedButton> collapsed_buttons;
    std::string corner_label, corner_command;
    RibbonRect corner_rect;

    // ---- record (ribbon_model.cpp)
    void set_tabs(const std::vector<std::string>& captions, int32_t initial_tab);
    void set_active_tab(int32_t tab);
    // Appends a copy when tab and group are valid; answers whether it did.
    bool add_item(int32_t tab, int32_t group, const RibbonItem& item);
    // Appends a group to a valid tab and answers its index; -1 for a tab out of range.
    int32_t add_group(int32_t tab, std::string_view caption);
    // Sets or (empty command) removes a group's launcher; false for indices out of range.
    bool set_group_launcher(int32_t tab, int32_t group, std::string_view command);
    void set_hover_tab(int32_t i);
    bool clear_hovered_item();
    static int32_t height(float scale);
    uint64_t generation() const { return generation_; }
    bool valid_tab(int32_t tab) const { return tab >= 0 && tab < static_cast<int32_t>(tab_captions.size()); }
    bool is_hovered(int32_t group, int32_t item) const;

    // ---- painter (ribbon_painter.cpp): draws the band at the canvas origin and updates the
    // layout records. Nothing is clipped.
    void paint(kstv_canvas* canvas, const Theme& theme, int32_t width, float scale);

    // ---- hit tests (ribbon_hit.cpp), answering from the last paint's records.
    std::string hit_corner(int32_t x, int32_t y, int32_t width, float scale) const;
    int32_t hit_tab(int32_t x, int32_t y, int32_t width, float scale) const;
    std::string hit_body(int32_t x, int32_t y, RibbonRect* rect = nullptr) const;
    int32_t hit_collapsed(int32_t x, int32_t y, int32_t width, float scale) const;
    CollapsedAnchor collapsed_anchor(int32_t group) const;
    std::vector<MenuEntry> group_menu(int32_t group) const;
    bool update_hovered_item(int32_t x, int32_t y);

private:
    bool cache_matches(int32_t width, float scale) const;
    uint64_t generation_ = 0;
};

// A length truncated towards zero to whole pixels, saturated at the int32 range (NaN gives 0), so
// a wild scale handed to a visual check cannot make the conversion undefined.
inline int32_t truncate_pixels(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// ---- layout pieces shared by the painter, the hit tests and the tests (ribbon_layout.cpp)

// The fonts of the band: the regular UI typeface at (font_size + d) x s.
constexpr float kTabFontDelta = 0.0f;
constexpr float kCaptionFontDelta = -1.0f;  // group captions, big-button and style-box labels
constexpr float kComboFontDelta = -0.5f;
// A combo box's text starts 4 s in; its arrow and margins take 12 s more.
constexpr float kComboChrome = 16.0f;

// Measures of one paint at scale s.
struct BandMetrics {
    float s;
    int32_t strip_height;  // Hs
    int32_t body_height;   // Hb
    float content_top;     // T
    float unit;            // U
    float label_size;      // text buttons' labels: the caption font, 11 s unless a theme says otherwise
    float combo_size;      // combo boxes' text, half a point above the caption font
    explicit BandMetrics(float scale, float label_size = -1.0f);
};

// Pad, gap and compression factor of one fitting attempt.
struct Spacing {
    float pad;
    float gap;
    float factor;
};

// How the groups of a tab are drawn: the spacing, which groups are collapsed, and whether each
// group is widened to its whole caption (only when every caption fits at the plain spacing).
struct GroupFit {
    Spacing spacing;
    bool compressed = false;
    bool whole_captions = false;  // every open group as wide as its caption
    std::vector<bool> collapsed;
    std::vector<float> widen;     // per group: width added for its caption
};

float text_width(std::string_view text, float size);
// Width of a combo box, style box or big button (its width or the kind's default) x s x factor.
float item_box_width(const RibbonItem& item, const BandMetrics& m, float factor);
// A small button without a picture but with a label is drawn as a text button.
bool is_text_button(const RibbonItem& item);
// Width of a small button: U (a text button: its label + 12 s), plus 6 s with a drop-down arrow.
float small_button_width(const RibbonItem& item, const BandMetrics& m);
// The group's content width (the larger of its two lanes).
float content_width(const RibbonGroup& group, const BandMetrics& m, const Spacing& sp);
// Width of the group's caption text at `caption_size`, the least width of a group showing it whole.
float caption_width(const RibbonGroup& group, float caption_size);
// Width of the collapsed button: caption width + 16 s, kept within 46 s .. 118 s.
float collapsed_width(const RibbonGroup& group, const BandMetrics& m, float caption_size);
GroupFit fit_groups(const std::vector<RibbonGroup>& groups, const BandMetrics& m, float caption_size,
                    int32_t width);
// The text cut to `available` pixels at `size` with a trailing "…" (whole characters only).
std::string shorten(std::string_view text, float available, float size);
// Menu label made from a command: "font.bold" gives "Bold".
std::string label_from_command(std::string_view command);

}  // namespace kestova::ui::internal

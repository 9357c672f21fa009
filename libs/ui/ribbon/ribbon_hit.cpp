// Ribbon hit tests and hover tracking, answered from the records of the last paint.
#include <cmath>

#include "ribbon/ribbon.hpp"

namespace kestova::ui::internal {

// Answers which command, tab or group lies at a client point by searching the rectangles and spans
// that Ribbon::paint stored. The corner, tab and collapsed-group lookups first need the caller's
// width, and its scale within 0.001, to match the stored layout, so after a resize they miss until
// the next paint; the body and hover lookups compare no size. update_hovered_item keeps the
// hovered item's identity, which the painter reads back through is_hovered.
bool Ribbon::cache_matches(int32_t width, float scale) const {
    return width == layout_width && std::fabs(scale - layout_scale) <= 0.001f;
}

std::string Ribbon::hit_corner(int32_t x, int32_t y, int32_t width, float scale) const {
    if (corner_command.empty() || !cache_matches(width, scale) || !corner_rect.holds(x, y)) return {};
    return corner_command;
}

int32_t Ribbon::hit_tab(int32_t x, int32_t y, int32_t width, float scale) const {
    // Spans pair with captions by index, so differing counts answer -1.
    if (y < 0 || y >= BandMetrics(scale).strip_height || !cache_matches(width, scale) ||
        tab_spans.size() != tab_captions.size())
        return -1;
    // Spans are half-open: with 0 to 50 and 50 to 90, x = 50 belongs to tab 1 and x = 90 misses.
    for (std::size_t i = 0; i < tab_spans.size(); ++i)
        if (tab_spans[i].first <= x && x < tab_spans[i].second) return static_cast<int32_t>(i);
    return -1;
}

std::string Ribbon::hit_body(int32_t x, int32_t y, RibbonRect* rect) const {
    if (!valid_tab(active_tab)) return {};
    for (const auto& group : tab_groups[static_cast<std::size_t>(active_tab)]) {
        // Asked before the group's items, so the launcher wins where both hold the point.
        if (!group.launcher_command.empty() && group.launcher_rect.holds(x, y)) {
            if (rect != nullptr) *rect = group.launcher_rect;
            return group.launcher_command;
        }
        for (const auto& item : group.items)
            if (!item.command.empty() && item.rect.holds(x, y)) {
                if (rect != nullptr) *rect = item.rect;
                return item.command;
            }
    }
    return {};
}

int32_t Ribbon::hit_collapsed(int32_t x, int32_t y, int32_t width, float scale) const {
    if (!cache_matches(width, scale)) return -1;
    for (const auto& button : collapsed_buttons)
        if (button.rect.holds(x, y)) return button.group;
    return -1;
}

CollapsedAnchor Ribbon::collapsed_anchor(int32_t group) const {
    // The anchor point is the button's lower left corner, so a menu opens beneath it.
    for (const auto& button : collapsed_buttons)
        if (button.group == group) return {true, button.rect.left, button.rect.bottom, button.rect};
    return {};
}

std::vector<MenuEntry> Ribbon::group_menu(int32_t group) const {
    std::vector<MenuEntry> entries;
    if (!valid_tab(active_tab)) return entries;
    const auto& groups = tab_groups[static_cast<std::size_t>(active_tab)];
    if (group < 0 || group >= static_cast<int32_t>(groups.size())) return entries;
    for (const auto& item : groups[static_cast<std::size_t>(group)].items) {
        if (item.kind == RibbonItemKind::separator) {
            // Drops leading and repeated separators: A, separator, separator, B gives three
            // entries.
            if (!entries.empty() && !entries.back().separator) entries.push_back({{}, {}, true});
        } else if (!item.command.empty()) {
            // The last resort is a name made from the command: "edit.paste_special" becomes "Paste
            // special".
            std::string label = !item.label.empty()  ? item.label
                                : !item.text.empty() ? item.text
                                                     : label_from_command(item.command);
            entries.push_back({item.command, std::move(label), false});
        }
    }
    // Repeats were never added, so removing one entry is enough.
    if (!entries.empty() && entries.back().separator) entries.pop_back();
    return entries;
}

bool Ribbon::update_hovered_item(int32_t x, int32_t y) {
    bool found = false;
    ItemIdentity id;
    if (valid_tab(active_tab)) {
        const auto& groups = tab_groups[static_cast<std::size_t>(active_tab)];
        for (std::size_t g = 0; g < groups.size() && !found; ++g) {
            const auto& items = groups[g].items;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!items[i].command.empty() && items[i].rect.holds(x, y)) {
                    // The generation keeps this identity from matching an item added after a later
                    // set_tabs.
                    id = {active_tab, static_cast<int32_t>(g), static_cast<int32_t>(i), generation_};
                    found = true;
                    break;
                }
            }
        }
    }
    // True when a hover begins, ends or passes to another item; a move within the same item
    // changes nothing.
    const bool changed = found != has_hovered_item || (found && !(id == hovered_item));
    has_hovered_item = found;
    hovered_item = id;
    return changed;
}

}  // namespace kestova::ui::internal

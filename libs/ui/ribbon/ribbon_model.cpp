// The ribbon record's own operations: tabs, active tab, groups, items and hover state.
#include <algorithm>
#include <cmath>

#include "ribbon/ribbon.hpp"

namespace kestova::ui::internal {

// Keeps tabs, groups, items and hover state consistent while the ribbon is built and used.
// set_tabs has to run first, because groups go into existing tabs and items into existing groups;
// a bad index is refused with false or -1. Replacing the tabs starts everything over, while
// switching tabs only moves the active index and drops the collapsed-button records.
void Ribbon::set_tabs(const std::vector<std::string>& captions, int32_t initial_tab) {
    tab_captions = captions;
    const auto n = static_cast<int32_t>(captions.size());
    active_tab = n == 0 ? 0 : std::clamp(initial_tab, 0, n - 1);
    hover_tab = -1;
    has_hovered_item = false;
    hovered_item = {};
    // Every group is discarded, also for tabs that keep their index; the new generation keeps an
    // identity stored before from matching an item added afterwards at the same position.
    tab_groups.assign(captions.size(), {});
    ++generation_;
    layout_width = -1;
    collapsed_buttons.clear();
}

// Clamps instead of refusing: with three tabs, 7 selects tab 2. The collapsed buttons hold group
// indexes of the tab painted last, which would otherwise be looked up in the new tab.
void Ribbon::set_active_tab(int32_t tab) {
    const auto n = static_cast<int32_t>(tab_captions.size());
    active_tab = n == 0 ? 0 : std::clamp(tab, 0, n - 1);
    collapsed_buttons.clear();
}

bool Ribbon::add_item(int32_t tab, int32_t group, const RibbonItem& item) {
    if (!valid_tab(tab)) return false;
    auto& groups = tab_groups[static_cast<std::size_t>(tab)];
    if (group < 0 || group >= static_cast<int32_t>(groups.size())) return false;
    groups[static_cast<std::size_t>(group)].items.push_back(item);
    return true;
}

// Groups are appended, so the index answered here stays usable for add_item and set_group_launcher
// until the tabs are replaced.
int32_t Ribbon::add_group(int32_t tab, std::string_view caption) {
    if (!valid_tab(tab)) return -1;
    auto& groups = tab_groups[static_cast<std::size_t>(tab)];
    RibbonGroup group;
    group.caption = std::string(caption);
    groups.push_back(std::move(group));
    return static_cast<int32_t>(groups.size()) - 1;
}

bool Ribbon::set_group_launcher(int32_t tab, int32_t group, std::string_view command) {
    if (!valid_tab(tab)) return false;
    auto& groups = tab_groups[static_cast<std::size_t>(tab)];
    if (group < 0 || group >= static_cast<int32_t>(groups.size())) return false;
    groups[static_cast<std::size_t>(group)].launcher_command = std::string(command);
    return true;
}

// -1 clears the hover; other invalid indexes leave it unchanged.
void Ribbon::set_hover_tab(int32_t i) {
    if (i == -1 || valid_tab(i)) hover_tab = i;
}

bool Ribbon::clear_hovered_item() {
    const bool was = has_hovered_item;
    has_hovered_item = false;
    hovered_item = {};
    return was;
}

// Covers the 34 units of strip and 84 of body in BandMetrics, so these numbers must change
// together.
int32_t Ribbon::height(float scale) { return truncate_pixels(118.0f * scale); }

bool Ribbon::is_hovered(int32_t group, int32_t item) const {
    return has_hovered_item && hovered_item == ItemIdentity{active_tab, group, item, generation_};
}

}  // namespace kestova::ui::internal

// The spreadsheet's ribbon as data: its groups per tab, and each group's items with their command
// ids, kinds, icons, labels in both languages, rows, widths and menu arrows, in the order they are
// added to the window.
#pragma once

#include <cstdint>
#include <vector>

#include "app_shell/ribbon_builder.hpp"

namespace kestova::calc {

using app::ItemKind;
using app::RibbonGroup;
using app::RibbonItem;

inline constexpr int32_t kRibbonTabCount = 8;
inline constexpr int32_t kRibbonInitialTab = 1;

// Every group of every tab, tab by tab: 48 groups, 198 items.
const std::vector<RibbonGroup>& ribbon_groups();

}  // namespace kestova::calc

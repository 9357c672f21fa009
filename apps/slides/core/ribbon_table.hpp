// The presentation program's ribbon as data: its groups per tab, and each group's items with
// their command ids, kinds, icons, labels in both languages, rows, widths and menu arrows, in the
// order they stand on the ribbon.
#pragma once

#include <cstdint>
#include <vector>

#include "app_shell/ribbon_builder.hpp"

namespace kestova::slides {

using app::ItemKind;
using app::RibbonGroup;
using app::RibbonItem;

inline constexpr int32_t kRibbonTabCount = 8;
inline constexpr int32_t kRibbonInitialTab = 1;  // Home

// Every group of every tab, tab by tab: 38 groups, 206 items.
const std::vector<RibbonGroup>& ribbon_groups();

}  // namespace kestova::slides

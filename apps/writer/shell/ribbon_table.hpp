// The word processor's ribbon as data: twelve tabs, their groups in the order they are added (tabs
// 1 to 4, then 0, then 5 to 11), each group's items with command ids, kinds, icons, labels in both
// languages, rows, widths and dropdown arrows, and the group launchers.
#pragma once

#include <cstdint>
#include <vector>

#include "app_shell/ribbon_builder.hpp"

namespace kestova::writer {

using app::ItemKind;
using app::RibbonGroup;
using app::RibbonItem;

inline constexpr int32_t kRibbonTabCount = 12;
inline constexpr int32_t kRibbonInitialTab = 1;

// Every group, in the order they are added: 56 groups, 317 items.
const std::vector<RibbonGroup>& ribbon_groups();

}  // namespace kestova::writer

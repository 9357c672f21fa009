// The word processor's ribbon as data: twelve tabs, their groups in the order they are added (tabs
// 1 to 4, then 0, then 5 to 11), each group's items with command ids, kinds, icons, labels in both
// languages, rows, widths and dropdown arrows, and the group launchers.
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::writer {

enum class ItemKind : uint8_t {
    Big,        // big button, built-in icon: icon, label, width, arrow
    BigNamed,   // big button, named icon: icon name, label, width, arrow
    Icon,       // small button, built-in icon: icon, row, arrow
    IconNamed,  // small button, named icon: icon name, row, arrow
    Text,       // text button: label
    Combo,      // combo box: initial text (label), width
    StyleBox,   // style-gallery box: label, width
};

struct RibbonItem {
    ItemKind kind;
    const char* command;
    int32_t icon;           // Big, Icon; else 0
    const char* icon_name;  // BigNamed, IconNamed; else nullptr
    const char* label_en;   // Big, BigNamed, Text, StyleBox: label; Combo: initial text; else ""
    const char* label_es;
    int32_t row;            // Icon, IconNamed
    int32_t width;          // Big, BigNamed, Combo, StyleBox
    bool arrow;
};

struct RibbonGroup {
    int32_t tab;
    const char* caption_en;
    const char* caption_es;
    const char* launcher;  // the launcher arrow's command id, or nullptr
    std::vector<RibbonItem> items;
};

inline constexpr int32_t kRibbonTabCount = 12;
inline constexpr int32_t kRibbonInitialTab = 1;
inline constexpr int32_t kLauncherTab = 1;  // its launchers are set once all its groups are built

// Every group, in the order they are added: 56 groups, 317 items.
const std::vector<RibbonGroup>& ribbon_groups();

}  // namespace kestova::writer

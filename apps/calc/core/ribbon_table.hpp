// The spreadsheet's ribbon as data: its groups per tab, and each group's items with their command
// ids, kinds, icons, labels in both languages, rows, widths and menu arrows, in the order they are
// added to the window.
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::calc {

enum class ItemKind : uint8_t {
    Big,         // big button: icon index, label, width, menu arrow
    Small,       // small button with an icon index: row, menu arrow
    SmallNamed,  // small button with an icon file name: row, menu arrow
    Combo,       // combo box: initial text (label), width, row
};

struct RibbonItem {
    ItemKind kind;
    const char* command;
    int32_t icon;           // icon index (Big, Small)
    const char* icon_name;  // icon file name (SmallNamed), else nullptr
    const char* label_en;   // Big: label; Combo: initial text; else ""
    const char* label_es;
    int32_t row;            // Small, SmallNamed, Combo
    int32_t width;          // Big, Combo
    bool menu;
};

struct RibbonGroup {
    int32_t tab;
    const char* caption_en;
    const char* caption_es;
    std::vector<RibbonItem> items;
};

inline constexpr int32_t kRibbonTabCount = 8;
inline constexpr int32_t kRibbonInitialTab = 1;

// Every group of every tab, tab by tab: 48 groups, 198 items.
const std::vector<RibbonGroup>& ribbon_groups();

}  // namespace kestova::calc

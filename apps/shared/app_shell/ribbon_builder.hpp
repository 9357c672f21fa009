// A program's top-level window with its ribbon: the window with the tab captions attached, and
// every group and item of a ribbon table (data: groups per tab, items with their command ids,
// kinds, icons, labels in both languages, rows, widths and menu arrows, group launchers), with a
// record of what the toolkit accepted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::app {

enum class ItemKind : uint8_t {
    Big,         // big button: icon index, label, width, menu arrow
    BigNamed,    // big button with an icon file name: label, width, menu arrow
    Small,       // small button with an icon index: row, menu arrow
    SmallNamed,  // small button with an icon file name: row, menu arrow
    Combo,       // combo box: initial text (label), width, row
    Text,        // small text button: label
    StyleBox,    // style-gallery box: label, width
};

struct RibbonItem {
    ItemKind kind;
    const char* command;
    int32_t icon;           // icon index (Big, Small)
    const char* icon_name;  // icon file name (BigNamed, SmallNamed), else nullptr
    const char* label_en;   // Big, BigNamed, Text, StyleBox: label; Combo: initial text; else ""
    const char* label_es;
    int32_t row;            // Small, SmallNamed, Combo
    int32_t width;          // Big, BigNamed, Combo, StyleBox
    bool menu;
};

struct RibbonGroup {
    int32_t tab;
    const char* caption_en;
    const char* caption_es;
    std::vector<RibbonItem> items;
    const char* launcher = nullptr;  // the launcher arrow's command id, or nullptr
};

// What the ribbon was given: the tabs, and the groups, items, launchers and corner button the
// toolkit accepted.
struct RibbonRecord {
    struct Group {
        int32_t tab = 0, index = 0;
        std::string caption;
    };
    struct Item {
        int32_t tab = 0, group = 0;
        std::string command, label;
    };
    struct Launcher {
        int32_t tab = 0, group = 0;
        std::string command;
    };
    std::vector<std::string> tabs;
    std::vector<Group> groups;
    std::vector<Item> items;
    std::vector<Launcher> launchers;
    std::string corner_label, corner_command;
    std::string tabs_log_line;  // what loading the captions logged, "" when the file was used
};

struct RibbonWindowOptions {
    const char* title = "";
    int32_t width = 1280, height = 800;
    int32_t initial_tab = 1;
    std::string icon_dir;  // handed to kstv_ui_ribbon_set_icon_dir
};

// Creates the window (light, centred), sets the icon folder and attaches the ribbon with the
// captions; `caption_ptrs` is rebuilt from `captions` and must outlive the window. Null on
// failure, with "kstv_ui_create_window: {code} ({message})" or "kstv_ui_attach_ribbon: {message}"
// logged at error level on the default logger; a half-made window is destroyed.
kstv_ui_window* create_ribbon_window(const RibbonWindowOptions& options, const std::vector<std::string>& captions,
                                     std::vector<const char*>& caption_ptrs);

// Adds every group and item in table order with the Spanish or the English captions, then, once
// every group exists, the groups' launchers; what the toolkit accepted goes to `record` (groups,
// items and launchers appended). A group on a tab the window lacks is left out with its items.
void add_ribbon_groups(kstv_ui_window* window, const std::vector<RibbonGroup>& groups, bool spanish,
                       RibbonRecord& record);

// Sets the button at the tab row's end; the record keeps it when the toolkit accepted it.
void set_ribbon_corner_button(kstv_ui_window* window, const char* label, const char* command, RibbonRecord& record);

}  // namespace kestova::app

// The ribbon icon check of a program's real main window: every tab painted at the window's width
// and at one that leaves every group open, with the toolkit's icon counts of each tab, checked
// against the program's ribbon table.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_shell/ribbon_builder.hpp"
#include "kstv_ui.h"
#include "kstv_ui_test.h"

namespace kstv::test {

struct TabIcons {
    kstv_ui_test_ribbon_icons counts{};
    bool painted = true;  // false when a width did not repaint the window
};

// Tabs 0 to tabs - 1 of `window` in turn, each at widths 1280 and 9000 (height 800).
inline std::vector<TabIcons> paint_every_tab(kstv_ui_window* window, int32_t tabs) {
    std::vector<TabIcons> out;
    for (int32_t tab = 0; tab < tabs; ++tab) {
        TabIcons icons;
        kstv_ui_test_ribbon_icon_counts(nullptr, 1);
        kstv_ui_set_active_tab(window, tab);
        for (int32_t width : {1280, 9000}) {
            kstv_ui_test_window_state before{}, after{};
            kstv_ui_test_window_info(window, &before);
            kstv_ui_test_resize(window, width, 800);
            kstv_ui_invalidate(window);
            kstv_ui_test_pump(20);
            kstv_ui_test_window_info(window, &after);
            if (after.paint_count <= before.paint_count) icons.painted = false;
        }
        kstv_ui_test_ribbon_icon_counts(&icons.counts, 0);
        out.push_back(icons);
    }
    return out;
}

// The commands behind the bar marks ("command icon-name" lines); a named item's line keeps its
// icon name, so it can never pass for an item without an icon.
inline std::set<std::string> marked_commands(const char* missing) {
    std::set<std::string> commands;
    std::istringstream lines(missing);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) commands.insert(line.back() == ' ' ? line.substr(0, line.size() - 1) : line);
    return commands;
}

inline std::string joined(const std::set<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += w + " ";
    return out;
}

// Per tab of a ribbon table: the items drawn from a named file, and the commands of the items
// with neither an icon nor a label (indexed buttons of index 0), which the toolkit draws as the
// bar mark. Text buttons show their label instead.
struct TabItems {
    int named = 0;
    std::set<std::string> without_icon;
};

inline std::map<int32_t, TabItems> items_per_tab(const std::vector<kestova::app::RibbonGroup>& groups) {
    using kestova::app::ItemKind;
    std::map<int32_t, TabItems> tabs;
    for (const auto& g : groups)
        for (const auto& item : g.items) {
            if (item.kind == ItemKind::SmallNamed || item.kind == ItemKind::BigNamed) ++tabs[g.tab].named;
            const bool indexed = item.kind == ItemKind::Small || item.kind == ItemKind::Big;
            if (indexed && item.icon == 0) tabs[g.tab].without_icon.insert(item.command);
        }
    return tabs;
}

// What the painted tabs show against the table: a tab not painted at every width, bar marks for
// other items than those without an icon, fewer named icons than named items. One message a
// problem; empty when all agree.
inline std::vector<std::string> tab_icon_problems(const std::vector<TabIcons>& tabs,
                                                  const std::vector<kestova::app::RibbonGroup>& groups) {
    std::vector<std::string> problems;
    auto expected = items_per_tab(groups);
    for (std::size_t tab = 0; tab < tabs.size(); ++tab) {
        const kstv_ui_test_ribbon_icons& c = tabs[tab].counts;
        const TabItems& items = expected[static_cast<int32_t>(tab)];
        const std::string name = "tab " + std::to_string(tab);
        if (!tabs[tab].painted) problems.push_back(name + " was not painted at every width");
        if (marked_commands(c.missing) != items.without_icon)
            problems.push_back(name + " drew bar marks for:\n" + c.missing +
                               "where only these have no icon: " + joined(items.without_icon));
        if ((c.fallback_marks == 0) != items.without_icon.empty())
            problems.push_back(name + " drew " + std::to_string(c.fallback_marks) + " bar marks");
        if (c.named_files < items.named)
            problems.push_back(name + " drew " + std::to_string(c.named_files) + " named icons of " +
                               std::to_string(items.named));
    }
    return problems;
}

}  // namespace kstv::test

// The ribbon's icons: every icon name of the ribbon table is in the program's icon list and drawn
// into the icons folder, and the real main window paints every tab at UI scale 1 and 2 with a
// picture for every item that has one. Only the items the table gives no icon (index 0 and the
// text buttons) show the bar mark. The window cases run in a child process each: the icon cache
// lives for the process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "ribbon_table.hpp"
#include "slides_support.hpp"
#include "support/child_check.hpp"
#include "support/icon_lists.hpp"
#include "support/runtime_env.hpp"

namespace kestova::slides::test {
namespace {

const char* const kIconList = "apps/slides/core/ribbon_icons.txt";

using kstv::test::bin_dir;

TEST(RibbonIconList, EveryNameOfTheTableIsListedAndDrawn) {
    for (const std::string& problem : kstv::test::table_icon_problems(ribbon_groups(), kIconList))
        ADD_FAILURE() << problem;
}

// Per tab: the named items, and the commands of the items without any icon (index 0 or a text
// button), which the toolkit draws as the bar mark.
struct TabItems {
    int named = 0;
    std::set<std::string> without_icon;
};

std::map<int32_t, TabItems> items_per_tab() {
    std::map<int32_t, TabItems> tabs;
    for (const RibbonGroup& g : ribbon_groups())
        for (const RibbonItem& item : g.items) {
            if (item.kind == ItemKind::SmallNamed) ++tabs[g.tab].named;
            if (item.kind == ItemKind::Text || (item.kind == ItemKind::Small && item.icon == 0))
                tabs[g.tab].without_icon.insert(item.command);
        }
    return tabs;
}

// The commands behind the bar marks ("command icon-name" lines); a named item's line keeps its
// icon name, so it can never pass for an item without an icon.
std::set<std::string> marked_commands(const char* missing) {
    std::set<std::string> commands;
    std::istringstream lines(missing);
    std::string line;
    while (std::getline(lines, line)) commands.insert(line.back() == ' ' ? line.substr(0, line.size() - 1) : line);
    return commands;
}

std::string joined(const std::set<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += w + " ";
    return out;
}

void every_tab_has_pictures(const char* ui_scale) {
    setenv("KESTOVA_UI_SCALE", ui_scale, 1);
    std::vector<kstv_ui_test_ribbon_icons> tabs;
    {
        MainWindow main;
        CHILD_CHECK(main.create("en", false, bin_dir()), "the window");
        kstv_ui_test_pump(20);
        // Each tab at the window's width and at one that leaves every group open.
        for (int32_t tab = 0; tab < kRibbonTabCount; ++tab) {
            kstv_ui_test_ribbon_icon_counts(nullptr, 1);
            kstv_ui_set_active_tab(main.window, tab);
            for (int32_t width : {1280, 9000}) {
                kstv_ui_test_window_state before{}, after{};
                kstv_ui_test_window_info(main.window, &before);
                kstv_ui_test_resize(main.window, width, 800);
                kstv_ui_invalidate(main.window);
                kstv_ui_test_pump(20);
                kstv_ui_test_window_info(main.window, &after);
                CHILD_CHECK(after.paint_count > before.paint_count, "tab %d at width %d was not painted", tab, width);
            }
            kstv_ui_test_ribbon_icons counts{};
            kstv_ui_test_ribbon_icon_counts(&counts, 0);
            tabs.push_back(counts);
        }
    }
    auto expected = items_per_tab();
    for (int32_t tab = 0; tab < kRibbonTabCount; ++tab) {
        const auto& c = tabs[static_cast<std::size_t>(tab)];
        const TabItems& items = expected[tab];
        const std::set<std::string> marked = marked_commands(c.missing);
        CHILD_CHECK(marked == items.without_icon, "tab %d drew bar marks for:\n%swhere only these have no icon: %s", tab,
                    c.missing, joined(items.without_icon).c_str());
        CHILD_CHECK((c.fallback_marks == 0) == items.without_icon.empty(), "tab %d drew %lld bar marks", tab,
                    static_cast<long long>(c.fallback_marks));
        CHILD_CHECK(c.named_files >= items.named, "tab %d drew %lld named icons of %d", tab,
                    static_cast<long long>(c.named_files), items.named);
    }
    std::exit(0);
}

// A log folder, a home folder, the runtime and the toolkit, shut down after the test.
class RibbonIconWindow : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setenv("HOME", home.str().c_str(), 1);
        setenv("USERPROFILE", home.str().c_str(), 1);
        kstv_init_options options{"slides", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
    }
    void TearDown() override {
        kstv_ui_shutdown();
        kstv_shutdown();
    }

    kstv::test::LogRoot logs;
    kstv::test::TempDir home;
};

TEST_F(RibbonIconWindow, EveryTabPaintsAPictureForEveryItemWithAnIconAtScaleOneAndTwo) {
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(std::string("UI scale ") + scale);
        EXPECT_EXIT(every_tab_has_pictures(scale), ::testing::ExitedWithCode(0), "^$");
    }
}

}  // namespace
}  // namespace kestova::slides::test

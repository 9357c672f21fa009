// The ribbon's icons: every icon name of the ribbon table is in the program's icon list and drawn
// into the icons folder, and the real main window paints every tab at UI scale 1 and 2 with a
// picture for every item, falling back to the bar mark only for a missing or broken file. The
// window cases run in a child process each: the icon cache lives for the process.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "calc_support.hpp"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "ribbon_table.hpp"
#include "support/child_check.hpp"
#include "support/icon_lists.hpp"

namespace kestova::calc::test {
namespace {

namespace fs = std::filesystem;

const char* const kIconList = "apps/calc/core/ribbon_icons.txt";

using kstv::test::bin_dir;

// The named items of each tab.
std::map<int32_t, int> named_items_per_tab() {
    std::map<int32_t, int> named;
    for (const RibbonGroup& g : ribbon_groups())
        for (const RibbonItem& item : g.items)
            if (item.kind == ItemKind::SmallNamed) ++named[g.tab];
    return named;
}

TEST(RibbonIconList, EveryNameOfTheTableIsListedAndDrawn) {
    for (const std::string& problem : kstv::test::table_icon_problems(ribbon_groups(), kIconList))
        ADD_FAILURE() << problem;
}

// Paints every tab of the main window created over `resources` at the window's width and at a
// width that leaves every group open; answers what the item icons drew, tab by tab.
std::vector<kstv_ui_test_ribbon_icons> paint_every_tab(const std::string& resources) {
    MainWindow main;
    CHILD_CHECK(main.create("en", false, resources), "the window");
    kstv_ui_test_pump(20);
    std::vector<kstv_ui_test_ribbon_icons> tabs;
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
    return tabs;
}

void every_tab_has_pictures(const char* ui_scale) {
    setenv("KESTOVA_UI_SCALE", ui_scale, 1);
    const auto tabs = paint_every_tab(bin_dir());
    auto named = named_items_per_tab();
    for (int32_t tab = 0; tab < kRibbonTabCount; ++tab) {
        const auto& c = tabs[static_cast<std::size_t>(tab)];
        CHILD_CHECK(c.fallback_marks == 0, "tab %d drew %lld bar marks for:\n%s", tab,
                    static_cast<long long>(c.fallback_marks), c.missing);
        // Every named item drew its file at the wide width at least, where no group is collapsed.
        CHILD_CHECK(c.named_files >= named[tab], "tab %d drew %lld named icons of %d", tab,
                    static_cast<long long>(c.named_files), named[tab]);
    }
    std::exit(0);
}

class RibbonIconWindow : public UiTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        UiTest::SetUp();
    }
};

TEST_F(RibbonIconWindow, EveryTabPaintsAPictureForEveryItemAtScaleOneAndTwo) {
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(std::string("UI scale ") + scale);
        EXPECT_EXIT(every_tab_has_pictures(scale), ::testing::ExitedWithCode(0), "^$");
    }
}

// A file deleted from the icons folder or broken in it shows the bar mark, quietly.
void missing_and_broken_files_fall_back(const std::string& resources) {
    const auto tabs = paint_every_tab(resources);
    const auto& home = tabs[1];
    const std::string missing = home.missing;
    CHILD_CHECK(home.fallback_marks > 0, "no bar mark");
    CHILD_CHECK(missing == "edit.undo undo\nal.wrap wraptext\n", "bar marks for:\n%s", home.missing);
    for (int32_t tab = 0; tab < kRibbonTabCount; ++tab)
        if (tab != 1) CHILD_CHECK(tabs[static_cast<std::size_t>(tab)].fallback_marks == 0, "tab %d", tab);
    std::exit(0);
}

TEST_F(RibbonIconWindow, MissingAndBrokenIconFilesFallBackToTheBarMark) {
    kstv::test::TempDir resources;
    fs::copy(bin_dir() + "/i18n", resources / "i18n", fs::copy_options::recursive);
    fs::copy(kstv::test::built_icon_dir(), resources / "icons", fs::copy_options::recursive);
    fs::remove(resources / "icons" / "wraptext.png");
    std::ofstream(resources / "icons" / "undo.png", std::ios::trunc) << "\x89PNG\r\n\x1a\nbroken";
    EXPECT_EXIT(missing_and_broken_files_fall_back(resources.str()), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace kestova::calc::test

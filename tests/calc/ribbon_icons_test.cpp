// The ribbon's icons: every icon name of the ribbon table is in the program's icon list and drawn
// into the icons folder, and the real main window paints every tab at UI scale 1 and 2 with a
// picture for every item and every group caption whole at 1600 px, falling back to the bar mark
// only for a missing or broken file. The window cases run in a child process each: the icon cache
// lives for the process.
#include <filesystem>
#include <fstream>
#include <cstdio>

#include "calc_support.hpp"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "ribbon_table.hpp"
#include "support/child_check.hpp"
#include "support/icon_lists.hpp"
#include "support/language_screens.hpp"
#include "support/ribbon_tabs.hpp"

namespace kestova::calc::test {
namespace {

namespace fs = std::filesystem;

const char* const kIconList = "apps/calc/core/ribbon_icons.txt";

using kstv::test::bin_dir;

TEST(RibbonIconList, EveryNameOfTheTableIsListedAndDrawn) {
    for (const std::string& problem : kstv::test::table_icon_problems(ribbon_groups(), kIconList))
        ADD_FAILURE() << problem;
}

// Paints every tab of the main window created over `resources` (see paint_every_tab in the
// shared check); answers what the item icons drew, tab by tab.
std::vector<kstv::test::TabIcons> paint_every_tab(const std::string& resources) {
    MainWindow main;
    CHILD_CHECK(main.create("en", false, resources), "the window");
    kstv_ui_test_pump(20);
    return kstv::test::paint_every_tab(main.window, kRibbonTabCount);
}

void every_tab_has_pictures(const char* ui_scale) {
    setenv("KESTOVA_UI_SCALE", ui_scale, 1);
    const auto problems = kstv::test::tab_icon_problems(paint_every_tab(bin_dir()), ribbon_groups());
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    CHILD_CHECK(problems.empty(), "%zu problems", problems.size());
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
    const auto& home = tabs[1].counts;
    const std::string missing = home.missing;
    CHILD_CHECK(home.fallback_marks > 0, "no bar mark");
    CHILD_CHECK(missing == "edit.undo undo\nal.wrap wraptext\n", "bar marks for:\n%s", home.missing);
    for (int32_t tab = 0; tab < kRibbonTabCount; ++tab)
        if (tab != 1) CHILD_CHECK(tabs[static_cast<std::size_t>(tab)].counts.fallback_marks == 0, "tab %d", tab);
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

namespace kestova::calc::test {
namespace {

// Every tab and the status line of the real window in one language: no word of the other.
void one_language_on_screen(const char* lang) {
    MainWindow main;
    CHILD_CHECK(main.create(lang, false, kstv::test::source_resources()), "the window");
    kstv_ui_test_pump(20);
    std::vector<std::string> status = main.grid->status_indicators();
    status.push_back(main.grid->status_summary());
    const auto problems = kstv::test::language_problems(main.window, kRibbonTabCount, "calc", lang, status, ribbon_groups());
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    CHILD_CHECK(problems.empty(), "%zu problems", problems.size());
    std::exit(0);
}

TEST_F(RibbonIconWindow, EveryTabAndTheStatusLineShowOnlyTheChosenLanguage) {
    for (const char* lang : {"en", "es"}) {
        SCOPED_TRACE(lang);
        EXPECT_EXIT(one_language_on_screen(lang), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace kestova::calc::test

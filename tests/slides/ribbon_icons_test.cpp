// The ribbon's icons: every icon name of the ribbon table is in the program's icon list and drawn
// into the icons folder, and the real main window paints every tab at UI scale 1 and 2 with a
// picture for every item that has one and its label for every text button: no item shows the bar
// mark. The window cases run in a child process each: the icon cache lives for the process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "ribbon_table.hpp"
#include "slides_support.hpp"
#include "support/child_check.hpp"
#include "support/icon_lists.hpp"
#include "support/language_screens.hpp"
#include "support/ribbon_tabs.hpp"
#include "support/runtime_env.hpp"

namespace kestova::slides::test {
namespace {

const char* const kIconList = "apps/slides/core/ribbon_icons.txt";

using kstv::test::bin_dir;

TEST(RibbonIconList, EveryNameOfTheTableIsListedAndDrawn) {
    for (const std::string& problem : kstv::test::table_icon_problems(ribbon_groups(), kIconList))
        ADD_FAILURE() << problem;
}

void every_tab_has_pictures(const char* ui_scale) {
    setenv("KESTOVA_UI_SCALE", ui_scale, 1);
    std::vector<kstv::test::TabIcons> tabs;
    {
        MainWindow main;
        CHILD_CHECK(main.create("en", false, bin_dir()), "the window");
        kstv_ui_test_pump(20);
        tabs = kstv::test::paint_every_tab(main.window, kRibbonTabCount);
    }
    const auto problems = kstv::test::tab_icon_problems(tabs, ribbon_groups());
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    CHILD_CHECK(problems.empty(), "%zu problems", problems.size());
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

namespace kestova::slides::test {
namespace {

// Every tab and the status line of the real window in one language: no word of the other.
void one_language_on_screen(const char* lang) {
    MainWindow main;
    CHILD_CHECK(main.create(lang, false, kstv::test::source_resources()), "the window");
    kstv_ui_test_pump(20);
    const auto problems = kstv::test::language_problems(main.window, kRibbonTabCount, "slides", lang,
                                                        {main.status_text(), main.status_mode()}, ribbon_groups());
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
}  // namespace kestova::slides::test

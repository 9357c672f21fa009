// The ribbon's icons: every icon name of the ribbon table is in the program's icon list and drawn
// into the icons folder, and the real main window paints every tab at UI scale 1 and 2 with a
// picture for every item that has one and its label for every text button: no item shows the bar
// mark. The window cases run in a child process each: the icon cache lives for the process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ribbon_table.hpp"
#include "shell_support.hpp"
#include "support/child_check.hpp"
#include "support/icon_lists.hpp"
#include "support/language_screens.hpp"
#include "support/ribbon_tabs.hpp"

namespace kestova::writer::test {
namespace {

const char* const kIconList = "apps/writer/shell/ribbon_icons.txt";

TEST(RibbonIconList, EveryNameOfTheTableIsListedAndDrawn) {
    for (const std::string& problem : kstv::test::table_icon_problems(ribbon_groups(), kIconList))
        ADD_FAILURE() << problem;
}

void every_tab_has_pictures(const char* ui_scale) {
    setenv("KESTOVA_UI_SCALE", ui_scale, 1);
    MainWindow* main = WindowManager::instance().new_window("en", kstv::test::bin_dir());
    CHILD_CHECK(main != nullptr, "the window");
    kstv_ui_test_pump(20);
    const auto tabs = kstv::test::paint_every_tab(main->window, kRibbonTabCount);
    const auto problems = kstv::test::tab_icon_problems(tabs, ribbon_groups());
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    CHILD_CHECK(problems.empty(), "%zu problems", problems.size());
    std::exit(0);
}

class RibbonIconWindow : public ShellTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ShellTest::SetUp();
    }
};

TEST_F(RibbonIconWindow, EveryTabPaintsAPictureForEveryItemWithAnIconAtScaleOneAndTwo) {
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(std::string("UI scale ") + scale);
        // The window manager logs to standard error; a failed check exits 1 with its message.
        EXPECT_EXIT(every_tab_has_pictures(scale), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

// Every tab and the status line of the real window in one language: no word of the other.
void one_language_on_screen(const char* lang) {
    MainWindow* main = WindowManager::instance().new_window(lang, kstv::test::source_resources());
    CHILD_CHECK(main != nullptr, "the window");
    kstv_ui_test_pump(20);
    main->editor->insert_text("Hello");
    const auto problems =
        kstv::test::language_problems(main->window, kRibbonTabCount, "writer", lang, {main->editor->status_text()},
                                                        ribbon_groups());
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
}  // namespace kestova::writer::test

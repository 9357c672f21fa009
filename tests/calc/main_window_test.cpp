// The main window: its ribbon of eight tabs, 48 groups and 198 items in both languages, captions
// from the UI-string file, the grid behind the callbacks, and ribbon commands reaching the grid.
#include <fstream>
#include <set>

#include "calc_support.hpp"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "ribbon_table.hpp"

namespace kestova::calc::test {
namespace {

// Checks the ribbon first as a plain table and then as built by a real MainWindow. The window
// tests call create with a language, a demo flag and a resource directory, then compare the ribbon
// and grid it filled with the table or with fixed values. Caption files come either from the
// source resources or from a temporary directory that a test writes before create. Dialogs are
// answered by a handler registered before the command that opens them, and the assistant tests set
// environment variables around create.
TEST(RibbonTable, SizeAndCommandIds) {
    size_t items = 0;
    std::set<int32_t> tabs;
    for (const RibbonGroup& g : ribbon_groups()) {
        tabs.insert(g.tab);
        items += g.items.size();
        for (const RibbonItem& item : g.items) {
            const std::string id = item.command;
            EXPECT_NE(id.find('.'), std::string::npos) << id;
            for (char c : id) EXPECT_FALSE(c >= 'A' && c <= 'Z') << id;
            if (item.kind == ItemKind::Big) {
                EXPECT_GT(item.width, 0) << id;
                EXPECT_STRNE(item.label_en, "") << id;
                EXPECT_STRNE(item.label_es, "") << id;
            }
            if (item.kind == ItemKind::SmallNamed) {
                EXPECT_NE(item.icon_name, nullptr) << id;
            }
        }
    }
    EXPECT_EQ(ribbon_groups().size(), 48u);
    EXPECT_EQ(items, 198u);
    EXPECT_EQ(tabs.size(), 8u);
}

// Gives each test its own temporary resource directory, so a caption file written by one test
// cannot reach another. write_tabs must run before create for the window to pick up the file.
class MainWindowTest : public UiTest {
protected:
    void write_tabs(const std::string& lang, const std::string& content) {
        std::filesystem::create_directories(resources.path() / "i18n" / "calc");
        // The stream is a temporary, so it is closed and its content written out by the end of
        // this statement, before the window reads the file.
        std::ofstream(resources.path() / "i18n" / "calc" / (lang + ".json")) << content;
    }
    kstv::test::TempDir resources;
};

TEST_F(MainWindowTest, FullRibbonInBothLanguages) {
    for (const char* lang : {"en", "es"}) {
        MainWindow main;
        ASSERT_TRUE(main.create(lang, false, source_resources())) << lang;
        EXPECT_EQ(main.ribbon.tabs_log_line, "");
        EXPECT_EQ(main.ribbon.tabs.size(), 8u);
        EXPECT_EQ(main.ribbon.groups.size(), 48u);
        EXPECT_EQ(main.ribbon.items.size(), 198u);
        // Tabs count from zero: the window opens on Home, not on File at index 0.
        EXPECT_EQ(kstv_ui_get_active_tab(main.window), 1);
        const bool es = std::string(lang) == "es";
        EXPECT_EQ(main.spanish, es);
        // The grid keeps a language flag of its own, which must agree with the window's.
        EXPECT_EQ(main.grid->spanish, es);
        EXPECT_EQ(main.grid->window, main.window);
        EXPECT_EQ(main.ribbon.tabs[1], es ? "Inicio" : "Home");
        EXPECT_EQ(main.ribbon.groups[0].caption, es ? "Persistencia" : "Persistence");
        EXPECT_EQ(main.ribbon.items[0].command, "file.templates");
        EXPECT_EQ(main.ribbon.items[0].label, es ? "Plantillas" : "Templates");
        EXPECT_EQ(main.ribbon.items.back().command, "ai.clear");
        kstv_ui_test_window_state info{};
        ASSERT_EQ(kstv_ui_test_window_info(main.window, &info), KSTV_OK);
        EXPECT_STREQ(info.title, "Kestova Calc");
        EXPECT_TRUE(info.visible);
    }
}

TEST_F(MainWindowTest, ThreeCaptionsGiveThreeTabsAndTheirGroups) {
    // Spanish captions in the English file show that the text comes from the file and not from the
    // built-in names.
    write_tabs("en", R"({"ribbon":{"tabs":["Uno","Dos","Tres"]}})");
    MainWindow main;
    ASSERT_TRUE(main.create("en", false, resources.str()));
    EXPECT_EQ(main.ribbon.tabs, (std::vector<std::string>{"Uno", "Dos", "Tres"}));
    // The expected sizes are summed from the table for tabs 0 to 2, so they follow changes to its
    // groups, unlike the fixed totals in the other tests.
    size_t expected_groups = 0, expected_items = 0;
    for (const RibbonGroup& g : ribbon_groups())
        if (g.tab < 3) {
            ++expected_groups;
            expected_items += g.items.size();
        }
    EXPECT_EQ(main.ribbon.groups.size(), expected_groups);
    EXPECT_EQ(main.ribbon.items.size(), expected_items);
    for (const auto& g : main.ribbon.groups) EXPECT_LT(g.tab, 3);
}

TEST_F(MainWindowTest, BadCaptionFileGivesBuiltinsWithTheMessage) {
    // A number where a caption string belongs makes the JSON conversion fail. Creation still
    // succeeds with the eight built-in tabs, and the parser's message is kept in tabs_log_line.
    write_tabs("en", R"({"ribbon":{"tabs":[1]}})");
    MainWindow main;
    ASSERT_TRUE(main.create("en", true, resources.str()));
    EXPECT_EQ(main.ribbon.tabs.size(), 8u);
    EXPECT_EQ(main.ribbon.tabs[0], "File");
    EXPECT_NE(main.ribbon.tabs_log_line.find("type must be string, but is number"), std::string::npos);
    EXPECT_EQ(main.grid->cell_display_text(0, 3), "200");  // the demo flag reached the grid
}

TEST_F(MainWindowTest, CommandsAndKeysReachTheGrid) {
    MainWindow main;
    ASSERT_TRUE(main.create("en", false, source_resources()));
    // Goal Seek's form opens over the window and Escape cancels it, which reports nothing.
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* dialog, const char*, const char*, void*) {
            kstv_ui_test_key(dialog, 27, 1, 0, 0);
            kstv_ui_test_key(dialog, 27, 0, 0, 0);
        },
        nullptr);
    main.on_ribbon_command("data.goalseek");
    EXPECT_EQ(main.grid->last_command, "data.goalseek");
    EXPECT_EQ(main.grid->status_text, "");
    // A null command is accepted and replaces the recorded "data.goalseek", so the check after
    // "ai.chat" can tell whether the dispatcher was reached.
    main.on_ribbon_command(nullptr);
    EXPECT_EQ(main.grid->last_command, "");
    // "ai.chat" is the window's own: its question prompt opens (cancelled here) and the grid's
    // dispatcher never sees it.
    static int prompts = 0;
    // The counter is static because a lambda without captures can still use it. The reset matters
    // when the test is repeated in one process.
    prompts = 0;
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* dialog, const char*, const char*, void*) {
            ++prompts;
            kstv_ui_test_key(dialog, 27, 1, 0, 0);
            kstv_ui_test_key(dialog, 27, 0, 0, 0);
        },
        nullptr);
    main.on_ribbon_command("ai.chat");
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(main.grid->last_command, "");

    EXPECT_EQ(kstv_ui_test_pump(20), 0);
    // Typed text opens an edit in the first cell. Return commits it and moves the cursor down to
    // row 1.
    kstv_ui_test_text(main.window, "42", 0);
    kstv_ui_test_key(main.window, 13 /* SDLK_RETURN */, 1, 0, 0);
    kstv_ui_test_pump(20);
    EXPECT_EQ(main.grid->cell_input(0, 0), "42");
    EXPECT_EQ(main.grid->cursor_row, 1);
}

std::vector<std::string> g_requests;

TEST_F(MainWindowTest, AssistantRequestAtStartGoesThroughTheSeam) {
    // The services are shared by the whole process, so a copy is kept to put back after the hook
    // is replaced.
    const AssistantServices saved = assistant_services();
    g_requests.clear();
    assistant_services().run_request = [](CellGrid&, const std::string& request) { g_requests.push_back(request); };
    setenv("KSTV_AI_ASK", "sum column A", 1);
    MainWindow main;
    // The result is stored rather than asserted at once: a failing ASSERT_TRUE leaves the test
    // immediately and would skip restoring the variable and the services.
    const bool created = main.create("en", false, source_resources());
    unsetenv("KSTV_AI_ASK");
    assistant_services() = saved;
    ASSERT_TRUE(created);
    EXPECT_TRUE(main.grid->assist_panel_visible);
    EXPECT_EQ(g_requests, (std::vector<std::string>{"sum column A"}));
    main.grid->ask_in_panel("");  // an empty request only shows the panel
    EXPECT_EQ(g_requests.size(), 1u);
}

TEST_F(MainWindowTest, AssistantPanelVariablePresentEvenWhenEmpty) {
    setenv("KSTV_AI_PANEL", "", 1);
    MainWindow main;
    const bool created = main.create("en", false, source_resources());
    // The variable is removed before the assertion, so that even a failed creation does not leave
    // it set for later tests.
    unsetenv("KSTV_AI_PANEL");
    ASSERT_TRUE(created);
    EXPECT_TRUE(main.grid->assist_panel_visible);
}

}  // namespace
}  // namespace kestova::calc::test

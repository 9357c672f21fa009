// The editor window: its ribbon as built, the command ids and the dispatcher, the UI-string
// language rule, several windows with tiling and closing, and "ai.ask".
#include <algorithm>
#include <fstream>
#include <set>

#include "ask_document.hpp"
#include "command_actions.hpp"
#include "command_table.hpp"
#include "editor_window.hpp"
#include "ribbon_table.hpp"
#include "shell_support.hpp"
#include "ui_language.hpp"

namespace kestova::writer::test {
namespace {

using ::testing::HasSubstr;

// Checks the command lists and the ribbon table as plain data, then real windows built from them.
// Most window tests send ids through on_command, or close a window, and read the outcome from the
// editor, the ribbon record or the window manager's list. Where a command opens a dialog, a
// DialogScript has to exist before the command runs, because the answer is given while the call is
// still under way. String files written into private folders stand in for the program's own where
// the fallbacks are tested.
TEST(CommandIds, CoreAndTableAreUniqueAndDisjoint) {
    std::set<std::string> core, table;
    for (const CommandEntry& e : core_commands()) core.insert(e.id);
    for (const CommandEntry& e : command_table()) table.insert(e.id);
    // The list and the set made from it must have the same size: a duplicate id would shrink only
    // the set. Adding or removing a command means changing both numbers.
    EXPECT_EQ(core_commands().size(), 121u);
    EXPECT_EQ(core.size(), 121u);
    EXPECT_EQ(command_table().size(), 204u);
    EXPECT_EQ(table.size(), 204u);
    for (const std::string& id : core) EXPECT_EQ(table.count(id), 0u) << id;
}

// Known commands can be recorded, apart from the macro commands themselves. Ids are compared
// exactly, so a trailing space or capitals make an id unknown, and an unknown or empty id is not
// recordable.
TEST(CommandIds, RecordableCommands) {
    const struct {
        const char* id;
        bool recordable;
    } cases[] = {{"tbl.width", true},     {"font.bold", true},   {"deliverable.apa", true}, {"edit.undo", true},
                 {"macro.run", false},    {"macro.record", false}, {"tool.macros", false}, {"macro.edit", false},
                 {"zzz", false},          {"", false},           {"font.bold ", false},     {"FONT.BOLD", false}};
    for (const auto& c : cases) EXPECT_EQ(is_recordable_command(c.id), c.recordable) << c.id;
}

TEST(RibbonTable, EveryItemCarriesAKnownCommand) {
    size_t items = 0;
    std::set<int32_t> tabs;
    for (const RibbonGroup& g : ribbon_groups()) {
        tabs.insert(g.tab);
        items += g.items.size();
        for (const RibbonItem& item : g.items) EXPECT_NE(find_command(item.command), nullptr) << item.command;
        // A null launcher means the group has none; one that is set must name a known command like
        // any item.
        if (g.launcher != nullptr) { EXPECT_NE(find_command(g.launcher), nullptr) << g.launcher; }
    }
    EXPECT_EQ(ribbon_groups().size(), 56u);
    EXPECT_EQ(items, 317u);
    EXPECT_EQ(tabs.size(), 12u);
    // Tab 1 first, then 2, 3, 4, then 0, then 5 to 11.
    std::vector<int32_t> order;
    // Keeps one entry per run of equal tabs, so groups on 1, 1, 2 give 1, 2. A tab whose groups
    // were split by another tab would appear twice and fail the comparison.
    for (const RibbonGroup& g : ribbon_groups())
        if (order.empty() || order.back() != g.tab) order.push_back(g.tab);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 0, 5, 6, 7, 8, 9, 10, 11}));
}

class ShellWindowTest : public ShellTest {};

TEST_F(ShellWindowTest, EnglishWindowBuildsTheWholeRibbon) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    kstv_ui_test_window_state info{};
    ASSERT_EQ(kstv_ui_test_window_info(w->window, &info), KSTV_OK);
    EXPECT_STREQ(info.title, "Kestova Writer");
    EXPECT_EQ(info.visible, 1);
    const RibbonRecord& r = w->ribbon;
    EXPECT_EQ(r.tabs.size(), 12u);
    EXPECT_EQ(r.tabs[1], "Home");
    // The same totals as in the table test, so no group or item was dropped while building.
    EXPECT_EQ(r.groups.size(), 56u);
    EXPECT_EQ(r.items.size(), 317u);
    ASSERT_EQ(r.launchers.size(), 4u);
    std::vector<std::string> launchers;
    for (const auto& l : r.launchers) launchers.push_back(l.command);
    EXPECT_EQ(launchers, (std::vector<std::string>{"clip.dialog", "font.chardialog", "par.dialog", "style.pane"}));
    EXPECT_EQ(r.corner_label, "AI");
    EXPECT_EQ(r.corner_command, "ai.panel");
    for (const auto& item : r.items) EXPECT_NE(find_command(item.command), nullptr) << item.command;
    // The line is filled when the tab titles fall back to the built-in ones, so empty means the
    // string file was used.
    EXPECT_TRUE(r.tabs_log_line.empty()) << r.tabs_log_line;
    EXPECT_FALSE(w->editor->is_spanish());
}

TEST_F(ShellWindowTest, SpanishWindowUsesSpanishLabels) {
    MainWindow* w = open_window("es");
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->ribbon.groups.empty());
    // The first group is on tab 1 because the table begins there, while the titles are indexed by
    // tab number.
    EXPECT_EQ(w->ribbon.groups[0].tab, 1);
    EXPECT_EQ(w->ribbon.groups[0].caption, "Portapapeles");
    EXPECT_EQ(w->ribbon.items[0].label, "Pegar");
    EXPECT_EQ(w->ribbon.tabs[3], "Dise\xC3\xB1o");
}

TEST_F(ShellWindowTest, ShortTabListDropsTheGroupsOfMissingTabs) {
    kstv::test::TempDir resources;
    std::filesystem::create_directories(resources / "i18n" / "writer");
    // Two titles leave only tabs 0 and 1. The stream is a temporary, so the file is closed at the
    // end of this statement, before the window reads it.
    std::ofstream(resources / "i18n" / "writer" / "en.json") << R"({"ribbon": {"tabs": ["F", "H"]}})";
    MainWindow* w = open_window("en", resources.str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ribbon.tabs.size(), 2u);
    for (const auto& g : w->ribbon.groups) EXPECT_LE(g.tab, 1);
    EXPECT_EQ(w->ribbon.groups.size(), 9u);  // six Home groups, three File groups
    // No context-menu texts in that file: the editor still speaks the start language.
    EXPECT_FALSE(w->editor->is_spanish());
}

TEST_F(ShellWindowTest, WithoutAnyStringFileTheBuiltInsServe) {
    kstv::test::TempDir empty;
    MainWindow* w = open_window("en", empty.str());
    ASSERT_NE(w, nullptr);
    // Without the file the titles come from the program itself, the log line tells why, and the
    // window still opens.
    EXPECT_EQ(w->ribbon.tabs, builtin_ribbon_tabs("en"));
    EXPECT_THAT(w->ribbon.tabs_log_line, HasSubstr("i18n file not found"));
    EXPECT_TRUE(w->editor->ui_strings.empty());
    EXPECT_FALSE(w->editor->is_spanish());
}

// The editor's language is the one chosen at start, whatever the string file beside the program
// holds (an older file, one without "copy", a broken one); its context-menu texts load as they are.
TEST_F(ShellWindowTest, TheStartLanguageDecidesWhateverTheStringFileHolds) {
    // The count is of usable texts: in {"cut": 5, "copy": "copy"} the number is passed over and
    // one entry remains. A list in place of the object, or JSON that breaks off, gives none. The
    // Spanish case with "Copy" and the English one with "Copiar" show that the words do not sway
    // the language.
    const struct {
        const char* lang;
        const char* json;  // nullptr: no file
        size_t entries;
    } cases[] = {
        {"en", nullptr, 0},
        {"en", R"({"context_menu": {"cut": "Cut"}})", 1},
        {"en", R"({"context_menu": {"copy": "Copiar"}})", 1},
        {"en", R"({"context_menu": {"cut": 5, "copy": "copy"}})", 1},
        {"en", R"({"context_menu": ["Copy"]})", 0},
        {"en", R"({"context_menu": {"copy": )", 0},
        {"en", R"([1, 2])", 0},
        {"es", R"({"context_menu": {"copy": "Copy"}})", 1},
        {"es", nullptr, 0},
    };
    for (const auto& c : cases) {
        kstv::test::TempDir resources;
        std::filesystem::create_directories(resources / "i18n" / "writer");
        if (c.json != nullptr) std::ofstream(resources / "i18n" / "writer" / (std::string(c.lang) + ".json")) << c.json;
        // The windows of earlier rounds stay open until TearDown closes them, so the checks use
        // the returned window and not a position in the manager's list.
        MainWindow* w = open_window(c.lang, resources.str());
        ASSERT_NE(w, nullptr) << c.json;
        EXPECT_EQ(w->editor->ui_strings.size(), c.entries) << c.json;
        const bool spanish = std::string(c.lang) == "es";
        EXPECT_EQ(w->editor->is_spanish(), spanish) << c.json;
        // A search for text that is not there makes the editor write a status, which shows the
        // language in use and not just the flag.
        w->editor->find_text = "zzz";
        w->editor->find_collect_matches();
        EXPECT_EQ(w->editor->find_status, spanish ? "0 coincidencias" : "0 matches") << c.json;
    }
    // A broken ribbon member still leaves the menu texts; the tabs fall back.
    kstv::test::TempDir resources;
    std::filesystem::create_directories(resources / "i18n" / "writer");
    // The ribbon member is a number where an object is expected. Both loaders read the same file,
    // and only the one for the tabs may fail.
    std::ofstream(resources / "i18n" / "writer" / "en.json") << R"({"context_menu": {"copy": "Copy"}, "ribbon": 7})";
    EXPECT_EQ(load_context_menu_texts(resources.str(), "en").size(), 1u);
    const RibbonTabs tabs = load_ribbon_tab_titles("en", resources.str());
    EXPECT_EQ(tabs.captions, builtin_ribbon_tabs("en"));
    EXPECT_THAT(tabs.log_line, HasSubstr("i18n parse failed"));
}

TEST_F(ShellWindowTest, EveryIdHasAnActionAndUnknownIdsDoNothing) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    w->editor->insert_text("text");
    // Only the presence of an action is checked; running every one would open dialogs and change
    // the document.
    for (const auto* list : {&core_commands(), &command_table()})
        for (const CommandEntry& entry : *list) EXPECT_NE(entry.run, nullptr) << entry.id;
    // Cleared first, so any message left by an unknown id would show below.
    w->editor->remote_status.clear();
    for (const char* id : {"zzz", "", "FONT.BOLD", "x.later"}) w->on_command(id);
    // A null id has to be accepted and ignored like an unknown one.
    w->on_command(nullptr);
    EXPECT_EQ(w->editor->remote_status, "");
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"text"});
    EXPECT_FALSE(run_table_command("x.later", *w));
}

TEST_F(ShellWindowTest, CoreIdsReachTheEditor) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    TextEditor& e = *w->editor;
    e.insert_text("hello");
    // The formatting that follows applies to this selection, so it has to come first.
    w->on_command("edit.select");
    EXPECT_TRUE(e.has_selection());
    w->on_command("font.bold");
    e.sync_char_fmts();
    // Masked with the bold bit, so other flags on the character do not matter.
    EXPECT_EQ(e.char_fmt_at(0, 2).flags & records::kBold, records::kBold);
    w->on_command("par.center");
    e.sync_para_fmts();
    EXPECT_EQ(e.para_fmts[0].align, 1);
    // Centring was the last step, so a single undo takes the alignment back to 0.
    w->on_command("edit.undo");  // as Ctrl+Z: the last formatting step
    e.sync_para_fmts();
    EXPECT_EQ(e.para_fmts[0].align, 0);
    w->on_command("style.h1");
    e.sync_para_fmts();
    EXPECT_EQ(e.para_fmts[0].style, 1);
    EXPECT_FALSE(e.ai_panel_visible);
    w->on_command("ai.panel");
    EXPECT_TRUE(e.ai_panel_visible);
}

TEST_F(ShellWindowTest, FiveWindowsTileIntoTheWorkArea) {
    // The work area is 1040 high, 40 less than the screen, and the tiles must keep to it. Five
    // windows take three columns and two rows, 1920 / 3 = 640 by 1040 / 2 = 520, and the sixth
    // place stays empty.
    const kstv_ui_test_monitor monitor{0, 0, 1920, 1080, 0, 0, 1920, 1040, 1};
    kstv_ui_test_set_monitors(&monitor, 1);
    for (int i = 0; i < 5; ++i) ASSERT_NE(open_window("en"), nullptr);
    EXPECT_EQ(arrange_windows(), 5);
    const auto& windows = WindowManager::instance().windows();
    const std::vector<std::array<int32_t, 4>> expected = {
        {0, 0, 640, 520}, {640, 0, 640, 520}, {1280, 0, 640, 520}, {0, 520, 640, 520}, {640, 520, 640, 520}};
    ASSERT_EQ(windows.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        kstv_ui_test_window_state info{};
        ASSERT_EQ(kstv_ui_test_window_info(windows[i]->window, &info), KSTV_OK);
        EXPECT_EQ((std::array<int32_t, 4>{info.x, info.y, info.width, info.height}), expected[i]) << i;
    }
    // Puts the monitors back, which the fixture's TearDown does not do itself.
    kstv_ui_test_set_monitors(nullptr, 0);
}

TEST_F(ShellWindowTest, TilingRemaindersAndSingleWindows) {
    // A width of 1001 does not divide by two: the first column gets 500 and the last takes the
    // remaining 501. Three windows use two columns and two rows, each 700 / 2 = 350 high, filled
    // row by row.
    const kstv_ui_test_monitor monitor{0, 0, 1001, 800, 0, 0, 1001, 700, 1};
    kstv_ui_test_set_monitors(&monitor, 1);
    ASSERT_NE(open_window("en"), nullptr);
    kstv_ui_test_window_state before{};
    kstv_ui_test_window_info(WindowManager::instance().windows()[0]->window, &before);
    // The lone window is counted in the result even though it stays where it is.
    EXPECT_EQ(arrange_windows(), 1);  // one window is not moved
    kstv_ui_test_window_state after{};
    kstv_ui_test_window_info(WindowManager::instance().windows()[0]->window, &after);
    EXPECT_EQ(std::make_pair(before.x, before.y), std::make_pair(after.x, after.y));
    ASSERT_NE(open_window("en"), nullptr);
    ASSERT_NE(open_window("en"), nullptr);
    EXPECT_EQ(arrange_windows(), 3);
    const auto& windows = WindowManager::instance().windows();
    const std::vector<std::array<int32_t, 4>> expected = {{0, 0, 500, 350}, {500, 0, 501, 350}, {0, 350, 500, 350}};
    for (size_t i = 0; i < 3; ++i) {
        kstv_ui_test_window_state info{};
        kstv_ui_test_window_info(windows[i]->window, &info);
        EXPECT_EQ((std::array<int32_t, 4>{info.x, info.y, info.width, info.height}), expected[i]) << i;
    }
    kstv_ui_test_set_monitors(nullptr, 0);
}

TEST_F(ShellWindowTest, ClosingACleanWindowClosesOnlyThatOne) {
    MainWindow* first = open_window("en");
    MainWindow* second = open_window("en");
    ASSERT_TRUE(first && second);
    // The native handle is kept, so the surviving window can be queried after the other one is
    // gone.
    kstv_ui_window* first_window = first->window;
    kstv_ui_test_close(second->window);
    kstv_ui_test_pump(20);
    // Destroying the second window leaves a quit message behind, which has to be taken out before
    // anything pumps again.
    drain();
    ASSERT_EQ(WindowManager::instance().windows().size(), 1u);
    EXPECT_EQ(WindowManager::instance().windows()[0].get(), first);
    kstv_ui_test_window_state info{};
    ASSERT_EQ(kstv_ui_test_window_info(first_window, &info), KSTV_OK);
    EXPECT_EQ(info.native_exists, 1);
    EXPECT_EQ(arrange_windows(), 1);  // the closed window is not counted
}

TEST_F(ShellWindowTest, ClosingADirtyWindowAsksAndCancelKeepsIt) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    w->editor->insert_text("keep me");
    {
        // Two Downs from the preselected first row reach Cancel. The script lives in its own
        // block, so its end restores the handler that cancels dialogs before the next script is
        // set.
        DialogScript script({DialogScript::choose_row(2)});  // Save, Don't Save, Cancel
        kstv_ui_test_close(w->window);
        kstv_ui_test_pump(50);
        ASSERT_EQ(script.seen().size(), 1u);
        EXPECT_EQ(script.seen()[0], "KestovaListWindow|Close: unsaved changes");
    }
    // Fatal, because w is used right after and is valid only while the manager still holds the
    // window.
    ASSERT_EQ(WindowManager::instance().windows().size(), 1u);
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"keep me"});
    {
        DialogScript script({DialogScript::choose_row(1)});  // Don't Save
        kstv_ui_test_close(w->window);
        kstv_ui_test_pump(50);
    }
    drain();
    // The window is gone here, so w must not be used any more.
    EXPECT_TRUE(WindowManager::instance().windows().empty());
}

TEST_F(ShellWindowTest, SampleDocumentAsksBeforeReplacingUnsavedWork) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    w->editor->insert_text("draft");
    {
        // Row 2 is Cancel, as in the closing dialog. The dialog is answered inside on_command, so
        // the result can be checked at once without pumping.
        DialogScript script({DialogScript::choose_row(2)});
        w->on_command("deliverable.apa");
        ASSERT_EQ(script.seen().size(), 1u);
    }
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"draft"});
    // The cancelled command must not have written its file either.
    EXPECT_FALSE(kstv::test::path_exists(temp.str() + "/APA7_Paper.docx"));
    // Played from a macro the step asks just the same.
    {
        DialogScript script({DialogScript::choose_row(2)});
        // The step is recorded although its dialog is cancelled: the macro holds the command, not
        // its outcome.
        w->macros.start_recording("m");
        w->on_command("deliverable.apa");
        w->macros.stop_recording();
        EXPECT_EQ(script.seen().size(), 1u);
    }
    {
        DialogScript script({DialogScript::choose_row(2)});
        // Playing sends the recorded id through the editor's run_command and returns the number of
        // steps, here one. The question has to appear again, and its cancel again keeps the draft.
        EXPECT_EQ(w->macros.play("m", w->editor->run_command), 1);
        EXPECT_EQ(script.seen().size(), 1u);
    }
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"draft"});
    // Don't Save builds the paper.
    {
        DialogScript script({DialogScript::choose_row(1)});
        w->on_command("deliverable.apa");
    }
    // The draft was a single paragraph, so more than 40 can only come from the built paper.
    EXPECT_GT(w->editor->paragraph_count(), 40);
}

TEST_F(ShellWindowTest, AskSendsTheDocumentTextAndShowsTheAgentAnswer) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    // Each newline starts a paragraph, so this makes three with an empty one between. The plain
    // text joins them with single spaces, which leaves two in a row around the empty paragraph.
    w->editor->insert_text("first\n\nthird");
    EXPECT_EQ(document_plain_text(w->editor->doc), "first  third");
    EXPECT_EQ(document_plain_text(nullptr), "");
    EXPECT_EQ(assistant_tier(), 0);
    // The first step types the question, the second closes the answer, which comes up in a prompt
    // window too.
    DialogScript script({DialogScript::type_and_accept("resumen"), DialogScript::accept()});
    w->on_command("ai.ask");
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.seen()[0], "KestovaPromptWindow|Kestova Assistant");
    EXPECT_EQ(script.seen()[1], "KestovaPromptWindow|Answer (agent)");
    // The answer is only shown; nothing of it enters the document.
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"first", "", "third"}));
}

TEST_F(ShellWindowTest, CancelledQuestionEndsSilently) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    DialogScript script({DialogScript::cancel()});
    w->on_command("ai.ask");
    // The script would also note a second dialog before cancelling it, so a count of one proves
    // that neither an answer nor an error followed.
    EXPECT_EQ(script.seen().size(), 1u);
}

}  // namespace
}  // namespace kestova::writer::test

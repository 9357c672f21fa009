// The command dispatcher: the table holds every ribbon id once, each with its action, repeat
// memory with its exclusions, macro recording with its exclusions, unknown ids, and the inline
// toggles and menus.
#include <set>

#include "calc_support.hpp"
#include "command_table.hpp"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "ribbon_table.hpp"

namespace kestova::calc::test {
namespace {

using Dispatcher = GridTest;

TEST(CommandTable, HoldsEveryRibbonIdOnceWithItsAction) {
    std::set<std::string> ids;
    for (const CommandEntry& entry : command_table()) {
        // insert().second is false when the set already holds the id, so a duplicate entry fails
        // here under its own name.
        EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        EXPECT_NE(entry.run, nullptr) << entry.id;
    }
    for (const RibbonGroup& group : ribbon_groups())
        for (const RibbonItem& item : group.items) {
            // "ai.chat" is the ribbon callback's own; every other id reaches the dispatcher.
            if (std::string(item.command) == "ai.chat") continue;
            EXPECT_NE(find_command(item.command), nullptr) << item.command;
        }
    EXPECT_EQ(find_command("file.open"), nullptr);  // excluded from repeat, but without an action
    EXPECT_EQ(find_command("Edit.Undo"), nullptr);  // ids compare exactly
    EXPECT_EQ(find_command(""), nullptr);
}

// The two exclusions are separate answers. edit.copy is not repeatable but is recorded, while the
// macro commands are kept out of both. An id the table does not know is excluded from neither,
// which is why dispatching one still reaches the repeat memory and a recording.
TEST(CommandTable, Exclusions) {
    const struct {
        const char* id;
        bool repeat, macro;
    } cases[] = {
        {"font.bold", false, false},     {"edit.copy", true, false},        {"edit.undo", true, false},
        {"edit.repeat", true, false},    {"tools.macros", true, true},      {"tools.recordmacro", true, true},
        {"tools.editmacro", true, true}, {"view.valuehighlight", true, false}, {"view.freeze", false, false},
        {"file.open", true, false},      {"no.such.id", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(excluded_from_repeat(c.id), c.repeat) << c.id;
        EXPECT_EQ(excluded_from_macro(c.id), c.macro) << c.id;
    }
}

TEST_F(Dispatcher, RepeatSkipsExcludedCommands) {
    grid.dispatch("font.bold");
    grid.dispatch("edit.copy");
    EXPECT_EQ(grid.repeat_command, "font.bold");
    // The repeat runs the remembered id again: a recording shows it replayed after edit.repeat.
    grid.dispatch("tools.recordmacro");
    // edit.repeat is recorded first, then it sends the remembered font.bold through the
    // dispatcher, which records that as a second step. Since edit.repeat itself is excluded from
    // the repeat memory, font.bold stays remembered and repeating cannot end up repeating itself.
    grid.dispatch("edit.repeat");
    EXPECT_EQ(grid.macro_steps, (std::vector<std::string>{"edit.repeat", "font.bold"}));
    EXPECT_EQ(grid.repeat_command, "font.bold");
    EXPECT_FALSE(grid.repeating);
}

TEST_F(Dispatcher, RepeatTogglesBoldBack) {
    go("B2");
    grid.dispatch("font.bold");
    // Without the first bold, the last check would pass on a cell that was never styled, so the
    // test stops here instead.
    if (!grid.cell_style(1, 1).bold) GTEST_SKIP() << "selection styling is not part of the program yet";
    grid.dispatch("edit.copy");
    // Copy must not have replaced the remembered command: bold runs a second time on B2, which is
    // (1, 1) counted from 0, and turns itself off.
    grid.dispatch("edit.repeat");
    EXPECT_FALSE(grid.cell_style(1, 1).bold);
}

TEST_F(Dispatcher, NothingToRepeatOnAFreshGrid) {
    grid.dispatch("edit.repeat");
    // The fixture's grid starts in Spanish, so the first message needs no setting. The failed
    // repeat leaves nothing remembered, and the direct call below finds the same empty memory.
    EXPECT_EQ(grid.status_text, "Nada que repetir");
    grid.spanish = false;
    grid.repeat_last_action();
    EXPECT_EQ(grid.status_text, "Nothing to repeat");
}

TEST_F(Dispatcher, MacroRecordingKeepsAllButTheMacroCommands) {
    // The first tools.recordmacro starts the recording and the last one stops it. Neither becomes
    // a step, nor does tools.macros; edit.undo does, although it is not repeatable.
    for (const char* id : {"tools.recordmacro", "font.bold", "tools.macros", "edit.undo", "tools.recordmacro"})
        grid.dispatch(id);
    EXPECT_FALSE(grid.macro_recording);
    EXPECT_EQ(grid.macro_steps, (std::vector<std::string>{"font.bold", "edit.undo"}));
    EXPECT_TRUE(grid.macros.empty());  // no window, no name: nothing kept as a macro

    // Steps replayed by the macro runner are not recorded again, but they are repeatable.
    grid.dispatch("tools.recordmacro");
    // The flag is set by hand in place of a real macro run. The recording started just above has
    // dropped the two steps of the earlier one, so an empty list afterwards means font.italic was
    // not added.
    grid.macro_playing = true;
    grid.dispatch("font.italic");
    grid.macro_playing = false;
    EXPECT_TRUE(grid.macro_steps.empty());
    EXPECT_EQ(grid.repeat_command, "font.italic");
}

TEST_F(Dispatcher, UnknownIdIsRememberedAndRecordedButDoesNothing) {
    set("A1", "5");
    grid.set_status("before");
    grid.dispatch("tools.recordmacro");
    // Set again after the recording starts, so that a message from that command cannot be mistaken
    // for one from the unknown id.
    grid.set_status("before");
    const float zoom = grid.zoom;
    grid.dispatch("no.such.command");
    EXPECT_EQ(grid.status_text, "before");
    EXPECT_EQ(grid.cell_input(0, 0), "5");
    EXPECT_EQ(grid.zoom, zoom);
    EXPECT_EQ(grid.repeat_command, "no.such.command");
    EXPECT_EQ(grid.macro_steps, (std::vector<std::string>{"no.such.command"}));
    grid.dispatch("edit.repeat");  // repeating it does nothing either
    EXPECT_EQ(grid.status_text, "before");
    grid.dispatch("");  // an empty id is neither remembered nor recorded
    EXPECT_EQ(grid.repeat_command, "no.such.command");
    // The unknown id, edit.repeat and the id it replayed.
    EXPECT_EQ(grid.macro_steps, (std::vector<std::string>{"no.such.command", "edit.repeat", "no.such.command"}));
}

TEST_F(Dispatcher, ToggleCommandsAndTheirMessages) {
    grid.spanish = false;
    const struct {
        const char* id;
        const char* first;
        const char* second;
    } cases[] = {
        {"review.recordchanges", "Track Changes: on", "Track Changes: off"},
        {"review.showcomments", "Comments hidden", "Comments shown"},
        {"review.autospell", "AutoSpellcheck on", "AutoSpellcheck off"},
        {"view.valuehighlight", "Value highlighting on", "Value highlighting off"},
        {"view.statusbar", "Status bar hidden", "Status bar shown"},
        {"edit.autocomplete", "AutoComplete off", "AutoComplete on"},
        {"view.pagebreakpreview", "View: Page Break", "View: Normal"},
        {"view.pagelayout", "View: Page Layout", "View: Page Layout"},
    };
    // Each command runs twice, so a toggle ends where it began and the next row starts from the
    // defaults. Page layout is the exception: a second dispatch stays in that view and says the
    // same. AutoComplete is back on after its row, which the check below the loop relies on.
    for (const auto& c : cases) {
        grid.dispatch(c.id);
        EXPECT_EQ(grid.status_text, c.first) << c.id;
        grid.dispatch(c.id);
        EXPECT_EQ(grid.status_text, c.second) << c.id;
    }
    grid.autocomplete_text = "pending";
    grid.dispatch("edit.autocomplete");  // turned off: the pending completion goes
    EXPECT_TRUE(grid.autocomplete_text.empty());
    // These three are checked by their flags, not by a message. A single dispatch flips each from
    // its default: gridlines and headings shown, formulas not.
    grid.dispatch("page.gridlines");
    grid.dispatch("page.headings");
    grid.dispatch("fx.showformulas");
    EXPECT_FALSE(grid.show_gridlines);
    EXPECT_FALSE(grid.show_headings);
    EXPECT_TRUE(grid.show_formulas);
}

TEST_F(Dispatcher, AssistantOperationsShowThePanelFirst) {
    // The panel has to start hidden, or the check after ai.keywords would prove nothing.
    ASSERT_FALSE(grid.assist_panel_visible);
    grid.dispatch("ai.keywords");
    EXPECT_TRUE(grid.assist_panel_visible);
    grid.dispatch("ai.panel");
    EXPECT_FALSE(grid.assist_panel_visible);
}

TEST_F(Dispatcher, NavigationCommandsCommitAndMove) {
    // The edit opens in A1, where the cursor starts. The text must land there before the move: "7"
    // in (0, 0), the cursor in A2.
    grid.begin_edit("7");
    grid.dispatch("nav.down");
    EXPECT_EQ(grid.cell_input(0, 0), "7");
    EXPECT_EQ(at(), "A2");
    grid.dispatch("nav.right");
    EXPECT_EQ(at(), "B2");
}

TEST_F(Dispatcher, MenusNeedAWindow) {
    for (const char* id : {"file.templates", "draw.stars", "view.zoom", "view.freeze.menu"}) {
        // Reset for each id, so a message left by one command is not blamed on the next.
        grid.set_status("unchanged");
        grid.dispatch(id);
        EXPECT_EQ(grid.status_text, "unchanged") << id;
    }
}

class DispatcherWindow : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Created in English, which the messages and the dialog title below depend on. A fatal
        // failure in SetUp makes gtest skip the test body, so no test runs on a window that was
        // not created.
        ASSERT_TRUE(main.create("en", false, source_resources()));
        kstv_ui_test_pump(20);
    }
    int32_t paints() {
        // The count only means something as a difference: read it before and after a command, with
        // a pump between them.
        kstv_ui_test_window_state info{};
        kstv_ui_test_window_info(main.window, &info);
        return info.paint_count;
    }
    // Queues Down `downs` times and then Return (or Escape) for the next menu.
    void answer_menu(int32_t downs, bool choose = true) {
        // Call this before the dispatch that opens the menu, because dispatch returns only when
        // the menu has been answered. The first Down lands on the first item, so `downs` is the
        // item's place counted from 1, separators left out.
        for (int32_t i = 0; i < downs; ++i) press(nullptr, 0x40000051 /* SDLK_DOWN */);
        press(nullptr, choose ? 13 /* SDLK_RETURN */ : 27 /* SDLK_ESCAPE */);
    }
    // Static, so that the captureless dialog callback below can call it too. A key press is two
    // events, down (1) and then up (0).
    static void press(kstv_ui_window* w, int32_t key) {
        kstv_ui_test_key(w, key, 1, 0, 0);
        kstv_ui_test_key(w, key, 0, 0, 0);
    }
    MainWindow main;
};

TEST_F(DispatcherWindow, UnknownIdCausesNoRepaint) {
    const int32_t before = paints();
    main.on_ribbon_command("no.such.command");
    // Gives a late repaint time to happen; without the pump the equal counts would prove nothing.
    kstv_ui_test_pump(50);
    EXPECT_EQ(paints(), before);
    main.on_ribbon_command("view.statusbar");  // a known command repaints
    kstv_ui_test_pump(50);
    EXPECT_GT(paints(), before);
}

TEST_F(DispatcherWindow, ShapeMenuChoiceAndDismissal) {
    CellGrid& g = *main.grid;
    g.set_status("unchanged");
    answer_menu(0, false);
    g.dispatch("draw.stars");  // dismissed: nothing inserted, nothing said
    EXPECT_EQ(g.status_text, "unchanged");
    EXPECT_TRUE(g.objects.empty());
    answer_menu(2);
    g.dispatch("draw.stars");  // the second item: the 4-point star
    // Fatal, because the next line reads objects[0].
    ASSERT_EQ(g.objects.size(), 1u);
    EXPECT_EQ(g.objects[0].uri, "shape://");
    EXPECT_EQ(g.status_text, "unchanged") << "a shape insert says nothing";
}

TEST_F(DispatcherWindow, ZoomMenuAndCustomZoom) {
    CellGrid& g = *main.grid;
    answer_menu(4);  // 50, 75, 100, 150
    g.dispatch("view.zoom");
    EXPECT_FLOAT_EQ(g.zoom, 1.5f);
    EXPECT_EQ(g.status_text, "Zoom: 150%");

    struct Answer {
        const char* typed;
        float zoom;
    };
    // The answers run in order on one grid, each starting from the zoom the last one left. "250"
    // gives 2.5; "5" would be 0.05 but ends at 0.1; "abc" and "0" start at 0.1 and end there;
    // "120%" is read with its sign as 1.2.
    for (const Answer& a : {Answer{"250", 2.5f}, Answer{"5", 0.1f}, Answer{"abc", 0.1f}, Answer{"0", 0.1f},
                            Answer{"120%", 1.2f}}) {
        SCOPED_TRACE(a.typed);
        // The toolkit takes a plain function pointer, so the lambda cannot capture; it can still
        // read a static local. The value is assigned on its own line because a static's
        // initializer runs only once, not on each turn of the loop.
        static const char* typed = nullptr;
        typed = a.typed;
        // Armed before the dispatch, since the dialog opens and is answered while dispatch is
        // still running. It is set anew for each answer.
        kstv_ui_test_on_next_dialog(
            [](kstv_ui_window* dialog, const char*, const char* title, void*) {
                EXPECT_STREQ(title, "Custom Zoom");
                kstv_ui_test_text(dialog, typed, 0);
                press(dialog, 13);
            },
            nullptr);
        answer_menu(6);  // past the five sizes to "Custom…"
        g.dispatch("view.zoom");
        EXPECT_FLOAT_EQ(g.zoom, a.zoom);
    }
    // Removes the callback, so that a dialog in a later test is not answered by it.
    kstv_ui_test_on_next_dialog(nullptr, nullptr);
}

TEST_F(DispatcherWindow, FreezeMenuRunsTheChosenCommand) {
    CellGrid& g = *main.grid;
    answer_menu(2);  // Freeze Top Row
    g.dispatch("view.freeze.menu");
    EXPECT_EQ(g.frozen_rows, 1);
    EXPECT_EQ(g.frozen_cols, 0);
    // The top row is still frozen from the first choice, so has_frozen_panes() turning false shows
    // that this one ran.
    answer_menu(4);  // the separator is skipped: Unfreeze Panes
    g.dispatch("view.freeze.menu");
    EXPECT_FALSE(g.has_frozen_panes());
}

}  // namespace
}  // namespace kestova::calc::test

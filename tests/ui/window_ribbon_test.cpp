// The ribbon inside a real window: the ribbon calls, the band's height at a fractional scale, a
// click on a tab switching tabs, a click on a button reaching the command callback, and the word
// processor's ribbon collapsing a group into a menu in a narrow window but not in a wide one.
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "window_support.hpp"

namespace kstv::test {
namespace {

using WindowRibbon = WindowTest;

struct Commands {
    std::vector<std::string> seen;
    static void on_command(const char* command, void* user) {
        static_cast<Commands*>(user)->seen.emplace_back(command);
    }
};

// A left click at (x, y), far apart in time from the previous one so it is never a double click.
void click(kstv_ui_window* w, int32_t x, int32_t y, uint32_t& clock) {
    clock += 1000;
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, x, y, 0, clock);
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 0, x, y, 0, clock + 10);
    kstv_ui_test_pump(0);
}

kstv_ui_window* unknown_window() { return reinterpret_cast<kstv_ui_window*>(static_cast<uintptr_t>(0x4321)); }

const char* const kEight[] = {"Archivo", "Inicio", "Insertar", "Diseno", "Disposicion", "Referencias", "Revisar", "Vista"};

TEST_F(WindowRibbon, RibbonCallsOnAWindow) {
    kstv_ui_window* w = make_window("r", 900, 400);
    // The initial tab is kept within the tabs.
    ASSERT_EQ(kstv_ui_attach_ribbon(w, kEight, 8, 12, nullptr), KSTV_OK);
    EXPECT_EQ(kstv_ui_get_active_tab(w), 7);

    // Groups answer their index within the tab; a tab out of range answers -1.
    struct GroupCase { int32_t tab; int32_t answer; } groups[] = {{1, 0}, {1, 1}, {1, 2}, {8, -1}, {-1, -1}, {0, 0}};
    for (const auto& c : groups) EXPECT_EQ(kstv_ui_ribbon_add_group(w, c.tab, "G"), c.answer) << c.tab;

    // Attaching again empties every group.
    ASSERT_EQ(kstv_ui_attach_ribbon(w, kEight, 7, 0, nullptr), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_add_group(w, 1, "G"), 0);
    EXPECT_EQ(kstv_ui_set_active_tab(w, 99), KSTV_OK);
    EXPECT_EQ(kstv_ui_get_active_tab(w), 6);

    // Bad arguments: the record is written when given, and a NULL record is simply not written.
    kstv_error err{};
    EXPECT_EQ(kstv_ui_attach_ribbon(w, nullptr, 3, 0, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "invalid ribbon args");
    EXPECT_EQ(kstv_ui_attach_ribbon(w, nullptr, 3, 0, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_get_active_tab(w), 6) << "a refused attach changes nothing";

    // Unknown windows: a NULL label is refused before the lookup; otherwise "not found".
    EXPECT_EQ(kstv_ui_ribbon_add_button(unknown_window(), 0, 0, "x", nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_ribbon_add_button(unknown_window(), 0, 0, "x", "X"), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_attach_ribbon(unknown_window(), kEight, 8, 0, nullptr), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_get_active_tab(unknown_window()), -1);
    EXPECT_EQ(kstv_ui_ribbon_add_group(unknown_window(), 0, "G"), -1);
}

TEST_F(WindowRibbon, BandHeightFollowsAFractionalScale) {
    setenv("KESTOVA_UI_SCALE", "1.2", 1);
    kstv_ui_window* w = make_window("r", 800, 600);
    Recorder rec;
    kstv_ui_set_paint_callback(w, Recorder::on_paint, &rec);
    kstv_ui_show_window(w);
    ASSERT_FALSE(rec.paints.empty());
    EXPECT_EQ(rec.paints.back().y, 141);  // 118 × 1.2, truncated
    int32_t width = 0;
    const std::vector<uint32_t> px = frame(w, &width);
    EXPECT_EQ(px[static_cast<size_t>(140) * width + 400], 0xFF1E1E1Eu) << "row 140 is window background";
    EXPECT_NE(px[static_cast<size_t>(138) * width + 400], 0xFF1E1E1Eu) << "row 138 is still the band";
}

TEST_F(WindowRibbon, ClicksSwitchTabsAndRunCommands) {
    kstv_ui_window* w = make_window("r", 900, 400);
    const char* tabs[] = {"Home", "Insert"};
    ASSERT_EQ(kstv_ui_attach_ribbon(w, tabs, 2, 0, nullptr), 0);
    const int32_t group = kstv_ui_ribbon_add_group(w, 0, "Font");
    ASSERT_EQ(group, 0);
    ASSERT_EQ(kstv_ui_ribbon_add_big_button(w, 0, group, "font.bold", 12, "Bold", 0, 0), 0);
    Commands commands;
    ASSERT_EQ(kstv_ui_set_command_callback(w, Commands::on_command, &commands), 0);
    ASSERT_EQ(kstv_ui_show_window(w), 0);
    kstv_ui_test_pump(0);

    // Somewhere along the body row lies the button; nothing else there runs a command.
    uint32_t clock = 0;
    for (int32_t x = 4; x < 300 && commands.seen.empty(); x += 8) click(w, x, 70, clock);
    ASSERT_EQ(commands.seen, std::vector<std::string>{"font.bold"});
    EXPECT_EQ(kstv_ui_get_active_tab(w), 0);

    // Somewhere along the tab strip lies "Insert"; a tab click tells the program nothing.
    for (int32_t x = 4; x < 400 && kstv_ui_get_active_tab(w) == 0; x += 6) click(w, x, 15, clock);
    EXPECT_EQ(kstv_ui_get_active_tab(w), 1);
    EXPECT_EQ(commands.seen.size(), 1u);
}

// A menu that a ribbon command opens hangs from the pressed item, whatever point the program
// names: below it, or above it when the work area has no room below; a plain context menu opens
// at its point, and a menu the program hangs from its own button follows the ribbon's rule.
struct MenuCommand {
    kstv_ui_window* window = nullptr;
    int32_t calls = 0;
    static void on_command(const char*, void* user) {
        const kstv_ui_menu_item items[] = {{"One", 1, 0}, {"Two", 2, 0}, {"Three", 3, 0}};
        auto* self = static_cast<MenuCommand*>(user);
        ++self->calls;
        kstv_ui_show_context_menu(self->window, items, 3, 5, 5);
    }
};

TEST_F(WindowRibbon, MenusOfRibbonCommandsHangFromTheirItem) {
    struct Case {
        const char* what;
        int32_t work_height;  // of a monitor at 0,0; 0 for one ending 60 px below the band
        bool above;
    };
    for (const Case c : {Case{"room below", 1040, false}, Case{"no room below", 0, true}}) {
        SCOPED_TRACE(c.what);
        const kstv_ui_test_monitor big{0, 0, 2560, 1440, 0, 0, 2560, 1400, 1};
        kstv_ui_test_set_monitors(&big, 1);
        kstv_ui_window* w = make_window("m", 900, 400);
        ASSERT_EQ(kstv_ui_window_move(w, 300, 500, 900, 400), KSTV_OK);
        const char* tabs[] = {"Home"};
        ASSERT_EQ(kstv_ui_attach_ribbon(w, tabs, 1, 0, nullptr), 0);
        const int32_t group = kstv_ui_ribbon_add_group(w, 0, "Cells");
        ASSERT_EQ(kstv_ui_ribbon_add_big_button(w, 0, group, "cells.menu", 12, "Cells", 0, 1), 0);
        MenuCommand command{w};
        ASSERT_EQ(kstv_ui_set_command_callback(w, MenuCommand::on_command, &command), 0);
        ASSERT_EQ(kstv_ui_show_window(w), 0);
        kstv_ui_test_pump(0);
        const kstv_ui_test_window_state at = info(w);
        const int32_t work = c.work_height > 0 ? c.work_height : at.y + 140;
        const kstv_ui_test_monitor m{0, 0, 2560, 1440, 0, 0, 2560, work, 1};
        kstv_ui_test_set_monitors(&m, 1);

        kstv_ui_test_menu_place place{};
        uint32_t clock = 0;
        for (int32_t x = 4; x < 300 && command.calls == 0; x += 8) {
            clock += 1000;
            kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, x, 70, 0, clock);
            kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 0, x, 70, 0, clock + 10);
            kstv_ui_test_key(nullptr, SDLK_ESCAPE, 1, 0, 0);
            kstv_ui_test_pump(0);
            if (command.calls == 0) continue;
            ASSERT_EQ(kstv_ui_test_last_menu(&place), KSTV_OK);
            ASSERT_EQ(place.anchored, 1);
            EXPECT_LE(place.anchor_x, at.x + x);
            EXPECT_GT(place.anchor_x + place.anchor_width, at.x + x);
            EXPECT_LE(place.anchor_y, at.y + 70);
            EXPECT_GT(place.anchor_y + place.anchor_height, at.y + 70);
            EXPECT_EQ(place.x, place.anchor_x);
            if (c.above) EXPECT_EQ(place.y + place.height, place.anchor_y);
            else EXPECT_EQ(place.y, place.anchor_y + place.anchor_height);
        }
        ASSERT_EQ(place.anchored, 1) << "no press reached the button";

        // Outside a ribbon command the program's point holds.
        kstv_ui_test_key(nullptr, SDLK_ESCAPE, 1, 0, 0);
        MenuCommand::on_command("", &command);
        ASSERT_EQ(kstv_ui_test_last_menu(&place), KSTV_OK);
        EXPECT_EQ(place.anchored, 0);
        EXPECT_EQ(place.x, at.x + 5);
        EXPECT_EQ(place.y, std::min(at.y + 5, work - place.height));

        // A program's own button (a chip at client 40,100, 120 x 24) hangs its menu the same way.
        const kstv_ui_menu_item items[] = {{"One", 1, 0}, {"Two", 2, 0}};
        kstv_ui_test_key(nullptr, SDLK_ESCAPE, 1, 0, 0);
        EXPECT_EQ(kstv_ui_show_menu_below(w, items, 2, 40, 100, 120, 24), 0);
        ASSERT_EQ(kstv_ui_test_last_menu(&place), KSTV_OK);
        EXPECT_EQ(place.anchored, 1);
        EXPECT_EQ(place.x, at.x + 40);
        if (c.above) EXPECT_EQ(place.y + place.height, at.y + 100);
        else EXPECT_EQ(place.y, at.y + 124);
        EXPECT_EQ(kstv_ui_show_menu_below(w, items, 2, 40, 100, -1, 24), 0);
        EXPECT_EQ(kstv_ui_show_menu_below(nullptr, items, 2, 40, 100, 120, 24), 0);
        kstv_ui_destroy_window(w);
        drain_quits();
    }
}

// The word processor's Home tab, built through the ribbon calls: its commands, in order.
std::vector<std::string> build_word_processor_ribbon(kstv_ui_window* w) {
    EXPECT_EQ(kstv_ui_attach_ribbon(w, kEight, 8, 1, nullptr), KSTV_OK);
    std::vector<std::string> commands;
    int32_t g = -1;
    auto group = [&](const char* caption) { g = kstv_ui_ribbon_add_group(w, 1, caption); };
    auto small = [&](const char* command, int32_t icon, int32_t row, int32_t dropdown) {
        EXPECT_EQ(kstv_ui_ribbon_add_icon_button(w, 1, g, command, icon, row, dropdown), KSTV_OK);
        commands.emplace_back(command);
    };
    auto style = [&](const char* command, const char* label) {
        EXPECT_EQ(kstv_ui_ribbon_add_stylebox(w, 1, g, command, label, 86), KSTV_OK);
        commands.emplace_back(command);
    };
    group("Portapapeles");
    EXPECT_EQ(kstv_ui_ribbon_add_big_button(w, 1, g, "edit.paste", 1, "Pegar", 54, 1), KSTV_OK);
    commands.emplace_back("edit.paste");
    small("edit.cut", 2, 0, 0);
    small("edit.copy", 3, 1, 0);
    small("edit.brush", 4, 1, 0);
    kstv_ui_ribbon_set_group_launcher(w, 1, g, "clip.dialog");
    group("Fuente");
    EXPECT_EQ(kstv_ui_ribbon_add_combo(w, 1, g, "font.family", "Aptos", 96, 0), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_add_combo(w, 1, g, "font.size", "12", 34, 0), KSTV_OK);
    commands.insert(commands.end(), {"font.family", "font.size"});
    small("font.bigger", 35, 0, 0);
    small("font.smaller", 36, 0, 0);
    small("font.case", 11, 0, 1);
    small("font.clear", 12, 0, 0);
    small("font.bold", 5, 1, 0);
    small("font.italic", 6, 1, 0);
    small("font.under", 7, 1, 1);
    small("font.strike", 8, 1, 0);
    small("font.sub", 9, 1, 0);
    small("font.super", 10, 1, 0);
    small("font.texteffects", 15, 1, 1);
    small("font.highlight", 14, 1, 1);
    small("font.color", 13, 1, 1);
    kstv_ui_ribbon_set_group_launcher(w, 1, g, "font.dialog");
    group("Parrafo");
    small("par.bullets", 16, 0, 1);
    small("par.number", 17, 0, 1);
    small("par.multi", 18, 0, 1);
    small("par.indentdec", 19, 0, 0);
    small("par.indentinc", 20, 0, 0);
    small("par.sort", 21, 0, 0);
    small("par.marks", 22, 0, 0);
    small("par.left", 23, 1, 0);
    small("par.center", 24, 1, 0);
    small("par.right", 25, 1, 0);
    small("par.justify", 26, 1, 0);
    small("par.linespace", 27, 1, 1);
    small("par.shading", 28, 1, 1);
    small("par.borders", 29, 1, 1);
    kstv_ui_ribbon_set_group_launcher(w, 1, g, "par.dialog");
    group("Estilos");
    style("style.normal", "Normal");
    style("style.nospacing", "Sin espaciado");
    style("style.h1", "Titulo 1");
    style("style.h2", "Titulo 2");
    kstv_ui_ribbon_set_group_launcher(w, 1, g, "style.pane");
    group("Edicion");
    small("edit.find", 30, 0, 1);
    small("edit.replace", 30, 1, 0);
    small("edit.select", 22, 1, 1);
    return commands;
}

// Presses every few pixels along both rows of the band's body, each press followed by the given
// keys (which a menu opened by the press takes, and the window otherwise), and collects the
// commands that reached the program.
std::set<std::string> sweep_body(kstv_ui_window* w, int32_t width, Commands& commands,
                                 const std::vector<SDL_Keycode>& keys) {
    uint32_t clock = 0;
    for (const int32_t y : {51, 73})
        for (int32_t x = 2; x < width; x += 5) {
            clock += 1000;
            kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, x, y, 0, clock);
            kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 0, x, y, 0, clock + 10);
            for (const SDL_Keycode key : keys) {
                kstv_ui_test_key(nullptr, key, 1, 0, 0);
                kstv_ui_test_key(nullptr, key, 0, 0, 0);
            }
            kstv_ui_test_pump(0);
        }
    const std::set<std::string> seen(commands.seen.begin(), commands.seen.end());
    commands.seen.clear();
    return seen;
}

TEST_F(WindowRibbon, NarrowWindowCollapsesStylesIntoAMenuAndAWideOneDoesNot) {
    const kstv_ui_test_monitor big{0, 0, 2560, 1440, 0, 0, 2560, 1400, 1};
    kstv_ui_test_set_monitors(&big, 1);
    Commands commands;

    kstv_ui_window* narrow = make_window("narrow", 600, 400);
    build_word_processor_ribbon(narrow);
    ASSERT_EQ(kstv_ui_set_command_callback(narrow, Commands::on_command, &commands), 0);
    ASSERT_EQ(kstv_ui_show_window(narrow), 0);
    kstv_ui_test_pump(0);
    ASSERT_EQ(info(narrow).client_width, 600);
    // Escape closes any menu a press opens: the style boxes are nowhere to be pressed directly.
    const std::set<std::string> direct = sweep_body(narrow, 600, commands, {SDLK_ESCAPE});
    EXPECT_FALSE(direct.empty());
    for (const char* style : {"style.normal", "style.nospacing", "style.h1", "style.h2"})
        EXPECT_EQ(direct.count(style), 0u) << style;
    // Down, Down, Return in the collapsed group's menu picks its second entry.
    const std::set<std::string> through_menus = sweep_body(narrow, 600, commands, {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN});
    EXPECT_EQ(through_menus.count("style.nospacing"), 1u);
    EXPECT_EQ(through_menus.count("style.normal") + through_menus.count("style.h1") + through_menus.count("style.h2"),
              0u);
    kstv_ui_destroy_window(narrow);
    drain_quits();  // a destroyed window posts a quit

    // At 1600 wide every item is laid out in the band and answers a press itself.
    kstv_ui_window* wide = make_window("wide", 1600, 400);
    const std::vector<std::string> all = build_word_processor_ribbon(wide);
    ASSERT_EQ(kstv_ui_set_command_callback(wide, Commands::on_command, &commands), 0);
    ASSERT_EQ(kstv_ui_show_window(wide), 0);
    kstv_ui_test_pump(0);
    ASSERT_EQ(info(wide).client_width, 1600);
    const std::set<std::string> wide_seen = sweep_body(wide, 1600, commands, {SDLK_ESCAPE});
    EXPECT_EQ(wide_seen, std::set<std::string>(all.begin(), all.end()));
}

}  // namespace
}  // namespace kstv::test

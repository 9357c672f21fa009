// The ribbon's share of a window's mouse handling: what a move, a leave and a left press over the
// band do to the ribbon, and what the window has to do with the answer (repaint, call its command
// callback, show a collapsed group's menu, or pass the press on to its content).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ribbon/ribbon.hpp"

namespace kestova::ui::internal {

struct RibbonPress {
    enum class Outcome {
        not_handled,  // nothing of the ribbon used the press: the window's content rule applies
        handled,      // a tab was hit (switched when it was not active), or a collapsed group without entries
        command,      // call the command callback with `command`
        menu,         // show `menu` at (menu_x, menu_y); an answered id i calls entry i - 1's command
    };
    Outcome outcome = Outcome::not_handled;
    bool repaint = false;  // the active tab changed
    std::string command;
    int32_t group = -1;
    std::vector<MenuEntry> menu;
    int32_t menu_x = 0, menu_y = 0;
    // The pressed item (client pixels): a menu the command opens goes below it.
    bool has_anchor = false;
    RibbonRect anchor;
};

// Mouse move at (x, y) while the band is shown: updates the hover tab and the hovered item, and
// answers whether the window must repaint.
bool ribbon_mouse_move(Ribbon& ribbon, int32_t x, int32_t y, int32_t width, float scale);

// The mouse left the window: clears both hovers; answers whether the window must repaint.
bool ribbon_mouse_leave(Ribbon& ribbon);

// Left press at (x, y) while the band is shown, asking corner, tab, body and collapsed groups in
// that order. Hits that produce a command count only when the window has a command callback;
// without one they fall through to the next question, as a miss does. A tab switch happens here.
RibbonPress ribbon_press(Ribbon& ribbon, int32_t x, int32_t y, int32_t width, float scale, bool has_command_callback);

// The command of a menu answer: id i (1-based) of the press's menu; empty for any other id.
std::string menu_command(const RibbonPress& press, int32_t id);

}  // namespace kestova::ui::internal

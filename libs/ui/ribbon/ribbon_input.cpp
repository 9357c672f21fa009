// The ribbon's side of mouse moves, leaves and presses.
#include "ribbon/ribbon_input.hpp"

namespace kestova::ui::internal {

// Turns mouse events into ribbon state changes plus an answer the window acts on. A move refreshes
// the hover tab and the hovered item independently, and a leave resets both; each reports whether
// anything visible changed. A press stops at the first region that claims it and carries back a
// command or a group's menu, which menu_command later uses to turn the chosen id into a command.
bool ribbon_mouse_move(Ribbon& ribbon, int32_t x, int32_t y, int32_t width, float scale) {
    bool repaint = false;
    const int32_t tab = ribbon.hit_tab(x, y, width, scale);
    if (tab != ribbon.hover_tab) {
        ribbon.set_hover_tab(tab);
        repaint = true;
    }
    if (ribbon.update_hovered_item(x, y)) repaint = true;
    return repaint;
}

bool ribbon_mouse_leave(Ribbon& ribbon) {
    // Read before the reset, since afterwards it no longer tells whether a tab was hovered.
    const int32_t hovered_tab = ribbon.hover_tab;
    ribbon.set_hover_tab(-1);
    const bool had_item = ribbon.clear_hovered_item();
    return had_item || hovered_tab != -1;
}

RibbonPress ribbon_press(Ribbon& ribbon, int32_t x, int32_t y, int32_t width, float scale, bool has_command_callback) {
    RibbonPress press;
    if (std::string corner = ribbon.hit_corner(x, y, width, scale); !corner.empty() && has_command_callback) {
        press.outcome = RibbonPress::Outcome::command;
        press.command = std::move(corner);
        press.has_anchor = true;
        press.anchor = ribbon.corner_rect;
        return press;
    }
    if (const int32_t tab = ribbon.hit_tab(x, y, width, scale); tab >= 0) {
        if (tab != ribbon.active_tab) {
            ribbon.set_active_tab(tab);
            press.repaint = true;
        }
        press.outcome = RibbonPress::Outcome::handled;
        return press;
    }
    // A hit writes press.anchor even without a callback, so the anchor counts only when has_anchor
    // is set.
    if (std::string body = ribbon.hit_body(x, y, &press.anchor); !body.empty() && has_command_callback) {
        press.outcome = RibbonPress::Outcome::command;
        press.command = std::move(body);
        press.has_anchor = true;
        return press;
    }
    if (const int32_t group = ribbon.hit_collapsed(x, y, width, scale); group >= 0 && has_command_callback) {
        press.group = group;
        press.menu = ribbon.group_menu(group);
        // Happens when the group holds nothing but separators and items without a command.
        if (press.menu.empty()) {
            press.outcome = RibbonPress::Outcome::handled;
            return press;
        }
        const CollapsedAnchor anchor = ribbon.collapsed_anchor(group);
        press.menu_x = anchor.found ? anchor.x : x;
        press.menu_y = anchor.found ? anchor.y : y;
        press.has_anchor = anchor.found;
        press.anchor = anchor.rect;
        press.outcome = RibbonPress::Outcome::menu;
    }
    return press;
}

std::string menu_command(const RibbonPress& press, int32_t id) {
    // Separators take up ids too; choosing one answers its empty command.
    if (id < 1 || id > static_cast<int32_t>(press.menu.size())) return {};
    return press.menu[static_cast<std::size_t>(id - 1)].command;
}

}  // namespace kestova::ui::internal

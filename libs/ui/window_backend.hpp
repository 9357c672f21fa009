// The abstract window behind every kstv_ui_window handle, and what the registry hands it.
#pragma once

#include <cstdint>
#include <string>

#include "kstv_ui.h"
#include "window_ribbon.hpp"

namespace kestova::ui::internal {

struct InputEvent;

// What kstv_ui_create_window hands the backend's create, after the defaults.
struct CreateParams {
    std::string title;  // UTF-8, already defaulted
    int32_t width = 1280;
    int32_t height = 800;
    bool dark = false;
    bool centered = false;
};

// A rectangle in virtual-screen pixels.
struct ScreenRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual bool create(const CreateParams& params) = 0;
    virtual void show() = 0;
    virtual void destroy_native() = 0;
    virtual bool should_close() const = 0;
    virtual const Ribbon& ribbon() const = 0;
    virtual Ribbon& ribbon() = 0;
    // Marks the window for repainting; any thread.
    virtual void invalidate() = 0;
    virtual bool set_fullscreen(bool on) = 0;
    virtual void set_chrome_visible(bool visible) = 0;
    virtual bool is_dark() const { return true; }
    // The window's dots per inch (96 is 100 %).
    virtual int32_t window_dpi() const { return 96; }
    virtual bool place(int32_t x, int32_t y, int32_t width, int32_t height, bool full) { return false; }
    // The program's own windows: only these are listed, found, moved and hidden (never dialogs).
    virtual bool top_level() const { return false; }
    virtual const std::string& title() const = 0;
    virtual bool visible() const { return false; }
    // The outer position and size; false when the native window is gone.
    virtual bool outer_rect(ScreenRect& out) const { return false; }
    // Restores a maximised window, then moves and sizes it without activating it; false when the
    // native window is gone.
    virtual bool move(const ScreenRect& r) { return false; }
    // Hides the window (show() brings it back); false when the native window is gone.
    virtual bool hide() { return false; }
    virtual void* native_handle() const = 0;
    virtual void set_paint_callback(kstv_paint_fn fn, void* user) = 0;
    virtual void set_char_callback(kstv_char_fn fn, void* user) = 0;
    virtual void set_key_callback(kstv_key_fn fn, void* user) = 0;
    virtual void set_command_callback(kstv_command_fn fn, void* user) = 0;
    virtual void set_mouse_callback(kstv_mouse_fn fn, void* user) = 0;
    virtual void set_context_callback(kstv_context_fn fn, void* user) = 0;
    virtual void set_scroll_callback(kstv_scroll_fn fn, void* user) = 0;
    virtual void set_drop_files_callback(kstv_drop_files_fn, void*) {}
    virtual void set_close_callback(kstv_close_fn, void*) {}
    virtual int32_t show_context_menu(const kstv_ui_menu_item* items, int32_t count, int32_t x, int32_t y) = 0;
    // The menu hangs from the client rectangle of the button that opens it.
    virtual int32_t show_menu_below(const kstv_ui_menu_item*, int32_t, const RibbonRect&) { return 0; }

    // The event loop's side: the window system's id of the native window (0 when gone), one
    // event for this window, and a repaint request coming due.
    virtual uint32_t native_id() const = 0;
    virtual void handle_event(const InputEvent& event) = 0;
    virtual void repaint_if_invalid() = 0;
    // Whether the window's popup menu is running (its destruction then waits for the menu).
    virtual bool menu_open() const = 0;
};

}  // namespace kestova::ui::internal

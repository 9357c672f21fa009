// SdlWindow: the window backend over an SDL window, its back buffer, theme, ribbon and callbacks.
#pragma once

#include <SDL.h>

#include <atomic>
#include <string>
#include <vector>

#include "back_buffer.hpp"
#include "window_buffer.hpp"
#include "ui_events.hpp"
#include "utf_text.hpp"
#include "window_backend.hpp"

namespace kestova::ui::internal {

template <class Fn>
struct CallbackSlot {
    Fn fn = nullptr;
    void* user = nullptr;
};

// A menu entry kept while the window's popup menu runs.
struct KeptMenuEntry {
    std::string label;  // UTF-8, cut to 127 UTF-16 units; empty for separators
    int32_t id = 0;
    uint32_t flags = 0;
};

// Where the last popup menu opened, in screen pixels, and the item it hung from (the test seam
// reads it).
struct MenuPlacement {
    bool opened = false;
    ScreenRect menu;
    bool anchored = false;
    ScreenRect anchor;
};
MenuPlacement last_menu_placement();

// Copies the buffer's pixels into the window's surface and updates the window once; false when
// the window has no surface.
bool present_buffer(SDL_Window* window, BackBuffer& buffer);

class SdlWindow final : public WindowBackend {
public:
    explicit SdlWindow(uint64_t handle) : handle_(handle) {}
    ~SdlWindow() override;

    bool create(const CreateParams& params) override;
    void show() override;
    void destroy_native() override;
    bool should_close() const override { return close_requested_.load(); }
    const Ribbon& ribbon() const override { return ribbon_; }
    Ribbon& ribbon() override { return ribbon_; }
    void invalidate() override;
    bool set_fullscreen(bool on) override;
    void set_chrome_visible(bool visible) override;
    bool is_dark() const override { return dark_; }
    int32_t window_dpi() const override { return dpi_; }
    bool place(int32_t x, int32_t y, int32_t width, int32_t height, bool full) override;
    bool top_level() const override { return true; }
    const std::string& title() const override { return title_; }
    bool visible() const override {
        return native_ != nullptr && (SDL_GetWindowFlags(native_) & SDL_WINDOW_SHOWN) != 0;
    }
    bool outer_rect(ScreenRect& out) const override;
    bool move(const ScreenRect& r) override;
    bool hide() override;
    void* native_handle() const override { return native_; }
    void set_paint_callback(kstv_paint_fn fn, void* user) override { paint_cb_ = {fn, user}; }
    void set_char_callback(kstv_char_fn fn, void* user) override { char_cb_ = {fn, user}; }
    void set_key_callback(kstv_key_fn fn, void* user) override { key_cb_ = {fn, user}; }
    void set_command_callback(kstv_command_fn fn, void* user) override { command_cb_ = {fn, user}; }
    void set_mouse_callback(kstv_mouse_fn fn, void* user) override { mouse_cb_ = {fn, user}; }
    void set_context_callback(kstv_context_fn fn, void* user) override { context_cb_ = {fn, user}; }
    void set_scroll_callback(kstv_scroll_fn fn, void* user) override { scroll_cb_ = {fn, user}; }
    void set_drop_files_callback(kstv_drop_files_fn fn, void* user) override { drop_cb_ = {fn, user}; }
    void set_close_callback(kstv_close_fn fn, void* user) override { close_cb_ = {fn, user}; }
    int32_t show_context_menu(const kstv_ui_menu_item* items, int32_t count, int32_t x, int32_t y) override;
    int32_t show_menu_below(const kstv_ui_menu_item* items, int32_t count, const RibbonRect& button) override;

    uint32_t native_id() const override { return native_alive_.load() ? native_id_ : 0; }
    void handle_event(const InputEvent& event) override;
    void repaint_if_invalid() override;
    bool menu_open() const override { return menu_open_; }

    // The scale handed to paint and the ribbon: dpi / 96 x ui_scale.
    float scale() const { return static_cast<float>(dpi_) / 96.0f * ui_scale_; }
    // The band's height in pixels: 0 while hidden.
    int32_t ribbon_height() const { return chrome_visible_ ? Ribbon::height(scale()) : 0; }

    // What the test seam reads.
    int32_t dpi() const { return dpi_; }
    float ui_scale() const { return ui_scale_; }
    int32_t client_width() const { return client_width_; }
    int32_t client_height() const { return client_height_; }
    bool borderless() const { return borderless_; }
    int32_t paint_count() const { return paint_count_; }
    SDL_Window* sdl_window() const { return native_; }
    bool presented() const { return presented_; }

    // Paints the whole frame into the back buffer and presents it (paint.cpp).
    void paint();

private:
    // sdl_window.cpp
    void on_size(int32_t width, int32_t height);
    void on_close();
    int32_t query_dpi() const;
    // window_input.cpp
    void on_mouse_move(int32_t x, int32_t y, uint32_t flags);
    void on_mouse_leave();
    void on_left_press(int32_t x, int32_t y, uint32_t flags, uint32_t time_ms);
    void press_dispatch(int32_t x, int32_t y, uint32_t flags);
    void on_wheel(int32_t delta, bool vertical, int32_t x, int32_t y, uint16_t mods);
    void on_key_down(const SDL_KeyboardEvent& key, uint16_t mods);
    void on_text(const char* utf8, uint16_t mods);
    void deliver_drop(const std::vector<std::string>& paths, int32_t x, int32_t y);
    void send_char(uint32_t unit);
    // paint.cpp
    void present();
    // fullscreen.cpp
    void save_frame();
    void move_to(const ScreenRect& r);

    uint64_t handle_;
    SDL_Window* native_ = nullptr;
    uint32_t native_id_ = 0;
    std::atomic<bool> native_alive_{false};
    std::string title_;
    Theme theme_ = dark_theme();
    Ribbon ribbon_;
    WindowBuffer buffer_;
    int32_t dpi_ = 96;
    float ui_scale_ = 1.0f;
    int32_t client_width_ = 0;
    int32_t client_height_ = 0;
    std::atomic<bool> close_requested_{false};
    std::atomic<bool> invalid_{false};
    bool dark_ = true;
    bool chrome_visible_ = true;
    bool borderless_ = false;
    // Saved while borderless: the frame to go back to.
    bool saved_bordered_ = false;
    bool saved_valid_ = false;
    ScreenRect saved_rect_;

    CallbackSlot<kstv_paint_fn> paint_cb_;
    CallbackSlot<kstv_char_fn> char_cb_;
    CallbackSlot<kstv_key_fn> key_cb_;
    CallbackSlot<kstv_command_fn> command_cb_;
    CallbackSlot<kstv_mouse_fn> mouse_cb_;
    CallbackSlot<kstv_context_fn> context_cb_;
    CallbackSlot<kstv_scroll_fn> scroll_cb_;
    CallbackSlot<kstv_drop_files_fn> drop_cb_;
    CallbackSlot<kstv_close_fn> close_cb_;

    std::vector<KeptMenuEntry> menu_items_;
    bool menu_open_ = false;
    // Set while a command of a pressed ribbon item runs: a menu it opens hangs below the item.
    bool menu_anchored_ = false;
    RibbonRect menu_anchor_;

    // Double clicks: the last left press that could start one.
    bool last_press_valid_ = false;
    uint32_t last_press_time_ = 0;
    int32_t last_press_x_ = 0, last_press_y_ = 0;
    // Files of an SDL drop between its begin and complete events.
    std::vector<std::string> pending_drop_;

    bool presented_ = false;
    int32_t paint_count_ = 0;
};

}  // namespace kestova::ui::internal

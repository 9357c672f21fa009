// DialogWindow: the toolkit's modal dialog frame. A borderless window with a self-drawn title bar
// and close box over a content area of the dialog's client size, registered like any toolkit
// window while it runs (so the event routing, the repaint requests and the test seam reach it),
// holding its widgets, their focus and Tab order (creation order), and run by run_modal.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../ui_events.hpp"
#include "../window_backend.hpp"
#include "../window_buffer.hpp"
#include "widgets.hpp"

namespace kestova::ui::internal {

// The owner of a dialog as found under the registry lock: what the dialog needs of it, so the
// lock is not held while the dialog runs.
struct OwnerInfo {
    bool known = false;
    uint64_t handle = 0;
    uint32_t native_id = 0;
    SDL_Window* native = nullptr;
    int32_t dpi = 96;
    bool dark = true;
};
OwnerInfo resolve_owner(const kstv_ui_window* window);
// DPI / 96 of the owner, else of the system.
float dialog_scale(const OwnerInfo& owner);

class DialogWindow : public WindowBackend, public WidgetHost {
public:
    DialogWindow(std::string class_name, std::string title, const Style& style);
    ~DialogWindow() override;

    // Lays out and creates the hidden native window for a content area of width x height;
    // centred on the owner's window, else on the primary work area. False when it cannot be made.
    bool open(const OwnerInfo& owner, int32_t width, int32_t height);

    bool done() const { return done_; }
    bool accepted() const { return accepted_; }
    void finish(bool accepted) {
        accepted_ = accepted;
        done_ = true;
    }
    uint64_t handle() const { return handle_; }
    void set_handle(uint64_t h) { handle_ = h; }
    const std::string& class_name() const { return class_name_; }
    const std::string& title() const override { return title_; }
    // The texts of the dialog's labels in order, one a line (what a reader of the dialog sees).
    std::u32string label_texts() const;
    int32_t title_height() const { return title_h_; }
    int32_t content_width() const { return width_; }
    int32_t content_height() const { return height_; }
    bool presented() const { return presented_; }
    int32_t paint_count() const { return paint_count_; }
    SDL_Window* sdl_window() const { return native_; }

    // The key pre-filter: sees every key press the loop fetches, whatever window it is for;
    // true when it used it. By default Enter is command 1 and Escape command 2.
    virtual bool prefilter(const KeyInput& k);
    // The close box and the window manager's close request: cancels by default.
    virtual void close_requested() { finish(false); }
    // Caret blink: whether the focused widget shows a caret, and one blink.
    virtual bool blinking() const;
    void blink();
    bool caret_on() const { return caret_on_; }

    // WidgetHost
    const Style& style() const override { return style_; }
    void command(int32_t id) override;
    void invalidate_content(bool caret_reset) override;

    // WindowBackend
    bool create(const CreateParams&) override { return false; }
    void show() override;
    void destroy_native() override;
    bool should_close() const override { return false; }
    const Ribbon& ribbon() const override { return ribbon_; }
    Ribbon& ribbon() override { return ribbon_; }
    void invalidate() override;
    bool set_fullscreen(bool) override { return false; }
    void set_chrome_visible(bool) override {}
    bool is_dark() const override { return true; }
    int32_t window_dpi() const override { return static_cast<int32_t>(style_.scale * 96.0f); }
    void* native_handle() const override { return native_; }
    void set_paint_callback(kstv_paint_fn, void*) override {}
    void set_char_callback(kstv_char_fn, void*) override {}
    void set_key_callback(kstv_key_fn, void*) override {}
    void set_command_callback(kstv_command_fn, void*) override {}
    void set_mouse_callback(kstv_mouse_fn, void*) override {}
    void set_context_callback(kstv_context_fn, void*) override {}
    void set_scroll_callback(kstv_scroll_fn, void*) override {}
    int32_t show_context_menu(const kstv_ui_menu_item*, int32_t, int32_t, int32_t) override { return 0; }
    uint32_t native_id() const override { return alive_.load() ? native_id_ : 0; }
    void handle_event(const InputEvent& event) override;
    void repaint_if_invalid() override;
    bool menu_open() const override { return false; }

    void paint();

protected:
    template <class W, class... Args>
    W* add(Args&&... args) {
        auto w = std::make_unique<W>(*this, std::forward<Args>(args)...);
        W* raw = w.get();
        widgets_.push_back(std::move(w));
        return raw;
    }
    Widget* focused() const { return focus_ < widgets_.size() ? widgets_[focus_].get() : nullptr; }
    void set_focus_widget(const Widget* w);
    // Moves the focus to the next (or previous) tab stop, wrapping.
    void focus_step(bool back);

    // Dialog-specific parts: the content paint (widgets are painted after it), keys after the
    // pre-filter, presses on the content outside every widget, and commands.
    virtual void paint_content(kstv_canvas* c) { (void)c; }
    virtual void key_down(const KeyInput& k);
    virtual void content_press(int32_t x, int32_t y, int32_t clicks) { (void)x, (void)y, (void)clicks; }
    virtual void content_move(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void text_input(std::u32string_view text);
    virtual void on_command(int32_t id);

    Style style_;

private:
    void on_press(int32_t x, int32_t y, uint16_t mods, uint32_t time_ms);
    bool in_close_box(int32_t x, int32_t y) const;

    std::string class_name_;
    std::string title_;
    uint64_t handle_ = 0;
    SDL_Window* native_ = nullptr;
    uint32_t native_id_ = 0;
    std::atomic<bool> alive_{false};
    std::atomic<bool> invalid_{false};
    WindowBuffer buffer_;
    Ribbon ribbon_;
    int32_t width_ = 0, height_ = 0, title_h_ = 0;
    std::vector<std::unique_ptr<Widget>> widgets_;
    std::size_t focus_ = static_cast<std::size_t>(-1);
    Widget* captured_ = nullptr;
    bool close_pressed_ = false;
    bool done_ = false;
    bool accepted_ = false;
    bool caret_on_ = true;
    uint64_t next_blink_ = 0;
    bool presented_ = false;
    int32_t paint_count_ = 0;
    // Double clicks, as the top-level windows count them.
    bool last_press_valid_ = false;
    uint32_t last_press_time_ = 0;
    int32_t last_press_x_ = 0, last_press_y_ = 0;

    friend int32_t run_modal(const std::shared_ptr<DialogWindow>& dialog, const OwnerInfo& owner);
    friend bool run_loop_step(DialogWindow& dialog, bool& quit, int32_t& code);
};

// The caret's blink period, which is also the modal loop's longest wait.
inline constexpr uint32_t kCaretBlinkMs = 530;

// Runs the opened dialog modally: registers and shows it, disables the owner when it was enabled,
// serves every toolkit window until the dialog is done, then re-enables the owner (looked up
// again: it may be gone) and hands a quit on to the loop outside. Answers 1 when the dialog ran
// to its end, 0 when a quit message ended it or it could not be shown.
int32_t run_modal(const std::shared_ptr<DialogWindow>& dialog, const OwnerInfo& owner);

// Input a disabled window does not get: keys, text, the mouse, drops and close requests.
bool is_input_event(const InputEvent& ev);

// Windows whose input the dialogs hold back while they run (painting goes on).
bool window_disabled(uint32_t native_id);

// Keys of an event, as the widgets take them.
KeyInput key_input(const SDL_KeyboardEvent& key, uint16_t mods);

// The test seam's hook: called once, inside the next dialog's loop, when it has shown.
using DialogHook = void (*)(kstv_ui_window* dialog, const char* class_name, const char* title, void* user);
void set_dialog_hook(DialogHook fn, void* user);

}  // namespace kestova::ui::internal

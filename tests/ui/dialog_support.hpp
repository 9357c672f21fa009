// Driving the toolkit's dialogs from a test: a script armed before the call runs inside the
// dialog's own loop once it shows, queues the answer (keys, text, clicks) and may look at the
// dialog first (pumping what it queued, capturing its frame).
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "kstv_ui_test.h"
#include "window_support.hpp"

namespace kstv::test {

struct DialogScript {
    std::function<void(kstv_ui_window*)> steps;
    kstv_ui_window* dialog = nullptr;
    std::string class_name, title;
    int32_t shown = 0;
    kstv_ui_test_window_state info{};

    explicit DialogScript(std::function<void(kstv_ui_window*)> s) : steps(std::move(s)) {
        kstv_ui_test_on_next_dialog(&DialogScript::run, this);
    }
    ~DialogScript() { kstv_ui_test_on_next_dialog(nullptr, nullptr); }

    static void run(kstv_ui_window* d, const char* cls, const char* title, void* user) {
        auto& self = *static_cast<DialogScript*>(user);
        self.dialog = d;
        self.class_name = cls;
        self.title = title;
        ++self.shown;
        kstv_ui_test_window_info(d, &self.info);
        if (self.steps) self.steps(d);
    }
};

// A press and release of the key.
inline void press_key(kstv_ui_window* w, SDL_Keycode key, uint16_t mods = 0) {
    kstv_ui_test_key(w, key, 1, mods, 0);
    kstv_ui_test_key(w, key, 0, mods, 0);
}

// Typed text of any length.
inline void type_text(kstv_ui_window* w, const std::string& text) { kstv_ui_test_text(w, text.c_str(), 0); }

inline void keys(kstv_ui_window* w, std::initializer_list<SDL_Keycode> list) {
    for (SDL_Keycode k : list) press_key(w, k);
}

// A left click at the point, far enough in time from any earlier one not to be a double click.
inline void click(kstv_ui_window* w, int32_t x, int32_t y, uint32_t time_ms = 0) {
    static uint32_t clock = 10000;
    clock += 1000;
    const uint32_t t = time_ms != 0 ? time_ms : clock;
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, x, y, 0, t);
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 0, x, y, 0, t + 1);
}

// The dialog's frame as it is now, after what was queued has been handled.
inline std::vector<uint32_t> settled_frame(kstv_ui_window* w, int32_t* width = nullptr, int32_t* height = nullptr) {
    kstv_ui_test_pump(30);
    int32_t fw = 0, fh = 0;
    kstv_ui_test_capture_pixels(w, nullptr, 0, &fw, &fh);
    std::vector<uint32_t> pixels(static_cast<size_t>(fw) * fh);
    kstv_ui_test_capture_pixels(w, pixels.data(), pixels.size(), &fw, &fh);
    if (width) *width = fw;
    if (height) *height = fh;
    return pixels;
}

class DialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A known display: 1600 x 1000 with a 40-pixel bar at the top.
        const kstv_ui_test_monitor m{0, 0, 1600, 1000, 0, 40, 1600, 960, 1};
        kstv_ui_test_set_monitors(&m, 1);
    }
};

}  // namespace kstv::test

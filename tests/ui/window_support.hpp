// A runtime, an initialised toolkit and a private home folder for one window test, with helpers
// to make windows, record their callbacks and read their frames. Windows run on SDL's offscreen
// video driver (CTest sets SDL_VIDEODRIVER).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "support/runtime_env.hpp"
#include "support/temp_dir.hpp"

namespace kstv::test {

// Every callback of a window, written down in order.
struct Recorder {
    struct Mouse {
        int32_t kind, x, y;
        uint32_t flags;
        // Lets tests compare whole mouse sequences in one expectation.
        bool operator==(const Mouse&) const = default;
    };
    struct Paint {
        int32_t x, y, w, h;
        float scale;
    };
    std::vector<Mouse> mouse;
    std::vector<Paint> paints;
    std::vector<std::vector<int32_t>> keys;  // vk, ctrl, shift
    std::vector<uint32_t> chars;
    std::vector<std::vector<int32_t>> scrolls;  // h, v, x, y
    std::vector<std::pair<int32_t, int32_t>> contexts;
    std::vector<std::vector<std::string>> drops;
    std::vector<std::string> commands;
    int32_t closes = 0;
    // Keys and characters go to separate vectors, which loses their order relative to each other;
    // this list keeps it.
    std::vector<std::string> order;  // "k13", "c13": keys and chars as they came

    // The callbacks are plain static functions, so the recorder arrives as the user pointer.
    // Whatever is registered with them must point to a live Recorder.
    static Recorder& of(void* user) { return *static_cast<Recorder*>(user); }
    static void on_mouse(int32_t kind, int32_t x, int32_t y, uint32_t flags, void* u) {
        of(u).mouse.push_back({kind, x, y, flags});
    }
    static void on_paint(kstv_canvas*, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* u) {
        of(u).paints.push_back({x, y, w, h, s});
    }
    static void on_key(int32_t vk, int32_t ctrl, int32_t shift, void* u) {
        of(u).keys.push_back({vk, ctrl, shift});
        of(u).order.push_back("k" + std::to_string(vk));
    }
    static void on_char(uint32_t c, void* u) {
        of(u).chars.push_back(c);
        of(u).order.push_back("c" + std::to_string(c));
    }
    static void on_scroll(int32_t h, int32_t v, int32_t x, int32_t y, void* u) { of(u).scrolls.push_back({h, v, x, y}); }
    static void on_context(int32_t x, int32_t y, void* u) { of(u).contexts.emplace_back(x, y); }
    static void on_drop(const char* const* paths, int32_t count, int32_t, int32_t, void* u) {
        // Copies the paths into strings, so the record does not depend on the array passed to the
        // callback. The drop point is not recorded.
        of(u).drops.emplace_back(paths, paths + count);
    }
    static void on_close(void* u) { ++of(u).closes; }
    static void on_command(const char* c, void* u) { of(u).commands.emplace_back(c); }

    // Sets every input callback (not paint or close) of the window.
    void attach_input(kstv_ui_window* w) {
        // Registers this object's address, so the recorder must not move while the window can
        // still deliver input.
        kstv_ui_set_mouse_callback(w, on_mouse, this);
        kstv_ui_set_key_callback(w, on_key, this);
        kstv_ui_set_char_callback(w, on_char, this);
        kstv_ui_set_scroll_callback(w, on_scroll, this);
        kstv_ui_set_context_callback(w, on_context, this);
        kstv_ui_set_drop_files_callback(w, on_drop, this);
        kstv_ui_set_command_callback(w, on_command, this);
    }
};

// The log root and home folder are members, so they exist before SetUp and outlive TearDown,
// covering the toolkit's whole life.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // All three are saved before the first change; saving later would record the test's own
        // values and restore those.
        save_env("HOME");
        save_env("USERPROFILE");
        save_env("KESTOVA_UI_SCALE");
        setenv("HOME", home_.str().c_str(), 1);
        unsetenv("USERPROFILE");
        // An inherited scale would shift every pixel position the tests expect. A test may set its
        // own before making a window, and teardown undoes it.
        unsetenv("KESTOVA_UI_SCALE");
        const kstv_init_options rt{"uitest", KSTV_RUNTIME_ABI_VERSION, 0};
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(kstv_init(&rt, nullptr), 0);
        const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), 0);
    }

    void TearDown() override {
        // Shutdown destroys the remaining windows and posts quit messages, so draining has to
        // follow it; otherwise they would reach the next test in the process.
        kstv_ui_shutdown();
        drain_quits();
        kstv_ui_test_set_monitors(nullptr, 0);
        kstv_ui_test_set_system_dpi(0);
        kstv_shutdown();
        for (const auto& [name, value] : saved_env_) {
            // A variable that was set but empty comes back empty, while one that was absent is
            // removed again.
            if (value.has_value) setenv(name.c_str(), value.text.c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

    // Consumes every queued quit message (and whatever is queued before it).
    static void drain_quits() {
        while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
    }

    kstv_ui_window* make_window(const char* title = "Test", int32_t w = 400, int32_t h = 300, int32_t dark = 1) {
        const kstv_ui_window_options o{title, w, h, dark, 0};
        kstv_ui_window* window = nullptr;
        // An ASSERT cannot be used in a function that returns a value, so a failed creation is
        // reported and null is returned. Windows that a test does not destroy go with the shutdown
        // in TearDown.
        EXPECT_EQ(kstv_ui_create_window(&o, &window, nullptr), 0);
        return window;
    }

    // A shown window with its input callbacks on `rec`, events drained.
    kstv_ui_window* shown_window(Recorder& rec, int32_t w = 400, int32_t h = 300) {
        kstv_ui_window* window = make_window("Test", w, h);
        rec.attach_input(window);
        EXPECT_EQ(kstv_ui_show_window(window), 0);
        // Handles events caused by showing, so that the test's own input starts from an empty
        // queue.
        kstv_ui_test_pump(0);
        return window;
    }

    static kstv_ui_test_window_state info(kstv_ui_window* w) {
        kstv_ui_test_window_state s{};
        EXPECT_EQ(kstv_ui_test_window_info(w, &s), 0);
        return s;
    }

    static std::vector<uint32_t> frame(kstv_ui_window* w, int32_t* width = nullptr, int32_t* height = nullptr) {
        int32_t fw = 0, fh = 0;
        // The first call passes no buffer and just asks for the size; the second fills a buffer of
        // that size.
        EXPECT_EQ(kstv_ui_test_capture_pixels(w, nullptr, 0, &fw, &fh), 0);
        // Pixels lie row by row, so (x, y) is at y * width + x: in a frame 400 wide, (5, 50) is
        // 20005. The cast makes the product size_t before it can overflow 32 bits.
        std::vector<uint32_t> pixels(static_cast<size_t>(fw) * fh);
        EXPECT_EQ(kstv_ui_test_capture_pixels(w, pixels.data(), pixels.size(), &fw, &fh), 0);
        if (width) *width = fw;
        if (height) *height = fh;
        return pixels;
    }

    const TempDir& home() const { return home_; }

private:
    struct Saved {
        bool has_value = false;
        std::string text;
    };
    void save_env(const char* name) {
        const char* v = getenv(name);
        // Copies the text, since the pointer from getenv may not survive the later setenv calls.
        saved_env_.emplace_back(name, Saved{v != nullptr, v != nullptr ? v : ""});
    }

    LogRoot root_;
    TempDir home_;
    std::vector<std::pair<std::string, Saved>> saved_env_;
};

}  // namespace kstv::test

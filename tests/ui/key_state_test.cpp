// The modifier keys as of the event being handled: what a callback reads with kstv_ui_key_held is
// the state that came with its own event, and outside events the keyboard's state.
#include <SDL.h>

#include "window_support.hpp"

namespace kstv::test {
namespace {

using KeyState = WindowTest;

// Reads Shift, Ctrl, Alt and an ordinary key from inside the scroll callback.
std::vector<std::vector<int32_t>> g_seen;
void read_keys(int32_t, int32_t, int32_t, int32_t, void*) {
    g_seen.push_back({kstv_ui_key_held(0x10), kstv_ui_key_held(0x11), kstv_ui_key_held(0x12), kstv_ui_key_held('A')});
}

TEST_F(KeyState, CallbacksSeeTheirEventsModifiers) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    kstv_ui_set_scroll_callback(w, read_keys, nullptr);
    const struct {
        uint16_t mods;
        std::vector<int32_t> held;
    } cases[] = {
        {0, {0, 0, 0, 0}},
        {KMOD_LCTRL, {0, 1, 0, 0}},
        {KMOD_RCTRL | KMOD_LSHIFT, {1, 1, 0, 0}},
        {KMOD_LALT, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        g_seen.clear();
        kstv_ui_test_wheel(w, 0, 120, 0, 40, 200, c.mods);
        kstv_ui_test_pump(0);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0], c.held) << c.mods;
    }
    // Outside any event: the keyboard's own state.
    SDL_SetModState(KMOD_LCTRL);
    EXPECT_EQ(kstv_ui_key_held(0x11), 1);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(kstv_ui_key_held(0x11), 0);
}

}  // namespace
}  // namespace kstv::test

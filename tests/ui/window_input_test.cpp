// Input reaching the callbacks: the band's share of the mouse, double clicks, the wheel and the
// Ctrl+wheel zoom, keys with their translated characters, typed text and dropped files.
#include <SDL.h>

#include <fstream>

#include "support/poll.hpp"
#include "window_support.hpp"

namespace kstv::test {
namespace {

using Mouse = Recorder::Mouse;
using WindowInput = WindowTest;

TEST_F(WindowInput, BandTakesPressesAndReleasesAlwaysArrive) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    // The band keeps this press, yet its release still arrives, so a callback must accept a
    // release whose press it did not see.
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, 50, 10, 0, 1000);
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 0, 50, 10, 0, 1100);
    kstv_ui_test_mouse_move(w, 60, 20, 0, 0);     // in the band: nothing
    kstv_ui_test_mouse_move(w, 60, 200, 1, 0x1);  // left held, shift
    kstv_ui_test_pump(0);
    // The last number holds flags: 1 for the left button, 4 for Shift, 8 for Ctrl. The release
    // carries 0, as the button is already up.
    EXPECT_EQ(rec.mouse, (std::vector<Mouse>{{KSTV_MOUSE_RELEASE, 50, 10, 0}, {KSTV_MOUSE_MOVE, 60, 200, 1 | 4}}));

    rec.mouse.clear();
    ASSERT_EQ(kstv_ui_set_chrome_visible(w, 0), 0);
    // With the band hidden the same point belongs to the callback. The press comes 4000 ms after
    // the first one, well past the double-click limit, so it stays a plain press.
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, 50, 10, 0x40, 5000);  // with Ctrl
    kstv_ui_test_pump(0);
    EXPECT_EQ(rec.mouse, (std::vector<Mouse>{{KSTV_MOUSE_PRESS, 50, 10, 1 | 8}}));
}

TEST_F(WindowInput, DoubleClicksByTimeAndDistance) {
    // The first press is at 1000 ms; the limit is the toolkit's published double-click time.
    ASSERT_EQ(kstv_ui_double_click_ms(), 500);
    // Unsigned like the event times: a non-constant int in the braces below would be a narrowing
    // conversion, which does not compile.
    const auto limit = static_cast<uint32_t>(kstv_ui_double_click_ms());
    struct Case {
        const char* name;
        uint32_t second_time;
        int32_t second_x;
        // Kind 0 is a press, 2 a release and 3 the second press of a double click, which takes the
        // place of the 0. The limit itself still counts (500 ms gives 3, 501 ms gives 0), and so
        // do 2 pixels, but not 5.
        std::vector<int32_t> kinds;
    } cases[] = {
        {"quick, same place", 1400, 100, {0, 2, 3, 2}},
        {"quick, 2 px away", 1400, 102, {0, 2, 3, 2}},
        {"quick, 5 px away", 1400, 105, {0, 2, 0, 2}},
        {"499 ms later", 1000 + limit - 1, 100, {0, 2, 3, 2}},
        {"500 ms later", 1000 + limit, 100, {0, 2, 3, 2}},
        {"501 ms later", 1000 + limit + 1, 100, {0, 2, 0, 2}},
    };
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    uint32_t base = 10000;
    for (const Case& c : cases) {
        rec.mouse.clear();
        kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, 100, 200, 0, base + 1000);
        kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 0, 100, 200, 0, base + 1050);
        kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, c.second_x, 200, 0, base + c.second_time);
        kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 0, c.second_x, 200, 0, base + c.second_time + 50);
        kstv_ui_test_pump(0);
        std::vector<int32_t> kinds;
        for (const Mouse& m : rec.mouse) kinds.push_back(m.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name;
        // Keeps the cases apart: the latest second press is at base + 1501 and the next first
        // press at base + 11000, so no case can pair its first press with the one before it.
        base += 10000;
    }
}

TEST_F(WindowInput, ContextOnlyBelowTheBand) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_RIGHT, 1, 30, 200, 0, 100);
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_RIGHT, 0, 30, 200, 0, 150);
    // A release alone, inside the band at y 50: it must add nothing to the one context call from y
    // 200.
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_RIGHT, 0, 30, 50, 0, 250);
    kstv_ui_test_pump(0);
    EXPECT_EQ(rec.contexts, (std::vector<std::pair<int32_t, int32_t>>{{30, 200}}));
    EXPECT_TRUE(rec.mouse.empty());
}

// A notch is 120 and the delta is divided as an integer: 300 gives 2 and 60 gives 0, and the call
// is made even for 0. A flipped wheel changes the sign, so 120 gives -1.
TEST_F(WindowInput, WheelNotchesTruncateAndFollowFlippedWheels) {
    struct Case {
        int32_t dx, dy, flipped;
        std::vector<int32_t> scroll;  // h, v, x, y
    } cases[] = {
        {0, 120, 0, {0, 1, 40, 200}},   {0, 60, 0, {0, 0, 40, 200}},  {0, -240, 0, {0, -2, 40, 200}},
        {0, 300, 0, {0, 2, 40, 200}},   {0, 120, 1, {0, -1, 40, 200}}, {240, 0, 0, {2, 0, 40, 200}},
        {-120, 0, 0, {-1, 0, 40, 200}},
    };
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    for (const Case& c : cases) {
        rec.scrolls.clear();
        kstv_ui_test_wheel(w, c.dx, c.dy, c.flipped, 40, 200, 0);
        kstv_ui_test_pump(0);
        ASSERT_EQ(rec.scrolls.size(), 1u) << c.dx << "," << c.dy;
        EXPECT_EQ(rec.scrolls[0], c.scroll) << c.dx << "," << c.dy;
    }
    // Over the band, without Ctrl, the wheel does nothing.
    rec.scrolls.clear();
    kstv_ui_test_wheel(w, 0, 120, 0, 40, 50, 0);
    kstv_ui_test_pump(0);
    EXPECT_TRUE(rec.scrolls.empty());
}

TEST_F(WindowInput, CtrlWheelOverTheBandZoomsAndSavesTheScale) {
    const std::string file = home().str() + "/.kestova/ui_scale.txt";
    Recorder rec;
    kstv_ui_window* w = make_window("z", 400, 300);
    kstv_ui_show_window(w);
    // Without a scroll callback nothing happens, not even the file.
    kstv_ui_test_wheel(w, 0, 360, 0, 40, 50, 0x40);
    kstv_ui_test_pump(0);
    EXPECT_FLOAT_EQ(info(w).ui_scale, 1.0f);
    EXPECT_FALSE(std::ifstream(file).good());

    rec.attach_input(w);
    for (int i = 0; i < 3; ++i) kstv_ui_test_wheel(w, 0, 120, 0, 40, 50, 0x40);
    kstv_ui_test_pump(0);
    EXPECT_TRUE(rec.scrolls.empty());
    // Each notch multiplies the scale by 1.1, so three give 1.1 x 1.1 x 1.1 = 1.331. The window's
    // own value is compared with a tolerance because float products are not exact.
    EXPECT_EQ(read_text(file), "1.331");
    EXPECT_NEAR(info(w).ui_scale, 1.331f, 1e-5);

    // Ten notches stop at 2; fifteen back stop at 0.6.
    kstv_ui_test_wheel(w, 0, 1200, 0, 40, 50, 0x40);
    kstv_ui_test_pump(0);
    EXPECT_EQ(read_text(file), "2");
    // 0x80 is the right Ctrl key, which must work like the left. From 2, thirteen notches already
    // pass the limit (2 / 1.1^13 is about 0.58), so the last ones change nothing.
    for (int i = 0; i < 15; ++i) kstv_ui_test_wheel(w, 0, -120, 0, 40, 20, 0x80);
    kstv_ui_test_pump(0);
    EXPECT_EQ(read_text(file), "0.6");
    EXPECT_FLOAT_EQ(info(w).ui_scale, 0.6f);
}

TEST_F(WindowInput, KeysAndTheirTranslatedCharacters) {
    struct Case {
        const char* name;
        int32_t keycode;
        uint16_t mods;
        // "k" with a virtual key code marks a key call and "c" with a code a character call; the
        // key comes first. Ctrl and a letter give the letter's place in the alphabet, 1 for A and
        // 26 for Z. Printable keys give no character here, because those come from text events.
        std::vector<std::string> order;
        std::vector<int32_t> key;  // vk, ctrl, shift (empty: no key call)
    } cases[] = {
        {"Enter", SDLK_RETURN, 0, {"k13", "c13"}, {0x0D, 0, 0}},
        {"Tab", SDLK_TAB, 0, {"k9", "c9"}, {9, 0, 0}},
        {"Escape", SDLK_ESCAPE, 0, {"k27", "c27"}, {27, 0, 0}},
        {"Backspace", SDLK_BACKSPACE, 0, {"k8", "c8"}, {8, 0, 0}},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, {"k65", "c1"}, {'A', 1, 0}},
        {"Ctrl+Z", SDLK_z, KMOD_RCTRL, {"k90", "c26"}, {'Z', 1, 0}},
        {"Shift+a", SDLK_a, KMOD_LSHIFT, {"k65"}, {'A', 0, 1}},
        {"digit", SDLK_7, 0, {"k55"}, {'7', 0, 0}},
        {"F5", SDLK_F5, 0, {"k116"}, {0x74, 0, 0}},
        {"Down", SDLK_DOWN, 0, {"k40"}, {0x28, 0, 0}},
        {"Delete", SDLK_DELETE, KMOD_LSHIFT | KMOD_LCTRL, {"k46"}, {0x2E, 1, 1}},
        {"Alt+x", SDLK_x, KMOD_LALT, {}, {}},
        {"Alt", SDLK_LALT, KMOD_LALT, {}, {}},
        {"F10", SDLK_F10, 0, {}, {}},
    };
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    for (const Case& c : cases) {
        rec.order.clear();
        rec.keys.clear();
        kstv_ui_test_key(w, c.keycode, 1, c.mods, 0);
        kstv_ui_test_key(w, c.keycode, 0, c.mods, 0);  // releases give nothing
        kstv_ui_test_pump(0);
        EXPECT_EQ(rec.order, c.order) << c.name;
        if (!c.key.empty()) {
            ASSERT_EQ(rec.keys.size(), 1u) << c.name;
            EXPECT_EQ(rec.keys[0], c.key) << c.name;
        }
    }
    // Every auto-repeat is one call.
    rec.keys.clear();
    kstv_ui_test_key(w, SDLK_RIGHT, 1, 0, 0);
    kstv_ui_test_key(w, SDLK_RIGHT, 1, 0, 1);
    kstv_ui_test_key(w, SDLK_RIGHT, 1, 0, 1);
    kstv_ui_test_key(w, SDLK_RIGHT, 0, 0, 0);
    kstv_ui_test_pump(0);
    EXPECT_EQ(rec.keys.size(), 3u);
}

TEST_F(WindowInput, TypedTextArrivesAsUtf16Units) {
    struct Case {
        const char* name;
        // An SDL 2 text event holds 31 bytes and a terminator. In the last case 30 letters leave
        // one byte free, too few for the two-byte accent, so the cut must fall before it. The
        // invalid case is two literals because the b would otherwise be read as part of the \xFF
        // escape.
        const char* text;
        uint16_t mods;
        // Characters above U+FFFF take two units: U+1F600 less 0x10000 is 0xF600, whose upper ten
        // bits give 0xD800 + 0x3D = 0xD83D and lower ten 0xDC00 + 0x200 = 0xDE00. A broken byte
        // becomes 0xFFFD and its neighbours survive. AltGr text passes, while text with left Alt
        // or Ctrl is dropped.
        std::vector<uint32_t> chars;
    } cases[] = {
        {"ascii", "ab", 0, {'a', 'b'}},
        {"e acute", "\xC3\xA9", 0, {0xE9}},
        {"outside the basic plane", "\xF0\x9F\x98\x80", 0, {0xD83D, 0xDE00}},
        {"AltGr at sign", "@", KMOD_RALT | KMOD_MODE, {'@'}},
        {"shifted", "A", KMOD_LSHIFT, {'A'}},
        {"Alt+letter", "x", KMOD_LALT, {}},
        {"Ctrl+letter", "a", KMOD_LCTRL, {}},
        {"invalid UTF-8", "a\xFF" "b\xC3", 0, {'a', 0xFFFD, 'b', 0xFFFD}},
        // Longer than one text event: it goes in several, no character cut in two.
        {"a long path", "/tmp/kstv-test-abcdef/dir-ABCDEF/clip.mp4", 0,
         {'/', 't', 'm', 'p', '/', 'k', 's', 't', 'v', '-', 't', 'e', 's', 't', '-', 'a', 'b', 'c', 'd', 'e', 'f',
          '/', 'd', 'i', 'r', '-', 'A', 'B', 'C', 'D', 'E', 'F', '/', 'c', 'l', 'i', 'p', '.', 'm', 'p', '4'}},
        {"accents across the event edge", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xC3\xA9\xC3\xA9", 0,
         {'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
          'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 0xE9, 0xE9}},
    };
    Recorder rec;
    shown_window(rec);
    for (const Case& c : cases) {
        rec.chars.clear();
        kstv_ui_test_text(nullptr, c.text, c.mods);  // the focused window: the one shown
        kstv_ui_test_pump(0);
        EXPECT_EQ(rec.chars, c.chars) << c.name;
    }
}

TEST_F(WindowInput, DroppedPathsArriveWholeAndTogether) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    const std::string accented = "/tmp/informe a\xC3\xB1o \xE2\x80\x94 2024.xlsx";
    std::string long_path = "/tmp/";
    while (long_path.size() < 300) long_path += "carpeta/";
    // 37 rounds of 8 characters on the first 5 make 301; cutting to 296 and adding 4 gives exactly
    // 300 characters.
    long_path.resize(296);
    long_path += ".txt";
    // Taken only after the last change to long_path, since appending may move its buffer and leave
    // an earlier c_str() dangling.
    const char* paths[] = {accented.c_str(), long_path.c_str()};
    kstv_ui_test_drop(w, paths, 2, 20, 200);
    kstv_ui_test_pump(0);
    ASSERT_EQ(rec.drops.size(), 1u);
    EXPECT_EQ(rec.drops[0], (std::vector<std::string>{accented, long_path}));

    // Without a drop callback a drop is ignored.
    kstv_ui_set_drop_files_callback(w, nullptr, nullptr);
    kstv_ui_test_drop(w, paths, 2, 20, 200);
    kstv_ui_test_pump(0);
    EXPECT_EQ(rec.drops.size(), 1u);
}

struct SelfDestroying {
    kstv_ui_window* window = nullptr;
    // The window's callbacks are given a pointer to this recorder, so it has to live as long as
    // they can be called.
    Recorder rec;
};

void destroy_on_key(int32_t, int32_t, int32_t, void* user) {
    // The window goes while the toolkit is still inside the call made for it, so nothing after the
    // return may use it.
    kstv_ui_destroy_window(static_cast<SelfDestroying*>(user)->window);
}

void destroy_on_mouse(int32_t, int32_t, int32_t, uint32_t, void* user) {
    kstv_ui_destroy_window(static_cast<SelfDestroying*>(user)->window);
}

TEST_F(WindowInput, CallbacksMayDestroyTheirOwnWindow) {
    // Enter's character would follow the key; the window is gone by then, so it never comes.
    SelfDestroying s;
    s.window = shown_window(s.rec);
    // Replaces only the key callback; characters would still reach s.rec, which is how a late one
    // would show.
    kstv_ui_set_key_callback(s.window, destroy_on_key, &s);
    kstv_ui_test_key(s.window, SDLK_RETURN, 1, 0, 0);
    kstv_ui_test_text(nullptr, "late", 0);
    // Destroying the window posts the quit message: the pump reports it with 1, and the loop below
    // returns 0 instead of waiting for more events.
    EXPECT_EQ(kstv_ui_test_pump(0), 1);
    EXPECT_TRUE(s.rec.chars.empty());
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);

    SelfDestroying m;
    m.window = shown_window(m.rec);
    kstv_ui_set_mouse_callback(m.window, destroy_on_mouse, &m);
    kstv_ui_test_mouse_button(m.window, KSTV_TEST_BUTTON_LEFT, 1, 10, 200, 0, 100);
    kstv_ui_test_mouse_button(m.window, KSTV_TEST_BUTTON_LEFT, 0, 10, 200, 0, 150);
    // The release and the wheel turn are queued for a window that the press destroys, so both have
    // to be dropped.
    kstv_ui_test_wheel(m.window, 0, 120, 0, 10, 200, 0);
    EXPECT_EQ(kstv_ui_test_pump(0), 1);
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);
    EXPECT_EQ(kstv_ui_show_window(m.window), KSTV_ERR_NOT_FOUND);
}

}  // namespace
}  // namespace kstv::test

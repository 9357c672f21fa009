// What the program drivers (calc-driver, writer-driver, slides-driver) share: reading script lines,
// turning the "key", "char" and "mouse" lines into input queued on a window through the toolkit's
// test seam, and the start that guards their popup menus. Header-only; the drivers link SDL for
// its key names.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <sstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_ui_test.h"
#include "support/popup_guard.hpp"

namespace kstv::test {

// The next script line that is not blank or a "#" comment, split into its first word and the
// rest (one space after the word dropped, a carriage return at the end too). False at the end.
inline bool next_script_line(std::istream& in, std::string& op, std::string& rest) {
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        op.clear();
        if (!(words >> op) || op[0] == '#') continue;
        rest.clear();
        std::getline(words, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        return true;
    }
    return false;
}

// Strips "ctrl+" and "shift+" prefixes from the key name and answers their SDL modifiers.
inline uint16_t take_modifiers(std::string& key) {
    uint16_t mods = 0;
    for (;;) {
        if (key.rfind("ctrl+", 0) == 0) {
            mods |= KMOD_LCTRL;
            key.erase(0, 5);
        } else if (key.rfind("shift+", 0) == 0) {
            mods |= KMOD_LSHIFT;
            key.erase(0, 6);
        } else {
            return mods;
        }
    }
}

// "key [ctrl+][shift+]NAME": a press and a release of the SDL key NAME. "" or the error text.
inline std::string play_key(kstv_ui_window* window, std::string spec) {
    const uint16_t mods = take_modifiers(spec);
    const SDL_Keycode key = SDL_GetKeyFromName(spec.c_str());
    if (key == SDLK_UNKNOWN) return "unknown key: " + spec;
    kstv_ui_test_key(window, key, 1, mods, 0);
    kstv_ui_test_key(window, key, 0, mods, 0);
    return {};
}

// "char TEXT": typed text.
inline void play_text(kstv_ui_window* window, const std::string& text) { kstv_ui_test_text(window, text.c_str(), 0); }

// "mouse press|move|release|double X Y [shift]" with the left button. `clock_ms` is the event
// clock, moved on by a second after each line so that no two lines make a double click by
// accident. "" or the error text.
inline std::string play_mouse(kstv_ui_window* window, const std::string& spec, uint32_t& clock_ms) {
    std::istringstream m(spec);
    std::string kind, shift;
    int32_t x = 0, y = 0;
    m >> kind >> x >> y >> shift;
    const uint16_t mods = shift == "shift" ? KMOD_LSHIFT : 0;
    if (kind == "press" || kind == "double") {
        kstv_ui_test_mouse_button(window, KSTV_TEST_BUTTON_LEFT, 1, x, y, mods, clock_ms += 10);
        if (kind == "double") {
            kstv_ui_test_mouse_button(window, KSTV_TEST_BUTTON_LEFT, 0, x, y, mods, clock_ms += 10);
            kstv_ui_test_mouse_button(window, KSTV_TEST_BUTTON_LEFT, 1, x, y, mods, clock_ms += 10);
            kstv_ui_test_mouse_button(window, KSTV_TEST_BUTTON_LEFT, 0, x, y, mods, clock_ms += 10);
        }
    } else if (kind == "release") {
        kstv_ui_test_mouse_button(window, KSTV_TEST_BUTTON_LEFT, 0, x, y, mods, clock_ms += 10);
    } else if (kind == "move") {
        kstv_ui_test_mouse_move(window, x, y, SDL_BUTTON_LMASK, mods);
    } else {
        return "mouse needs press|move|release|double X Y";
    }
    clock_ms += 1000;
    return {};
}

// Gives the content area below the ribbon band a w x h frame at `scale`: the window is made taller
// by the band, whose height the first paint at this scale reports through `content_top` (with the
// content height through `content_height`); a wrong guess is corrected by a second paint.
template <typename TopFn, typename HeightFn>
void size_content_frame(kstv_ui_window* window, int32_t w, int32_t h, float scale, TopFn content_top,
                        HeightFn content_height) {
    kstv_ui_test_set_dpi(window, static_cast<int32_t>(std::lround(96 * scale)));
    const auto guess = static_cast<int32_t>(118 * std::lround(96 * scale) / 96.0);
    kstv_ui_test_resize(window, w, h + guess);
    kstv_ui_invalidate(window);
    kstv_ui_test_pump(20);
    const int32_t band = content_top();
    if (band != guess || content_height() != h) {
        kstv_ui_test_resize(window, w, h + band);
        kstv_ui_invalidate(window);
        kstv_ui_test_pump(20);
    }
}

// A driver's command line: [--lang en|es] [--resources DIR] [FLAG...] [SCRIPT], where FLAG is any
// other argument beginning with "--". Without --resources, KSTV_BIN_DIR or `default_resources`.
struct DriverOptions {
    std::string lang, resources, script_path;
    std::vector<std::string> flags;
    bool has(const std::string& flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

inline DriverOptions parse_driver_options(int argc, char** argv, const std::string& default_resources) {
    DriverOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lang" && i + 1 < argc) o.lang = argv[++i];
        else if (a == "--resources" && i + 1 < argc) o.resources = argv[++i];
        else if (a.rfind("--", 0) == 0) o.flags.push_back(a);
        else o.script_path = a;
    }
    if (o.resources.empty()) {
        const char* bin = std::getenv("KSTV_BIN_DIR");
        o.resources = bin != nullptr ? bin : default_resources;
    }
    return o;
}

// The runtime under the application name and the toolkit, with the popup guard; "" or the
// failure's text.
inline std::string start_runtime_and_toolkit(const char* app) {
    kstv_init_options runtime{app, KSTV_RUNTIME_ABI_VERSION, 0};
    kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
    kstv_error err{};
    if (kstv_init(&runtime, &err) != KSTV_OK || kstv_ui_init(&ui, &err) != KSTV_OK)
        return std::string("init failed: ") + err.message;
    guard_popups();
    return {};
}

}  // namespace kstv::test

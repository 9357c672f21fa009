// Answers for a run of dialogs: each dialog the toolkit opens takes the next script of the queue
// from inside its loop, and its class and title are kept. A dialog left without a script gets
// Escape, so a test that expects fewer dialogs than come fails instead of hanging.
//
// Scripts are typed text with these keys: "\t" Tab, "\n" Return, "\x1b" Escape, "\x01" Space,
// "\x02" Down, "\x05" Up, "\b" Backspace, "\x7f" Delete, "\x03" Ctrl+A (select all), "\x04" Ctrl+Return (accepts the text
// editor). down(n) spells n Downs.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "calc_window.hpp"
#include "kstv_ui_test.h"

namespace kestova::calc::test {

struct SeenDialog {
    std::string window_class, title;
};

class DialogAnswers {
public:
    // Replaces the queue and arms the seam; seen() starts empty.
    static void queue(std::vector<std::string> scripts) {
        state().pending.assign(scripts.begin(), scripts.end());
        state().seen.clear();
        kstv_ui_test_on_next_dialog(&answer, nullptr);
    }
    static void disarm() {
        state().pending.clear();
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
    }
    static const std::vector<SeenDialog>& seen() { return state().seen; }
    // Scripts not taken yet.
    static size_t left() { return state().pending.size(); }

    static std::string down(int32_t n) { return std::string(static_cast<size_t>(n), '\x02'); }

private:
    struct State {
        std::deque<std::string> pending;
        std::vector<SeenDialog> seen;
    };
    static State& state() {
        static State s;
        return s;
    }
    static void press(kstv_ui_window* w, int32_t key, uint16_t mods = 0) {
        kstv_ui_test_key(w, key, 1, mods, 0);
        kstv_ui_test_key(w, key, 0, mods, 0);
    }
    static void answer(kstv_ui_window* dialog, const char* window_class, const char* title, void*) {
        State& s = state();
        s.seen.push_back({window_class != nullptr ? window_class : "", title != nullptr ? title : ""});
        std::string script = "\x1b";
        if (!s.pending.empty()) {
            script = s.pending.front();
            s.pending.pop_front();
        }
        // Armed again before the keys go out: a key may open the next dialog at once.
        kstv_ui_test_on_next_dialog(&answer, nullptr);
        std::string run;
        const auto flush = [&] {
            // One text event carries at most 31 bytes.
            for (size_t i = 0; i < run.size(); i += 31) kstv_ui_test_text(dialog, run.substr(i, 31).c_str(), 0);
            run.clear();
        };
        for (char ch : script) {
            int32_t key = 0;
            uint16_t mods = 0;
            switch (ch) {
                case '\t': key = 9; break;
                case '\n': key = 13; break;
                case '\x1b': key = 27; break;
                case '\x01': key = 32; break;
                case '\x02': key = 0x40000051; break;  // SDLK_DOWN
                case '\x05': key = 0x40000052; break;  // SDLK_UP
                case '\b': key = 8; break;
                case '\x7f': key = 127; break;
                case '\x03': key = 'a', mods = 0x40; break;  // KMOD_LCTRL
                case '\x04': key = 13, mods = 0x40; break;
                default: run += ch; continue;
            }
            flush();
            press(dialog, key, mods);
        }
        flush();
    }
};

// The main window with its dialogs answered from the queue; the queue is disarmed afterwards.
class AnsweredWindow : public CalcWindow {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_main());
    }
    void TearDown() override {
        DialogAnswers::disarm();
        UiTest::TearDown();
    }
};

}  // namespace kestova::calc::test

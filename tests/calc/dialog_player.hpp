// Answers the toolkit's next dialogs from a queue of scripts, one script per dialog in the order
// they open (a nested dialog takes the next one), and keeps each dialog's class and title. A
// dialog opened after the queue runs out gets Escape, so a test that expects fewer dialogs than
// come fails instead of hanging.
//
// A script is typed text with control characters for keys; the same spelling answers every kind
// of dialog: a row of a list (Down n times, Return), a form's fields (Tab between them), a prompt's
// text, a file path, OK (Return) or Cancel (Escape), and a message box (Return, its text read from
// the title kept).
//   "\b" Backspace   "\t" Tab   "\x01" Space (a check box; on a choice it opens the list)
//   "\n" Return      "\x1b" Escape   "\x7f" Delete
//   "\x02" Down      "\x03" Up   "\x04" Right   "\x05" Left
//   "\x06" Ctrl+A (select the field's text, so typing replaces it)
//   "\x07" Ctrl+Return (accepts the text editor)
//   "\x0e" the keys after it go to the window with the focus when they are handled (a popup menu
//          that opens after the dialog closed)
//   "\x0f" runs hook()
// A script made by typed() is typed as it stands, control characters included, then Return.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kstv_ui_test.h"

namespace kestova::calc::test {

struct SeenDialog {
    std::string window_class, title;
};

class DialogPlayer {
public:
    // Replaces the queue and arms the seam; seen() and titles() start empty.
    static void queue(std::vector<std::string> scripts) {
        state().pending.assign(scripts.begin(), scripts.end());
        state().seen.clear();
        state().titles.clear();
        kstv_ui_test_on_next_dialog(&play, nullptr);
    }
    // One more script behind those queued.
    static void add(std::string script) {
        state().pending.push_back(std::move(script));
        kstv_ui_test_on_next_dialog(&play, nullptr);
    }
    // Arms the seam with the queue as it stands: the next dialog plays the first script left, or
    // gets Escape when none is.
    static void arm() { kstv_ui_test_on_next_dialog(&play, nullptr); }
    // Drops the scripts left and the hook; a later dialog is not answered.
    static void disarm() {
        state().pending.clear();
        state().hook = nullptr;
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
    }
    static const std::vector<SeenDialog>& seen() { return state().seen; }
    static std::vector<std::string>& titles() { return state().titles; }
    // The title of the last dialog answered (a message box's text follows its caption).
    static std::string last_title() { return state().titles.empty() ? std::string() : state().titles.back(); }
    // Scripts not taken yet.
    static size_t left() { return state().pending.size(); }
    // What "\x0f" runs.
    static std::function<void()>& hook() { return state().hook; }
    // Called with each dialog as it opens, its title and whether a script was left for it, before
    // its script (or Escape) plays.
    static std::function<void(kstv_ui_window*, const std::string&, bool)>& on_open() { return state().on_open; }

    // The script that types `text` as text, whatever it holds, then presses Return.
    static std::string typed(const std::string& text) { return kTyped + text; }

    static std::string down(int32_t n) { return std::string(static_cast<size_t>(std::max(n, 0)), '\x02'); }
    // The list row `n` (from 0) chosen with Return.
    static std::string row(int32_t n) { return down(n) + "\n"; }

private:
    static constexpr char kTyped = '\x10';
    struct State {
        std::deque<std::string> pending;
        std::vector<SeenDialog> seen;
        std::vector<std::string> titles;
        std::function<void()> hook;
        std::function<void(kstv_ui_window*, const std::string&, bool)> on_open;
    };
    static State& state() {
        static State s;
        return s;
    }
    static void press(kstv_ui_window* w, int32_t key, uint16_t mods = 0) {
        kstv_ui_test_key(w, key, 1, mods, 0);
        kstv_ui_test_key(w, key, 0, mods, 0);
    }
    static void type(kstv_ui_window* w, const std::string& text) { kstv_ui_test_text(w, text.c_str(), 0); }
    static void play(kstv_ui_window* dialog, const char* window_class, const char* title, void*) {
        State& s = state();
        s.seen.push_back({window_class != nullptr ? window_class : "", title != nullptr ? title : ""});
        s.titles.push_back(s.seen.back().title);
        std::string script = "\x1b";
        const bool answered = !s.pending.empty();
        if (answered) {
            script = s.pending.front();
            s.pending.pop_front();
        }
        if (s.on_open) s.on_open(dialog, s.seen.back().title, answered);
        // Armed again before the keys go out: a key may open the next dialog at once.
        kstv_ui_test_on_next_dialog(&play, nullptr);
        static constexpr struct {
            char ch;
            int32_t key;
            uint16_t mods;
        } kKeys[] = {
            {'\b', 8, 0},           {'\t', 9, 0},           {'\x01', 32, 0},         {'\n', 13, 0},
            {'\x1b', 27, 0},        {'\x7f', 127, 0},       {'\x02', 0x40000051, 0}, {'\x03', 0x40000052, 0},
            {'\x04', 0x4000004F, 0}, {'\x05', 0x40000050, 0}, {'\x06', 'a', 0x40},     {'\x07', 13, 0x40},
        };  // SDL key codes; 0x40 is KMOD_LCTRL
        if (!script.empty() && script[0] == kTyped) {
            type(dialog, script.substr(1));
            press(dialog, 13);
            return;
        }
        kstv_ui_window* target = dialog;
        std::string run;
        for (const char ch : script) {
            if (ch == '\x0e' || ch == '\x0f') {
                type(target, run);
                run.clear();
                if (ch == '\x0e') target = nullptr;
                else if (s.hook) s.hook();
                continue;
            }
            const auto* k = std::find_if(std::begin(kKeys), std::end(kKeys), [ch](const auto& e) { return e.ch == ch; });
            if (k == std::end(kKeys)) {
                run += ch;
                continue;
            }
            type(target, run);
            run.clear();
            press(target, k->key, k->mods);
        }
        type(target, run);
    }
};

}  // namespace kestova::calc::test

// The main window fixture of the spreadsheet's window tests: the real MainWindow in English over
// UiTest, cells by A1 name, and keys queued for the next menu or pressed in a window.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "calc_support.hpp"
#include "main_window.hpp"

namespace kestova::calc::test {

class CalcWindow : public UiTest {
protected:
    // Creates the main window in English and points `g` at its grid.
    void open_main() {
        ASSERT_TRUE(main.create("en", false, source_resources()));
        kstv_ui_test_pump(20);
        g = main.grid.get();
        g->spanish = false;
    }
    static void press(kstv_ui_window* w, int32_t key, uint16_t mods = 0) {
        kstv_ui_test_key(w, key, 1, mods, 0);
        kstv_ui_test_key(w, key, 0, mods, 0);
    }
    // Queues Down `downs` times (to item `downs`) and Return for the next menu; a negative count
    // queues Escape, which dismisses it.
    static void answer_menu(int32_t downs) {
        for (int32_t i = 0; i < downs; ++i) press(nullptr, 0x40000051 /* SDLK_DOWN */);
        press(nullptr, downs < 0 ? 27 : 13);
    }
    // Answers the next dialogs in turn, one script each: "\b" Backspace, "\t" Tab, "\x01" Space,
    // "\n" Return, "\x1b" Escape, "\x02" Down, "\x03" Up, "\x04" Right, "\x05" Left; other bytes
    // are typed. Titles go to dialog_titles(). A dialog beyond the scripts gets Escape, so a test
    // never waits on one.
    static void answer_dialogs(std::vector<std::string> scripts) {
        pending_scripts().assign(scripts.begin(), scripts.end());
        dialog_titles().clear();
        kstv_ui_test_on_next_dialog(&play_script, nullptr);
    }
    static void answer(const std::string& script) { answer_dialogs({script}); }
    static std::vector<std::string>& dialog_titles() {
        static std::vector<std::string> titles;
        return titles;
    }
    void set(const char* a1, const char* text) {
        int32_t c = 0, r = 0;
        ref(a1, &c, &r);
        kstv_sheet_set_cell(g->sheet, c, r, text, nullptr);
    }
    std::string in(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return g->cell_input(c, r);
    }
    void go(const char* a1) {
        int32_t c = 0, r = 0;
        ref(a1, &c, &r);
        g->set_active_cell(c, r);
    }
    void select(const char* from, const char* to) {
        int32_t c = 0, r = 0;
        ref(from, &c, &r);
        g->set_active_cell(c, r);
        ref(to, &c, &r);
        g->extend_selection_to(c, r);
    }

    MainWindow main;
    CellGrid* g = nullptr;

private:
    static std::deque<std::string>& pending_scripts() {
        static std::deque<std::string> scripts;
        return scripts;
    }
    static void play_script(kstv_ui_window* dialog, const char*, const char* title, void*) {
        dialog_titles().push_back(title != nullptr ? title : "");
        std::string script = "\x1b";
        if (!pending_scripts().empty()) {
            script = pending_scripts().front();
            pending_scripts().pop_front();
        }
        kstv_ui_test_on_next_dialog(&play_script, nullptr);  // a nested or later dialog
        std::string run;
        for (char ch : script) {
            static constexpr struct { char ch; int32_t key; } kKeys[] = {
                {'\b', 8}, {'\t', 9}, {'\x01', 32}, {'\n', 13}, {'\x1b', 27},
                {'\x02', 0x40000051}, {'\x03', 0x40000052}, {'\x04', 0x4000004F}, {'\x05', 0x40000050},
            };
            int32_t key = 0;
            for (const auto& k : kKeys)
                if (k.ch == ch) key = k.key;
            if (key == 0) {
                run += ch;
                continue;
            }
            type(dialog, run);
            run.clear();
            press(dialog, key);
        }
        type(dialog, run);
    }
    // Typed text goes in pieces of at most 31 bytes, cut between characters: what one text event
    // holds.
    static void type(kstv_ui_window* dialog, const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            size_t n = std::min<size_t>(31, text.size() - i);
            while (n > 0 && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) --n;
            kstv_ui_test_text(dialog, text.substr(i, n).c_str(), 0);
            i += n;
        }
    }
};

}  // namespace kestova::calc::test

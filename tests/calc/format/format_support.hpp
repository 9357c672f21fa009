// Fixtures of the formatting tests: a grid without a window, and the main window with its dialogs
// and menus answered through the toolkit's test seam.
#pragma once

#include <string>

#include "calc_support.hpp"
#include "formatting.hpp"
#include "main_window.hpp"

namespace kestova::calc::test {

class FormatWindow : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(main.create("en", false, source_resources()));
        kstv_ui_test_pump(20);
        g = main.grid.get();
        g->spanish = false;
    }
    void TearDown() override {
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        UiTest::TearDown();
    }
    static void press(kstv_ui_window* w, int32_t key, uint16_t mods = 0) {
        kstv_ui_test_key(w, key, 1, mods, 0);
        kstv_ui_test_key(w, key, 0, mods, 0);
    }
    // Queues Down `downs` times (to item `downs`) and Return for the next menu; 0 downs with
    // Escape dismisses it.
    static void answer_menu(int32_t downs) {
        for (int32_t i = 0; i < downs; ++i) press(nullptr, 0x40000051 /* SDLK_DOWN */);
        press(nullptr, downs < 0 ? 27 : 13);
    }
    // The next dialog gets the keystrokes: text, then keys; "\t" Tab, "\x01" Space, "\x02" Down,
    // "\x1b" Escape, "\x7f" Delete, "\b" Backspace, "\n" Return.
    static void answer(const std::string& script) {
        static std::string pending;
        pending = script;
        kstv_ui_test_on_next_dialog(
            [](kstv_ui_window* dialog, const char*, const char* title, void*) {
                last_title() = title != nullptr ? title : "";
                std::string run;
                for (char ch : pending) {
                    int32_t key = 0;
                    switch (ch) {
                        case '\t': key = 9; break;
                        case '\n': key = 13; break;
                        case '\x01': key = 32; break;
                        case '\x02': key = 0x40000051; break;
                        case '\x1b': key = 27; break;
                        case '\x7f': key = 127; break;
                        case '\b': key = 8; break;
                        default:
                            // One text event carries at most 31 bytes.
                            run += ch;
                            if (run.size() == 31) {
                                kstv_ui_test_text(dialog, run.c_str(), 0);
                                run.clear();
                            }
                            continue;
                    }
                    if (!run.empty()) kstv_ui_test_text(dialog, run.c_str(), 0);
                    run.clear();
                    press(dialog, key);
                }
                if (!run.empty()) kstv_ui_test_text(dialog, run.c_str(), 0);
            },
            nullptr);
    }
    static std::string& last_title() {
        static std::string t;
        return t;
    }
    void set(const char* a1, const char* text) {
        int32_t c = 0, r = 0;
        ref(a1, &c, &r);
        kstv_sheet_set_cell(g->sheet, c, r, text, nullptr);
    }
    void select(const char* from, const char* to) {
        int32_t c = 0, r = 0;
        ref(from, &c, &r);
        g->set_active_cell(c, r);
        ref(to, &c, &r);
        g->extend_selection_to(c, r);
    }
    CellStyle style(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return g->cell_style(c, r);
    }
    std::string shown(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return g->cell_display_text(c, r);
    }

    MainWindow main;
    CellGrid* g = nullptr;
};

}  // namespace kestova::calc::test

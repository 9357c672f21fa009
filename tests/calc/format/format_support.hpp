// Fixtures of the formatting tests: a grid without a window, and the main window with its dialogs
// and menus answered through the toolkit's test seam.
#pragma once

#include <string>

#include "calc_support.hpp"
#include "calc_window.hpp"
#include "formatting.hpp"
#include "main_window.hpp"

namespace kestova::calc::test {

class FormatWindow : public CalcWindow {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_main());
    }
    void TearDown() override {
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        UiTest::TearDown();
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

};

}  // namespace kestova::calc::test

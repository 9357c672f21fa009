// The main window fixture of the spreadsheet's window tests: the real MainWindow in English over
// UiTest, cells by A1 name, and keys queued for the next menu or pressed in a window. Dialogs are
// answered through DialogPlayer.
#pragma once

#include <string>

#include "calc_support.hpp"
#include "dialog_player.hpp"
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
};

// The main window open from the start, with the player disarmed afterwards.
class AnsweredWindow : public CalcWindow {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(open_main());
    }
    void TearDown() override {
        DialogPlayer::disarm();
        UiTest::TearDown();
    }
};

}  // namespace kestova::calc::test

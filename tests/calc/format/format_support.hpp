// Fixtures of the formatting tests: a grid without a window, and the main window with its dialogs
// and menus answered through the toolkit's test seam.
#pragma once

#include <string>

#include "calc_support.hpp"
#include "calc_window.hpp"
#include "dialog_answers.hpp"
#include "formatting.hpp"
#include "main_window.hpp"

namespace kestova::calc::test {

class FormatWindow : public AnsweredWindow {
protected:
    // The next dialog gets the keystrokes (the keys of DialogAnswers).
    static void answer(const std::string& script) { DialogAnswers::queue({script}); }
    static std::string last_title() {
        return DialogAnswers::seen().empty() ? std::string() : DialogAnswers::seen().back().title;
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

// What the program put into its dialogs: the test binary is linked with the toolkit's message
// box, list, form, prompt, popup menu and colour picker calls wrapped (-Wl,--wrap), so each call
// is recorded (title, text, rows, field texts, menu items) before the real dialog runs and the
// test seam answers it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::slides::test {

struct Shown {
    std::string kind;  // "message", "list", "form", "prompt", "menu", "color"
    std::string title;
    std::string text;                // a message's text, a prompt's label and initial text ("label|initial")
    std::vector<std::string> rows;   // a list's rows, a form's field texts, a menu's labels
    std::vector<uint32_t> flags;     // a menu's item flags
    uint32_t color = 0;              // the colour picker's initial colour
    int32_t x = 0, y = 0;            // where a menu opened
};

std::vector<Shown>& shown();

}  // namespace kestova::slides::test

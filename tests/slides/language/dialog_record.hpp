// What the program put into its dialogs: the test binary is linked with the toolkit's message
// box, list, form and prompt calls wrapped (-Wl,--wrap), so each call is recorded (title, text,
// rows, field texts) before the real dialog runs and the test seam answers it.
#pragma once

#include <string>
#include <vector>

namespace kestova::slides::test {

struct ShownDialog {
    std::string kind;  // "message", "list", "form", "prompt"
    std::string title;
    std::string text;               // a message's text, a prompt's label
    std::vector<std::string> rows;  // a list's rows; a form's field texts as they were given
    std::string answer;             // a form's first field after it closed
};

std::vector<ShownDialog>& shown_dialogs();

}  // namespace kestova::slides::test

// The toolkit dialogs as the insert commands use them: a one-line prompt that answers its text,
// and a form of one choice that answers the chosen index.
#pragma once

#include <cstdint>
#include <string>

#include "kstv_ui.h"

namespace kestova::calc {

// The accepted text of a prompt with a buffer of `capacity` bytes; "" when cancelled, accepted
// empty, too long for the buffer or without a window.
std::string ask_text(kstv_ui_window* window, const char* title, const char* label, const std::string& initial,
                     int32_t capacity);

// A form titled `title` with one choice field over the ";"-separated options, `selected` first;
// the chosen index, or -1 when cancelled or without a window.
int32_t ask_choice(kstv_ui_window* window, const char* title, const char* label, const std::string& options,
                   int32_t selected);

}  // namespace kestova::calc

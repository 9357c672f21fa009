// A one-line text prompt that never cuts: it starts with the whole initial text, and an answer
// longer than the buffer is asked for again with the size the toolkit reported.
#pragma once

#include <string>

#include "kstv_ui.h"

namespace kestova::slides {

// True with the answer when OK or Enter ended the prompt (an empty answer included); false for
// Cancel, a failed prompt, or an answer that still did not fit after a few rounds.
bool prompt_whole_text(kstv_ui_window* window, const char* title, const char* label, const std::string& initial,
                       size_t capacity, std::string& answer);

}  // namespace kestova::slides

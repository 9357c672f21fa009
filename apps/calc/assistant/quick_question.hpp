// The quick question of "ai.chat": a question typed into a prompt, answered at once on the UI
// thread by the assistant's rule-based chat over the selection's text, and shown in a second
// prompt whose box holds the answer for reading and copying. Nothing is written to the sheet.
#pragma once

#include <cstdint>
#include <string>

#include "kstv_ui.h"

namespace kestova::calc {

// Asks, answers and shows; a cancelled, empty or too long question (above 1023 bytes) ends
// silently. An empty selection reaches the chat as none.
void show_assistant_dialog(kstv_ui_window* window, bool spanish, const std::string& selection);

// The kstv_ai tier the answer's title names: the agent tier, always.
int32_t assistant_dialog_tier();

}  // namespace kestova::calc

// The message boxes, questions and lists of the data tools. A watcher set by tests sees each text
// before its box is shown (the toolkit's seam gives a dialog's title, not its text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::calc {

class CellGrid;

using DataMessageWatcher = void (*)(const char* title, const char* text);

// The process's watcher; null (the default) watches nothing.
DataMessageWatcher& data_message_watcher();

// The box with an OK button; nothing without a window.
void show_data_message(kstv_ui_window* window, const char* title, const char* text);

// Calc's yes-or-no question (ask_yes_no: a form titled "Confirm" / "Confirmar" with the question
// as its one check box, asked through the data tools' dialogs), its text shown to the watcher
// first; true for yes.
bool ask_data_question(CellGrid& grid, const std::string& question);

// The chosen index of a list dialog over the items (initially the first), negative when cancelled.
int32_t show_data_list(kstv_ui_window* window, const char* title, const std::vector<std::string>& items);

}  // namespace kestova::calc

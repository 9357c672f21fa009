/*
 * Shows the data tools' messages, yes-or-no questions and lists. For messages and questions the
 * watcher, one process-wide function pointer, is called with the title and text before the box
 * opens, and it cannot change the answer.
 */
#include "data_messages.hpp"

#include "cell_grid.hpp"
#include "data_dialogs.hpp"
#include "file_commands.hpp"
#include "file_support.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

DataMessageWatcher& data_message_watcher() {
    static DataMessageWatcher watcher = nullptr;
    return watcher;
}

void show_data_message(kstv_ui_window* window, const char* title, const char* text) {
    if (window == nullptr) return;
    if (data_message_watcher() != nullptr) data_message_watcher()(title, text);
    kstv_ui_message_box(window, title, text);
}

bool ask_data_question(CellGrid& grid, const std::string& question) {
    const char* title = ui_text_c(grid.spanish, "confirm");
    if (data_message_watcher() != nullptr) data_message_watcher()(title, question.c_str());
    // An ask_yes_no entry set in file_commands() takes precedence over the form below, and a grid
    // without a window goes the same way.
    if (file_commands().ask_yes_no != nullptr || grid.window == nullptr) return ask_yes_no(grid, question);
    // ask_yes_no's one-box form, through the data tools' dialogs, which their harnesses answer.
    kstv_ui_form_field field{};
    field.kind = 1;
    field.label = question.c_str();
    // Yes needs both an accepted form and a ticked box; the box starts clear, so accepting it
    // untouched means no.
    return data_form_dialog(grid.window, title, &field, 1) == 1 && field.checked != 0;
}

int32_t show_data_list(kstv_ui_window* window, const char* title, const std::vector<std::string>& items) {
    std::vector<const char*> pointers;
    // Iterates by reference because the pointers borrow the strings of `items`; a copy would leave
    // them dangling.
    for (const std::string& item : items) pointers.push_back(item.c_str());
    return kstv_ui_list_dialog(window, title, pointers.data(), static_cast<int32_t>(pointers.size()), 0, nullptr);
}

}  // namespace kestova::calc

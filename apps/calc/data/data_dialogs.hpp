// The dialogs the data tools ask through: forms, one-line prompts, lists and pop-up menus. Each
// entry left unset is the toolkit's own dialog; a harness that runs the tools without a display
// answers them in its place.
#pragma once

#include <cstdint>

#include "kstv_ui.h"

namespace kestova::calc {

struct DataDialogs {
    int32_t (*form)(kstv_ui_window* window, const char* title, kstv_ui_form_field* fields, int32_t count) = nullptr;
    kstv_result (*prompt)(kstv_ui_window* window, const char* title, const char* label, const char* initial, char* out,
                          int32_t capacity, int32_t* out_len) = nullptr;
    int32_t (*list)(kstv_ui_window* window, const char* title, const char* const* items, int32_t count) = nullptr;
    int32_t (*menu)(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count, int32_t x, int32_t y) = nullptr;
};

// The process's entries.
DataDialogs& data_dialogs();

int32_t data_form_dialog(kstv_ui_window* window, const char* title, kstv_ui_form_field* fields, int32_t count);
kstv_result data_prompt_text(kstv_ui_window* window, const char* title, const char* label, const char* initial,
                             char* out, int32_t capacity, int32_t* out_len);
// The chosen index, -1 when cancelled.
int32_t data_list_dialog(kstv_ui_window* window, const char* title, const char* const* items, int32_t count);
// The chosen item's id, 0 when dismissed.
int32_t data_context_menu(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count, int32_t x, int32_t y);

}  // namespace kestova::calc

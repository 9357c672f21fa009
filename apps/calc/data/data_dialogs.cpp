// The data tools' dialogs: the entry a harness set, else the toolkit's.
#include "data_dialogs.hpp"

namespace kestova::calc {

// Created on the first call and returned by reference, so an assignment to an entry takes effect
// from the next dialog; the wrappers below look it up on each call.
DataDialogs& data_dialogs() {
    static DataDialogs entries;
    return entries;
}

// The fields carry the answers back as well: ask_data_question reads `checked` from its field
// after this returns, so the array must outlive the call.
int32_t data_form_dialog(kstv_ui_window* window, const char* title, kstv_ui_form_field* fields, int32_t count) {
    if (data_dialogs().form != nullptr) return data_dialogs().form(window, title, fields, count);
    return kstv_ui_form_dialog(window, title, fields, count);
}

kstv_result data_prompt_text(kstv_ui_window* window, const char* title, const char* label, const char* initial,
                             char* out, int32_t capacity, int32_t* out_len) {
    if (data_dialogs().prompt != nullptr) return data_dialogs().prompt(window, title, label, initial, out, capacity, out_len);
    return kstv_ui_prompt_text(window, title, label, initial, out, capacity, out_len);
}

int32_t data_list_dialog(kstv_ui_window* window, const char* title, const char* const* items, int32_t count) {
    if (data_dialogs().list != nullptr) return data_dialogs().list(window, title, items, count);
    // The toolkit's list takes two arguments more than the entry; the 0 starts it on the first
    // item.
    return kstv_ui_list_dialog(window, title, items, count, 0, nullptr);
}

int32_t data_context_menu(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count, int32_t x, int32_t y) {
    if (data_dialogs().menu != nullptr) return data_dialogs().menu(window, items, count, x, y);
    return kstv_ui_show_context_menu(window, items, count, x, y);
}

}  // namespace kestova::calc

/*
 * Stands between the program and the toolkit's dialogs: each wrapper copies what it was given into
 * one shared list, then calls the real function and returns its result. The linker's wrap option
 * routes calls to the `__wrap_` names and resolves `__real_` to the toolkit. The list keeps
 * growing until a test clears it.
 */
#include "dialog_record.hpp"

#include "kstv_ui.h"

namespace kestova::slides::test {

// Created on first use and kept until the process ends. Adding an entry may move the others, so
// don't hold a reference to one across a dialog.
std::vector<ShownDialog>& shown_dialogs() {
    static std::vector<ShownDialog> shown;
    return shown;
}

}  // namespace kestova::slides::test

using kestova::slides::test::shown_dialogs;

extern "C" {

int32_t __real_kstv_ui_message_box(kstv_ui_window* window, const char* title, const char* text);
int32_t __real_kstv_ui_list_dialog(kstv_ui_window* window, const char* title, const char* const* items, int32_t count,
                                   int32_t delete_switch, int32_t* out_value);
int32_t __real_kstv_ui_form_dialog(kstv_ui_window* window, const char* title, kstv_ui_form_field* fields,
                                   int32_t count);

int32_t __wrap_kstv_ui_message_box(kstv_ui_window* window, const char* title, const char* text) {
    shown_dialogs().push_back({"message", title != nullptr ? title : "", text != nullptr ? text : "", {}, {}});
    return __real_kstv_ui_message_box(window, title, text);
}

int32_t __wrap_kstv_ui_list_dialog(kstv_ui_window* window, const char* title, const char* const* items, int32_t count,
                                   int32_t delete_switch, int32_t* out_value) {
    std::vector<std::string> rows;
    // A null list or a count of 0 records no rows, and a null item becomes an empty row, so row
    // numbers still match the items.
    for (int32_t i = 0; items != nullptr && i < count; ++i) rows.emplace_back(items[i] != nullptr ? items[i] : "");
    shown_dialogs().push_back({"list", title != nullptr ? title : "", "", rows, {}});
    return __real_kstv_ui_list_dialog(window, title, items, count, delete_switch, out_value);
}

int32_t __wrap_kstv_ui_form_dialog(kstv_ui_window* window, const char* title, kstv_ui_form_field* fields,
                                   int32_t count) {
    // Copied before the dialog opens, because the form writes its answers into these same fields.
    std::vector<std::string> texts;
    for (int32_t i = 0; fields != nullptr && i < count; ++i)
        texts.emplace_back(fields[i].text != nullptr ? fields[i].text : "");
    shown_dialogs().push_back({"form", title != nullptr ? title : "",
                               count > 0 && fields[0].label != nullptr ? fields[0].label : "", texts, {}});
    // An index rather than a reference: a dialog shown while this form is open adds its own entry
    // and may reallocate the list. With the form at 0, a message from inside it lands at 1 and the
    // answer still goes to 0.
    const size_t at = shown_dialogs().size() - 1;
    const int32_t result = __real_kstv_ui_form_dialog(window, title, fields, count);
    // Stored whatever the result, so a cancelled form also has its first field's text here.
    if (count > 0 && fields[0].text != nullptr) shown_dialogs()[at].answer = fields[0].text;
    return result;
}

}  // extern "C"

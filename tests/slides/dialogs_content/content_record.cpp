/*
 * Puts a recording step in front of seven toolkit dialog calls. Calls to a wrapped function arrive
 * at its __wrap_ version, which copies the readable arguments into a Shown entry, appends it to
 * the list behind shown(), and then passes the same arguments on to the __real_ function and
 * returns its result unchanged. Entries therefore stand in the order the dialogs were opened. The
 * list grows until a test clears it.
 */
#include "content_record.hpp"

#include "kstv_ui.h"

namespace kestova::slides::test {

// The list is created on the first call and shared by the wrappers and the tests. A reference kept
// by a test shows whatever the list holds now, so a later clear() empties it too.
std::vector<Shown>& shown() {
    static std::vector<Shown> list;
    return list;
}

}  // namespace kestova::slides::test

using kestova::slides::test::shown;
using kestova::slides::test::Shown;

namespace {

// Building a std::string from a null pointer is undefined, so null is recorded as "". The record
// cannot tell the two apart.
std::string or_empty(const char* s) { return s != nullptr ? s : ""; }

}  // namespace

extern "C" {

// The linker's --wrap option binds __real_X to the toolkit's own X. C linkage keeps these names
// unmangled, which the matching needs.
int32_t __real_kstv_ui_message_box(kstv_ui_window* window, const char* title, const char* text);
int32_t __real_kstv_ui_list_dialog(kstv_ui_window* window, const char* title, const char* const* items, int32_t count,
                                   int32_t delete_switch, int32_t* out_value);
int32_t __real_kstv_ui_form_dialog(kstv_ui_window* window, const char* title, kstv_ui_form_field* fields,
                                   int32_t count);
kstv_result __real_kstv_ui_prompt_text(kstv_ui_window* window, const char* title, const char* label,
                                       const char* initial, char* out, int32_t capacity, int32_t* out_len);
kstv_result __real_kstv_ui_prompt_text_ex(kstv_ui_window* window, const char* title, const char* label,
                                          const char* initial, char* out, int32_t capacity, int32_t* out_len,
                                          int32_t* accepted);
int32_t __real_kstv_ui_show_context_menu(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count,
                                         int32_t x, int32_t y);
int32_t __real_kstv_ui_pick_color(kstv_ui_window* window, const char* title, uint32_t initial, uint32_t* out);

int32_t __wrap_kstv_ui_message_box(kstv_ui_window* window, const char* title, const char* text) {
    shown().push_back({"message", or_empty(title), or_empty(text), {}, {}, 0, 0, 0});
    return __real_kstv_ui_message_box(window, title, text);
}

int32_t __wrap_kstv_ui_list_dialog(kstv_ui_window* window, const char* title, const char* const* items, int32_t count,
                                   int32_t delete_switch, int32_t* out_value) {
    Shown s{"list", or_empty(title), {}, {}, {}, 0, 0, 0};
    // A null array or a count of zero or less records no rows, and the call is still forwarded as
    // it came.
    for (int32_t i = 0; items != nullptr && i < count; ++i) s.rows.push_back(or_empty(items[i]));
    shown().push_back(s);
    return __real_kstv_ui_list_dialog(window, title, items, count, delete_switch, out_value);
}

int32_t __wrap_kstv_ui_form_dialog(kstv_ui_window* window, const char* title, kstv_ui_form_field* fields,
                                   int32_t count) {
    Shown s{"form", or_empty(title), {}, {}, {}, 0, 0, 0};
    for (int32_t i = 0; fields != nullptr && i < count; ++i) {
        // A text field gives its text, a check box its number, and a choice its list with the
        // selected index, such as "Left-to-right;Right-to-left;Vertical#1". The fields are
        // writable, so they are copied before the real call can change them.
        s.rows.push_back(fields[i].kind == 0 ? or_empty(fields[i].text)
                         : fields[i].kind == 1 ? std::to_string(fields[i].checked)
                                               : or_empty(fields[i].choices) + "#" + std::to_string(fields[i].selected));
        // For a form, flags holds the text capacity of every row, whatever its kind, so it stays
        // parallel to rows.
        s.flags.push_back(static_cast<uint32_t>(fields[i].text_capacity));
        // Only the first row's label is kept, as the form's text.
        if (i == 0) s.text = or_empty(fields[i].label);
    }
    shown().push_back(s);
    return __real_kstv_ui_form_dialog(window, title, fields, count);
}

kstv_result __wrap_kstv_ui_prompt_text(kstv_ui_window* window, const char* title, const char* label,
                                       const char* initial, char* out, int32_t capacity, int32_t* out_len) {
    shown().push_back({"prompt", or_empty(title), or_empty(label) + "|" + or_empty(initial), {}, {}, 0, 0, 0});
    return __real_kstv_ui_prompt_text(window, title, label, initial, out, capacity, out_len);
}

kstv_result __wrap_kstv_ui_prompt_text_ex(kstv_ui_window* window, const char* title, const char* label,
                                          const char* initial, char* out, int32_t capacity, int32_t* out_len,
                                          int32_t* accepted) {
    // Recorded with the same kind as the plain prompt, so a test does not depend on which of the
    // two calls the program uses.
    shown().push_back({"prompt", or_empty(title), or_empty(label) + "|" + or_empty(initial), {}, {}, 0, 0, 0});
    return __real_kstv_ui_prompt_text_ex(window, title, label, initial, out, capacity, out_len, accepted);
}

int32_t __wrap_kstv_ui_show_context_menu(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count,
                                         int32_t x, int32_t y) {
    Shown s{"menu", {}, {}, {}, {}, 0, x, y};
    for (int32_t i = 0; items != nullptr && i < count; ++i) {
        // The id follows the label, as in "New Slide#1"; an entry with no label and id 0 reads
        // "#0", which is how separators look in the tests.
        s.rows.push_back(or_empty(items[i].label) + "#" + std::to_string(items[i].id));
        s.flags.push_back(items[i].flags);
    }
    shown().push_back(s);
    return __real_kstv_ui_show_context_menu(window, items, count, x, y);
}

int32_t __wrap_kstv_ui_pick_color(kstv_ui_window* window, const char* title, uint32_t initial, uint32_t* out) {
    shown().push_back({"color", or_empty(title), {}, {}, {}, initial, 0, 0});
    return __real_kstv_ui_pick_color(window, title, initial, out);
}

}  // extern "C"

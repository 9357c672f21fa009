/*
 * The table commands talk to the user through these wrappers around the kstv_ui calls. Each first
 * checks that there is a window, and the two helpers at the end report a missing table through
 * tell.
 */
#include "table_dialogs.hpp"

#include <vector>

namespace kestova::writer::tables {

std::optional<std::string> ask(const TextEditor& editor, const char* title, const char* label,
                               const std::string& initial, int32_t capacity) {
    if (editor.window == nullptr || capacity < 1) return std::nullopt;
    std::vector<char> buffer(static_cast<size_t>(capacity), '\0');
    int32_t length = 0;
    const kstv_result r =
        kstv_ui_prompt_text(editor.window, title, label, initial.c_str(), buffer.data(), capacity, &length);
    // A length equal to the capacity is refused as well, so a capacity of 32 admits answers of at
    // most 31 bytes.
    if (r != KSTV_OK || length <= 0 || length >= capacity) return std::nullopt;
    return std::string(buffer.data(), static_cast<size_t>(length));
}

// Returned by reference, so assigning to message_box() changes the box for every later tell; a
// null value silences tell.
MessageBoxFn& message_box() {
    static MessageBoxFn box = &kstv_ui_message_box;
    return box;
}

void tell(const TextEditor& editor, const char* title, const char* text) {
    if (editor.window != nullptr && message_box() != nullptr) message_box()(editor.window, title, text);
}

int32_t choose(const TextEditor& editor, const std::vector<MenuChoice>& items) {
    if (editor.window == nullptr || items.empty()) return 0;
    std::vector<kstv_ui_menu_item> menu;
    menu.reserve(items.size());
    for (const MenuChoice& item : items) menu.push_back({item.label, item.id, 0});
    // A scale of zero or less counts as 1; at a scale of 1.5 the menu opens at (180, 180).
    const float s = editor.ui_scale > 0 ? editor.ui_scale : 1;
    const auto at = static_cast<int32_t>(120 * s);
    return kstv_ui_show_context_menu(editor.window, menu.data(), static_cast<int32_t>(menu.size()), at, at);
}

int32_t current_cell_table(const TextEditor& editor, const char* title, const char* text) {
    const int32_t t = editor.target_table();
    // A target that differs from the current table is refused, because the current cell belongs to
    // the current table.
    if (t >= 0 && t == editor.current_table) return t;
    tell(editor, title, text);
    return -1;
}

void tell_no_table(const TextEditor& editor, const char* title_key) {
    tell(editor, editor.tr(title_key), editor.tr("insert_click_into"));
}

}  // namespace kestova::writer::tables

/*
 * Wraps two modal toolkit dialogs so that callers get a plain value back, with every way of not
 * getting an answer folded into one result: an empty string for text, -1 for a choice.
 */
#include "object_dialogs.hpp"

#include <vector>

namespace kestova::calc {

std::string ask_text(kstv_ui_window* window, const char* title, const char* label, const std::string& initial,
                     int32_t capacity) {
    if (window == nullptr || capacity < 1) return {};
    std::vector<char> buffer(static_cast<size_t>(capacity), '\0');
    int32_t length = 0;
    // A length equal to the capacity is refused too, so a capacity of 128 allows answers of at
    // most 127 bytes.
    if (kstv_ui_prompt_text(window, title, label, initial.c_str(), buffer.data(), capacity, &length) != KSTV_OK ||
        length <= 0 || length >= capacity)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(length));
}

int32_t ask_choice(kstv_ui_window* window, const char* title, const char* label, const std::string& options,
                   int32_t selected) {
    if (window == nullptr) return -1;
    kstv_ui_form_field field{2, label, nullptr, 0, 0, options.c_str(), selected};
    if (kstv_ui_form_dialog(window, title, &field, 1) != 1) return -1;
    return field.selected;
}

}  // namespace kestova::calc

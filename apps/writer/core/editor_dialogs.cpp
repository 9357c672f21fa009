/*
 * Turns the editor's strings and logical coordinates into the arrays, buffers and pixel positions
 * the toolkit's dialogs take, and their results back into plain values. The item arrays only
 * borrow the callers' strings, so those must stay unchanged until the dialog call returns. Number
 * parsing for typed text shows no dialog and stands apart.
 */
#include "editor_dialogs.hpp"

#include <charconv>
#include <cmath>

#include "kstv_platform/utf8.hpp"
#include "output_system.hpp"

namespace kestova::writer {

int32_t scaled_point(const TextEditor& e, float logical) {
    // The cast cuts toward zero: 10.5 at scale 1.5 is 15.75 and gives 15.
    const float scale = e.ui_scale > 0 ? e.ui_scale : 1.0f;
    return static_cast<int32_t>(logical * scale);
}

// An entry with id 0 could not be told from a dismissed menu.
int32_t popup_menu(const TextEditor& e, const std::vector<MenuEntry>& entries, float x, float y) {
    if (e.window == nullptr || entries.empty()) return 0;
    std::vector<kstv_ui_menu_item> items;
    items.reserve(entries.size());
    for (const MenuEntry& entry : entries) {
        uint32_t flags = 0;
        if (entry.checked) flags |= KSTV_MENU_CHECKED;
        if (entry.separator) flags |= KSTV_MENU_SEPARATOR;
        items.push_back({entry.label.c_str(), entry.id, flags});
    }
    return e.show_context_menu(e.window, items.data(), static_cast<int32_t>(items.size()), scaled_point(e, x),
                                     scaled_point(e, y));
}

PromptAnswer prompt_text(const TextEditor& e, const char* title, const char* label, const std::string& initial,
                         int32_t capacity) {
    PromptAnswer answer;
    if (e.window == nullptr || capacity < 1) return answer;
    std::vector<char> out(static_cast<size_t>(capacity), '\0');
    int32_t length = 0;
    const kstv_result result =
        kstv_ui_prompt_text(e.window, title, label, initial.c_str(), out.data(), capacity, &length);
    // Tested before the general failure below, which would report an overlong answer as a
    // cancelled one.
    if (result == KSTV_ERR_INVALID_ARG && length > capacity) {
        answer.fits = false;
        return answer;
    }
    if (result != KSTV_OK || length <= 0) return answer;
    // Takes at most capacity - 1 bytes, leaving out the last byte of the buffer.
    answer.text.assign(out.data(), static_cast<size_t>(std::min(length, capacity - 1)));
    return answer;
}

int32_t list_dialog(const TextEditor& e, const char* title, const std::vector<std::string>& rows) {
    if (e.window == nullptr || rows.empty()) return -1;
    std::vector<const char*> items;
    items.reserve(rows.size());
    for (const std::string& row : rows) items.push_back(row.c_str());
    return kstv_ui_list_dialog(e.window, title, items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
}

void say(const TextEditor& e, const char* title, const std::string& text) {
    if (e.window != nullptr) show_message(e.window, title, text.c_str());
}

// At least one byte is kept even for capacity 0, so value() has a terminator to find.
FormText::FormText(size_t capacity, const std::string& initial) : buffer(capacity < 1 ? 1 : capacity, '\0') {
    kstv::platform::copy_text_cut(buffer.data(), buffer.size(), initial);
}

// Writes `value` only on success, so a caller's default survives bad input.
bool parse_number(const std::string& text, double* value) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return false;
    const size_t end = text.find_last_not_of(" \t") + 1;
    // from_chars accepts a minus sign but neither a leading plus nor blanks, so these are skipped
    // by hand.
    if (text[begin] == '+') ++begin;
    if (begin >= end) return false;
    double v = 0;
    const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, v, std::chars_format::fixed);
    // Fixed format stops at an exponent, so "1e3" leaves "e3" unread and is refused; isfinite
    // turns away "inf" and "nan", which from_chars does parse.
    if (error != std::errc() || stop != text.data() + end || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

}  // namespace kestova::writer

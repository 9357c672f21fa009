// Replace through every slide, Rename Slide and the Navigator.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog_fields.hpp"
#include "kstv_ui.h"
#include "main_window.hpp"
#include "text_case.hpp"
#include "text_offsets.hpp"
#include "text_prompt.hpp"

namespace kestova::slides {

namespace find_dialogs {

// The prompts' buffer; a longer answer is asked for again, as Find does.
constexpr size_t kReplaceAnswerCapacity = 256;
constexpr size_t kSlideNameCapacity = 128;

// Every match of `pattern` in the box replaced by `with`, left to right, never searching the
// inserted text again; the number of replacements.
int64_t replace_in_box(TextBox& box, const std::string& pattern, const std::string& with) {
    int64_t count = 0;
    uint64_t from = 0;
    for (;;) {
        uint64_t m = find_text_nocase(box.text, pattern, from);
        if (m == std::string::npos) return count;
        box.erase_text(m, m + pattern.size());
        m = std::min<uint64_t>(m, box.text.size());
        box.insert_text(m, with);  // into the run that reaches m, or the plain text
        ++count;
        from = m + with.size();
    }
}

// The navigator's title of a slide: its name, else the first line of its first titled box with
// text, else empty.
std::string navigator_title(const Slide& slide) {
    if (!slide.name.empty()) return slide.name;
    for (const TextBox& box : slide.boxes) {
        if (!box.is_title || box.text.empty()) continue;
        return box.text.substr(0, box.text.find('\n'));
    }
    return {};
}

}  // namespace find_dialogs

void MainWindow::prompt_replace() {
    if (window == nullptr) return;
    const char* title = tr("replace");
    std::string pattern, with;
    if (!prompt_whole_text(window, title, tr("text_to_find"),
                           find_text, find_dialogs::kReplaceAnswerCapacity, pattern) ||
        pattern.empty())
        return;
    find_text = pattern;
    if (!prompt_whole_text(window, title, tr("replace_with"), std::string(),
                           find_dialogs::kReplaceAnswerCapacity, with) ||
        with.empty())
        return;
    push_undo();
    int64_t count = 0;
    for (Slide& slide : deck.slides)
        for (TextBox& box : slide.boxes) count += find_dialogs::replace_in_box(box, pattern, with);
    if (TextBox* box = active_text_box(); box != nullptr) {
        caret = clamp_to_char_start(box->text, caret);
        selection_anchor = -1;
    }
    if (count > 0) request_repaint();
    const std::string text = tr_fill("replacements_made", {{"count", std::to_string(count)}});
    kstv_ui_message_box(window, title, text.c_str());
}

void MainWindow::prompt_rename_slide() {
    if (window == nullptr || current() == nullptr) return;
    char name[find_dialogs::kSlideNameCapacity];
    ::slides::fill_field(name, sizeof name, current()->name);
    kstv_ui_form_field field{};
    field.label = tr("slide_name");
    field.text = name;
    field.text_capacity = sizeof name;
    if (kstv_ui_form_dialog(window, tr("rename_slide"), &field, 1) != 1 || current() == nullptr)
        return;
    push_undo();
    current()->name = name;
    request_repaint();
}

void MainWindow::prompt_navigator() {
    if (window == nullptr || deck.slides.empty()) return;
    std::vector<std::string> rows;
    rows.reserve(deck.slides.size());
    for (size_t i = 0; i < deck.slides.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        std::string title = find_dialogs::navigator_title(deck.slides[i]);
        if (title.empty()) title = tr_fill("slide_number", {{"number", number}});
        rows.push_back(number + " \xE2\x80\x94 " + title);
    }
    std::vector<const char*> items;
    items.reserve(rows.size());
    for (const std::string& row : rows) items.push_back(row.c_str());
    const auto count = static_cast<int32_t>(std::min<size_t>(items.size(), INT32_MAX));
    const int32_t choice = kstv_ui_list_dialog(window, tr("navigator"), items.data(), count, 0, nullptr);
    if (choice < 0 || choice >= count) return;
    select_slide(static_cast<uint64_t>(choice), false);
}

}  // namespace kestova::slides

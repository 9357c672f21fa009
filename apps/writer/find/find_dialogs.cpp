// The Find and Replace form, Find All and Go To Page.
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// A selection within one paragraph becomes the find text.
void take_selection_as_find_text(TextEditor& e) {
    int32_t sp = 0, so = 0, ep = 0, eo = 0;
    if (e.selection_bounds(&sp, &so, &ep, &eo) && sp == ep) e.find_text = e.selection_text();
}

}  // namespace

void TextEditor::show_replace_dialog() {
    if (window == nullptr || doc == nullptr) return;
    take_selection_as_find_text(*this);
    FormText find(512, find_text), replace(512, replace_text);
    kstv_ui_form_field fields[4] = {};
    fields[0] = {0, tr("find"), find.buffer.data(), 512, 0, nullptr, 0};
    fields[1] = {0, tr("replace_with"), replace.buffer.data(), 512, 0, nullptr, 0};
    fields[2] = {1, tr("match_case"), nullptr, 0, match_case, nullptr, 0};
    fields[3] = {1, tr("whole_words_only"), nullptr, 0, whole_word, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("find_and_replace"), fields, 4) != 1) return;
    find_text = find.value();
    replace_text = replace.value();
    match_case = fields[2].checked != 0;
    whole_word = fields[3].checked != 0;
    if (find_text.empty()) return;
    const int32_t count = services.replace_all ? services.replace_all() : 0;
    app::default_log().info("replace dialog: '{}' -> '{}' ({} replaced, case={}, word={})", find_text, replace_text, count,
                            match_case, whole_word);
}

void TextEditor::find_all() {
    if (doc == nullptr || window == nullptr) return;
    take_selection_as_find_text(*this);
    const char* title = tr("find_all");
    const PromptAnswer answer = prompt_text(*this, title, tr("find_label"), find_text, 512);
    if (answer.text.empty()) return;
    find_text = answer.text;
    const int32_t n = find_collect_matches();
    const std::string text = std::string(tr("matches_highlighted_lead")) + std::to_string(n);
    kstv_ui_message_box(window, title, text.c_str());
}

// The page from the answer's leading digits (none: 0), kept within 1 and the page count of the
// last paint, scrolled to its top; the caret stays.
void TextEditor::go_to_page() {
    if (doc == nullptr || window == nullptr) return;
    // The pages as the prompt announces them; the window repaints while the prompt is open.
    const std::vector<float> tops = page_tops;
    const float content = content_height, view = viewport_height;
    const int64_t pages = tops.empty() ? 1 : static_cast<int64_t>(tops.size());
    const std::string label = std::string(tr("page_number_1")) + std::to_string(pages) + "):";
    const PromptAnswer answer = prompt_text(*this, tr("go_to_page"), label.c_str(), "1", 32);
    if (answer.text.empty()) return;
    int64_t page = 0;
    for (const char c : answer.text) {
        if (c < '0' || c > '9') break;
        page = std::min<int64_t>(page * 10 + (c - '0'), INT32_MAX);
    }
    page = std::clamp<int64_t>(page, 1, pages);
    float y = tops.empty() ? 0 : tops[static_cast<size_t>(page - 1)];
    y = std::max(y, 0.0f);
    if (content > 0 && view > 0) y = std::min(y, std::max(0.0f, content - view));
    scroll_y = y;
    repaint();
}

}  // namespace kestova::writer

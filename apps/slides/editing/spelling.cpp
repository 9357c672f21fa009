// The interactive spelling check over the current slide's boxes ("review.spell"), against the
// program's one vocabulary. Nothing is remembered between words or runs.
#include "known_words.hpp"
#include "main_window.hpp"

namespace kestova::slides {

// Each unknown word gets its own dialog, and an accepted correction is written at once with its
// own history step before the scan goes on.
void MainWindow::check_spelling() {
    if (window == nullptr || current() == nullptr) return;
    bool issue = false;
    for (size_t b = 0; current() != nullptr && b < current()->boxes.size(); ++b) {
        // A working copy: `i` and `j` are offsets into it, so it is taken afresh after each
        // replacement.
        std::string text = current()->boxes[b].text;
        for (size_t i = 0; i < text.size();) {
            if (!is_word_byte(static_cast<unsigned char>(text[i]))) {
                ++i;
                continue;
            }
            const size_t j = word_end(text, i, text.size());
            const std::string word = text.substr(i, j - i);
            const std::string key = to_lower_ascii(word);
            if (is_known_word(key)) {
                i = j;
                continue;
            }
            // Set before the dialog, so an ignored word also keeps the closing "no issues" message
            // away.
            issue = true;
            std::string suggestion = suggest_correction(key);
            const std::string title = tr_fill("unrecognized_word", {{"word", word}});
            if (suggestion.empty()) {
                const char* const items[] = {tr("ignore")};
                kstv_ui_list_dialog(window, title.c_str(), items, 1, 0, nullptr);
                i = j;
                continue;
            }
            const std::string replace = tr_fill("replace_with_suggestion", {{"word", suggestion}});
            const char* const items[] = {replace.c_str(), tr("ignore")};
            // Only item 0 replaces. The slide and box are checked after the dialog returns,
            // because the reference below depends on both.
            if (kstv_ui_list_dialog(window, title.c_str(), items, 2, 0, nullptr) != 0 || current() == nullptr ||
                b >= current()->boxes.size()) {
                i = j;
                continue;
            }
            const auto first = static_cast<unsigned char>(word[0]);
            const auto s0 = static_cast<unsigned char>(suggestion[0]);
            // Only the first letter's capital is carried over: with "the" suggested, both "Teh"
            // and "TEH" become "The".
            if (first >= 'A' && first <= 'Z' && s0 >= 'a' && s0 <= 'z') suggestion[0] = static_cast<char>(s0 - 0x20);
            push_undo();
            TextBox& box = current()->boxes[b];
            box.erase_text(i, j);
            box.insert_text(i, suggestion);
            text = box.text;
            // Steps over the inserted text, so a correction is not itself checked.
            i += suggestion.size();
        }
    }
    if (!issue)
        message(tr("spell_check"), tr("no_spelling_issues"));
    request_repaint();
}

}  // namespace kestova::slides

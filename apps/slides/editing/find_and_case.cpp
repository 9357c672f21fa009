// Finding text through every slide's boxes (wrapping round to the boxes before the caret last)
// and the Change Case command.
#include <algorithm>

#include "main_window.hpp"
#include "text_case.hpp"
#include "text_offsets.hpp"
#include "text_prompt.hpp"

namespace kestova::slides {

namespace {

constexpr size_t kFindAnswerCapacity = 1024;

}  // namespace

// A cancelled or empty answer keeps the former search text. Because only a non-empty answer
// reaches find_next, the two methods cannot call each other endlessly.
void MainWindow::prompt_find() {
    if (window == nullptr) return;
    std::string answer;
    if (!prompt_whole_text(window, tr("find"), tr("text_to_find"), find_text,
                           kFindAnswerCapacity, answer) ||
        answer.empty())
        return;
    find_text = std::move(answer);
    find_next();
}

void MainWindow::find_next() {
    if (find_text.empty()) {
        prompt_find();
        return;
    }
    if (deck.slides.empty() || window == nullptr) return;
    const uint64_t n = deck.slides.size();
    const uint64_t a = current_slide;
    const bool valid_start = a < n;
    size_t b = 0;
    uint64_t c = 0;
    if (selected_box >= 0) {
        b = static_cast<size_t>(selected_box);
        // Starts from the later end of the selection, so that the match selected by the previous
        // call is not found again.
        c = selection_anchor >= 0 ? std::max<uint64_t>(caret, static_cast<uint64_t>(selection_anchor)) : caret;
    }
    // The upper bound is inclusive, so the starting slide comes round twice: with 3 slides and a
    // start at 1 the order is 1, 2, 0, 1. The first visit begins at box b and offset c, the last
    // one takes the whole slide.
    for (uint64_t i = 0; i <= n; ++i) {
        const uint64_t s = valid_start ? (a + i) % n : i % n;
        const Slide& slide = deck.slides[s];
        const size_t first_box = i == 0 ? b : 0;
        for (size_t j = first_box; j < slide.boxes.size(); ++j) {
            const uint64_t from = i == 0 && j == b ? c : 0;
            const uint64_t g = find_text_nocase(slide.boxes[j].text, find_text, from);
            if (g == std::string::npos) continue;
            select_slide(s, false);
            // The caret goes behind the match and the anchor to its start, which selects it: a
            // 3-byte text found at 4 gives caret 7 and anchor 4.
            begin_text_edit(static_cast<int32_t>(j), g + find_text.size());
            selection_anchor = static_cast<int64_t>(g);
            request_repaint();
            return;
        }
    }
    message(tr("find"), tr("no_matches"));
}

void MainWindow::change_case() {
    if (active_text_box() == nullptr || window == nullptr) return;
    const char* const items[] = {"UPPERCASE", "lowercase", "Capitalize Each Word"};
    const int32_t choice = kstv_ui_list_dialog(window, tr("dialog.change_case"), items, 3, 0, nullptr);
    if (choice < 0 || choice > 2) return;
    push_undo();
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    box->text = choice == 0 ? upper_case(box->text) : choice == 1 ? lower_case(box->text) : title_case(box->text);
    box->recut_runs();
    // The caret is a byte offset into the replaced text, so it is fitted to a character start in
    // the new one.
    caret = clamp_to_char_start(box->text, caret);
    request_repaint();
}

}  // namespace kestova::slides

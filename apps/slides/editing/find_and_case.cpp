// Finding text through every slide's boxes (wrapping round to the boxes before the caret last),
// the Change Case command, and writing an assistant result back into the slide. A result whose
// box belongs to another slide than the current one is never written into that index here.
#include <algorithm>

#include "main_window.hpp"
#include "text_case.hpp"
#include "text_offsets.hpp"
#include "text_prompt.hpp"

namespace kestova::slides {

namespace {

constexpr size_t kFindAnswerCapacity = 1024;

}  // namespace

void MainWindow::prompt_find() {
    if (window == nullptr) return;
    std::string answer;
    if (!prompt_whole_text(window, tr("Buscar", "Find"),
                           tr("Texto a buscar (todas las diapositivas)", "Text to find (all slides)"), find_text,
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
        c = selection_anchor >= 0 ? std::max<uint64_t>(caret, static_cast<uint64_t>(selection_anchor)) : caret;
    }
    for (uint64_t i = 0; i <= n; ++i) {
        const uint64_t s = valid_start ? (a + i) % n : i % n;
        const Slide& slide = deck.slides[s];
        const size_t first_box = i == 0 ? b : 0;
        for (size_t j = first_box; j < slide.boxes.size(); ++j) {
            const uint64_t from = i == 0 && j == b ? c : 0;
            const uint64_t g = find_text_nocase(slide.boxes[j].text, find_text, from);
            if (g == std::string::npos) continue;
            select_slide(s, false);
            begin_text_edit(static_cast<int32_t>(j), g + find_text.size());
            selection_anchor = static_cast<int64_t>(g);
            request_repaint();
            return;
        }
    }
    message("Buscar", "Find", "Sin coincidencias", "No matches");
}

void MainWindow::change_case() {
    if (active_text_box() == nullptr || window == nullptr) return;
    const char* const items[] = {"UPPERCASE", "lowercase", "Capitalize Each Word"};
    const int32_t choice = kstv_ui_list_dialog(window, "Change Case", items, 3, 0, nullptr);
    if (choice < 0 || choice > 2) return;
    push_undo();
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    box->text = choice == 0 ? upper_case(box->text) : choice == 1 ? lower_case(box->text) : title_case(box->text);
    box->recut_runs();
    caret = clamp_to_char_start(box->text, caret);
    request_repaint();
}

void MainWindow::apply_assist_result() {
    const int32_t op = assist_op;
    if (assist_result.empty() || (op != 5 && op != 10 && op != 11 && op != 13)) return;
    Slide* s = current();
    if (s == nullptr) return;
    push_undo();
    s = current();
    const bool target_valid =
        assist_slide == current_slide && assist_box >= 0 && static_cast<size_t>(assist_box) < s->boxes.size();
    const bool recase = op == 5 || op == 10;
    if (recase && !target_valid) {
        for (TextBox& box : s->boxes) {
            if (box.text.empty()) continue;
            box.text = op == 5 ? title_case(box.text) : sentence_case(box.text);
            box.recut_runs();
        }
        request_repaint();
        return;
    }
    if (target_valid) selected_box = assist_box;
    TextBox* box = active_text_box();
    if (box != nullptr) {
        const size_t old_length = box->text.size();
        box->text = assist_result;
        if (recase && assist_result.size() == old_length) box->recut_runs();
        else box->runs.clear();
    } else {
        TextBox fresh = text_box_at(0.1f, 0.25f, 0.8f, 0.6f, assist_result);
        fresh.font_size = 18;
        s->boxes.push_back(std::move(fresh));
        selected_box = static_cast<int32_t>(s->boxes.size() - 1);
        box = &s->boxes.back();
    }
    selected_shape = selected_picture = text_press_box = -1;
    selected_shapes.clear();
    caret = box->text.size();
    selection_anchor = -1;
    request_repaint();
}

}  // namespace kestova::slides

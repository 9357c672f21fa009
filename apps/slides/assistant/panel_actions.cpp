// The assistant panel's buttons, found by the rectangles of the last paint, and "Apply to slide",
// which writes a case change, bullet list or outline back into the slide.
#include "main_window.hpp"
#include "text_case.hpp"
#include "text_operations.hpp"

namespace kestova::slides {

namespace {

// The ids the panel's painter gives its buttons besides the operations' kinds.
constexpr int32_t kToggle = -1, kApply = -2, kAsk = -3, kAttach = -4, kFirstRemove = -100;

}  // namespace

bool MainWindow::click_assistant_panel(float x, float y) {
    // Looks through a copy, so a handler that leads to assist_hits being rebuilt leaves this
    // loop's range intact.
    for (const AssistHit& hit : std::vector<AssistHit>(assist_hits)) {
        // Right and bottom edges are outside, so a click on an edge shared by two buttons belongs
        // to one of them.
        if (!(hit.left <= x && x < hit.right && hit.top <= y && y < hit.bottom)) continue;
        if (hit.id == kToggle) {
            toggle_assistant_panel();
        } else if (hit.id == kApply) {
            apply_assist_result();
        } else if (hit.id == kAsk) {
            ask_assistant();
        } else if (hit.id == kAttach) {
            pick_attachment();
        } else if (hit.id <= kFirstRemove) {
            // Ids count down from kFirstRemove: -100 is attachment 0, -102 is attachment 2. The
            // bound check covers a button painted before the list shrank.
            const size_t i = static_cast<size_t>(kFirstRemove - hit.id);
            if (i < assist_attachments.size()) {
                assist_attachments.erase(assist_attachments.begin() + static_cast<std::ptrdiff_t>(i));
                request_repaint();
            }
        } else {
            assistant_text_operation(hit.id);
        }
        return true;
    }
    return false;
}

// The checks come before push_undo, so a click that changes nothing adds no undo step.
void MainWindow::apply_assist_result() {
    const int32_t op = assist_op;
    if (assist_result.empty() || !applies_to_slide(op) || current() == nullptr) return;
    push_undo();
    Slide* s = current();
    const bool recase = op == 5 || op == 10;
    // The remembered box counts if its slide is still current and its index still exists.
    const bool target = assist_slide == current_slide && assist_box >= 0 &&
                        static_cast<size_t>(assist_box) < s->boxes.size();
    // With no single box to write to, the case change is worked out again from each box's own
    // text, since assist_result is one string for the whole slide.
    if (recase && !target) {
        for (TextBox& box : s->boxes) {
            if (box.text.empty()) continue;
            const size_t length = box.text.size();
            box.text = op == 5 ? title_case(box.text) : sentence_case(box.text);
            if (box.text.size() == length) box.recut_runs();
            else box.runs.clear();
        }
    } else {
        if (target) selected_box = assist_box;
        TextBox* box = active_text_box();
        if (box == nullptr) {
            TextBox fresh;
            fresh.x = 0.1f;
            fresh.y = 0.25f;
            fresh.w = 0.8f;
            fresh.h = 0.6f;
            fresh.font_size = 18;
            s->boxes.push_back(std::move(fresh));
            selected_box = static_cast<int32_t>(s->boxes.size() - 1);
            // Taken after the push, which may move the boxes in memory.
            box = &s->boxes.back();
        }
        const size_t length = box->text.size();
        box->text = assist_result;
        // Runs survive a case change that keeps the byte count; a list or outline drops them even
        // at equal length.
        if (recase && box->text.size() == length) box->recut_runs();
        else box->runs.clear();
        caret = box->text.size();
        selection_anchor = -1;
    }
    selected_shape = -1;
    selected_shapes.clear();
    request_repaint();
}

}  // namespace kestova::slides

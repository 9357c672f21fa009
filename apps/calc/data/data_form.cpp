// The data form: one record (row) of a list at a time in a form of up to 16 fields, with Previous,
// Next, New and Delete. Edited fields are written straight into their cells (no validation), after
// one undo step taken before the first write of the run.
#include <algorithm>
#include <cstdio>

#include "data_dialogs.hpp"
#include "data_support.hpp"
#include "dialog_form.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kMaxFields = 16;
constexpr int32_t kFieldBytes = 256;  // 255 bytes and the terminating zero

enum Action : int32_t { kStay = 0, kPrevious, kNext, kNew, kDelete, kClose };

}  // namespace

void CellGrid::data_form() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    CellRect range;
    selection_or_region(&range.first_col, &range.first_row, &range.last_col, &range.last_row);
    // Rows past the used range are no records; a whole-column selection ends at the last used row.
    range.last_row = std::max(range.first_row, std::min(range.last_row, used_rect().last_row));
    const int32_t header = range.first_row, first = header + 1;
    if (range.last_row < first) {
        set_status(ui_text(spanish, "data_form_select_header"));
        request_repaint();
        return;
    }
    const int32_t fields = std::min(range.last_col - range.first_col + 1, kMaxFields);
    std::vector<std::string> labels;
    for (int32_t i = 0; i < fields; ++i) {
        std::string label = cell_display_text(range.first_col + i, header);
        labels.push_back((label.empty() ? column_letters(range.first_col + i) : label) + ":");
    }
    int32_t last = range.last_row, current = first;
    bool undo_taken = false;
    const auto take_undo = [&] {
        if (!undo_taken) record_undo();
        undo_taken = true;
    };
    const std::string name = ui_text_c(spanish, "data_form");
    for (;;) {
        current = std::clamp(current, first, last);
        DialogForm form;
        std::vector<std::string> shown;
        for (int32_t i = 0; i < fields; ++i) {
            // What the field shows: the input cut to the buffer. Only a field changed from that is
            // written, so a longer text is never replaced by its own first 255 bytes.
            shown.push_back(utf8_prefix(cell_input(range.first_col + i, current), kFieldBytes - 1));
            form.text(labels[static_cast<size_t>(i)], shown.back(), kFieldBytes);
        }
        form.choice(ui_text_c(spanish, "action"), ui_text_c(spanish, "stay_previous_next_new"),
                    kStay);
        char title[160];
        std::snprintf(title, sizeof title, "%s  %d / %d", name.c_str(), current - header, last - header);
        if (!form.run(window, title, &data_form_dialog)) break;
        if (blocked_by_protection()) break;
        for (int32_t i = 0; i < fields; ++i) {
            const std::string text = form.text_of(static_cast<size_t>(i));
            if (text == shown[static_cast<size_t>(i)]) continue;
            take_undo();
            kstv_sheet_set_cell(sheet, range.first_col + i, current, text.c_str(), nullptr);
        }
        const int32_t action = form.selected(static_cast<size_t>(fields));
        if (action == kClose) break;
        if (action == kPrevious) --current;
        else if (action == kNext) ++current;
        else if (action == kNew) {
            if (last < kMaxRow) current = ++last;
            else set_status(ui_text(spanish, "data_form_end_sheet"));
        } else if (action == kDelete) {
            take_undo();
            for (int32_t i = 0; i < fields; ++i) {
                const int32_t c = range.first_col + i;
                for (int32_t r = current; r < last; ++r) kstv_sheet_set_cell(sheet, c, r, cell_input(c, r + 1).c_str(), nullptr);
                kstv_sheet_set_cell(sheet, c, last, "", nullptr);
            }
            if (--last < first) break;
        }
    }
    set_active_cell(range.first_col, std::clamp(current, first, std::max(first, last)));
    set_status(ui_text_c(spanish, "data_form_title"));
    request_repaint();
}

}  // namespace kestova::calc

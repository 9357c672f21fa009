// The Data Validation dialog (one rule stored on every cell of the selection widened to merges),
// the pick list of a list rule's drop-down button and the input message of the active cell.
#include <algorithm>
#include <cstdio>

#include "data_dialogs.hpp"
#include "data_support.hpp"
#include "dialog_form.hpp"
#include "edit_routines.hpp"
#include "kstv_runtime.h"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Rules are stored per cell; a larger selection stops at the used range instead of holding a
// copy for every empty cell of whole columns.
constexpr int64_t kMaxRuleCells = 100000;

// An unset bound becomes an empty field rather than "0.00", so the form tells no minimum apart
// from a minimum of zero.
std::string bound_text(bool set, double value) {
    if (!set) return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// The list's items split at ";", trimmed of blanks, empty ones dropped.
std::vector<std::string> list_items(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    // The last item has no ";" after it, so end is set to the list's size and start then moves one
    // past it, which ends the loop. "a; ;b" gives "a" and "b"; an empty list takes one pass and
    // adds nothing.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string item = trim_blanks(list.substr(start, end - start));
        if (!item.empty()) items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

}  // namespace

// Fills one form from the rule of the cursor's cell and, once accepted, stores the result on the
// selected cells, replacing whatever rules they had. Fields are read back by position, from 0 for
// the kind to 10 for the error message, so adding or moving a field means renumbering the reads
// below.
void CellGrid::data_validation() {
    if (window == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    if (blocked_by_protection()) return;
    const ValidationRule* current = validation_at(cursor_col, cursor_row);
    // Without a rule on the cell the form starts from the defaults: whole number, no bounds, input
    // message and error alert on.
    const ValidationRule start = current != nullptr ? *current : ValidationRule{};
    DialogForm form;
    form.choice(ui_text_c(spanish, "allow"), ui_text_c(spanish, "whole_number_decimal_list"),
                std::clamp(start.kind, 0, 3));
    // The text is cut to one byte less than the size given to the field; the other text fields
    // follow the same pattern.
    form.text(ui_text_c(spanish, "minimum"), utf8_prefix(bound_text(start.has_min, start.min), 63), 64);
    form.text(ui_text_c(spanish, "maximum"), utf8_prefix(bound_text(start.has_max, start.max), 63), 64);
    form.text(ui_text_c(spanish, "list_separate_with"), utf8_prefix(start.list_items, 255), 256);
    form.check(ui_text_c(spanish, "show_input_message"), start.show_input);
    form.text(ui_text_c(spanish, "input_title"), utf8_prefix(start.input_title, 127), 128);
    form.text(ui_text_c(spanish, "input_message"), utf8_prefix(start.input_message, 255), 256);
    form.check(ui_text_c(spanish, "show_error_alert"), start.show_error);
    form.choice(ui_text_c(spanish, "error_style"), ui_text_c(spanish, "stop_warning_information"),
                std::clamp(start.error_style, 0, 2));
    form.text(ui_text_c(spanish, "error_title"), utf8_prefix(start.error_title, 127), 128);
    form.text(ui_text_c(spanish, "error_message"), utf8_prefix(start.error_message, 255), 256);
    if (!form.run(window, ui_text_c(spanish, "data_validation"), &data_form_dialog)) return;
    // Comes after the cancel return, so a cancelled form adds no snapshot here and does not clear
    // redo_stack.
    record_undo();
    // The copy also carries over file_type, file_operator, the two formulas and allow_blank, which
    // have no field in the form.
    ValidationRule rule = start;  // keeps the in-cell drop-down flag
    rule.kind = std::clamp(form.selected(0), 0, 3);
    // Text that does not parse as a number, such as an empty field, means no bound. The value is
    // then reset to 0, since the old minimum copied from start would otherwise make two rules
    // without a minimum compare unequal.
    rule.has_min = parse_number(form.text_of(1), &rule.min);
    if (!rule.has_min) rule.min = 0;
    rule.has_max = parse_number(form.text_of(2), &rule.max);
    if (!rule.has_max) rule.max = 0;
    rule.list_items = form.text_of(3);
    rule.show_input = form.checked(4);
    rule.input_title = form.text_of(5);
    rule.input_message = form.text_of(6);
    rule.show_error = form.checked(7);
    rule.error_style = std::clamp(form.selected(8), 0, 2);
    rule.error_title = form.text_of(9);
    rule.error_message = form.text_of(10);
    const CellRect sel = selection_rect();
    // The limit counts cells and is itself allowed: 100 columns by 1000 rows are kept whole, while
    // 101 by 1000 are clipped to the used range.
    const CellRect cells =
        rect_cells(sel.first_col, sel.first_row, sel.last_col, sel.last_row) > kMaxRuleCells ? clip_to_used(*this, sel) : sel;
    for (int32_t r = cells.first_row; r <= cells.last_row; ++r)
        for (int32_t c = cells.first_col; c <= cells.last_col; ++c) validations[cell_key(c, r)] = rule;
    request_repaint();
}

// Works only for list rules with at least one non-empty item; for others it returns before the
// pending entry is committed or the active cell changes.
void CellGrid::open_validation_list(int32_t col, int32_t row) {
    if (window == nullptr || sheet == nullptr) return;
    const ValidationRule* rule = validation_at(col, row);
    if (rule == nullptr || rule->kind != 2) return;
    // The items are copies, so nothing after this line depends on the rule pointer staying valid.
    const std::vector<std::string> items = list_items(rule->list_items);
    if (items.empty()) return;
    // commit_edit writes to the cursor's cell, so an open entry has to be committed before the
    // active cell changes.
    if (!commit_pending_entry(*this)) return;
    set_active_cell(col, row);
    std::vector<const char*> texts;
    // These pointers lead into the strings of items, which must stay unchanged until the dialog
    // returns.
    for (const std::string& item : items) texts.push_back(item.c_str());
    const int32_t chosen = data_list_dialog(window, ui_text_c(spanish, "choose_value"), texts.data(),
                                            static_cast<int32_t>(texts.size()));
    // An index outside the list writes nothing, and protection is checked only after a valid
    // choice.
    if (chosen >= 0 && chosen < static_cast<int32_t>(items.size()) && !blocked_by_protection()) {
        kstv_error err{};
        if (kstv_sheet_set_cell(sheet, col, row, items[static_cast<size_t>(chosen)].c_str(), &err) != KSTV_OK)
            kstv_log_warn("calc", err.message);
    }
    request_repaint();
}

std::string CellGrid::validation_input_text() const {
    const ValidationRule* rule = validations.empty() ? nullptr : validation_at(cursor_col, cursor_row);
    if (rule == nullptr || !rule->show_input) return {};
    // Title "Age" and message "0 to 120" give "Age: 0 to 120"; with only one of them set, that one
    // is shown without the colon.
    if (!rule->input_title.empty() && !rule->input_message.empty()) return rule->input_title + ": " + rule->input_message;
    return rule->input_title.empty() ? rule->input_message : rule->input_title;
}

}  // namespace kestova::calc

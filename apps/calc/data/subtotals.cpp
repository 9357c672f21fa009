// Subtotal: a summary row with SUBTOTAL formulas below every run of equal keys in the change column
// and a grand total below the last, optionally after removing the summary rows of an earlier run
// and with a page break after each summary row. The data are taken as sorted already.
#include <algorithm>

#include "data_dialogs.hpp"
#include "data_routines.hpp"
#include "data_support.hpp"
#include "dialog_form.hpp"
#include "page_setup.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

struct SubtotalGroup {
    int32_t first = 0, last = 0;
    std::string key;
};

// SUBTOTAL's function numbers in the order of the "Use function" list.
constexpr int32_t kFunctionNumbers[] = {9, 3, 1, 4, 5, 6};

bool is_old_summary_row(const CellGrid& g, const CellRect& block, int32_t row) {
    for (int32_t c = block.first_col; c <= block.last_col; ++c) {
        const std::string input = g.cell_input(c, row);
        if (input.size() > 8 && input.compare(0, 9, "=SUBTOTAL") == 0) return true;
    }
    return false;
}

void write(CellGrid& g, int32_t col, int32_t row, const std::string& text) {
    kstv_sheet_set_cell(g.sheet, col, row, text.c_str(), nullptr);
}

}  // namespace

std::string subtotal_range_ref(int32_t col, int32_t first_row, int32_t last_row) {
    return a1_reference(col, first_row) + ":" + a1_reference(col, last_row);
}

void CellGrid::subtotal() {
    if (sheet == nullptr || window == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    // Rows past the used range are empty: a whole-column selection ends at the last used row.
    CellRect block = clip_to_used(*this, selection_rect());
    if (block.empty() || block.last_row <= block.first_row) {
        set_status(ui_text(spanish, "subtotal_selection_too_small"));
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    std::vector<std::string> names;
    for (int32_t c = block.first_col; c <= block.last_col; ++c) names.push_back(column_choice_name(*this, c, block.first_row, ','));
    const auto width = static_cast<int32_t>(names.size());
    DialogForm form;
    form.choice(ui_text_c(spanish, "at_each_change_in"), join_choices(names), 0);
    form.choice(ui_text_c(spanish, "use_function"), ui_text_c(spanish, "sum_count_average_max_min"), 0);
    form.check(ui_text_c(spanish, "replace_current_subtotals"), true);
    form.check(ui_text_c(spanish, "page_break_between_groups"), false);
    // Shown as other spreadsheets show it; summary rows always go below their groups.
    form.check(ui_text_c(spanish, "summary_below_data"), true);
    if (!form.run(window, "Subtotal", &data_form_dialog)) return;
    const int32_t change_col = block.first_col + std::clamp(form.selected(0), 0, width - 1);
    const int32_t function = kFunctionNumbers[std::clamp(form.selected(1), 0, 5)];
    const bool replace = form.checked(2), page_breaks = form.checked(3);

    DialogForm targets_form;
    for (int32_t i = 0; i < width; ++i) targets_form.check(names[static_cast<size_t>(i)], i == width - 1);
    if (!targets_form.run(window, ui_text_c(spanish, "add_subtotal_to"), &data_form_dialog)) return;
    std::vector<int32_t> targets;
    for (int32_t i = 0; i < width; ++i)
        if (targets_form.checked(static_cast<size_t>(i))) targets.push_back(block.first_col + i);
    if (targets.empty()) {
        set_status(ui_text(spanish, "subtotal_no_columns_selected"));
        request_repaint();
        return;
    }

    record_undo();
    if (replace) {
        std::vector<int32_t> old_rows;
        for (int32_t r = block.first_row + 1; r <= block.last_row; ++r)
            if (is_old_summary_row(*this, block, r)) old_rows.push_back(r);
        for (auto it = old_rows.rbegin(); it != old_rows.rend(); ++it) delete_row_at(*it);
        block.last_row -= static_cast<int32_t>(old_rows.size());
        if (block.last_row <= block.first_row) {
            request_repaint();
            return;
        }
    }

    std::vector<SubtotalGroup> groups;
    for (int32_t r = block.first_row + 1; r <= block.last_row; ++r) {
        std::string key = cell_input(change_col, r);
        if (groups.empty() || key != groups.back().key) groups.push_back({r, r, std::move(key)});
        else groups.back().last = r;
    }
    const auto not_enough_rows = [this] {
        set_status(ui_text(spanish, "subtotal_not_enough_rows"));
        request_repaint();
    };
    // Every summary row and the grand total must fit on the sheet; nothing is written past its end.
    const int64_t grand_row = static_cast<int64_t>(block.last_row) + static_cast<int64_t>(groups.size()) + 1;
    if (grand_row > kMaxRow) return not_enough_rows();

    const std::string prefix = "=SUBTOTAL(" + std::to_string(function) + ",";
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const int32_t at = it->last + 1;
        if (!insert_row_at(at)) return not_enough_rows();
        // The summary labels are sheet content, not screen texts.
        const std::string key = it->key.empty() ? std::string(spanish_text("(blank)", "(vacío)")) : it->key;
        write(*this, change_col, at, key + " Total");
        for (int32_t c : targets) write(*this, c, at, prefix + subtotal_range_ref(c, it->first, it->last) + ")");
    }
    const auto grand = static_cast<int32_t>(grand_row);
    if (!insert_row_at(grand)) return not_enough_rows();
    write(*this, change_col, grand, spanish_text("Grand Total", "Total general"));
    for (int32_t c : targets) {
        std::string formula = prefix;
        for (size_t i = 0; i < groups.size(); ++i) {
            const auto shift = static_cast<int32_t>(i);
            if (i > 0) formula += ",";
            formula += subtotal_range_ref(c, groups[i].first + shift, groups[i].last + shift);
        }
        write(*this, c, grand, formula + ")");
    }
    if (page_breaks)
        for (size_t i = 0; i < groups.size(); ++i)
            add_page_break(row_breaks, groups[i].last + static_cast<int32_t>(i) + 1);
    set_status(ui_text(spanish, "subtotal_added_data_assumed"));
    request_repaint();
}

}  // namespace kestova::calc

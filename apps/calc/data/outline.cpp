// Auto Outline (a row group over the filled rows above every row holding a total formula) and
// Clear Outline. Neither takes an undo step; groups are only added, never merged.
#include <algorithm>

#include "data_routines.hpp"
#include "data_support.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// A formula of the row, within the columns, naming one of the total functions anywhere (a plain
// substring test: SUMIF, COUNTIFS and MINUTE count too).
bool has_summary_formula(const CellGrid& g, int32_t first_col, int32_t last_col, int32_t row) {
    static const char* const kWords[] = {"SUBTOTAL", "SUM", "TOTAL", "AVERAGE", "COUNT", "MAX", "MIN"};
    for (int32_t c = first_col; c <= last_col; ++c) {
        if (kstv_sheet_cell_kind(g.sheet, c, row) != 3) continue;
        std::string input = g.cell_input(c, row);
        for (char& ch : input)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        for (const char* word : kWords)
            if (input.find(word) != std::string::npos) return true;
    }
    return false;
}

bool row_is_empty(const CellGrid& g, int32_t first_col, int32_t last_col, int32_t row) {
    for (int32_t c = first_col; c <= last_col; ++c)
        if (!g.cell_input(c, row).empty()) return false;
    return true;
}

}  // namespace

int32_t outline_level(const std::vector<OutlineGroup>& groups, int32_t first, int32_t last) {
    int32_t level = 0;
    for (const OutlineGroup& g : groups)
        if (g.first <= first && g.last >= last) level = std::max(level, g.level);
    return std::clamp(level + 1, 1, 7);
}

void CellGrid::auto_outline() {
    if (sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    CellRect range = selection_rect();
    if (range.first_col == range.last_col && range.first_row == range.last_row) {
        const CellRect used = used_rect();
        if (used.empty()) {
            set_status(ui_text(spanish, "nothing_to_outline"));
            request_repaint();
            return;
        }
        range = used;
    }
    // Rows and columns past the used range are empty: they close a run and make no group.
    const CellRect scan = clip_to_used(*this, range);
    int64_t made = 0;
    int32_t run_start = -1;
    for (int32_t r = scan.first_row; !scan.empty() && r <= scan.last_row; ++r) {
        if (has_summary_formula(*this, scan.first_col, scan.last_col, r)) {
            if (run_start >= 0) {
                row_groups.push_back(OutlineGroup{run_start, r - 1, 1, false});
                ++made;
            }
            run_start = -1;
        } else if (!row_is_empty(*this, scan.first_col, scan.last_col, r)) {
            if (run_start < 0) run_start = r;
        } else {
            run_start = -1;
        }
    }
    if (made > 0) {
        set_status(std::string(ui_text_c(spanish, "auto_outline")) + std::to_string(made) +
                   ui_text_c(spanish, "groups"));
        row_slots.clear();
    } else {
        set_status(ui_text(spanish, "no_summary_rows"));
    }
    request_repaint();
}

void CellGrid::clear_outline() {
    if (!row_groups.empty() || !col_groups.empty()) {
        row_groups.clear();
        col_groups.clear();
        row_slots.clear();
        set_status(ui_text(spanish, "outline_cleared"));
    } else {
        set_status(ui_text(spanish, "no_outline_to_clear"));
    }
    request_repaint();
}

}  // namespace kestova::calc

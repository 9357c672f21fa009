// The Standard Filter (up to three conditions joined by AND or OR) and the Advanced Filter (a
// criteria range on the sheet, unique records, in place or copied elsewhere). Filtering in place
// fills the filter-hidden rows and replaces any AutoFilter; only the copy is one undo step.
#include <algorithm>
#include <unordered_set>

#include "criteria.hpp"
#include "data_dialogs.hpp"
#include "data_support.hpp"
#include "dialog_form.hpp"
#include "edit_routines.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

struct FilterCondition {
    int32_t column = 0;
    std::string criterion;
};

const char* const kOperators[] = {"=", "<>", ">", ">=", "<", "<="};

void add_filter_condition(std::vector<FilterCondition>& list, int32_t first_col, int32_t last_col, int32_t field,
                          int32_t condition, const std::string& value) {
    if (field <= 0) return;
    const int64_t column = static_cast<int64_t>(first_col) + field - 1;
    if (column > last_col) return;
    list.push_back({static_cast<int32_t>(column), kOperators[std::clamp(condition, 0, 5)] + trim_criterion(value)});
}

bool cell_meets(const CellGrid& g, const std::string& criterion, int32_t col, int32_t row) {
    const bool numeric = g.cell_is_numeric(col, row);
    return advanced_criterion_match(criterion, g.cell_display_text(col, row), numeric,
                                    numeric ? kstv_sheet_cell_number(g.sheet, col, row) : 0.0);
}

bool row_passes_condition(const CellGrid& g, const FilterCondition& condition, int32_t row) {
    return cell_meets(g, condition.criterion, condition.column, row);
}

// The filter range of a table, the set in force and the AutoFilter off.
void hide_in_place(CellGrid& g, const CellRect& table, LineRuns hidden) {
    g.filtered_rows = std::move(hidden);
    g.autofilter_range = FilterRange{table.first_col, table.last_col, table.first_row, table.last_row};
    g.filter_active = true;
    g.autofilter_on = false;
    g.autofilter_criteria.clear();
}

// The criteria range against the list: pairs of (criteria column, list column) whose headers name
// the same text, and the rows below the criteria header.
struct Criteria {
    bool given = false;
    CellRect range;
    std::vector<std::pair<int32_t, int32_t>> pairs;
};

bool row_matches_criteria(const CellGrid& g, const Criteria& criteria, int32_t row) {
    if (!criteria.given || criteria.pairs.empty()) return true;
    for (int32_t cr = criteria.range.first_row + 1; cr <= criteria.range.last_row; ++cr) {
        bool all = true;
        for (const auto& [criteria_col, list_col] : criteria.pairs)
            if (!cell_meets(g, g.cell_display_text(criteria_col, cr), list_col, row)) {
                all = false;
                break;
            }
        if (all) return true;
    }
    return false;
}

std::string row_key_text(const CellGrid& g, const CellRect& list, int32_t row) {
    std::string key;
    for (int32_t c = list.first_col; c <= list.last_col; ++c) {
        key += g.cell_display_text(c, row);
        key += '\x1F';
    }
    return key;
}

bool blank(const std::string& text) { return trim_criterion(text).empty(); }

bool read_range(const CellGrid& g, const std::string& text, CellRect* out) {
    return g.parse_range(text, &out->first_col, &out->first_row, &out->last_col, &out->last_row);
}

}  // namespace

void CellGrid::standard_filter() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    CellRect table;
    selection_or_region(&table.first_col, &table.first_row, &table.last_col, &table.last_row);
    if (table.first_row >= table.last_row) {
        set_status(ui_text(spanish, "standard_filter_select_header"));
        request_repaint();
        return;
    }
    // Rows past the used range are empty; the table keeps them, the scan below stops there.
    std::vector<std::string> names{ui_text_c(spanish, "none")};
    const CellRect used = clip_to_used(*this, table);
    for (int32_t c = table.first_col; c <= std::max(table.first_col, used.last_col); ++c) {
        std::string name = cell_display_text(c, table.first_row);
        if (name.empty()) name = column_letters(c);
        std::replace(name.begin(), name.end(), ';', ',');
        names.push_back(name);
    }
    const std::string fields = join_choices(names);
    const char* const conditions = "=;<>;>;>=;<;<=";
    const char* const joins = ui_text_c(spanish, "and_or");
    DialogForm form;
    for (int32_t k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        form.choice(ui_text_c(spanish, "field") + n + ":", fields, k == 0 ? 1 : 0);
        form.choice(ui_text_c(spanish, "condition") + n + ":", conditions, 0);
        form.text(ui_text_c(spanish, "value") + n + ":", "", 64);
        if (k < 2) form.choice(ui_text_c(spanish, "operator"), joins, 0);
    }
    if (!form.run(window, ui_text_c(spanish, "standard_filter"), &data_form_dialog)) return;
    std::vector<FilterCondition> list;
    for (size_t k = 0; k < 3; ++k)
        add_filter_condition(list, table.first_col, table.last_col, form.selected(k * 4), form.selected(k * 4 + 1),
                             form.text_of(k * 4 + 2));
    if (list.empty()) {
        set_status(ui_text(spanish, "standard_filter_no_conditions"));
        request_repaint();
        return;
    }
    // The operators of the form's first two rows join the conditions that remain, left to right.
    const int32_t join1 = form.selected(3), join2 = form.selected(7);
    const auto row_result = [&](int32_t r) {
        bool result = row_passes_condition(*this, list[0], r);
        for (size_t i = 1; i < list.size(); ++i) {
            const bool next = row_passes_condition(*this, list[i], r);
            result = (i == 1 ? join1 : join2) == 1 ? (result || next) : (result && next);
        }
        return result;
    };
    LineRuns hidden;
    int64_t shown = 0;
    // Past the used range every row shows the same empty cells: the first of them answers for all.
    const int32_t scan_last = std::min(table.last_row, std::max(used.last_row, table.first_row));
    for (int32_t r = table.first_row + 1; r <= scan_last; ++r) {
        if (row_result(r)) ++shown;
        else hidden.insert(r);
    }
    if (table.last_row > scan_last) {
        if (row_result(scan_last + 1)) shown += static_cast<int64_t>(table.last_row) - scan_last;
        else hidden.insert(scan_last + 1, table.last_row);
    }
    hide_in_place(*this, table, std::move(hidden));
    set_status(std::string(ui_text_c(spanish, "standard_filter_label")) + std::to_string(shown) +
               ui_text_c(spanish, "rows_suffix"));
    request_repaint();
}

void CellGrid::show_advanced_filter() {
    if (window == nullptr || sheet == nullptr) return;
    if (!commit_pending_entry(*this)) return;
    DialogForm form;
    form.text(ui_text_c(spanish, "list_range"), rect_reference(selection_rect()), 64);
    form.text(ui_text_c(spanish, "criteria_range"), "", 64);
    form.text(ui_text_c(spanish, "copy_to_optional"), "", 64);
    form.check(ui_text_c(spanish, "unique_records_only"), false);
    if (!form.run(window, ui_text_c(spanish, "advanced_filter"), &data_form_dialog)) return;
    run_advanced_filter(form.text_of(0), form.text_of(1), form.text_of(2), form.checked(3));
}

void CellGrid::run_advanced_filter(const std::string& list_text, const std::string& criteria_text,
                                   const std::string& copy_text, bool unique) {
    if (sheet == nullptr) return;
    CellRect list;
    if (!read_range(*this, list_text, &list)) {
        set_status(ui_text(spanish, "invalid_list_range"));
        request_repaint();
        return;
    }
    Criteria criteria;
    if (!blank(criteria_text)) {
        if (!read_range(*this, criteria_text, &criteria.range)) {
            set_status(ui_text(spanish, "invalid_criteria_range"));
            request_repaint();
            return;
        }
        criteria.given = true;
        const CellRect header = clip_to_used(*this, criteria.range);
        const CellRect list_header = clip_to_used(*this, list);
        for (int32_t c = criteria.range.first_col; c <= header.last_col; ++c) {
            const std::string name = ascii_lower(cell_display_text(c, criteria.range.first_row));
            if (name.empty()) continue;
            for (int32_t lc = list.first_col; lc <= list_header.last_col; ++lc)
                if (ascii_lower(cell_display_text(lc, list.first_row)) == name) {
                    criteria.pairs.emplace_back(c, lc);
                    break;
                }
        }
        // Criteria rows past the used range are empty and match every row, like the first of them.
        if (criteria.range.last_row > std::max(header.last_row, criteria.range.first_row))
            criteria.range.last_row = std::max(header.last_row, criteria.range.first_row) + 1;
    }
    bool copy = !blank(copy_text);
    int32_t dest_col = 0, dest_row = 0;
    if (copy && kstv_compute_parse_ref(trim_criterion(copy_text).c_str(), &dest_col, &dest_row) != KSTV_OK) {
        set_status(ui_text(spanish, "invalid_copy_to"));
        request_repaint();
        return;
    }
    // Rows past the used range hold only empty cells: they are tested once, as the first of them,
    // and the ones that pass are counted, not listed.
    const CellRect scan = clip_to_used(*this, list);
    const int32_t scan_last = scan.empty() ? list.first_row : std::max(scan.last_row, list.first_row);
    std::vector<int32_t> passing;
    LineRuns hidden;
    std::unordered_set<std::string> seen;
    auto passes = [&](int32_t r) {
        if (!row_matches_criteria(*this, criteria, r)) return false;
        return !unique || seen.insert(row_key_text(*this, list, r)).second;
    };
    for (int32_t r = list.first_row + 1; r <= scan_last; ++r) {
        if (passes(r)) passing.push_back(r);
        else hidden.insert(r);
    }
    int64_t empty_passing = 0;
    if (list.last_row > scan_last) {
        const bool empty_passes = passes(scan_last + 1);
        if (empty_passes) empty_passing = unique ? 1 : static_cast<int64_t>(list.last_row) - scan_last;
        if (!copy && (!empty_passes || unique)) hidden.insert(scan_last + 1 + (empty_passes ? 1 : 0), list.last_row);
    }
    if (!copy) {
        hide_in_place(*this, list, std::move(hidden));
        set_status(ui_text(spanish, "advanced_filter_applied"));
        request_repaint();
        return;
    }
    if (blocked_by_protection()) return;
    // Every passing row is read before anything is written, so a destination that overlaps the
    // list copies the rows as they were. Columns past the used range are empty.
    const CellRect used = used_rect();
    const int32_t width = list.last_col - list.first_col + 1;
    const int32_t read_width = std::clamp(used.last_col - list.first_col + 1, 0, width);
    std::vector<std::vector<std::string>> rows;
    auto read_row = [&](int32_t r) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int32_t c = 0; c < read_width; ++c) row.push_back(cell_input(list.first_col + c, r));
    };
    read_row(list.first_row);
    for (int32_t r : passing) read_row(r);
    record_undo();
    kstv_error err{};
    // An empty text is written only where the destination may hold something: cells past the
    // used range are empty already.
    const auto write_row = [&](int64_t r, const std::vector<std::string>* row) {
        for (int32_t c = 0; c < width; ++c) {
            const int64_t col = static_cast<int64_t>(dest_col) + c;
            if (col > kMaxCol) break;
            const bool has = row != nullptr && static_cast<size_t>(c) < row->size();
            if (!has && (col > used.last_col || r > used.last_row)) continue;
            kstv_sheet_set_cell(sheet, static_cast<int32_t>(col), static_cast<int32_t>(r),
                                has ? (*row)[static_cast<size_t>(c)].c_str() : "", &err);
        }
    };
    int64_t r = dest_row;
    for (const auto& row : rows) {
        if (r > kMaxRow) break;
        write_row(r++, &row);
    }
    for (int64_t k = 0; k < empty_passing && r <= std::min<int64_t>(kMaxRow, used.last_row); ++k) write_row(r++, nullptr);
    set_status(ui_text(spanish, "advanced_filter_copied"));
    request_repaint();
}

}  // namespace kestova::calc

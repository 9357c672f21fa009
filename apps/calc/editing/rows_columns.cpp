// Row and column insertion and deletion: the engine moves the cells and their formulas; every
// structure the grid keys by row or column moves here, in shift_cell_maps.
#include <algorithm>

#include "cell_grid.hpp"
#include "edit_routines.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The coordinate of a key on the axis, and the key with that coordinate replaced.
int32_t key_line(uint64_t key, uint8_t axis) { return axis == 0 ? key_row(key) : key_col(key); }
// Axis 0 means rows and axis 1 columns, here and in the functions below; the other coordinate of
// the key is kept.
uint64_t with_line(uint64_t key, uint8_t axis, int32_t line) {
    return axis == 0 ? cell_key(key_col(key), line) : cell_key(line, key_row(key));
}

// Rebuilds a per-cell map into a fresh one with the point rule on each key. The entries' nodes
// are carried over with their new keys, so nothing is allocated, copied or freed but the
// dropped entries.
template <class Map>
void shift_keyed(Map& map, uint8_t axis, int32_t index, int32_t count, int32_t limit) {
    if (map.empty()) return;
    // A second map is needed because keys would collide in place: an entry moving from row 3 to 4
    // could meet the one at row 4 that has not moved yet.
    Map moved;
    // Set before reserve, which sizes the table by it. No more than map.size() entries arrive, so
    // the inserts cause no rehash.
    moved.max_load_factor(1.0f);
    moved.reserve(map.size());
    for (auto it = map.begin(); it != map.end();) {
        // The iterator steps on before the node is taken out, since extract invalidates iterators
        // to that element.
        auto node = map.extract(it++);
        int32_t line = 0;
        // Leaving the loop body here destroys the node, and with it the entry of a deleted or
        // pushed off line.
        if (!shift_point(key_line(node.key(), axis), index, count, limit, &line)) continue;
        node.key() = with_line(node.key(), axis, line);
        moved.insert(std::move(node));
    }
    map.swap(moved);
}

template <class Ordered>
void shift_lines(Ordered& map, int32_t index, int32_t count, int32_t limit) {
    if (map.empty()) return;
    Ordered moved;
    for (auto& [line, value] : map) {
        int32_t to = 0;
        // Surviving lines keep their order, so each one belongs at the end, which makes the hint
        // exact. Only the values are moved over, under new keys.
        if (shift_point(line, index, count, limit, &to)) moved.emplace_hint(moved.end(), to, std::move(value));
    }
    map.swap(moved);
}

// The span rule with the grid's edge: false when the span is gone (wholly deleted or pushed off).
bool shift_clamped(int32_t& first, int32_t& last, int32_t index, int32_t count, int32_t limit) {
    // Both ends are changed through the references, possibly even when the result is false, so a
    // caller must then drop the span or its owner.
    if (!shift_span(first, last, index, count)) return false;
    if (first >= limit) return false;
    // A span moved from 7..9 to 8..10 on an axis of 10 lines ends as 8..9. Moved to 10..11 it
    // would have been dropped above.
    last = std::min(last, limit - 1);
    return true;
}

// A formula kept beside the cells, its references moved by the edit of sheet `sheet`; the text
// as it was when the engine cannot move it.
void shift_formula(std::string& formula, const std::string& sheet, bool on_sheet, uint8_t axis, int32_t index,
                   int32_t count) {
    if (formula.empty()) return;
    // The engine is asked twice, first without a buffer for the length and then for the text. The
    // formula is replaced only after both calls succeed.
    size_t len = 0;
    if (kstv_formula_shift_for_edit(formula.c_str(), sheet.c_str(), on_sheet ? 1 : 0, axis == 1 ? 1 : 0, index, count,
                                    nullptr, &len) != KSTV_OK)
        return;
    std::string out(len, '\0');
    if (kstv_formula_shift_for_edit(formula.c_str(), sheet.c_str(), on_sheet ? 1 : 0, axis == 1 ? 1 : 0, index, count,
                                    out.data(), &len) != KSTV_OK)
        return;
    // The second call may report a shorter length, so the text is cut to it.
    out.resize(len);
    formula = std::move(out);
}

// The formulas of the validations Calc keeps as a workbook gave them (their lists' ranges, their
// bounds' references).
void shift_validation_formulas(std::unordered_map<uint64_t, ValidationRule>& rules, const std::string& sheet,
                               bool on_sheet, uint8_t axis, int32_t index, int32_t count) {
    for (auto& [key, rule] : rules) {
        // Validations of other kinds keep their fields as they are; an empty formula of this kind
        // is passed over by shift_formula.
        if (rule.kind != 4) continue;
        shift_formula(rule.formula1, sheet, on_sheet, axis, index, count);
        shift_formula(rule.formula2, sheet, on_sheet, axis, index, count);
    }
}

}  // namespace

// Brings the grid's own structures in line after the engine has moved the cells. A positive count
// inserts lines before index and a negative one deletes from index on: (0, 5, -3) removes rows 5
// to 7. It must run once for each successful engine edit, or formats, notes and sizes end up
// beside the wrong cells.
void CellGrid::shift_cell_maps(uint8_t axis, int32_t index, int32_t count) {
    if (count == 0 || index < 0) return;
    // The number of lines on the axis, so the last valid line is limit - 1.
    const int32_t limit = axis_limit(axis);

    // A map keyed by cell has to be listed here; one left out would keep its entries at the old
    // positions.
    shift_keyed(number_formats, axis, index, count, limit);
    shift_keyed(decimals, axis, index, count, limit);
    shift_keyed(custom_formats, axis, index, count, limit);
    shift_keyed(cell_styles, axis, index, count, limit);
    shift_keyed(hyperlinks, axis, index, count, limit);
    shift_keyed(validations, axis, index, count, limit);
    shift_keyed(notes, axis, index, count, limit);
    shift_keyed(note_authors, axis, index, count, limit);
    // Formulas of this sheet's validations and of other sheets' that read this sheet.
    if (active_sheet >= 0 && active_sheet < static_cast<int32_t>(sheets.size())) {
        const std::string& name = sheets[static_cast<size_t>(active_sheet)]->name;
        // The flag tells the engine whether the formula sits on the edited sheet. The other
        // sheets' rules keep their cells, and only their formulas are moved.
        shift_validation_formulas(validations, name, true, axis, index, count);
        for (size_t i = 0; i < sheets.size(); ++i)
            if (static_cast<int32_t>(i) != active_sheet)
                shift_validation_formulas(sheets[i]->validations, name, false, axis, index, count);
    }

    // Heights, widths and whole-line layers are keyed by one line number, so an edit touches only
    // those of its own axis.
    if (axis == 0) {
        shift_lines(row_heights, index, count, limit);
        shift_lines(style_layers.rows, index, count, limit);
        shift_lines(format_layers.rows, index, count, limit);
    } else {
        shift_lines(col_widths, index, count, limit);
        shift_lines(style_layers.cols, index, count, limit);
        shift_lines(format_layers.cols, index, count, limit);
    }

    if (!merges.empty()) {
        std::unordered_map<uint64_t, MergeRange> moved;
        moved.max_load_factor(1.0f);
        moved.reserve(merges.size());
        for (auto it = merges.begin(); it != merges.end();) {
            auto node = merges.extract(it++);
            // The merge lives in the extracted node, so changing it through these references needs
            // no copy.
            MergeRange& m = node.mapped();
            int32_t& first = axis == 0 ? m.first_row : m.first_col;
            int32_t& last = axis == 0 ? m.last_row : m.last_col;
            if (!shift_clamped(first, last, index, count, limit)) continue;
            // A merge reduced to one cell is dropped: A1:A2 without row 2 would cover A1 alone.
            if (m.first_col == m.last_col && m.first_row == m.last_row) continue;
            // Merges are keyed by their top left cell, which the shift may have moved.
            node.key() = cell_key(m.first_col, m.first_row);
            moved.insert(std::move(node));
        }
        merges.swap(moved);
    }

    cf_rules.erase(std::remove_if(cf_rules.begin(), cf_rules.end(),
                                  [&](CfRule& rule) {
                                      int32_t& first = axis == 0 ? rule.first_row : rule.first_col;
                                      int32_t& last = axis == 0 ? rule.last_row : rule.last_col;
                                      return !shift_clamped(first, last, index, count, limit);
                                  }),
                   cf_rules.end());
    cf_cache.clear();

    if (autofilter_on) {
        int32_t& first = axis == 0 ? autofilter_range.header_row : autofilter_range.first_col;
        int32_t& last = axis == 0 ? autofilter_range.last_row : autofilter_range.last_col;
        // When the whole range is gone the filter is switched off together with its criteria.
        if (!shift_clamped(first, last, index, count, limit)) {
            autofilter_on = false;
            autofilter_criteria.clear();
        } else if (axis == 1) {
            // The criteria are keyed by column, so a row edit leaves them alone.
            shift_lines(autofilter_criteria, index, count, limit);
        }
    }

    for (Chart& chart : charts) {
        int32_t& first = axis == 0 ? chart.first_row : chart.first_col;
        int32_t& last = axis == 0 ? chart.last_row : chart.last_col;
        // Unlike merges, a chart survives the loss of its lines. With rows 4 to 8 deleted, a chart
        // on exactly those rows collapses onto row 4.
        if (!shift_span(first, last, index, count)) {
            first = last = std::min(index, limit - 1);
        } else {
            // A chart pushed over the edge is held on the last line and not dropped.
            first = std::min(first, limit - 1);
            last = std::min(last, limit - 1);
        }
    }

    for (DrawObject& object : objects) {
        int32_t& anchor = axis == 0 ? object.row : object.col;
        // Widened so that adding the count cannot overflow before the clamp.
        int64_t a = anchor;
        if (count > 0) {
            if (a >= index) a += count;
        } else if (a >= index) {
            // An anchor on a deleted line goes to the first line after the gap. Deleting 3 lines
            // at 5 sends anchor 6 to 5, as 6 < 5 + 3, and anchor 9 to 6.
            a = a < static_cast<int64_t>(index) - count ? index : a + count;
        }
        anchor = static_cast<int32_t>(std::clamp<int64_t>(a, 0, limit - 1));
    }

    std::vector<int32_t>& breaks = axis == 0 ? row_breaks : col_breaks;
    std::vector<int32_t> kept;
    kept.reserve(breaks.size());
    for (int32_t line : breaks) {
        int32_t to = 0;
        if (shift_point(line, index, count, limit, &to)) kept.push_back(to);
    }
    // Leaves the breaks ascending and without duplicates, whatever order they came in.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    breaks.swap(kept);

    (axis == 0 ? hidden_rows : hidden_cols).shift(index, count, limit);
    if (axis == 0) filtered_rows.shift(index, count, limit);  // a filter hides its rows where they move
    if (axis == 0) row_slots.clear();
    else col_slots.clear();
}

bool CellGrid::tail_lines_empty(uint8_t axis, int32_t count) const {
    if (count <= 0) return true;
    const int64_t first = static_cast<int64_t>(axis_limit(axis)) - count;  // first line pushed off
    // Starting at -1, an axis without used cells compares below the first line pushed off.
    int32_t max_col = -1, max_row = -1;
    kstv_sheet_used_bounds(sheet, &max_col, &max_row, nullptr);
    if ((axis == 0 ? max_row : max_col) >= first) return false;
    // Looks at each key in turn, because these maps are not sorted by line.
    const auto clear = [&](const auto& map) {
        for (const auto& entry : map)
            if (key_line(entry.first, axis) >= first) return false;
        return true;
    };
    // Formats, links, validations and notes count as content too, so a line without values can
    // still block the insertion.
    if (!clear(number_formats) || !clear(decimals) || !clear(custom_formats) || !clear(cell_styles) ||
        !clear(hyperlinks) || !clear(validations) || !clear(notes))
        return false;
    const auto& layers = axis == 0 ? style_layers.rows : style_layers.cols;
    const auto& formats = axis == 0 ? format_layers.rows : format_layers.cols;
    // These layers are ordered by line, so the last key alone decides.
    return (layers.empty() || layers.rbegin()->first < first) && (formats.empty() || formats.rbegin()->first < first);
}

// Inserts in the engine first and moves the grid's structures only if that succeeded, so the two
// stay in step. It takes no undo record and checks no protection; the caller has to do both.
bool CellGrid::insert_lines(uint8_t axis, int32_t at, int32_t count) {
    if (sheet == nullptr || count < 1 || at < 0 || at >= axis_limit(axis)) return false;
    // Refused before anything moves, so a false result here leaves cells and maps untouched.
    if (!tail_lines_empty(axis, count)) return false;
    const kstv_result done = axis == 0 ? kstv_sheet_insert_rows(sheet, at, count) : kstv_sheet_insert_cols(sheet, at, count);
    if (done != KSTV_OK) return false;
    shift_cell_maps(axis, at, count);
    return true;
}

// The counterpart of insert_lines, with the same duties for its caller. No tail test is needed,
// because a deletion pushes nothing off the end.
bool CellGrid::delete_lines(uint8_t axis, int32_t at, int32_t count) {
    if (sheet == nullptr || count < 1 || at < 0 || at >= axis_limit(axis)) return false;
    const kstv_result done = axis == 0 ? kstv_sheet_delete_rows(sheet, at, count) : kstv_sheet_delete_cols(sheet, at, count);
    if (done != KSTV_OK) return false;
    // The negative count is what marks a deletion for shift_cell_maps.
    shift_cell_maps(axis, at, -count);
    return true;
}

bool CellGrid::insert_row_at(int32_t row) { return row >= 0 && row <= kMaxRow && insert_lines(0, row, 1); }

bool CellGrid::delete_row_at(int32_t row) { return row >= 0 && row <= kMaxRow && delete_lines(0, row, 1); }

namespace {

// The common frame of the four commands; `insert` picks the count rule.
void line_command(CellGrid& g, uint8_t axis, bool insert) {
    if (g.sheet == nullptr) return;
    if (g.blocked_by_protection()) return;
    g.commit_edit();
    const CellRect band = g.selection_rect();
    const int32_t first = axis == 0 ? band.first_row : band.first_col;
    const int32_t last = axis == 0 ? band.last_row : band.last_col;
    const int32_t max_line = axis == 0 ? kMaxRow : kMaxCol;
    int64_t count = static_cast<int64_t>(last) - first + 1;
    if (insert) {
        // Otherwise the request would be for as many lines as the axis has, which could never fit
        // beside any content.
        if (first == 0 && last >= max_line) count = 1;  // a whole column or row is selected
        // Keeps the count between 1 and the lines after first. With max_line 99, a selection of 97
        // to 99 inserts min(3, 2) = 2 lines; starting at 99 the limit is 0 and is raised to 1.
        count = std::max<int64_t>(1, std::min<int64_t>(count, static_cast<int64_t>(max_line) - first));
        // Tested ahead of record_undo, so a refusal gives the user a message and leaves no undo
        // step. insert_lines repeats the test for its other callers.
        if (!g.tail_lines_empty(axis, static_cast<int32_t>(count))) {
            g.set_status(ui_text(g.spanish, "cannot_insert_cells_at"));
            g.request_repaint();
            return;
        }
    }
    // Has to come before the edit, which changes the engine's cells and the grid's maps together.
    g.record_undo();
    if (insert) g.insert_lines(axis, first, static_cast<int32_t>(count));
    else g.delete_lines(axis, first, static_cast<int32_t>(count));
    g.request_repaint();
}

}  // namespace

void CellGrid::insert_rows() { line_command(*this, 0, true); }
void CellGrid::insert_columns() { line_command(*this, 1, true); }
void CellGrid::delete_rows() { line_command(*this, 0, false); }
void CellGrid::delete_columns() { line_command(*this, 1, false); }

}  // namespace kestova::calc

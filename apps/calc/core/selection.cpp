// The active cell, the selection and keyboard navigation: arrow keys (with point mode while a
// formula is typed), Ctrl+arrow to the edge of data, select all and the current region.
#include <algorithm>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

// Moves cursor and anchor together, which collapses the selection to one cell. Out-of-range
// targets are clamped to the sheet, so callers may pass a position past its edge.
void CellGrid::set_active_cell(int32_t col, int32_t row) {
    if (editing && edit_rejected) return;  // a refused entry stays open on its own cell
    cursor_col = anchor_col = std::clamp(col, 0, kMaxCol);
    cursor_row = anchor_row = std::clamp(row, 0, kMaxRow);
    ensure_cursor_visible();
}

// Moves only the cursor. The anchor stays as the fixed corner, so the selection can shrink, or
// flip to the anchor's other side, as well as grow.
void CellGrid::extend_selection_to(int32_t col, int32_t row) {
    if (editing && edit_rejected) return;
    cursor_col = std::clamp(col, 0, kMaxCol);
    cursor_row = std::clamp(row, 0, kMaxRow);
    ensure_cursor_visible();
}

// Orders the two corners, then widens the rectangle until no merged area is cut by its border.
CellRect CellGrid::selection_rect() const {
    CellRect r{std::min(anchor_col, cursor_col), std::min(anchor_row, cursor_row), std::max(anchor_col, cursor_col),
               std::max(anchor_row, cursor_row)};
    // Widening for one merge can reach another that was already passed over, so the scan repeats
    // until a full pass changes nothing. With B2:C2 selected, a merge C2:D4 widens it to B2:D4,
    // which now meets a merge A4:B5 and becomes A2:D5. The rectangle only grows, and no further
    // than the merges reach, so the loop ends.
    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto& [key, m] : merges) {
            if (m.last_col < r.first_col || m.first_col > r.last_col || m.last_row < r.first_row ||
                m.first_row > r.last_row)
                continue;
            const CellRect widened{std::min(r.first_col, m.first_col), std::min(r.first_row, m.first_row),
                                   std::max(r.last_col, m.last_col), std::max(r.last_row, m.last_row)};
            if (!(widened == r)) {
                r = widened;
                changed = true;
            }
        }
    }
    return r;
}

void CellGrid::selection_bounds(int32_t* first_col, int32_t* first_row, int32_t* last_col, int32_t* last_row) const {
    const CellRect r = selection_rect();
    if (first_col != nullptr) *first_col = r.first_col;
    if (first_row != nullptr) *first_row = r.first_row;
    if (last_col != nullptr) *last_col = r.last_col;
    if (last_row != nullptr) *last_row = r.last_row;
}

// The rectangle starts at A1 wherever the data begins; a last column or row of -1 means there is
// none.
CellRect CellGrid::used_rect() const {
    if (sheet == nullptr) return CellRect{0, 0, -1, -1};
    const uint64_t revision = kstv_sheet_data_revision(sheet);
    // Bounds are asked for again only when the sheet or its data revision differs from the cached
    // pair, so repeated calls between edits stay cheap.
    if (sheet != used_cache_sheet_ || revision != used_cache_revision_) {
        int32_t max_col = -1, max_row = -1;
        kstv_sheet_used_bounds(sheet, &max_col, &max_row, nullptr);
        used_cache_ = CellRect{0, 0, max_col, max_row};
        used_cache_sheet_ = sheet;
        used_cache_revision_ = revision;
    }
    return used_cache_;
}

// Clips only the far corner, since the used range starts at A1. Selecting all of column C in a
// sheet used down to row 10 leaves ten rows to walk. A selection wholly beyond the data ends up
// with its last column or row before its first, which is an empty rectangle.
CellRect CellGrid::selection_walk_rect() const {
    const CellRect sel = selection_rect(), used = used_rect();
    return CellRect{sel.first_col, sel.first_row, std::min(sel.last_col, used.last_col),
                    std::min(sel.last_row, used.last_row)};
}

int64_t CellGrid::for_each_selected_cell(const std::function<void(int32_t, int32_t)>& fn) const {
    const CellRect r = selection_walk_rect();
    int64_t calls = 0;
    if (r.empty()) return 0;
    calls = walk_used_cells(sheet, r, fn);
    return calls;
}

// Commits the open entry first; if that entry is refused, the cursor stays where it is and only
// the repaint happens.
void CellGrid::move_cursor(int32_t dcol, int32_t drow) {
    commit_edit();
    if (!edit_rejected) {
        // Added in 64 bits so that a large step cannot overflow before it is clamped.
        int32_t row = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(cursor_row) + drow, 0, kMaxRow));
        int32_t col = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(cursor_col) + dcol, 0, kMaxCol));
        // The search for a visible line starts from the row landed on and continues in the
        // direction of travel. An axis that did not move is left alone.
        if (row_hiding_in_force() && drow != 0) row = drow > 0 ? next_visible_row(row) : prev_visible_row(row);
        if (col_hiding_in_force() && dcol != 0) col = dcol > 0 ? next_visible_col(col) : prev_visible_col(col);
        set_active_cell(col, row);
    }
    request_repaint();
}

// Tells whether a formula ends, trailing blanks aside, in a character after which a reference can
// follow: "=" and "=A1+ " do, "=A1" does not.
bool CellGrid::formula_awaits_reference(const std::string& text) {
    if (text.empty() || text[0] != '=') return false;
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    if (end == 0) return false;
    static const std::string kOperators = "%&(*+,-/:<=>^";
    return kOperators.find(text[end - 1]) != std::string::npos;
}

// Chooses between three actions: extending the selection when no entry is open, pointing at a cell
// while a formula waits for a reference, and otherwise a plain move, which commits the entry.
void CellGrid::arrow_key(int32_t dcol, int32_t drow, bool extend) {
    if (!editing && extend) {
        int32_t row = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(cursor_row) + drow, 0, kMaxRow));
        int32_t col = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(cursor_col) + dcol, 0, kMaxCol));
        if (row_hiding_in_force() && drow != 0) row = drow > 0 ? next_visible_row(row) : prev_visible_row(row);
        if (col_hiding_in_force() && dcol != 0) col = dcol > 0 ? next_visible_col(col) : prev_visible_col(col);
        extend_selection_to(col, row);
        request_repaint();
        return;
    }
    if (editing && !extend) {
        // point_ref_len is the length of the reference the last arrow key put at the end of
        // edit_text. Dropping it lets the next arrow replace that reference instead of adding
        // another. Code that changes the end of edit_text must reset the length, or typed
        // characters are cut off here.
        size_t keep = edit_text.size();
        if (point_ref_len > 0 && static_cast<size_t>(point_ref_len) <= keep) keep -= static_cast<size_t>(point_ref_len);
        std::string base(edit_text, 0, keep);
        if (!base.empty() && formula_awaits_reference(base)) {
            // Pointing starts from the edited cell. With "=B1+" typed in C3, Down gives "=B1+C4";
            // Right then strips "C4" and gives "=B1+D4". The cursor itself does not move.
            if (point_ref_len == 0) {
                point_ref_col = cursor_col;
                point_ref_row = cursor_row;
            }
            point_ref_col = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(point_ref_col) + dcol, 0, kMaxCol));
            point_ref_row = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(point_ref_row) + drow, 0, kMaxRow));
            const std::string ref = a1_reference(point_ref_col, point_ref_row);
            edit_text = std::move(base);
            edit_text += ref;
            point_ref_len = static_cast<int32_t>(ref.size());
            request_repaint();
            return;
        }
    }
    move_cursor(dcol, drow);
}

bool CellGrid::cell_empty(int32_t col, int32_t row) const { return kstv_sheet_cell_kind(sheet, col, row) == 0; }

void CellGrid::jump_to_data_edge(int32_t dcol, int32_t drow, bool extend) {
    if (sheet == nullptr || (dcol == 0 && drow == 0)) return;
    commit_edit();
    dcol = std::clamp(dcol, -1, 1);
    drow = std::clamp(drow, -1, 1);
    // Read after commit_edit, so that an entry just committed counts towards the bounds.
    const CellRect used = used_rect();
    auto inside = [](int64_t c, int64_t r) { return c >= 0 && c <= kMaxCol && r >= 0 && r <= kMaxRow; };
    // Outside the used range every cell is empty, so a walk through empty cells that gets there
    // jumps instead of visiting up to a million empty cells one by one.
    int64_t col = cursor_col, row = cursor_row;
    // Steps over empty cells to the next filled one, or to one position past the sheet's edge,
    // which the clamp at the end turns into the edge cell.
    auto walk_empty = [&](int64_t c, int64_t r) {
        while (inside(c, r)) {
            const bool line_empty = used.empty() || (dcol != 0 && r > used.last_row) || (drow != 0 && c > used.last_col);
            if (line_empty || (dcol > 0 && c > used.last_col) || (drow > 0 && r > used.last_row)) {
                c = dcol > 0 ? kMaxCol + 1 : dcol < 0 ? -1 : c;
                r = drow > 0 ? kMaxRow + 1 : drow < 0 ? -1 : r;
                break;
            }
            // Going left from column 50 with data ending at column 2, the walk resumes at column 2
            // and still tests that cell, since it may be empty in this row.
            if (dcol < 0 && c > used.last_col) { c = used.last_col; continue; }
            if (drow < 0 && r > used.last_row) { r = used.last_row; continue; }
            if (!cell_empty(static_cast<int32_t>(c), static_cast<int32_t>(r))) break;
            c += dcol;
            r += drow;
        }
        col = c;
        row = r;
    };
    const int64_t next_col = col + dcol, next_row = row + drow;
    const bool here_filled = !cell_empty(cursor_col, cursor_row);
    // From a filled cell with a filled neighbour, the jump goes to the last cell of that run. In
    // every other case it goes to the next filled cell, or to the sheet's edge if there is none.
    if (here_filled && inside(next_col, next_row) &&
        !cell_empty(static_cast<int32_t>(next_col), static_cast<int32_t>(next_row))) {
        // The run of filled cells ends inside the used range; one engine call per cell crossed.
        int32_t c = static_cast<int32_t>(next_col), r = static_cast<int32_t>(next_row);
        // The end is compared before the next cell is read, so no cell past the used range is
        // asked for. With rows 0-4 filled and the cursor at row 0, the walk stops at row 4 because
        // row 5 is empty.
        const int32_t col_end = dcol > 0 ? std::min(kMaxCol, used.last_col) : 0;
        const int32_t row_end = drow > 0 ? std::min(kMaxRow, used.last_row) : 0;
        kstv_sheet* const s = sheet;
        if (dcol == 0) {
            while (r != row_end && kstv_sheet_cell_kind(s, c, r + drow) != 0) r += drow;
        } else if (drow == 0) {
            while (c != col_end && kstv_sheet_cell_kind(s, c + dcol, r) != 0) c += dcol;
        } else {
            while (c != col_end && r != row_end && kstv_sheet_cell_kind(s, c + dcol, r + drow) != 0) {
                c += dcol;
                r += drow;
            }
        }
        col = c;
        row = r;
    } else {
        walk_empty(next_col, next_row);
    }
    const int32_t target_col = static_cast<int32_t>(std::clamp<int64_t>(col, 0, kMaxCol));
    const int32_t target_row = static_cast<int32_t>(std::clamp<int64_t>(row, 0, kMaxRow));
    if (extend) extend_selection_to(target_col, target_row);
    else set_active_cell(target_col, target_row);
    ensure_cursor_visible();
    request_repaint();
}

void CellGrid::select_all() {
    commit_edit();
    if (editing && edit_rejected) return;
    const CellRect used = used_rect();
    const CellRect sel = selection_rect();
    // The first call selects the used range; a second finds it already selected and takes the
    // whole sheet. An empty sheet goes straight to the whole sheet.
    if (used.empty() || sel == used) {
        cursor_col = kMaxCol;
        cursor_row = kMaxRow;
    } else {
        cursor_col = used.last_col;
        cursor_row = used.last_row;
    }
    anchor_col = 0;
    anchor_row = 0;
    ensure_cursor_visible();
    request_repaint();
}

// Returns a selection of several cells unchanged, and grows a single cell into the block of data
// around it.
void CellGrid::selection_or_region(int32_t* first_col, int32_t* first_row, int32_t* last_col, int32_t* last_row) const {
    CellRect r = selection_rect();
    if (r.first_col == r.last_col && r.first_row == r.last_row) {
        const int32_t c = r.first_col;
        int32_t top = r.first_row, bottom = r.first_row, left = c, right = c;
        // Height is measured in the starting column alone, and width along the top row found
        // there. From B3, with B1:B5 and A1:D1 filled, the result is A1:D5. Gaps elsewhere in the
        // block do not matter, but a blank in the top row ends the width.
        auto filled = [this](int32_t col, int32_t row) { return !cell_input(col, row).empty(); };
        while (top > 0 && filled(c, top - 1)) --top;
        while (bottom < kMaxRow && filled(c, bottom + 1)) ++bottom;
        while (left > 0 && filled(left - 1, top)) --left;
        while (right < kMaxCol && filled(right + 1, top)) ++right;
        r = CellRect{left, top, right, bottom};
    }
    if (first_col != nullptr) *first_col = r.first_col;
    if (first_row != nullptr) *first_row = r.first_row;
    if (last_col != nullptr) *last_col = r.last_col;
    if (last_row != nullptr) *last_row = r.last_row;
}

}  // namespace kestova::calc

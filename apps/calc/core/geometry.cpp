// Grid geometry: column widths and row heights, hidden rows and columns, the visible slots of the
// view in both directions, the pixel origin of a cell, hit tests and scrolling the active cell
// into view.
#include <algorithm>
#include <cmath>

#include "cell_grid.hpp"
#include "sheet_look.hpp"

namespace kestova::calc {

namespace {

// Default sizes are in unscaled units; cell_origin multiplies them by the display scale and the
// zoom.
constexpr float kDefaultColWidth = 84.0f;
constexpr float kDefaultRowHeight = 22.0f;
// Multiplied by the scale but not by the zoom, so the band keeps its height when the cells are
// zoomed.
constexpr float kBandAboveHeaders = 26.0f;

// Only A to Z are folded; other bytes, including those of accented UTF-8 letters, must match
// exactly. Folding never changes the length, so unequal sizes settle the answer at once.
bool lower_equal(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Tests one cell against the criterion; true keeps the row. Text kinds ignore ASCII case, and
// numeric kinds never match a cell that is not numeric.
bool FilterCriterion::matches(const std::string& display, bool numeric, double number) const {
    const std::string folded = lowered(display), operand = lowered(text);
    switch (kind) {
        case 1:
        // Looks up the display text as it stands, so unlike the other text kinds this one is
        // case-sensitive. An empty list lets everything pass.
        case 13: return allowed.empty() || allowed.count(display) > 0;
        case 2: return lower_equal(display, text);
        case 3: return operand.empty() || folded.find(operand) != std::string::npos;
        case 4: return numeric && number > operand1;
        case 5: return !lower_equal(display, text);
        case 6: return operand.empty() || folded.compare(0, operand.size(), operand) == 0;
        case 7:
            // The size test must come first: without it the subtraction below would wrap around
            // for a text shorter than the operand, and compare would throw.
            return operand.empty() ||
                   (folded.size() >= operand.size() &&
                    folded.compare(folded.size() - operand.size(), operand.size(), operand) == 0);
        // Every text contains the empty string, so an empty operand matches nothing here, while it
        // matches everything in kinds 3, 6 and 7.
        case 8: return !operand.empty() && folded.find(operand) == std::string::npos;
        case 9: return numeric && number >= operand1;
        case 10: return numeric && number < operand1;
        case 11: return numeric && number <= operand1;
        // Both ends are included. The operands are not swapped, so a lower bound above the upper
        // one matches nothing.
        case 12: return numeric && operand1 <= number && number <= operand2;
        default: return true;
    }
}

float CellGrid::col_width(int32_t col) const {
    const auto it = col_widths.find(col);
    return it == col_widths.end() ? kDefaultColWidth : it->second;
}

float CellGrid::row_height(int32_t row) const {
    const auto it = row_heights.find(row);
    return it == row_heights.end() ? kDefaultRowHeight : it->second;
}

float CellGrid::store_column_width(int32_t col, float width) {
    col = std::clamp(col, 0, kMaxCol);
    // NaN compares false everywhere and would pass a clamp; it becomes the narrowest width.
    if (std::isnan(width)) width = kMinColWidth;
    // Rounds to whole units after clamping, so 100.4 within the limits is stored as 100.
    width = std::round(std::clamp(width, kMinColWidth, kMaxColWidth));
    // Runs before the write, while the map still holds the previous width.
    record_undo();
    col_widths[col] = width;
    // Returns what was stored, which can differ from the width the caller asked for.
    return col_width(col);
}

// Sets each selected row's height from the largest font among its non-empty cells and returns
// whether a height changed. It records no undo step and requests no repaint itself.
bool CellGrid::autofit_rows() {
    int32_t c0, r0, c1, r1;
    selection_bounds(&c0, &r0, &c1, &r1);
    const CellRect used = used_rect();
    const int32_t used_col = used.last_col, used_row = used.last_row;
    // Rows past the used range are empty: their optimal height is the default, which only rows
    // with an explicit height can differ from. Visiting those instead of every selected row keeps
    // a whole-sheet selection to the rows that exist.
    std::set<int32_t> rows;
    for (int32_t r = r0; r <= std::min(r1, used_row); ++r) rows.insert(r);
    // Adds rows with an explicit height that lie below the used range; the set drops those already
    // inserted.
    for (const auto& [r, h] : row_heights)
        if (r >= r0 && r <= r1) rows.insert(r);
    bool changed = false;
    for (int32_t row : rows) {
        float size = default_font_size();
        for (int32_t col = c0; col <= std::min(c1, used_col); ++col) {
            if (kstv_sheet_cell_kind(sheet, col, row) == 0) continue;
            if (cell_display_text(col, row).empty()) continue;
            size = std::max(size, cell_style(col, row).font_size);
        }
        // Twice the font size: 11 gives 22, the default row height, and 400 gives 800, which is
        // cut to 600.
        const float height = std::round(std::clamp(size * 2.0f, 8.0f, 600.0f));
        // Differences up to half a unit are ignored, so a row already at its fitting default
        // height gets no entry in row_heights.
        if (std::fabs(height - row_height(row)) > 0.5f) {
            row_heights[row] = height;
            changed = true;
        }
    }
    return changed;
}

bool CellGrid::is_col_hidden(int32_t col) const { return hidden_cols.contains(col); }

// Combines four independent causes, with the autofilter last because it has to read cells. A new
// cause must also be added to row_hiding_in_force, or the slot mapping would ignore it.
bool CellGrid::is_row_hidden(int32_t row) const {
    if (hidden_rows.contains(row)) return true;
    if (filter_active && filtered_rows.contains(row)) return true;
    for (const OutlineGroup& g : row_groups)
        if (g.collapsed && row >= g.first && row <= g.last) return true;
    return autofilter_hides(row);
}

// The header row, and rows outside the range, are never hidden. Criteria combine with "and": one
// that fails hides the row.
bool CellGrid::autofilter_hides(int32_t row) const {
    if (!autofilter_on || row <= autofilter_range.header_row || row > autofilter_range.last_row) return false;
    for (const auto& [col, criterion] : autofilter_criteria) {
        if (criterion.kind == 0 || col < autofilter_range.first_col || col > autofilter_range.last_col) continue;
        const bool numeric = cell_is_numeric(col, row);
        const double number = numeric ? kstv_sheet_cell_number(sheet, col, row) : 0.0;
        if (!criterion.matches(cell_display_text(col, row), numeric, number)) return true;
    }
    return false;
}

LineRuns CellGrid::autofilter_hidden_rows() const {
    LineRuns out;
    if (!autofilter_on || sheet == nullptr || autofilter_criteria.empty()) return out;
    const int32_t first = autofilter_range.header_row + 1, last = std::min(autofilter_range.last_row, kMaxRow);
    if (first > last) return out;
    // Rows past the used range are empty in every column: one of them answers for all.
    const int32_t filled_last = std::min(last, used_rect().last_row);
    for (int32_t row = first; row <= filled_last; ++row)
        if (autofilter_hides(row)) out.insert(row);
    // With the header in row 0, the range ending at 1000 and data ending at 49, rows 1 to 49 are
    // tested singly and row 50 decides for 50 to 1000. The max keeps the start below the header
    // when the data ends above it.
    const int32_t empty_first = std::max(first, filled_last + 1);
    if (empty_first <= last && autofilter_hides(empty_first)) out.insert(empty_first, last);
    return out;
}

bool CellGrid::col_hiding_in_force() const { return !hidden_cols.empty(); }

// Decides only which slot mapping is used. True without a hidden row costs time; false with one
// would show it.
bool CellGrid::row_hiding_in_force() const {
    if (autofilter_on || filter_active || !hidden_rows.empty()) return true;
    for (const OutlineGroup& g : row_groups)
        if (g.collapsed) return true;
    return false;
}

int32_t CellGrid::next_visible_col(int32_t col) const {
    col = std::clamp(col, 0, kMaxCol);
    while (is_col_hidden(col) && col < kMaxCol) ++col;
    // When all lines up to the end are hidden, the search turns back. If every line is hidden the
    // result is 0, itself hidden, so callers must check.
    return is_col_hidden(col) ? prev_visible_col(col) : col;
}

int32_t CellGrid::prev_visible_col(int32_t col) const {
    col = std::clamp(col, 0, kMaxCol);
    while (is_col_hidden(col) && col > 0) --col;
    return col;
}

int32_t CellGrid::next_visible_row(int32_t row) const {
    row = std::clamp(row, 0, kMaxRow);
    while (is_row_hidden(row) && row < kMaxRow) ++row;
    return is_row_hidden(row) ? prev_visible_row(row) : row;
}

int32_t CellGrid::prev_visible_row(int32_t row) const {
    row = std::clamp(row, 0, kMaxRow);
    while (is_row_hidden(row) && row > 0) --row;
    return row;
}

namespace {

// The plain mapping of a view without hidden lines.
int32_t linear_index(int32_t slot, int32_t frozen, int32_t scroll, int32_t max_index) {
    if (slot < 0) return -1;
    const int64_t index = slot < frozen ? slot : static_cast<int64_t>(slot) + scroll - frozen;
    return (index < 0 || index > max_index) ? -1 : static_cast<int32_t>(index);
}

int32_t linear_slot(int32_t index, int32_t frozen, int32_t scroll) {
    if (index < 0) return -1;
    if (index < frozen) return index;
    // A line between the frozen part and the scroll origin is scrolled out of view and has no
    // slot.
    if (index < scroll) return -1;
    return frozen + index - scroll;
}

// The slot mapping with hidden lines: the cache answers what it holds, the walk the rest.
template <class Hidden>
int32_t walk_slot(int32_t slot, const std::vector<int32_t>& cache, int32_t frozen, int32_t scroll, int32_t max_index,
                  Hidden hidden) {
    if (slot < static_cast<int32_t>(cache.size())) return cache[static_cast<size_t>(slot)];
    if (slot < frozen) return slot;
    const int32_t cached_frozen = std::min(frozen, static_cast<int32_t>(cache.size()));
    const bool cache_scrolls = static_cast<int32_t>(cache.size()) > cached_frozen;
    int32_t index = cache_scrolls ? cache.back() + 1 : scroll;
    int32_t count = cache_scrolls ? static_cast<int32_t>(cache.size()) : frozen;
    for (; index <= max_index; ++index) {
        if (hidden(index)) continue;
        if (count == slot) return index;
        ++count;
    }
    return -1;
}

}  // namespace

int32_t CellGrid::column_at_slot(int32_t slot) const {
    // Negative slots skip the walk, which would use them as a cache index, and get -1 from
    // linear_index.
    if (col_hiding_in_force() && slot >= 0)
        return walk_slot(slot, col_slots, frozen_cols, scroll_col, kMaxCol, [this](int32_t c) { return is_col_hidden(c); });
    return linear_index(slot, frozen_cols, scroll_col, kMaxCol);
}

int32_t CellGrid::row_at_slot(int32_t slot) const {
    if (row_hiding_in_force() && slot >= 0)
        return walk_slot(slot, row_slots, frozen_rows, scroll_row, kMaxRow, [this](int32_t r) { return is_row_hidden(r); });
    return linear_index(slot, frozen_rows, scroll_row, kMaxRow);
}

int32_t CellGrid::slot_of_column(int32_t col) const {
    if (col_hiding_in_force() && !col_slots.empty()) {
        const auto it = std::find(col_slots.begin(), col_slots.end(), col);
        // With hiding in force, a line outside the cache has no slot even if it lies just past the
        // view; linear_slot has no such end.
        return it == col_slots.end() ? -1 : static_cast<int32_t>(it - col_slots.begin());
    }
    return linear_slot(col, frozen_cols, scroll_col);
}

int32_t CellGrid::slot_of_row(int32_t row) const {
    if (row_hiding_in_force() && !row_slots.empty()) {
        const auto it = std::find(row_slots.begin(), row_slots.end(), row);
        return it == row_slots.end() ? -1 : static_cast<int32_t>(it - row_slots.begin());
    }
    return linear_slot(row, frozen_rows, scroll_row);
}

namespace {

template <class Hidden, class PrevVisible>
void rebuild_slots(std::vector<int32_t>& cache, int32_t count, int32_t frozen, int32_t& scroll, int32_t max_index,
                   bool hiding, Hidden hidden, PrevVisible prev_visible) {
    cache.clear();
    if (count <= 0) return;
    const int32_t frozen_shown = std::min(count, frozen);
    for (int32_t i = 0; i < frozen_shown; ++i) cache.push_back(i);  // frozen lines show even when hidden
    auto fill_linear = [&] {
        for (int32_t slot = static_cast<int32_t>(cache.size()); slot < count; ++slot) {
            const int32_t index = linear_index(slot, frozen, scroll, max_index);
            if (index < 0) break;
            cache.push_back(index);
        }
    };
    if (!hiding) {
        fill_linear();
        return;
    }
    auto fill_from = [&](int32_t start) {
        for (int32_t index = start; static_cast<int32_t>(cache.size()) < count && index <= max_index; ++index)
            if (!hidden(index)) cache.push_back(index);
    };
    fill_from(scroll);
    // True when there was room for scrolling lines but none was found.
    if (static_cast<int32_t>(cache.size()) == frozen_shown && count > frozen) {
        // Everything from the scroll origin on is hidden: step back to the last visible line.
        scroll = std::max(frozen, prev_visible(scroll));
        if (!hidden(scroll)) fill_from(scroll);
    }
    // With every line hidden and none frozen, lines are shown as if visible, so the view is not
    // left without slots.
    if (cache.empty()) fill_linear();
}

}  // namespace

void CellGrid::rebuild_col_slots(int32_t count) {
    rebuild_slots(col_slots, count, frozen_cols, scroll_col, kMaxCol, col_hiding_in_force(),
                  [this](int32_t c) { return is_col_hidden(c); }, [this](int32_t c) { return prev_visible_col(c); });
}

void CellGrid::rebuild_row_slots(int32_t count) {
    rebuild_slots(row_slots, count, frozen_rows, scroll_row, kMaxRow, row_hiding_in_force(),
                  [this](int32_t r) { return is_row_hidden(r); }, [this](int32_t r) { return prev_visible_row(r); });
}

// Returns false and leaves the outputs untouched when the cell has no slot. For a view at 0, scale
// 1, zoom 1.5, no headings and default sizes, the cell in slots 2 and 2 lies at x = 2 * 84 * 1.5 =
// 252 and y = 26 + 2 * 22 * 1.5 = 92.
bool CellGrid::cell_origin(int32_t col, int32_t row, float* x, float* y) const {
    const int32_t col_slot = slot_of_column(col), row_slot = slot_of_row(row);
    if (col_slot < 0 || row_slot < 0) return false;
    float px = view_x + (show_headings ? row_header_width * scale : 0.0f);
    for (int32_t s = 0; s < col_slot; ++s) {
        const int32_t c = column_at_slot(s);
        if (c < 0) break;
        px += col_width(c) * scale * zoom;
    }
    float py = view_y + kBandAboveHeaders * scale + (show_headings ? kColHeaderHeight * scale : 0.0f);
    for (int32_t s = 0; s < row_slot; ++s) {
        const int32_t r = row_at_slot(s);
        if (r < 0) break;
        py += row_height(r) * scale * zoom;
    }
    if (x != nullptr) *x = px;
    if (y != nullptr) *y = py;
    return true;
}

void CellGrid::grid_origin(float* x, float* y) const {
    if (x != nullptr) *x = view_x;
    if (y != nullptr) *y = view_y;
}

int32_t CellGrid::chart_at(float x, float y) const {
    // Searches from the end, so where charts overlap the later one in the list is hit.
    for (int32_t i = static_cast<int32_t>(charts.size()) - 1; i >= 0; --i) {
        const Chart& c = charts[static_cast<size_t>(i)];
        const float x0 = view_x + scale * c.x, y0 = view_y + scale * c.y;
        if (x >= x0 && x <= x0 + scale * c.width && y >= y0 && y <= y0 + scale * c.height) return i;
    }
    return -1;
}

// Returns a tab index, -2 for the new-tab button or -1 for neither; in_strip tells an empty spot
// in the strip from a point outside it. Right edges are excluded, so touching tabs never share a
// point.
int32_t CellGrid::tab_at(float x, float y, bool* in_strip) const {
    const bool inside = y >= tab_strip_y && y < tab_strip_y + tab_strip_h;
    if (in_strip != nullptr) *in_strip = inside;
    if (!inside) return -1;
    for (size_t i = 0; i < tab_rects.size(); ++i)
        if (x >= tab_rects[i].first && x < tab_rects[i].second) return static_cast<int32_t>(i);
    if (x >= new_tab_x0 && x < new_tab_x1) return -2;
    return -1;
}

void CellGrid::ensure_cursor_visible() {
    // The counts are last frame's; the next frame repeats this with its own.
    reveal_cursor = true;
    auto keep = [](int32_t cursor, int32_t visible, int32_t frozen, int32_t& scroll, int32_t limit) {
        // At least 1, so a view with no room beside the frozen lines still gives a usable window.
        const int32_t w = std::max(1, visible - frozen);
        if (cursor >= frozen && (cursor < scroll || cursor >= static_cast<int64_t>(scroll) + w))
            scroll = cursor < scroll ? cursor : cursor - w + 1;
        scroll = std::clamp(scroll, frozen, std::max(frozen, limit - w));
    };
    // The limit is a count of lines, hence the + 1, so the last column can still be scrolled into
    // view.
    keep(cursor_col, visible_cols, frozen_cols, scroll_col, kMaxCol + 1);
    keep(cursor_row, visible_rows, frozen_rows, scroll_row, kMaxRow + 1);
}

}  // namespace kestova::calc

// Walking the non-empty cells of a rectangle in row order, one cell per call.
#include <algorithm>

#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

using Index = RowOrderIndex;

// The row-order key of the first stored non-empty cell of the rectangle at or after `from`, or
// UINT64_MAX.
uint64_t next_stored(Sheet& sheet, const Rect& rect, uint64_t from) {
    Index& index = sheet.cells_by_row;
    for (;;) {
        const Index::Entry* e = index.seek(from);
        if (!e) return UINT64_MAX;
        const int32_t r = Index::entry_row(e->key), c = Index::entry_col(e->key);
        if (r > rect.r2) return UINT64_MAX;
        if (c < rect.c1) {
            from = Index::row_key(rect.c1, r);
        } else if (c > rect.c2) {
            if (r == rect.r2) return UINT64_MAX;
            from = Index::row_key(rect.c1, r + 1);
        } else if (e->cell->kind == 0) {
            // Emptied, or carrying only a number format: not counted as used.
            from = e->key + 1;
        } else {
            return e->key;
        }
    }
}

// The same for the spilled elements: the first cell at or after `from` of the area's part
// inside the rectangle.
uint64_t next_spilled(const SpillArea& a, const Rect& rect, uint64_t from) {
    const int32_t c1 = std::max(a.c1, rect.c1), c2 = std::min(a.c2, rect.c2);
    const int32_t r1 = std::max(a.r1, rect.r1), r2 = std::min(a.r2, rect.r2);
    const int32_t r = Index::entry_row(from), c = Index::entry_col(from);
    if (r < r1) return Index::row_key(c1, r1);
    if (r > r2) return UINT64_MAX;
    if (c <= c1) return Index::row_key(c1, r);
    if (c <= c2) return Index::row_key(c, r);
    return r < r2 ? Index::row_key(c1, r + 1) : UINT64_MAX;
}

}  // namespace

bool next_occupied_cell(Sheet& sheet, const Rect& rect, int32_t& col, int32_t& row) {
    const uint64_t first = Index::row_key(rect.c1, rect.r1);
    uint64_t from = first;
    if (row >= 0) from = col < 0 ? Index::row_key(0, row) : Index::row_key(col, row) + 1;
    if (from < first) from = first;
    sheet.cells_by_row.prepare(sheet);
    uint64_t next = next_stored(sheet, rect, from);
    if (!sheet.spills.empty()) {
        std::vector<const SpillArea*> areas;
        sheet.spills.meeting(rect.c1, rect.r1, rect.c2, rect.r2, areas);
        for (const SpillArea* a : areas) next = std::min(next, next_spilled(*a, rect, from));
    }
    if (next == UINT64_MAX) return false;
    col = Index::entry_col(next);
    row = Index::entry_row(next);
    return true;
}

}  // namespace kestova::compute::internal

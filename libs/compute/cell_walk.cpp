// Walking the non-empty cells of a rectangle in row order, one cell per call.
#include "sheet.hpp"

namespace kestova::compute::internal {

bool next_occupied_cell(Sheet& sheet, const Rect& rect, int32_t& col, int32_t& row) {
    using Index = RowOrderIndex;
    const uint64_t first = Index::row_key(rect.c1, rect.r1);
    uint64_t from = first;
    if (row >= 0) from = col < 0 ? Index::row_key(0, row) : Index::row_key(col, row) + 1;
    if (from < first) from = first;
    Index& index = sheet.cells_by_row;
    index.prepare(sheet);
    for (;;) {
        const Index::Entry* e = index.seek(from);
        if (!e) return false;
        const int32_t r = Index::entry_row(e->key), c = Index::entry_col(e->key);
        if (r > rect.r2) return false;
        if (c < rect.c1) {
            from = Index::row_key(rect.c1, r);
        } else if (c > rect.c2) {
            if (r == rect.r2) return false;
            from = Index::row_key(rect.c1, r + 1);
        } else if (e->cell->kind == 0) {
            // Emptied, or carrying only a number format: not counted as used.
            from = e->key + 1;
        } else {
            col = c;
            row = r;
            return true;
        }
    }
}

}  // namespace kestova::compute::internal

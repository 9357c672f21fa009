// Opening a reference argument as a lazily read list of cells.
#include "kernels/cell_list.hpp"

namespace kestova::compute::internal {

bool open_cell_list(Engine& e, const TokenVector& arg, CellList& out, Value& err) {
    if (!reference_rect(e, arg, out.rect)) {
        err = Value::error("#REF!");
        return false;
    }
    const SheetRect& r = out.rect;
    out.size = range_cell_count(r.c1, r.r1, r.c2, r.r2);
    if (out.size > kMaxRangeCells) {
        err = Value::error("#NUM!");
        return false;
    }
    out.width = static_cast<int64_t>(r.c2) - r.c1 + 1;
    if (e.refs) {
        if (arg.size() == 1) e.refs->cells.push_back(CellRef{r.c1, r.r1, r.sheet});
        else e.refs->ranges.push_back(RangeRef{r.c1, r.r1, r.c2, r.r2, r.sheet});
    }
    return true;
}

}  // namespace kestova::compute::internal

// Opening a lookup or criteria argument as a list of values.
#include "kernels/cell_list.hpp"

namespace kestova::compute::internal {

// For a reference this only fixes the rectangle and its counts, and the cell values are read later
// through CellList::at. Any other argument is evaluated here once and its values are held in
// out.array.
bool open_cell_list(Engine& e, const TokenVector& arg, CellList& out, Value& err, bool any_value) {
    out = CellList();
    if (!reference_rect(e, arg, out.rect)) {
        if (!any_value && !stands_for_cells(arg)) {
            err = Value::error("#REF!");
            return false;
        }
        Value v = e.eval_arg(arg);
        if (v.is_error()) {
            err = std::move(v);
            return false;
        }
        if (v.is_array() && v.arr && v.arr->rows > 0 && v.arr->cols > 0) {
            out.array = v.arr;
        } else {
            // A single value, or an array with no rows or columns, is wrapped as 1 by 1, so a
            // successful evaluation gives at least one position.
            out.array = std::make_shared<const ArrayData>(1, 1, std::vector<Value>{std::move(v)});
        }
        out.width = out.array->cols;
        out.size = static_cast<int64_t>(out.array->rows) * out.array->cols;
        return true;
    }
    const SheetRect& r = out.rect;
    out.size = range_cell_count(r.c1, r.r1, r.c2, r.r2);
    // The size is tested before anything is pushed to e.refs, so a refused range is not recorded
    // here.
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

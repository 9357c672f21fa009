// A lookup or criteria argument seen as a row-major list of values: a reference read one cell at a
// time on the sheet written on it (the same values and order as Engine::range_values without
// copying the whole rectangle first), or another argument evaluated once (a name, a structured
// reference, a spill, a computed array; a single value is a list of one).
#pragma once

#include <cstdint>
#include <memory>

#include "kernels/database_criteria.hpp"

namespace kestova::compute::internal {

struct CellList {
    SheetRect rect;                          // a reference's cells
    std::shared_ptr<const ArrayData> array;  // an evaluated argument's values; null for a reference
    int64_t width = 1;
    int64_t size = 0;

    int64_t rows() const { return width > 0 ? size / width : 0; }
    // Position i (0 <= i < size), row by row.
    Value at(Engine& e, int64_t i) const {
        if (array) return array->at(static_cast<size_t>(i));
        return e.read_cell(rect.sheet, static_cast<int32_t>(rect.c1 + i % width),
                           static_cast<int32_t>(rect.r1 + i / width));
    }
    Value at(Engine& e, int64_t row, int64_t col) const { return at(e, row * width + col); }
};

// A reference argument's bounds, recorded as range_values records them ("#NUM!" in err above
// kMaxRangeCells), or any other argument evaluated (its error in err). Without any_value only
// what stands for cells (a name, a structured reference, a spill) is evaluated; anything else
// is "#REF!".
bool open_cell_list(Engine& e, const TokenVector& arg, CellList& out, Value& err,
                    bool any_value = true);

}  // namespace kestova::compute::internal

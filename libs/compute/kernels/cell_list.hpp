// A reference argument seen as a row-major list of cells that are read one at a time, on the
// sheet written on the reference: the same values and order as Engine::range_values without
// copying the whole rectangle first.
#pragma once

#include <cstdint>

#include "kernels/database_criteria.hpp"

namespace kestova::compute::internal {

struct CellList {
    SheetRect rect;
    int64_t width = 1;
    int64_t size = 0;

    // Position i (0 <= i < size), row by row.
    Value at(Engine& e, int64_t i) const {
        return e.read_cell(rect.sheet, static_cast<int32_t>(rect.c1 + i % width),
                           static_cast<int32_t>(rect.r1 + i / width));
    }
};

// Bounds of a reference argument, recorded as range_values records them; false with "#REF!"
// in err for anything but a reference, "#NUM!" above kMaxRangeCells.
bool open_cell_list(Engine& e, const TokenVector& arg, CellList& out, Value& err);

}  // namespace kestova::compute::internal

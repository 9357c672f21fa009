// Dense copies of whole columns' numbers, for formulas that read large blocks of one sheet.
//
// A copy holds the numbers of a column's cells in row order, as formulas read them, with their
// rows; it is made the first time a large block of the column is read and dropped as soon as any
// cell of the column may show another value (Sheet::value_changed), or the cell map is replaced.
// A column holding anything but numbers and blanks (a text, a logical, an error) gets no copy:
// its blocks are read cell by cell as before. Used under the sheet's mutex only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine.hpp"

namespace kestova::compute::internal {

struct Sheet;

class ColumnNumbers {
public:
    bool empty() const { return count_ == 0; }
    // Drops the copy of the column, if any. Cheap when there is none.
    void drop(int32_t col) {
        if (count_ == 0 || static_cast<size_t>(col) >= has_.size() || !has_[static_cast<size_t>(col)]) return;
        has_[static_cast<size_t>(col)] = 0;
        columns_.erase(col);
        --count_;
    }
    void drop_all() {
        if (count_ == 0) return;
        columns_.clear();
        has_.assign(has_.size(), 0);
        count_ = 0;
    }

    // The numbers of rows r1..r2 of the column, made from the sheet's cells when there is no copy
    // yet; false when the column holds anything but numbers and blanks.
    bool span(Sheet& sheet, int32_t col, int32_t r1, int32_t r2, NumberSpan& out);

private:
    struct Column {
        std::vector<int32_t> rows;
        std::vector<double> numbers;
        bool numbers_only = true;
    };
    std::unordered_map<int32_t, Column> columns_;
    std::vector<uint8_t> has_;  // by column: a copy exists
    size_t count_ = 0;
    uint64_t generation_ = 0;  // the sheet's cells_generation the copies were made under
};

}  // namespace kestova::compute::internal

// Ordering of rows of values (group keys, sort rows) under compare_values.
#pragma once

#include <vector>

#include "value.hpp"

namespace kestova::compute::internal {

// True when a comes before b: the first pair of elements (left to right, over a's length) that
// compare_values does not find equal decides; equal rows are neither before nor after.
bool row_less(const std::vector<Value>& a, const std::vector<Value>& b);

// row_less(b, a) for a negative order (descending), else row_less(a, b); NaN sorts ascending.
bool ordered_row_less(double order, const std::vector<Value>& a, const std::vector<Value>& b);

// The order of SORT over positions of `data`: rows compared by their value in column `key`
// (zero-based), or with `by_column` columns by their value in row `key`; descending reverses
// compare_values. Holds the array by reference for one stable sort.
struct SortKeyLess {
    const ArrayData& data;
    int32_t key;
    bool descending;
    bool by_column;
    bool operator()(int32_t a, int32_t b) const;
};

// One by-array of SORTBY: read along its first row when it has fewer rows than columns,
// otherwise down its first column.
struct SortByKey {
    SortByKey(const ArrayData* by, bool desc)
        : values(by->values.data()), step(by->rows < by->cols ? 1 : static_cast<size_t>(by->cols)), descending(desc) {}
    const Value* values;
    size_t step;  // between the values of consecutive positions
    bool descending;
};

// The order of SORTBY over row positions: the first by-array whose values differ decides.
struct SortByKeyLess {
    const std::vector<SortByKey>& keys;
    bool operator()(int32_t a, int32_t b) const;
};

}  // namespace kestova::compute::internal

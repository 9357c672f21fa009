// Rows of an array as keys, and key equality, for grouping functions.
#pragma once

#include <vector>

#include "value.hpp"

namespace kestova::compute::internal {

// Copies of the `cols` values of row `row` (zero-based) of a row-major array; the caller passes
// a valid row.
std::vector<Value> array_row(const ArrayData& data, int32_t cols, int32_t row);

// True when every pair of elements compares equal under compare_values; an empty key equals
// anything. Both keys have the same length.
bool keys_equal(const std::vector<Value>& a, const std::vector<Value>& b);

}  // namespace kestova::compute::internal

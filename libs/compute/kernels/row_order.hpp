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

}  // namespace kestova::compute::internal

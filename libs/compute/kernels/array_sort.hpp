// The copy SORT returns: the rows (or columns) of an array in the order of one key column (or
// row), sorted as positions with a stable sort and copied once.
#pragma once

#include <cstdint>

#include "value.hpp"

namespace kestova::compute::internal {

// `key` is 1-based. A key outside 1 .. the key length (columns, or rows with `by_column`) gives
// an empty array (no rows, no columns, no values). Equal keys keep their input order. The values
// are moved out of `input` (pass a copy to keep it).
ArrayData sort_array_by_key(ArrayData input, int32_t key, bool descending, bool by_column);

}  // namespace kestova::compute::internal

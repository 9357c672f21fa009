// The copy SORT returns: the rows (or columns) of an array in the order of one key column (or
// row), sorted as positions with a stable sort and copied once.
#pragma once

#include <cstdint>
#include <vector>

#include "value.hpp"

namespace kestova::compute::internal {

// `key` is 1-based. A key outside 1 .. the key length (columns, or rows with `by_column`) gives
// an empty array (no rows, no columns, no values). Equal keys keep their input order. The values
// are moved out of `input` (pass a copy to keep it).
//
// An input with a uniform tail (ArrayData::tail) gives what it gives written out. Sorted by
// columns, the tail moves with its columns and stays a tail. Sorted by rows, the tail's rows are
// equal and last, so a stable sort keeps them together after the rows equal to them: the stored
// rows are sorted with one tail row standing for all of them, and the result keeps the tail when
// that row comes last, else a run where the block lands (ArrayData::runs). This holds only
// when the order of the keys is a total preorder (blanks, numbers other than NaN, texts and
// errors, not both a blank and an empty text, not errors with both positive numbers and texts up
// to "0"); other keys are sorted written out.
ArrayData sort_array_by_key(ArrayData input, int32_t key, bool descending, bool by_column);

// Whether a key column holding these values orders as a total preorder under
// compare_values, so that equal tail rows sort as one block (see sort_array_by_key).
bool keys_sort_as_blocks(const std::vector<const Value*>& keys);

}  // namespace kestova::compute::internal

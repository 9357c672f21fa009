// The keys UNIQUE keeps: each row (or column) of an array that no earlier kept key equals, and,
// for "exactly once", only keys no other key equals. Equality is rows_equal, which is not
// transitive (a blank equals 0 and "", 0 differs from ""); the answer is the one a comparison
// of every key with every other gives.
#pragma once

#include <cstdint>
#include <vector>

#include "value.hpp"

namespace kestova::compute::internal {

// Zero-based positions of the kept rows (columns with `by_column`), in order of appearance.
//
// Candidates are found through a hash of a canonical form in which values compare_values calls
// equal always share a bucket (a blank, 0, FALSE, the empty text, the text "0", lambdas and
// nested arrays in one bucket; other texts by hash_case_blind; errors by their code), and keys of
// identical canonical form are counted together; rows_equal decides within a bucket. A NaN
// equals every number and blank: keys holding one are compared with every other form.
std::vector<int32_t> distinct_keys(const ArrayData& data, bool by_column, bool exactly_once);

}  // namespace kestova::compute::internal

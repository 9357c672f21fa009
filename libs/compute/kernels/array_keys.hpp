// Rows of arrays as keys, key and row equality, the truth test of FILTER, the collector of TOROW
// and TOCOL, the spans of TAKE and DROP and the blank tests of TRIMRANGE. Pure functions: none
// evaluates a formula or reads a cell.
//
// Equality is compare_values answering 0: a blank equals 0 and the empty text (which differ from
// each other), numbers compare numerically, texts without regard to ASCII case.
#pragma once

#include <cstdint>
#include <vector>

#include "value.hpp"

namespace kestova::compute::internal {

// Copies of the `cols` values of row `row` (zero-based) of a row-major array; the caller passes
// a valid row and a column count no larger than the array's.
std::vector<Value> array_row(int32_t cols, const ArrayData& data, int32_t row);

// True when every element of the candidate key compares equal to the stored key's element at
// the same place; true for an empty candidate, false when the stored key is shorter.
bool keys_equal(const std::vector<Value>& candidate, const std::vector<Value>& stored);

// False when the lengths differ, else true when every pair compares equal.
bool rows_equal(const std::vector<Value>& x, const std::vector<Value>& y);

// to_number converts the value and the number is not 0 (NaN counts as true); a value that does
// not convert (an error, a text that is no number) is false.
bool is_truthy(const Value& v);

// Appends v unless the ignore code (truncated to 32 bits) has bit 1 set and v is of kind empty,
// or bit 2 set and v is an error. An empty text is never skipped.
void push_unless_ignored(double code, std::vector<Value>& out, const Value& v);

// The half-open span of positions along one dimension of length n that TAKE (drop false) or
// DROP keeps for a count; an absent count keeps [0, n). A count outside 32 bits acts as the
// most negative integer. start >= end means nothing is kept.
struct Span {
    int32_t start = 0;
    int32_t end = 0;
};
Span take_drop_span(bool drop, int32_t n, double count, bool present);

// Blank: a value of kind empty or an empty text. True for an array without columns (rows).
bool is_blank_value(const Value& v);
bool row_is_blank(const ArrayData& data, int32_t row);
bool column_is_blank(const ArrayData& data, int32_t col);

// Truncation toward zero into 32 bits; NaN and values outside the range become INT32_MIN.
int32_t truncate_to_int32(double x);

}  // namespace kestova::compute::internal

// GROUPBY and PIVOTBY: grouping rows by key columns and reducing each group.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine.hpp"

namespace kestova::compute::internal {

// True for the 19 aggregation names GROUPBY and PIVOTBY know (upper case): SUM, AVERAGE, COUNT,
// COUNTA, COUNTUNIQUE, PRODUCT, MAX, MIN, MEDIAN, CONCAT, ARRAYTOTEXT, STDEV, STDEV.S, STDEVP,
// STDEV.P, VAR, VAR.S, VARP, VAR.P.
bool is_aggregation_name(const std::string& name);

// The value of one group. With a lambda it is called with the group as a one-column array (also
// for a single value); otherwise `name` is one of the aggregation names. Numeric aggregations
// read only numbers and logicals (texts and errors skipped); COUNTA, COUNTUNIQUE, CONCAT,
// ARRAYTOTEXT, MAX and MIN read every non-empty value, MAX and MIN ordering by compare_values.
Value aggregate_by_name(Engine& e, const std::string& name, const LambdaData* fn,
                        const std::vector<Value>& values);

// Distinct keys of the rows of a key array, in order of first appearance, and each row's group.
// Keys are equal under compare_values element by element (texts without regard to case, a
// blank equal to 0 and to the empty text).
struct KeyGroups {
    std::vector<std::vector<Value>> keys;  // one per group
    std::vector<int32_t> group_of_row;     // the group of each data row
};
KeyGroups group_rows(const ArrayData& key_columns);
// The same over rows x cols elements read through `at` (row, column), each exactly once.
KeyGroups group_rows(int32_t rows, int32_t cols, const std::function<Value(int32_t, int32_t)>& at);

}  // namespace kestova::compute::internal

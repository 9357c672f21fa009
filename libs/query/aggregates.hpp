// Aggregates of the advanced pivot and of the fuzzy merge: their name tables and reducers. The
// two families differ in names and rules and stay apart from the grouping aggregates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "query_table.hpp"

namespace kestova::query {

enum class PivotAggregate : int32_t { None, Sum, Count, Average, Min, Max, Median, DistinctCount };
enum class FuzzyAggregate : int32_t { First, Last, Count, Sum, Average, Min, Max, Concat };

// Exact lookups of already lower-cased names.
std::optional<PivotAggregate> lookup_pivot_aggregate(std::string_view name);
std::optional<FuzzyAggregate> lookup_fuzzy_aggregate(std::string_view name);

// The cells that fall on one output cell of the advanced pivot.
struct PivotAccumulator {
    int32_t count = 0;
    bool has_value = false;
    std::vector<double> numbers;
    std::string last;
    std::unordered_set<std::string> distinct;  // only its size is read
};

void pivot_accumulate(PivotAccumulator& acc, const QueryCell& cell);
// An absent accumulator (or one never fed) gives the empty cell.
QueryCell reduce_pivot_aggregate(PivotAggregate aggregate, const PivotAccumulator* acc);

// Folds the matched cells of one left row.
QueryCell reduce_fuzzy_aggregate(FuzzyAggregate aggregate, const std::vector<const QueryCell*>& cells);

// The median of the numbers (sorted in place): the middle one, or the mean of the two middle ones.
double median_of(std::vector<double>& numbers);

}  // namespace kestova::query

// Grouping steps: one row per group of rows sharing a key, with aggregates, a row count and the
// group's rows as a nested table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "query_table.hpp"

namespace kestova::query {

bool group_by(kstv_query& q, int32_t key_column, int32_t value_column, const char* aggregate);
bool group_by_multi(kstv_query& q, const int32_t* keys, int32_t key_count, const int32_t* value_columns,
                    const char* const* aggregates, const char* const* output_names, int32_t aggregate_count);
bool group_nested(kstv_query& q, const int32_t* keys, int32_t key_count, const char* count_name,
                  const int32_t* value_columns, const char* const* aggregates, const char* const* output_names,
                  int32_t aggregate_count, const char* rows_name);

// Rebuilds the arguments of group_nested from a recorded step and calls it.
bool replay_group_nested(kstv_query& q, const QueryStep& step);

// The aggregates of the multi-key and nested grouping.
enum class GroupAggregate : int32_t { Sum, Count, Average, Min, Max, Median, StdDev, First, Last, DistinctCount };
std::optional<GroupAggregate> parse_aggregate_name(const std::string& lowered);

}  // namespace kestova::query

// Combining the handle's table (the left table) with a second one: stacking by column name,
// exact joins on key columns and the fuzzy join. The right table is only read.
#pragma once

#include <cstdint>
#include <vector>

#include "query_table.hpp"

namespace kestova::query {

enum class JoinKind : int32_t { Inner = 0, Left = 1, Right = 2, Full = 3 };

bool append_table(kstv_query& q, const kstv_query* other);
bool merge(kstv_query& q, const kstv_query* right, int32_t left_key, int32_t right_key, const char* how);
bool merge_multi(kstv_query& q, const kstv_query* right, const int32_t* left_keys, const int32_t* right_keys,
                 int32_t count, const char* how);
bool merge_fuzzy(kstv_query& q, const kstv_query* right, int32_t left_key, int32_t right_key, const char* how,
                 double threshold, const char* aggregate);

// The join core of merge and merge_multi: the left table becomes the join of both on the key
// pairs (same length lists). Rows are matched on their typed row keys through a hash index of
// the right keys in first-seen order.
bool merge_join(kstv_query& q, const kstv_query& right, const std::vector<int32_t>& left_keys,
                const std::vector<int32_t>& right_keys, JoinKind kind);

// "inner", "left", "right" or "full" exactly.
bool parse_join_kind(const std::string& text, JoinKind& out);

}  // namespace kestova::query

// Pivot steps: the distinct values of an attribute column become columns, one row per distinct
// key, filled from a value column as they are, with five numeric aggregates, or with eight.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

bool pivot(kstv_query& q, int32_t key_column, int32_t attribute_column, int32_t value_column);
bool pivot_agg(kstv_query& q, int32_t key_column, int32_t attribute_column, int32_t value_column, const char* aggregate);
bool pivot_adv(kstv_query& q, int32_t key_column, int32_t attribute_column, int32_t value_column, const char* aggregate);

}  // namespace kestova::query

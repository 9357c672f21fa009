// Steps that choose, rename and drop columns and reorder or drop rows.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

bool select_columns(kstv_query& q, const int32_t* columns, int32_t count);
bool remove_column(kstv_query& q, int32_t column);
bool rename_column(kstv_query& q, int32_t column, const char* name);
bool reverse_rows(kstv_query& q);
bool remove_blank_rows(kstv_query& q);
// Stable; numbers compared by value when every non-empty cell of the column is a number, else
// lower-cased texts byte by byte.
bool sort_rows(kstv_query& q, int32_t column, int32_t descending);

}  // namespace kestova::query

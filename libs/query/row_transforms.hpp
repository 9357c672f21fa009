// Steps that change which rows the table holds, or carry values down and up a column.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

bool fill_down(kstv_query& q, int32_t column);
bool fill_up(kstv_query& q, int32_t column);
bool dedupe(kstv_query& q);
bool dedupe_by(kstv_query& q, const int32_t* columns, int32_t count);
bool keep_rows(kstv_query& q, const char* mode, int32_t offset, int32_t count);
// A negative column means any column.
bool keep_errors(kstv_query& q, int32_t column);
bool remove_errors(kstv_query& q, int32_t column);

}  // namespace kestova::query

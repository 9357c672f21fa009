// Steps that cut the texts of one column: at a delimiter into columns, at byte positions or
// widths into columns, and at a delimiter into rows.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

bool split_column(kstv_query& q, int32_t column, const char* delimiter);
bool split_column_at(kstv_query& q, int32_t column, int32_t width, const int32_t* positions, int32_t count);
bool split_to_rows(kstv_query& q, int32_t column, const char* delimiter);

}  // namespace kestova::query

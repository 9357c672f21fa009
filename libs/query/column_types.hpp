// Steps that change how one column's cells are typed: numbers or texts, currency, decimal,
// percentage and integer readings, dates and times, and rounding.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

bool set_column_type(kstv_query& q, int32_t column, const char* type);
bool set_column_type_ex(kstv_query& q, int32_t column, const char* type, int32_t strict);
bool set_column_datetime(kstv_query& q, int32_t column, const char* kind, int32_t day_first);
bool round_column(kstv_query& q, int32_t column, int32_t digits, const char* mode);

}  // namespace kestova::query

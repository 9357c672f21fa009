// The type summary of one column.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

// "text", "number", "date", "time", "datetime" or "duration".
const char* column_type_name(const kstv_query& q, int32_t column);

}  // namespace kestova::query

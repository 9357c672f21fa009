// Steps that rewrite cell texts in place: replacing text, whole cells or empty cells, replacing
// error texts, and writing the null marker.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

// A negative column means every column.
bool replace_text(kstv_query& q, int32_t column, const char* find, const char* replacement);
bool replace_values(kstv_query& q, int32_t column, const char* find, const char* replacement, const char* mode);
bool replace_errors(kstv_query& q, int32_t column, const char* replacement);
// A negative row means every row.
bool set_cell_null(kstv_query& q, int32_t row, int32_t column);

}  // namespace kestova::query

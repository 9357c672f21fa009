// Steps that reshape the table or rewrite its texts: unpivot, transpose, text transforms, trim and
// the number reading with a fallback.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

bool unpivot(kstv_query& q, const int32_t* id_columns, int32_t count, const char* attribute_name,
             const char* value_name);
bool unpivot_cols(kstv_query& q, const int32_t* columns, int32_t count, int32_t fold_listed,
                  const char* attribute_name, const char* value_name);
bool transpose(kstv_query& q, int32_t headers_in_row);
// A negative column means every column.
bool transform_text(kstv_query& q, int32_t column, const char* operation);
bool trim_column(kstv_query& q, int32_t column);
bool try_otherwise_number(kstv_query& q, int32_t column, const char* fallback);

}  // namespace kestova::query

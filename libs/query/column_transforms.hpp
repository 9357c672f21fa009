// Steps that derive one new column from existing cells: an operation on one column, a running
// index, several columns joined, a part of a date, a piece of a text.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

bool add_column(kstv_query& q, const char* name, int32_t source, const char* op, const char* argument);
bool add_index_column(kstv_query& q, const char* name, double start, double step, int32_t position);
bool combine_columns(kstv_query& q, const char* name, const int32_t* columns, int32_t count, const char* separator);
bool date_part(kstv_query& q, int32_t column, const char* part, const char* name, int32_t day_first);
bool extract_piece(kstv_query& q, const char* name, int32_t source, const char* op, const char* first,
                   const char* second);

}  // namespace kestova::query

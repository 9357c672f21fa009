// The loaders: delimited text, JSON arrays of records, URL bodies fetched by the host, and a set
// of named texts stacked into one table. Each replaces the whole table.
#pragma once

#include <cstdint>

#include "query_table.hpp"

namespace kestova::query {

bool load_delimited(kstv_query& q, const char* text, int32_t delimiter, int32_t has_header);
bool load_json(kstv_query& q, const char* text);
bool load_url(kstv_query& q, const char* url, const char* format, int32_t delimiter, int32_t has_header);
bool load_folder(kstv_query& q, const char* const* names, const char* const* texts, int32_t count,
                 int32_t delimiter, int32_t has_header, const char* source_column);

// True when the first byte that is not a space, tab, CR or LF is '[' or '{'.
bool query_looks_like_json(const char* text);

}  // namespace kestova::query

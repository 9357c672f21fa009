// The column profile: the table becomes one row per column with its type and counts.
#pragma once

#include "query_table.hpp"

namespace kestova::query {

// Never fails and records no step.
bool profile_columns(kstv_query& q);

}  // namespace kestova::query

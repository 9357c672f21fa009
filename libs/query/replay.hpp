// Rebuilding a table from its remembered source and its step list: applying a spec text,
// refreshing, and replaying the steps through the exports that recorded them.
#pragma once

#include "query_table.hpp"

namespace kestova::query {

bool apply_spec(kstv_query& q, const char* spec);
bool refresh(kstv_query& q, const char* text);

// Loads `text` as the remembered kind, with recording off.
bool reload_source(kstv_query& q, const char* text);
// Every step in order, recording off; at the first failure "refresh: step N failed: ..." and an
// empty table.
bool replay_steps(kstv_query& q);
// One step through the export of its kind.
bool replay_step(kstv_query& q, const QueryStep& step);

}  // namespace kestova::query

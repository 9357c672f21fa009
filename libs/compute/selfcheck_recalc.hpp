// The recalculation memoisation self-check; nothing in the suite calls it but tests.
#pragma once

#include <string>

namespace kestova::compute::internal {

// Evaluates one formula 5000 times and analyses it once over a fixed getter (cell (c, r) holds
// c + r + 2): every result must be ok and identical, and the token cache must lex the text at
// most once. The report (when not null) is one line ending in PASS or FAIL, at most 159 bytes.
bool perf_selftest_recalc_memoization(std::string* report);

}  // namespace kestova::compute::internal

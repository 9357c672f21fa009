// The search of XLOOKUP and XMATCH over a list of values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "value.hpp"

namespace kestova::compute::internal {

// The zero-based position of the match among the first n values (n is clamped to the list's
// size), or -1. A negative search mode scans from the last to the first, any other from the
// first; the sorted-search modes 2 and -2 scan linearly like 1 and -1.
//   match 0        the first value equal to key under compare_values
//   match 2        the first value whose text matches the key's text as a wildcard pattern
//   negative       an equal value at once, else the largest value below key (first among equals)
//   other positive an equal value at once, else the smallest value above key
int32_t match_search(const std::vector<Value>& values, const Value& key, int32_t match_mode,
                     int32_t search_mode, int64_t n);

// Whole-text wildcard match: "*" any run, "?" one character, "~" makes the next pattern character
// literal (a final "~" is itself); letters of every script without regard to case. Keeps one
// remembered star, so the time is at most pattern length times text length.
bool wildcard_match_text(const std::string& pattern, const std::string& text);

}  // namespace kestova::compute::internal

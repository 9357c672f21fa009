// The order of two paragraph texts for the paragraph sort.
#pragma once

#include <string>

namespace kestova::writer {

// Negative, 0 or positive: byte order, ASCII case folded unless match_case; a prefix comes first
// (last when descending); descending reverses the order.
int sort_compare(const std::string& a, const std::string& b, bool match_case, bool descending);

}  // namespace kestova::writer

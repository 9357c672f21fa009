// JSON string bodies read by scanning rather than parsing: what the cloud service's replies and
// the local daemon's replies hold between a string's quotes.
#pragma once

#include <string>
#include <string_view>

namespace kstv::platform {

// The text of the characters between a string's quotes: \" \\ \/ stand for themselves, \b \f \n
// \r \t give their control bytes, \uXXXX (either case) gives the code point's UTF-8 (a high and a
// low surrogate side by side combine into one code point; a lone one is encoded as it stands),
// \u without four hex digits gives "u" and the characters after it are read on as plain text, any
// other escaped byte stands for itself, and a backslash at the very end is dropped.
std::string json_unescape(std::string_view text);

// JSON's white space between tokens.
inline bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace kstv::platform

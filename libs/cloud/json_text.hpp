// The JSON strings of the request and the reply, read by scanning rather than parsing: only the
// "text" and "message" members of the reply are relied on.
#pragma once

#include <string>
#include <string_view>

namespace kestova::cloud {

// A JSON string body: quote and backslash escaped, \b \f \n \r \t for those controls, "\u00xx"
// for the other bytes below 0x20; every other byte (UTF-8 included) unchanged.
std::string escape_json_string(std::string_view text);

// The text of a JSON string body. Unknown escapes give the escaped byte, a trailing backslash is
// dropped, "\u" without four hex digits gives "u"; a surrogate pair gives its one code point, and
// a lone surrogate is encoded as it stands.
std::string unescape_json_string(std::string_view text);

// Every string value of a "text" member, in reply order, joined without separators.
std::string collect_text(std::string_view body);

// The string after the first "message" key (from the next double quote on), or "" without one.
std::string find_message(std::string_view body);

}  // namespace kestova::cloud

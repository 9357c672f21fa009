// Percent coding of texts placed in URLs and file addresses (RFC 3986).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kstv::platform {

// Every byte except the unreserved ones (A-Z a-z 0-9 - . _ ~) and those listed in `keep` becomes
// "%XX" with upper-case hexadecimal digits; bytes of multi-byte UTF-8 characters are coded one by one.
std::string percent_encode(std::string_view text, std::string_view keep = {});

// The bytes of "%XX" sequences put back; other bytes stay. Nothing for a "%" not followed by two
// hexadecimal digits.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace kstv::platform

// Splitting a URL into the parts a download needs.
#pragma once

#include <string>
#include <string_view>

namespace kestova::net {

struct UrlParts {
    std::string scheme;  // lower case: "http" or "https"
    std::string host;    // lower case
    int port = 0;        // the scheme's default when the URL names none
    std::string path;    // the path with its query, "/" at least
};

// The limits of a host and of a path with its query.
inline constexpr size_t kMaxHost = 255;
inline constexpr size_t kMaxPath = 4095;

// True when url is an absolute http or https URL with a host of at most kMaxHost bytes and a path
// and query of at most kMaxPath bytes.
bool split_url(std::string_view url, UrlParts& parts);

}  // namespace kestova::net

// One HTTPS POST and its whole reply, over libcurl.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::cloud {

// Where requests go: the service host on port 443 with the system's certificate authorities, or,
// in test builds only, a loopback endpoint with the tests' own authority.
struct Endpoint {
    std::string host;
    int port = 443;
    std::string ca_file;  // empty: the system's
    bool direct = false;  // true: never through a proxy
};

struct Reply {
    bool ok = false;
    std::string failure;  // the message when !ok
    long status = 0;
    std::string body;
};

// Replies above this size are refused rather than held in memory.
constexpr std::size_t kMaxReplyBytes = 16u << 20;

// POSTs `body` as JSON to `path` (which carries the key: it is never logged or reported).
Reply post_json(const Endpoint& endpoint, const std::string& path, const std::string& body);

}  // namespace kestova::cloud

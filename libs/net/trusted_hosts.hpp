// The hosts a download of model files may end at: the model hub's two hosts (a build setting)
// and their subdomains.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestova::net {

// The built-in hub hosts, main host first, in lower case.
const std::vector<std::string>& hub_hosts();

// True when host, lower-cased, equals a name or ends with "." and a name after at least one more
// character ("cdn.hub.test" for "hub.test"; not "evilhub.test" nor ".hub.test").
bool is_trusted_host(std::string_view host, const std::vector<std::string>& names);

}  // namespace kestova::net

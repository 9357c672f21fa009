/*
 * Matches a host against a list of names, by equality or as a subdomain; the default list is built
 * once from the build settings.
 */
#include "trusted_hosts.hpp"

namespace kestova::net {

const std::vector<std::string>& hub_hosts() {
    static const std::vector<std::string> hosts{KSTV_HUB_HOST, KSTV_HUB_ALIAS_HOST};
    return hosts;
}

bool is_trusted_host(std::string_view host, const std::vector<std::string>& names) {
    // Only host is lower-cased, so names must already be in lower case.
    std::string h(host);
    for (char& c : h)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const std::string& name : names) {
        if (h == name) return true;
        // The 2 covers the dot and one character before it, and keeps the subtractions below from
        // wrapping.
        if (h.size() >= name.size() + 2 && h.compare(h.size() - name.size(), name.size(), name) == 0 &&
            h[h.size() - name.size() - 1] == '.')
            return true;
    }
    return false;
}

}  // namespace kestova::net

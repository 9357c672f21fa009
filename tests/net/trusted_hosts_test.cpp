// Which final hosts a model download accepts, and how URLs are split.
#include <gtest/gtest.h>

#include "trusted_hosts.hpp"
#include "url_parts.hpp"

using kestova::net::is_trusted_host;
using kestova::net::split_url;
using kestova::net::UrlParts;

namespace {

// Checks two functions with tables of inputs, without a server or fixture. is_trusted_host accepts
// a listed name itself, in upper or lower case, or a host that ends in a dot and that name; the
// built-in list is then tried with two such subdomains. split_url breaks a URL into scheme, host,
// port and path or refuses it.
TEST(TrustedHosts, Table) {
    const std::vector<std::string> names = {"hub.test", "h.test"};
    // The dot matters: "evilhub.test" ends in "hub.test" but has no dot before it, so it is
    // refused. A leading or trailing dot is refused too.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"hub.test", true},       {"HUB.TEST", true},       {"cdn.hub.test", true},  {"a.b.hub.test", true},
        {"h.test", true},         {"x.h.test", true},       {"evilhub.test", false}, {"hub.test.evil", false},
        {".hub.test", false},     {"hub.test.", false},     {"", false},             {"ub.test", false},
        {"xh.test", false},       {"hub.testx", false},     {"test", false},
    };
    for (const auto& [host, trusted] : cases) EXPECT_EQ(is_trusted_host(host, names), trusted) << host;
    // An empty list trusts no host.
    EXPECT_FALSE(is_trusted_host("hub.test", {}));
}

TEST(TrustedHosts, BuiltInHubHosts) {
    const auto& hosts = kestova::net::hub_hosts();
    // ASSERT, because the next lines index both entries.
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_TRUE(is_trusted_host("cdn-lfs." + hosts[0], hosts));
    EXPECT_TRUE(is_trusted_host("cas-bridge.xethub." + hosts[1], hosts));
}

TEST(UrlParts, Table) {
    struct Case {
        std::string url;
        bool ok;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    };
    // Scheme and host come out in lower case, the path keeps its case and query, and a login is
    // dropped. Ports run from 1 to 65535. A host may have 255 characters and a path 4095 with its
    // slash, so 4094 letters pass and 4095 fail. The explicit length 20 keeps the zero byte inside
    // the string.
    const std::vector<Case> cases = {
        {"https://Hub.Test/a/b.gguf", true, "https", "hub.test", 443, "/a/b.gguf"},
        {"HTTP://hub.test:8080/x?y=1&z", true, "http", "hub.test", 8080, "/x?y=1&z"},
        {"https://hub.test", true, "https", "hub.test", 443, "/"},
        {"https://[::1]:99/p", true, "https", "[::1]", 99, "/p"},
        {"https://user:pw@hub.test/p", true, "https", "hub.test", 443, "/p"},
        {"ftp://hub.test/x", false, "", "", 0, ""},
        {"file:///etc/passwd", false, "", "", 0, ""},
        {"hub.test/x", false, "", "", 0, ""},
        {"https://", false, "", "", 0, ""},
        {"https://hub.test:0/x", false, "", "", 0, ""},
        {"https://hub.test:65536/x", false, "", "", 0, ""},
        {"https://hub test/x", false, "", "", 0, ""},
        {"", false, "", "", 0, ""},
        {std::string("https://hub.test/a\0b", 20), false, "", "", 0, ""},
        {"https://" + std::string(255, 'a') + "/x", true, "https", nullptr, 443, "/x"},
        {"https://" + std::string(256, 'a') + "/x", false, "", "", 0, ""},
        {"https://hub.test/" + std::string(4094, 'p'), true, "https", "hub.test", 443, nullptr},
        {"https://hub.test/" + std::string(4095, 'p'), false, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        UrlParts parts;
        ASSERT_EQ(split_url(c.url, parts), c.ok) << c.url.substr(0, 60);
        if (!c.ok) continue;
        EXPECT_EQ(parts.scheme, c.scheme);
        // A null host or path in a row means it is not compared, as for the very long ones.
        if (c.host) {
            EXPECT_EQ(parts.host, c.host);
        }
        EXPECT_EQ(parts.port, c.port);
        if (c.path) {
            EXPECT_EQ(parts.path, c.path);
        }
    }
}

}  // namespace

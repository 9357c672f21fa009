// What a test trusts in place of the system's certificate authorities and the built-in hub hosts,
// and where its connections go. Compiled only into kstv_net_testable, the build of this library
// that tests link; the shipped library has none of it and reads nothing of it from anywhere.
#pragma once

#ifdef KSTV_NET_TEST_SEAM

#include <optional>
#include <string>
#include <vector>

namespace kestova::net {

struct TestTrust {
    std::string ca_file;                     // the certificate authorities to trust (PEM)
    std::vector<std::string> trusted_hosts;  // replaces the hub hosts when not empty
    // Connection targets in libcurl's CONNECT_TO form "HOST:PORT:127.0.0.1:PORT".
    std::vector<std::string> connect_to;
    long stall_seconds = 0;  // the read-stall limit when above 0
};

// Installs the trust for every download of the process until cleared.
void set_test_trust(const TestTrust& trust);
void clear_test_trust();
std::optional<TestTrust> current_test_trust();

}  // namespace kestova::net

#endif

// A certificate authority and a server certificate made by the test, for local TLS servers. The
// client trusts the authority through the file ca_file(); nothing is installed system-wide.
#pragma once

#include <string>
#include <vector>

struct ssl_ctx_st;

namespace kstv::test {

class TestCertificate {
public:
    // A fresh P-256 authority and a server certificate for the DNS names (and 127.0.0.1),
    // valid for a day; the authority's PEM is written into folder. Throws on failure.
    TestCertificate(const std::vector<std::string>& dns_names, const std::string& folder);
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    const std::string& ca_file() const { return ca_file_; }
    // A server context holding the certificate and its key; owned by this object.
    ssl_ctx_st* server_context() const { return context_; }

private:
    std::string ca_file_;
    ssl_ctx_st* context_ = nullptr;
};

}  // namespace kstv::test

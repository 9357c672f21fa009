// A local HTTPS server with the test's own certificate for "hub.test" and "other.test", a plain
// HTTP server beside it, and the downloader's test trust pointing both names at them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "kstv_net.h"
#include "support/http_file_server.hpp"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"
#include "test_trust.hpp"

namespace kstv::test {

// The progress calls of one download.
struct Progress {
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    int cancel_at = -1;  // answer 0 at this call (0 = the first)

    static int32_t take(uint64_t received, uint64_t total, void* user) {
        auto* self = static_cast<Progress*>(user);
        self->calls.emplace_back(received, total);
        return static_cast<int>(self->calls.size()) - 1 == self->cancel_at ? 0 : 1;
    }
};

class NetTest : public ::testing::Test {
protected:
    NetTest()
        : certificate(std::make_unique<TestCertificate>(std::vector<std::string>{"hub.test", "other.test"}, dir.str())),
          https(std::make_unique<HttpFileServer>(certificate.get())),
          http(std::make_unique<HttpFileServer>(nullptr)) {}

    void SetUp() override { trust(certificate->ca_file()); }
    void TearDown() override { kestova::net::clear_test_trust(); }

    // The seam: ca_file as the only authority, "hub.test" trusted, both names at the servers.
    void trust(const std::string& ca_file, long stall_seconds = 0) {
        kestova::net::TestTrust t;
        t.ca_file = ca_file;
        t.trusted_hosts = {"hub.test"};
        for (const char* host : {"hub.test", "other.test", "wrong.test"})
            for (const HttpFileServer* s : {https.get(), http.get()})
                t.connect_to.push_back(std::string(host) + ":" + std::to_string(s->port()) + ":127.0.0.1:" +
                                       std::to_string(s->port()));
        t.stall_seconds = stall_seconds;
        kestova::net::set_test_trust(t);
    }

    std::string secure(const std::string& path, const std::string& host = "hub.test") const { return https->url(host, path); }
    std::string plain(const std::string& path, const std::string& host = "hub.test") const { return http->url(host, path); }
    std::string file(const std::string& name) const { return (dir / name).string(); }

    static bool exists(const std::string& path) { return path_exists(path); }
    static void write(const std::string& path, const std::string& bytes) { ASSERT_TRUE(write_text(path, bytes)) << path; }

    // kstv_net_download_ex with a message buffer; the message stays in `message`.
    int32_t download(const std::string& url, const std::string& dest, Progress* progress = nullptr,
                     kstv_download_policy policy = KSTV_DOWNLOAD_TRUSTED_HOSTS) {
        std::snprintf(message, sizeof(message), "untouched");
        return kstv_net_download_ex(url.c_str(), dest.c_str(), progress ? Progress::take : nullptr, progress, message,
                                    sizeof(message), policy);
    }

    TempDir dir;
    std::unique_ptr<TestCertificate> certificate;
    std::unique_ptr<HttpFileServer> https, http;
    char message[256] = "";
};

}  // namespace kstv::test

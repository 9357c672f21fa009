// A fake model hub: the local HTTPS server under the hub's own host name (with the test's
// certificate), serving model files under /REPO/resolve/main/FILE and pointer texts
// "oid sha256:<digest>" under /REPO/raw/main/FILE; and a models folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hub_names.hpp"
#include "kstv_models.h"
#include "support/http_file_server.hpp"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"
#include "test_trust.hpp"
#include "url_parts.hpp"

namespace kstv::test {

// Turns a test's model bytes into a repository that the library fetches as if from the hub. The
// constructor takes the host name from hub_base(), so the certificate and the rerouting in SetUp
// agree with the address the library will ask for. publish() adds the routes, download() calls the
// C API, and the environment variables keep the results in temporary folders. TearDown undoes
// these process-wide settings, so one test's trust and folders don't reach the next.
inline std::string sha256_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        // High half first: byte 0xa7 gives "a7". SHA-256 sets n to 32, so the result has 64
        // characters.
        hex += "0123456789abcdef"[digest[i] >> 4];
        hex += "0123456789abcdef"[digest[i] & 15];
    }
    return hex;
}

inline std::string pointer_text(const std::string& digest, size_t size) {
    return "version https://git-lfs.github.com/spec/v1\noid sha256:" + digest + "\nsize " + std::to_string(size) + "\n";
}

class HubTest : public ::testing::Test {
protected:
    HubTest() {
        kestova::net::UrlParts base;
        kestova::net::split_url(kestova::models::hub_base(), base);
        hub_host = base.host;
        certificate = std::make_unique<TestCertificate>(std::vector<std::string>{hub_host}, certs.str());
        hub = std::make_unique<HttpFileServer>(certificate.get());
    }
    void SetUp() override {
        kestova::net::TestTrust trust;
        trust.ca_file = certificate->ca_file();
        trust.connect_to = {hub_host + ":443:127.0.0.1:" + std::to_string(hub->port())};
        kestova::net::set_test_trust(trust);
        setenv("KESTOVA_MODELS_DIR", models.str().c_str(), 1);
        setenv("LOCALAPPDATA", data.str().c_str(), 1);
        // Comes after setenv, so the catalogue is rebuilt from this test's folder.
        kstv_models_refresh();
    }
    void TearDown() override {
        kestova::net::clear_test_trust();
        unsetenv("KESTOVA_MODELS_DIR");
        unsetenv("LOCALAPPDATA");
        kstv_models_refresh();
    }

    // Serves a model file and its pointer with the given digest text.
    void publish(const std::string& repo, const std::string& file, const std::string& bytes, const std::string& digest) {
        // The digest is taken as given, so a test can publish one that doesn't match the bytes;
        // the size is the true one.
        hub->set_route("/" + repo + "/resolve/main/" + file, Route::file(bytes));
        hub->set_route("/" + repo + "/raw/main/" + file, Route::file(pointer_text(digest, bytes.size())));
    }

    int32_t download(const char* repo, const char* file) {
        // Known marks, so a test can tell whether the call wrote to the message or the path.
        std::snprintf(message, sizeof(message), "untouched");
        out_path[0] = 'x';
        return kstv_models_download(repo, file, out_path, sizeof(out_path), nullptr, nullptr, message, sizeof(message));
    }

    static bool exists(const std::string& path) { return path_exists(path); }
    static void write(const std::string& path, const std::string& bytes) { ASSERT_TRUE(write_text(path, bytes)) << path; }
    // The names in the models folder.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(models.path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are destroyed in reverse order, so the server goes before the certificate it was
    // given, and the folders go last.
    TempDir certs, models, data;
    std::string hub_host;
    std::unique_ptr<TestCertificate> certificate;
    std::unique_ptr<HttpFileServer> hub;
    char message[256] = "";
    char out_path[1024] = "";
};

}  // namespace kstv::test

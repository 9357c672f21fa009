// A 1 GiB download from a local HTTPS server, beside `curl -o /dev/null` of the same URL (target:
// at least 0.8x its speed), and the SHA-256 of a 1 GiB file beside `openssl dgst -sha256` (target:
// at least 0.9x). The download goes to a file on /dev/shm, so the disk takes no part.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "file_hash.hpp"
#include "kstv_net.h"
#include "support/http_file_server.hpp"
#include "support/temp_dir.hpp"
#include "support/test_certificate.hpp"
#include "test_trust.hpp"

namespace {

constexpr uint64_t kBytes = 1ull << 30;
constexpr int kRounds = 5;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program with its arguments (no shell); its time, or a negative value on failure.
double timed_run(std::vector<std::string> args) {
    std::fflush(stdout);  // the child must not print this process's buffered lines again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double t = seconds_since(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

// Each download starts with no destination, so that every round writes a new file alike.
double ours_download(const std::string& url, const std::string& dest) {
    ::unlink(dest.c_str());
    const auto start = std::chrono::steady_clock::now();
    char err[256];
    if (kstv_net_download_ex(url.c_str(), dest.c_str(), nullptr, nullptr, err, sizeof(err), KSTV_DOWNLOAD_ANY_HTTPS) != 0) {
        std::fprintf(stderr, "download failed: %s\n", err);
        return -1;
    }
    return seconds_since(start);
}

double ours_hash(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    if (kestova::models::sha256_file_hex(path).size() != 64) return -1;
    return seconds_since(start);
}

// The best times of kRounds alternating runs of both sides; negative when a run failed.
template <class Ours, class Direct>
std::pair<double, double> best_of_alternating(Ours ours, Direct direct) {
    double best_ours = 1e9, best_direct = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const double d = direct(), o = ours();
        if (d < 0 || o < 0) {
            std::fprintf(stderr, "a run failed\n");
            return {-1, -1};
        }
        best_direct = std::min(best_direct, d);
        best_ours = std::min(best_ours, o);
    }
    return {best_ours, best_direct};
}

void report(const char* what, double ours, double direct, const char* direct_name, double target) {
    const double speed_ratio = direct / ours;  // ours' speed over the direct tool's
    std::printf("%s: ours %.0f MiB/s, %s %.0f MiB/s, ratio %.2f (target %.2f)%s\n", what, 1024 / ours, direct_name,
                1024 / direct, speed_ratio, target, speed_ratio >= target ? "" : " BELOW TARGET");
}

}  // namespace

int main() {
    kstv::test::TempDir certs;
    kstv::test::TestCertificate certificate({"bench.test"}, certs.str());
    kstv::test::HttpFileServer server(&certificate);
    server.set_route("/big", kstv::test::Route::generated(kBytes));
    const std::string url = server.url("bench.test", "/big");
    const std::string connect = "bench.test:" + std::to_string(server.port()) + ":127.0.0.1:" + std::to_string(server.port());
    kestova::net::TestTrust trust;
    trust.ca_file = certificate.ca_file();
    trust.connect_to = {connect};
    kestova::net::set_test_trust(trust);
    const std::string dest = "/dev/shm/kstv-bench-download-" + std::to_string(getpid());

    std::printf("net_download: 1 GiB, best of %d alternating runs after one of each\n", kRounds);
    const auto ours = [&] { return ours_download(url, dest); };
    const auto curl = [&] {
        return timed_run({"curl", "-sS", "--fail", "-o", "/dev/null", "--cacert", certificate.ca_file(), "--connect-to",
                          connect, url});
    };
    ours();  // the first run of each warms the server, the TLS stack and the file pages
    curl();
    const auto [best_ours, best_curl] = best_of_alternating(ours, curl);
    if (best_ours < 0) return 1;
    report("download", best_ours, best_curl, "curl", 0.8);

    const auto [best_hash, best_openssl] = best_of_alternating(
        [&] { return ours_hash(dest); }, [&] { return timed_run({"openssl", "dgst", "-sha256", dest}); });
    if (best_hash < 0) return 1;
    report("sha256", best_hash, best_openssl, "openssl dgst", 0.9);
    ::unlink(dest.c_str());
    return 0;
}

// Encrypting and decrypting blobs against their floor: one PBKDF2-HMAC-SHA256 derivation at the
// same 200000 iterations plus raw AES-256-GCM over a preallocated buffer of the same size.
// Prints kstv time / baseline time per operation and size (target: at most 1.05).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kstv_crypto.h"

namespace {

// Both sides derive their key from this same password, so the derivation costs are comparable.
const char* const kPassword = "benchmark password";

// The name is the suffix of the registered benchmark names and also part of the key used to look
// up their times, so both places read it from this table.
struct Sizes {
    const char* name;
    size_t bytes;
} const kSizes[] = {{"4KiB", 4096}, {"64MiB", size_t{64} << 20}};

std::vector<uint8_t> make_plain(size_t n) {
    std::vector<uint8_t> v(n);
    // A fixed pattern, so every run handles the same bytes: 7, 138, 13 and so on, repeating after
    // 256.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
    return v;
}

// The floor: what any implementation of the format must spend.
void raw_gcm(bool encrypt, const uint8_t* in, size_t n, uint8_t* out, uint8_t* tag) {
    uint8_t salt[16] = {1}, nonce[12] = {2}, key[32];
    // The derivation is inside the timed function because every blob operation has to pay for it.
    // At 4 KiB it is nearly the whole cost; at 64 MiB the cipher's share shows as well.
    PKCS5_PBKDF2_HMAC(kPassword, static_cast<int>(strlen(kPassword)), salt, 16, KSTV_CRYPTO_ITERATIONS, EVP_sha256(),
                      32, key);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The nonce length is not set, which works because 12 bytes is the default for GCM.
    EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce, encrypt ? 1 : 0);
    int len = 0;
    // The length parameter is an int, so a size added to kSizes must stay below 2 GiB for this
    // single call.
    EVP_CipherUpdate(ctx, out, &len, in, static_cast<int>(n));
    // When decrypting, the expected tag has to be in place before the final call, which is where
    // it is compared.
    if (!encrypt) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag);
    EVP_CipherFinal_ex(ctx, out + len, &len);
    // When encrypting, the tag exists only after the final call, so it is read here and not
    // earlier.
    if (encrypt) EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out);
}

void baseline(benchmark::State& state, size_t n, bool encrypt) {
    const std::vector<uint8_t> in = make_plain(n);
    // The output buffer is allocated once, outside the timed loop, so the floor contains no
    // allocation.
    std::vector<uint8_t> out(n);
    uint8_t tag[16] = {};
    for (auto _ : state) raw_gcm(encrypt, in.data(), n, out.data(), tag);
}

void kstv_encrypt(benchmark::State& state, size_t n) {
    const std::vector<uint8_t> plain = make_plain(n);
    // Each iteration receives a new blob and frees it, so the library's allocation and release
    // count towards its time, unlike in the baseline.
    for (auto _ : state) {
        void* blob = nullptr;
        size_t len = 0;
        if (kstv_crypto_encrypt(plain.data(), n, kPassword, &blob, &len) != KSTV_CRYPTO_OK) state.SkipWithError("encrypt");
        benchmark::DoNotOptimize(blob);
        kstv_crypto_free(blob);
    }
}

void kstv_decrypt(benchmark::State& state, size_t n) {
    const std::vector<uint8_t> plain = make_plain(n);
    void* blob = nullptr;
    size_t blob_len = 0;
    // The blob is made once before the timed loop, so only decryption is measured. Each iteration
    // reads the same blob, which is therefore freed only after the loop.
    kstv_crypto_encrypt(plain.data(), n, kPassword, &blob, &blob_len);
    for (auto _ : state) {
        void* out = nullptr;
        size_t len = 0;
        if (kstv_crypto_decrypt(blob, blob_len, kPassword, &out, &len) != KSTV_CRYPTO_OK) state.SkipWithError("decrypt");
        benchmark::DoNotOptimize(out);
        kstv_crypto_free(out);
    }
    kstv_crypto_free(blob);
}

// Keeps the fastest repetition of every benchmark so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Only the "min" statistic that main registers is kept; the other aggregates go just
            // to the console. The key is the bare registered name, such as "kstv_encrypt/4KiB",
            // without the suffixes for iterations and repetitions.
            if (r.aggregate_name == "min") fastest_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        std::printf("\nratio = kstv / (PBKDF2 200000 + raw AES-256-GCM), fastest of 7, target <= 1.05\n");
        for (const Sizes& s : kSizes) {
            for (const char* op : {"encrypt", "decrypt"}) {
                // Builds the same names that main registers; a change to either side would make
                // the lookup give 0.
                const double ours = at("kstv_" + std::string(op) + "/" + s.name);
                const double base = at("baseline_" + std::string(op) + "/" + s.name);
                // A benchmark that did not run, for instance because of --benchmark_filter, has
                // time 0. The check on base then prints a ratio of 0 instead of dividing by zero.
                std::printf("  %-8s %-6s %8.2f ms vs %8.2f ms  ratio %.3f\n", op, s.name, ours, base,
                            base > 0 ? ours / base : 0.0);
            }
        }
    }

private:
    double at(const std::string& name) const {
        const auto it = fastest_.find(name);
        return it == fastest_.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Sizes& s : kSizes) {
        // Copied into a local so that the lambdas below can capture it by value; they run only
        // after this loop has ended.
        const size_t n = s.bytes;
        const auto setup = [](benchmark::internal::Benchmark* b) {
            // Each repetition reports the mean of two iterations, and the minimum is taken over
            // seven such means. The printed heading says "fastest of 7", so it must follow the
            // repetition count.
            b->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(7)->ReportAggregatesOnly(true);
            // The fastest repetition: other load on the machine only ever adds time.
            b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
        };
        setup(benchmark::RegisterBenchmark((std::string("baseline_encrypt/") + s.name).c_str(),
                                           [n](benchmark::State& st) { baseline(st, n, true); }));
        setup(benchmark::RegisterBenchmark((std::string("kstv_encrypt/") + s.name).c_str(),
                                           [n](benchmark::State& st) { kstv_encrypt(st, n); }));
        setup(benchmark::RegisterBenchmark((std::string("baseline_decrypt/") + s.name).c_str(),
                                           [n](benchmark::State& st) { baseline(st, n, false); }));
        setup(benchmark::RegisterBenchmark((std::string("kstv_decrypt/") + s.name).c_str(),
                                           [n](benchmark::State& st) { kstv_decrypt(st, n); }));
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // This fills the reporter's map, so the ratios can be printed only afterwards.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}

// Decode and prefill rates of a synthetic llama-shaped model of about one billion parameters,
// in q4_0 and q8_0, written by the project's writer into a temporary folder.
//
// Decode is measured against its roofline: the streaming read bandwidth of the same mapped
// weights over the same threads, divided by the bytes of weights one token reads. Streaming
// passes and decode steps alternate, so that each pair sees the same machine; the figure is the
// median of the pairs' ratios (target: at least 0.8). Prefill of a 512-token prompt is printed
// against the decode rate measured beside it, in rounds (target: at least 5 times it).
//
// Each round also makes one pass of the engine's own product kernel over the same bytes, split
// the same way as the streaming pass (the mapping read as rows of the embedding width against
// one vector): the kernel's rate against the plain read shows what the arithmetic of the format
// leaves of the memory roofline on this machine, and decode against that pass what the forward
// pass leaves of the kernel's own rate.
//
// Prefill is also printed as multiply-adds per second beside the float FMA peak of the same
// threads, measured in the same run (independent FMAs over registers on the pool's threads),
// with the rate 5 times the decode rate would need as a fraction of that peak, and the bound the
// peak puts on prefill/decode: the prefill rate at the peak over the decode rate. With float
// activations a fast decode of small weights can put that bound below 5.
//
// --threads=N runs the pool with N threads instead of the default count.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backend.hpp"
#include "gguf_reader.hpp"
#include "kernels.hpp"
#include "gguf_writer.hpp"
#include "model.hpp"
#include "tensor_types.hpp"
#include "support/load_average.hpp"
#include "support/stream_read.hpp"
#include "thread_pool.hpp"

using namespace kstv_llm;

namespace {

constexpr int E = 2048, L = 22, H = 32, HKV = 4, F = 5632, V = 32000;

// Block bytes from a cheap generator with small fp16 scales, so no NaN or denormal arithmetic
// distorts the timing.
std::vector<uint8_t> block_bytes(int32_t type, int64_t cols, int64_t rows, uint64_t seed) {
    const TensorTypeInfo info = tensor_type_info(type);
    const size_t n = static_cast<size_t>(row_bytes(type, static_cast<int32_t>(cols)) * rows);
    std::vector<uint8_t> b(n);
    uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        std::memcpy(&b[i], &s, 8);
    }
    const uint16_t half = f32_to_fp16(0.002f);
    for (size_t i = 0; i + static_cast<size_t>(info.block_bytes) <= n; i += static_cast<size_t>(info.block_bytes))
        std::memcpy(&b[i], &half, 2);
    return b;
}

std::string write_model(const std::filesystem::path& dir, int32_t type) {
    tooling::GGUFWriter w;
    w.set_string("general.architecture", "llama");
    w.set_u32("llama.block_count", L);
    w.set_u32("llama.embedding_length", E);
    w.set_u32("llama.attention.head_count", H);
    w.set_u32("llama.attention.head_count_kv", HKV);
    w.set_u32("llama.feed_forward_length", F);
    w.set_u32("llama.context_length", 2048);
    uint64_t seed = 1;
    const int D = E / H;
    auto mat = [&](const std::string& name, int64_t cols, int64_t rows) {
        w.add_tensor_bytes(name, type, {cols, rows}, block_bytes(type, cols, rows, seed++));
    };
    auto ones = [&](const std::string& name) { w.add_tensor(name, TYPE_F32, {E}, std::vector<float>(E, 1.0f)); };
    mat("token_embd.weight", E, V);
    mat("output.weight", E, V);
    ones("output_norm.weight");
    for (int i = 0; i < L; ++i) {
        const std::string p = "blk." + std::to_string(i) + ".";
        ones(p + "attn_norm.weight");
        ones(p + "ffn_norm.weight");
        mat(p + "attn_q.weight", E, E);
        mat(p + "attn_k.weight", E, HKV * D);
        mat(p + "attn_v.weight", E, HKV * D);
        mat(p + "attn_output.weight", E, E);
        mat(p + "ffn_gate.weight", E, F);
        mat(p + "ffn_up.weight", E, F);
        mat(p + "ffn_down.weight", F, E);
    }
    const std::string path = (dir / (std::string(tensor_type_info(type).name) + ".gguf")).string();
    std::string error;
    if (!w.write(path, &error)) std::fprintf(stderr, "write failed: %s\n", error.c_str());
    return path;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Independent FMA chains, enough of them to cover the latency on both FMA pipes; returns a
// value that depends on every chain so that none is dropped.
template <int N>
__attribute__((target("avx512f,fma"))) float fma_chains_512(int64_t iters) {
    __m512 a[N];
    for (int i = 0; i < N; ++i) a[i] = _mm512_set1_ps(1.0f + 0.001f * static_cast<float>(i));
    const __m512 m = _mm512_set1_ps(0.999999f), c = _mm512_set1_ps(1e-7f);
    for (int64_t k = 0; k < iters; ++k) {
#pragma GCC unroll 32
        for (int i = 0; i < N; ++i) a[i] = _mm512_fmadd_ps(a[i], m, c);
    }
    __m512 s = a[0];
    for (int i = 1; i < N; ++i) s = _mm512_add_ps(s, a[i]);
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, s);
    return lanes[0] + lanes[15];
}

template <int N>
__attribute__((target("avx2,fma"))) float fma_chains_256(int64_t iters) {
    __m256 a[N];
    for (int i = 0; i < N; ++i) a[i] = _mm256_set1_ps(1.0f + 0.001f * static_cast<float>(i));
    const __m256 m = _mm256_set1_ps(0.999999f), c = _mm256_set1_ps(1e-7f);
    for (int64_t k = 0; k < iters; ++k) {
#pragma GCC unroll 32
        for (int i = 0; i < N; ++i) a[i] = _mm256_fmadd_ps(a[i], m, c);
    }
    __m256 s = a[0];
    for (int i = 1; i < N; ++i) s = _mm256_add_ps(s, a[i]);
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, s);
    return lanes[0] + lanes[7];
}

// Float multiply-adds per second of all the pool's threads at once, in the widest vectors the
// engine's kernels use here: best of three passes of about 0.1 s.
double float_fma_peak(CpuBackend& backend) {
    const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512vl");
    if (!wide && !(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))) return 0.0;
    const int threads = backend.n_threads();
    const int64_t iters = wide ? 20'000'000 : 40'000'000;
    const double per_iter = wide ? 24.0 * 16.0 : 12.0 * 8.0;
    std::atomic<float> sink{0.0f};
    double best = 0.0;
    for (int rep = 0; rep < 3; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        backend.pool().parallel_for(threads, [&](int, int) {
            const float v = wide ? fma_chains_512<24>(iters) : fma_chains_256<12>(iters);
            sink.store(v, std::memory_order_relaxed);
        });
        best = std::max(best, static_cast<double>(threads) * static_cast<double>(iters) * per_iter / seconds_since(t0));
    }
    (void)sink.load();
    return best;
}

// Multiply-adds of a prefill of n tokens from position 0: the layers' projections for every
// token, attention scores and weighted values over the positions each token sees, and the
// output matrix for the last token.
double prefill_macs(int n) {
    const double D = E / H;
    const double projections = static_cast<double>(E) * (2.0 * E + 2.0 * HKV * D + 3.0 * F);
    double attention = 0.0;
    for (int t = 0; t < n; ++t) attention += 2.0 * H * D * (t + 1);
    return L * (projections * n + attention) + static_cast<double>(E) * V;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

const char* verdict(bool ok) { return ok ? "ok" : "short"; }

void run(int32_t type, const std::filesystem::path& dir, int threads) {
    const std::string path = write_model(dir, type);
    std::string error;
    GGUFModel* g = gguf_open(path.c_str(), error);
    if (g == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
    }
    CpuBackend backend(threads);
    Model m;
    if (!m.load(g, &backend, 1024, error) || !m.arch_supported) {
        std::fprintf(stderr, "load: %s %s\n", error.c_str(), m.unsupported_reason.c_str());
        gguf_close(g);
        return;
    }
    // Bytes one decode step reads: every layer matrix and the output matrix.
    uint64_t per_token = 0;
    for (const Tensor& t : g->tensors)
        if (t.name != "token_embd.weight") per_token += t.nbytes;
    // One streaming pass over the mapped weights on the pool's threads; returns bytes per second.
    const uint8_t* base = g->mapping;
    const size_t total = static_cast<size_t>(g->mapping_size);
    std::atomic<uint64_t> sink{0};
    auto stream_pass = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        const int parts = backend.n_threads() * 8;
        backend.pool().parallel_for(parts, [&](int b, int e) {
            for (int i = b; i < e; ++i) {
                const size_t from = total / parts * static_cast<size_t>(i);
                const size_t to = i + 1 == parts ? total : total / parts * static_cast<size_t>(i + 1);
                sink += kstv::bench::stream_read(base + from, to - from);
            }
        });
        return static_cast<double>(total) / seconds_since(t0);
    };
    // The same bytes through the product kernel: rows of E elements, each part's whole rows.
    const int64_t rb = row_bytes(type, E);
    const int64_t all_rows = static_cast<int64_t>(total) / rb;
    std::vector<float> x(E), v(E), products(static_cast<size_t>(all_rows));
    for (int i = 0; i < E; ++i) x[static_cast<size_t>(i)] = 0.01f * static_cast<float>(i % 17) - 0.08f;
    rows_vector(type, x.data(), E, v.data());
    auto product_pass = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        const int parts = backend.n_threads() * 8;
        backend.pool().parallel_for(parts, [&](int b, int e) {
            const int64_t from = all_rows * b / parts, to = all_rows * e / parts;
            row_dot_rows(base + from * rb, rb, type, v.data(), E, static_cast<int32_t>(to - from), products.data() + from,
                         base + to * rb);
        });
        return static_cast<double>(all_rows * rb) / seconds_since(t0);
    };

    m.reset();
    m.eval({1, 2, 3, 4});
    stream_pass();
    // Rounds of one streaming pass and a few decode steps; each round gives one ratio.
    constexpr int rounds = 9, steps = 3;
    std::vector<double> ratios, decode_rates, bandwidths, kernel_ratios, decode_kernel_ratios;
    int32_t token = 100;
    for (int r = 0; r < rounds; ++r) {
        const double bw = stream_pass();
        const double kernel_bw = product_pass();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i) m.eval({token++});
        const double rate = steps / seconds_since(t0);
        bandwidths.push_back(bw);
        decode_rates.push_back(rate);
        ratios.push_back(rate / (bw / static_cast<double>(per_token)));
        kernel_ratios.push_back(kernel_bw / bw);
        decode_kernel_ratios.push_back(rate / (kernel_bw / static_cast<double>(per_token)));
    }
    const double decode = median(decode_rates);
    const double bw = median(bandwidths);
    const double decode_ratio = median(ratios);

    std::vector<int32_t> prompt(512);
    for (size_t i = 0; i < prompt.size(); ++i) prompt[i] = static_cast<int32_t>((i * 7919) % V);
    // Rounds of a few decode steps after a short prompt and one prefill of the whole prompt, so
    // that each round's prefill/decode compares rates measured on the same machine a moment
    // apart; the figures are the medians of the rounds. The peak is taken before the first round
    // and after the last, the better of the two, so that other load weighs on both figures alike.
    constexpr int prefill_rounds = 3;
    const double macs = prefill_macs(static_cast<int>(prompt.size()));
    std::vector<double> prefill_rates, prefill_ratios;
    double peak = float_fma_peak(backend);
    for (int r = 0; r < prefill_rounds; ++r) {
        m.reset();
        m.eval({1, 2, 3, 4});
        int32_t next = 100;
        const auto d0 = std::chrono::steady_clock::now();
        for (int i = 0; i < steps; ++i) m.eval({next++});
        const double round_decode = steps / seconds_since(d0);
        m.reset();
        const auto t0 = std::chrono::steady_clock::now();
        m.eval(prompt);
        const double rate = static_cast<double>(prompt.size()) / seconds_since(t0);
        prefill_rates.push_back(rate);
        prefill_ratios.push_back(rate / round_decode);
    }
    peak = std::max(peak, float_fma_peak(backend));
    const double prefill = median(prefill_rates);
    const double prefill_ratio = median(prefill_ratios);
    const double prefill_rate = macs * prefill / static_cast<double>(prompt.size());
    // The same work at 5 times the median decode rate.
    const double needed_rate = macs * 5.0 * decode / static_cast<double>(prompt.size());
    // Prefill at the peak: every multiply-add at the float FMA rate.
    const double bound = peak / (macs / static_cast<double>(prompt.size())) / decode;
    const char* name = tensor_type_info(type).name;
    std::printf("%-5s threads %d  weights/token %.0f MB  stream %.1f GB/s  roofline %.2f tok/s  decode %.2f tok/s"
                " (medians of %d rounds)\n",
                name, backend.n_threads(), per_token / 1e6, bw / 1e9, bw / static_cast<double>(per_token), decode,
                rounds);
    std::printf("%-5s decode/roofline %.2f (rounds %.2f to %.2f; target 0.80) %s\n", name, decode_ratio,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                verdict(decode_ratio >= 0.8));
    std::printf("      product kernel over the same bytes / stream %.2f; decode / that kernel's rate %.2f\n",
                median(kernel_ratios), median(decode_kernel_ratios));
    std::printf("%-5s prefill %.1f tok/s  prefill/decode %.1f (rounds %.1f to %.1f; target 5.0) %s; at most %.1f at the"
                " float FMA peak\n",
                name, prefill, prefill_ratio, *std::min_element(prefill_ratios.begin(), prefill_ratios.end()),
                *std::max_element(prefill_ratios.begin(), prefill_ratios.end()), verdict(prefill_ratio >= 5.0), bound);
    std::printf("      prefill %.0f GMAC/s = %.2f of the float FMA peak %.0f GMAC/s;"
                " 5x decode needs %.0f GMAC/s = %.2f of it\n",
                prefill_rate / 1e9, prefill_rate / peak, peak / 1e9, needed_rate / 1e9, needed_rate / peak);
    std::fflush(stdout);
    gguf_close(g);
    std::filesystem::remove(path);
    (void)sink.load();
    (void)products.back();
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--threads=", 10) == 0) threads = std::atoi(argv[i] + 10);
    // A folder of this run's own, so that runs side by side do not remove each other's files.
    std::string pattern = (std::filesystem::temp_directory_path() / "kstv-llm-generate-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    std::printf("load average at the start %.2f\n", kstv::bench::load_average());
    for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0}) run(type, dir, threads);
    std::printf("load average at the end %.2f\n", kstv::bench::load_average());
    std::filesystem::remove_all(dir);
    return 0;
}

// Matrix-vector products over weights larger than the last-level cache, in GB/s of weights read,
// beside a plain streaming read of the same bytes split the same way over the same threads (the
// memory roofline). Also the cost of one empty parallel_for call.
//
// The summary at the end prints, per type and thread count, the ratio of the product's rate to
// the roofline measured in the same run. Targets: at least 0.7 for q4_0, q8_0 and q4_K with all
// threads; an empty parallel_for under 5 µs.
//
// --baseline=BENCH compares the kernels with those of another build of this benchmark (the
// binary of the commit before a kernel change, kept aside; bench/llm_kernels/against_commit.sh
// builds one): on one and two threads, each type's product runs alternately in this binary and
// in BENCH, as child processes of this one with its CPU affinity (pin the run with taskset to
// the cores to use), seven times each (--rounds=N for N); the summary prints the median GB/s of
// both and the median of the rounds' ratios, each round's pair having run back to back (target:
// at least 0.97 per type).
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend.hpp"
#include "kernels.hpp"
#include "kstv_platform/system_info.hpp"
#include "tensor_types.hpp"
#include "support/load_average.hpp"
#include "support/stream_read.hpp"
#include "thread_pool.hpp"

using namespace kstv_llm;

namespace {

constexpr int32_t n_in = 4096;

size_t weight_bytes() {
    // Four times the last-level cache, at least 256 MB; capped at 2 GB (virtual machines may
    // report the whole host's cache).
    long llc = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (llc <= 0) llc = 64L << 20;
    return std::clamp<size_t>(static_cast<size_t>(llc) * 4, size_t{256} << 20, size_t{2048} << 20);
}

// Weights: code bytes from a cheap generator, with sane scale fields so no denormal or NaN
// arithmetic distorts the timing.
struct Weights {
    int32_t type;
    int32_t n_out;
    std::vector<uint8_t> bytes;
    Tensor tensor;

    explicit Weights(int32_t t) : type(t) {
        const int64_t rb = row_bytes(type, n_in);
        n_out = static_cast<int32_t>(weight_bytes() / static_cast<size_t>(rb));
        bytes.resize(static_cast<size_t>(rb) * static_cast<size_t>(n_out));
        uint64_t s = 0x12345678;
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            std::memcpy(&bytes[i], &s, 8);
        }
        const TensorTypeInfo info = tensor_type_info(type);
        const uint16_t half = f32_to_fp16(0.01f);
        const size_t blocks = bytes.size() / static_cast<size_t>(info.block_bytes);
        for (size_t b = 0; b < blocks; ++b) {
            uint8_t* p = bytes.data() + b * static_cast<size_t>(info.block_bytes);
            auto put = [&](int at, uint16_t v) { std::memcpy(p + at, &v, 2); };
            switch (type) {
            case TYPE_F16: put(0, half); break;
            case TYPE_BF16: put(0, f32_to_bf16(0.01f)); break;
            case TYPE_Q4_0: case TYPE_Q8_0: put(0, half); break;
            case TYPE_Q4_K: put(0, half); put(2, half); break;
            case TYPE_Q6_K: put(208, half); break;
            case TYPE_MXFP4: p[0] = 120; break;
            default: break;
            }
        }
        tensor.type = type;
        tensor.ne[0] = n_in;
        tensor.ne[1] = n_out;
        tensor.data = bytes.data();
        tensor.nbytes = bytes.size();
    }
};

std::map<int, std::unique_ptr<CpuBackend>>& backends() {
    static std::map<int, std::unique_ptr<CpuBackend>> b;
    return b;
}

CpuBackend& backend(int threads) {
    auto& b = backends()[threads];
    if (!b) b = std::make_unique<CpuBackend>(threads);
    return *b;
}

Weights& weights(int32_t type) {
    // One matrix at a time keeps the memory use at one matrix.
    static std::unique_ptr<Weights> current;
    if (!current || current->type != type) {
        current.reset();
        current = std::make_unique<Weights>(type);
    }
    return *current;
}

struct Rate {
    double matvec = 0.0;
    double roofline = 0.0;
};

// Rates in GB/s by (type name, threads), filled as the benchmarks run.
std::map<std::pair<std::string, int>, Rate>& rates() {
    static std::map<std::pair<std::string, int>, Rate> r;
    return r;
}

template <typename Body>
double seconds_of(Body body) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration streams the matrix once and multiplies with it once, alternately, so that both
// rates see the same machine conditions (other processes, frequency) and the ratio stays fair.
void bm_matvec(benchmark::State& state, int32_t type) {
    const int threads = static_cast<int>(state.range(0));
    Weights& w = weights(type);
    CpuBackend& b = backend(threads);
    const size_t rb = static_cast<size_t>(row_bytes(type, n_in));
    std::vector<float> x(n_in, 0.5f), y(static_cast<size_t>(w.n_out));
    std::vector<uint64_t> sink(static_cast<size_t>(threads) * 8);
    double t_roof = 0.0, t_mv = 0.0;
    for (auto _ : state) {
        t_roof += seconds_of([&] {
            b.pool().parallel_for(w.n_out, [&](int begin, int end) {
                const uint64_t r = kstv::bench::stream_read(w.bytes.data() + static_cast<size_t>(begin) * rb,
                                               static_cast<size_t>(end - begin) * rb);
                sink[static_cast<size_t>(begin % threads) * 8] += r;
            });
        });
        benchmark::DoNotOptimize(sink.data());
        t_mv += seconds_of([&] { b.mat_mul(y.data(), w.tensor, x.data(), n_in, w.n_out); });
        benchmark::DoNotOptimize(y.data());
    }
    const double bytes = static_cast<double>(w.bytes.size()) * static_cast<double>(state.iterations());
    Rate rate{bytes / t_mv / 1e9, bytes / t_roof / 1e9};
    state.counters["GB/s"] = rate.matvec;
    state.counters["roof_GB/s"] = rate.roofline;
    state.counters["ratio"] = rate.matvec / rate.roofline;
    rates()[{tensor_type_info(type).name, threads}] = rate;
}

std::map<int, double> empty_call_us;  // by thread count

void bm_empty_parallel_for(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    ThreadPool& pool = backend(threads).pool();
    const auto t0 = std::chrono::steady_clock::now();
    int64_t calls = 0;
    for (auto _ : state) {
        pool.parallel_for(threads, [](int, int) {});
        ++calls;
    }
    empty_call_us[threads] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                    static_cast<double>(calls);
}

const int32_t bench_types[] = {TYPE_Q4_0, TYPE_Q8_0, TYPE_Q4_K, TYPE_Q6_K, TYPE_F16, TYPE_BF16, TYPE_MXFP4};

std::vector<int> thread_counts() {
    const int all = kstv::platform::processor_count();
    std::vector<int> t;
    for (int n : {1, 2, 4})
        if (n < all) t.push_back(n);
    t.push_back(all);
    return t;
}

void print_summary() {
    const std::vector<int> counts = thread_counts();
    const int all = counts.back();
    std::printf("\nkernels: %s; weights %.0f MB per matrix\n", active_kernels().name,
                static_cast<double>(weight_bytes()) / 1e6);
    std::printf("%-8s", "type");
    for (int t : counts) std::printf("  %2d thr GB/s (roof, ratio)", t);
    std::printf("\n");
    for (int32_t type : bench_types) {
        const std::string name = tensor_type_info(type).name;
        std::printf("%-8s", name.c_str());
        for (int t : counts) {
            const Rate r = rates()[{name, t}];
            std::printf("  %7.2f (%6.2f, %4.2f)     ", r.matvec, r.roofline, r.roofline > 0 ? r.matvec / r.roofline : 0.0);
        }
        std::printf("\n");
    }
    for (int32_t type : {TYPE_Q4_0, TYPE_Q8_0, TYPE_Q4_K}) {
        const std::string name = tensor_type_info(type).name;
        const Rate r = rates()[{name, all}];
        const double ratio = r.roofline > 0 ? r.matvec / r.roofline : 0.0;
        std::printf("target %s at %d threads: ratio %.2f (target 0.70) %s\n", name.c_str(), all, ratio,
                    ratio >= 0.7 ? "met" : "NOT met");
    }
    std::printf("empty parallel_for, us per call:");
    for (int t : counts) std::printf("  %d thr %.2f", t, empty_call_us[t]);
    std::printf("\n");
    std::printf("empty parallel_for with %d threads: %.2f us per call (target under 5 us) %s\n", all,
                empty_call_us[all], empty_call_us[all] < 5.0 ? "met" : "NOT met");
}

// The GB/s of one matvec run of `program` (this benchmark or another build of it) on `threads`
// threads, from its JSON output; -1 when it gave none.
double child_rate(const std::string& program, const std::string& type, int threads) {
    const std::string command = "'" + program + "' --benchmark_format=json --benchmark_filter='^matvec/" + type +
                                "/" + std::to_string(threads) + "/' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1.0;
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    pclose(pipe);
    const size_t at = out.find("\"GB/s\": ");
    return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + 8);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v[v.size() / 2];
}

// --baseline: this build's kernels against another's, run alternately.
int compare_with(const std::string& baseline, int rounds) {
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return 1;
    const std::string program(self, static_cast<size_t>(len));
    std::printf("kernels against %s, %d rounds, load average at the start %.2f\n", baseline.c_str(), rounds,
                kstv::bench::load_average());
    std::printf("%-8s %4s %10s %10s %7s\n", "type", "thr", "new GB/s", "old GB/s", "new/old");
    std::fflush(stdout);
    bool kept = true;
    for (int32_t type : bench_types) {
        const std::string name = tensor_type_info(type).name;
        for (int threads : {1, 2}) {
            std::vector<double> ours, theirs, ratios;
            for (int r = 0; r < rounds; ++r) {
                ours.push_back(child_rate(program, name, threads));
                theirs.push_back(child_rate(baseline, name, threads));
                ratios.push_back(theirs.back() > 0 ? ours.back() / theirs.back() : 0.0);
            }
            const double a = median(ours), b = median(theirs);
            const double ratio = median(ratios);
            kept = kept && ratio >= 0.97;
            std::printf("%-8s %4d %10.2f %10.2f %7.3f %s\n", name.c_str(), threads, a, b, ratio,
                        ratio >= 0.97 ? "ok" : "SLOWER");
            std::fflush(stdout);
        }
    }
    std::printf("every type within 3%% of the baseline: %s\n", kept ? "yes" : "NO");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--baseline=", 11) == 0) return compare_with(argv[i] + 11, rounds);
    const std::vector<int> counts = thread_counts();
    for (int32_t type : bench_types) {
        const std::string name = tensor_type_info(type).name;
        auto* mv = benchmark::RegisterBenchmark(("matvec/" + name).c_str(), bm_matvec, type);
        for (int t : counts) mv->Arg(t);
        mv->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
    }
    auto* empty = benchmark::RegisterBenchmark("empty_parallel_for", bm_empty_parallel_for);
    for (int t : counts) empty->Arg(t);
    empty->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    return 0;
}

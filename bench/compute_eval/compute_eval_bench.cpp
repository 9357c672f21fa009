// Speed of the formula core, each figure a ratio against a baseline measured in the same run:
//   1. a token-cache hit against lexing the same 60-character text;
//   2. evaluating a formula mix against the same arithmetic written in C++ over the same getter;
//   3. eight threads evaluating the mix against one, with the machine's load, and the processor
//      time each evaluation costs on one thread and on eight: on a machine busy with other work
//      the wall-clock ratio shows the share of the cores this run got, while equal processor time
//      per evaluation shows that no lock, counter or cache line is shared between the threads.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "engine.hpp"
#include "support/load_average.hpp"

namespace ci = kestova::compute::internal;

namespace {

using Clock = std::chrono::steady_clock;

using kstv::bench::load_average;

// Processor time of the whole process (every thread), in seconds.
double process_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Best of five timings of fn, in seconds.
double best_seconds(const std::function<void()>& fn) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        fn();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

ci::Value cell_at(int32_t col, int32_t row) { return ci::Value::number(1 + col * 3 + row * 7 % 11); }

const std::vector<std::string>& formula_mix() {
    static const std::vector<std::string> mix = {
        "A1+B1*2-C1/4",
        "(A1+A2+A3)/3>B1",
        "IF(AND(A1>0,B1<100),A1*B1,0)",
        "IF(OR(A1=1,B1<>2),C1-A1,C1+A1)",
        "A1:B2*2",
        "NOT(A2<B2)*10+A3^2",
    };
    return mix;
}

// The mix by hand, reading cells through the same kind of getter.
double plain_mix(const ci::CellGetter& get) {
    auto n = [&](int32_t c, int32_t r) { return get(c, r).num; };
    double sum = 0;
    sum += n(0, 0) + n(1, 0) * 2 - n(2, 0) / 4;
    sum += (n(0, 0) + n(0, 1) + n(0, 2)) / 3 > n(1, 0) ? 1 : 0;
    sum += (n(0, 0) > 0 && n(1, 0) < 100) ? n(0, 0) * n(1, 0) : 0;
    sum += (n(0, 0) == 1 || n(1, 0) != 2) ? n(2, 0) - n(0, 0) : n(2, 0) + n(0, 0);
    double range[4] = {n(0, 0) * 2, n(1, 0) * 2, n(0, 1) * 2, n(1, 1) * 2};
    sum += range[0] + range[3];
    sum += (!(n(0, 1) < n(1, 1)) ? 1 : 0) * 10 + n(0, 2) * n(0, 2);
    return sum;
}

double engine_mix(const ci::CellGetter& get) {
    double sum = 0;
    for (const std::string& f : formula_mix()) {
        const ci::EvalResult r = ci::evaluate_formula(f, get);
        sum += r.value.scalar().num;
    }
    return sum;
}

}  // namespace

int main(int, char**) {
    const ci::CellGetter getter = cell_at;

    // 1. Token cache hit against lexing.
    const std::string text = "IF(AND(A1>0,B2<10),A1*2+B2/3,SWITCH(C3,1,\"one\",2,\"two\",0))+1";
    ci::tokenize_cached(text);
    const int lex_rounds = 100000;
    const double lex = best_seconds([&] {
        for (int i = 0; i < lex_rounds; ++i) benchmark::DoNotOptimize(ci::tokenize(ci::expand_whole_refs(text)));
    });
    const double hit = best_seconds([&] {
        for (int i = 0; i < lex_rounds; ++i) benchmark::DoNotOptimize(ci::tokenize_cached(text));
    });
    std::printf("tokenize_cached hit vs lexing a %zu-character text: %.1fx faster (target >= 5x)\n",
                text.size(), lex / hit);
    std::printf("  lex %.0f ns, hit %.0f ns\n", lex / lex_rounds * 1e9, hit / lex_rounds * 1e9);

    // 2. Evaluation against plain C++.
    const int eval_rounds = 20000;
    const double engine = best_seconds([&] {
        for (int i = 0; i < eval_rounds; ++i) benchmark::DoNotOptimize(engine_mix(getter));
    });
    const double plain = best_seconds([&] {
        for (int i = 0; i < eval_rounds; ++i) benchmark::DoNotOptimize(plain_mix(getter));
    });
    std::printf("formula mix against plain C++ over the same getter: %.1fx slower (target <= 50x)\n",
                engine / plain);
    std::printf("  engine %.0f ns per mix, plain %.0f ns per mix\n", engine / eval_rounds * 1e9,
                plain / eval_rounds * 1e9);

    // 3. Eight threads against one, each thread doing the same amount of work.
    const int per_thread = 4000;
    auto run_threads = [&](int threads) {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i = 0; i < per_thread; ++i) benchmark::DoNotOptimize(engine_mix(getter));
            });
        for (auto& th : pool) th.join();
    };
    const double load_before = load_average();
    const double cpu_start = process_seconds();
    const double one = best_seconds([&] { run_threads(1); });
    const double cpu_one = (process_seconds() - cpu_start) / (5.0 * per_thread);
    const double cpu_mid = process_seconds();
    const double eight = best_seconds([&] { run_threads(8); });
    const double cpu_eight = (process_seconds() - cpu_mid) / (5.0 * 8 * per_thread);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double speedup = 8 * one / eight;
    for (int t : {2, 4}) {
        const double many = best_seconds([&] { run_threads(t); });
        std::printf("  %d threads: %.2fx the throughput of one\n", t, t * one / many);
    }
    std::printf("eight threads against one: %.2fx the throughput (target >= %.1fx = 0.6 x min(8, %u cores)), "
                "load average %.1f before, %.1f after\n",
                speedup, 0.6 * std::min(8u, cores), cores, load_before, load_average());
    std::printf("  processor time per mix: %.0f ns on one thread, %.0f ns on eight (%.2fx)\n", cpu_one * 1e9,
                cpu_eight * 1e9, cpu_eight / cpu_one);
    return 0;
}

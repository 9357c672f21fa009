// Speed of the formula core, each figure a ratio against a baseline measured in the same run:
//   1. a token-cache hit against lexing the same 60-character text;
//   2. evaluating a formula mix against the same arithmetic written in C++ over the same getter;
//   3. eight threads evaluating the mix against one, with the machine's load. The threads are started
//      before the clock and parked between runs, as a task scheduler's workers are, and take the
//      mixes in small chunks from one counter, so that a thread the machine slows down does less
//      of the work instead of holding up the end; the same runs with a fixed equal share per thread
//      are printed beside them. The processor time each evaluation costs on one thread and on
//      eight shows whether a lock, counter or cache line is shared between the threads, and per
//      thread count the threads' own clocks tell where the rest of the wall time goes: their
//      processor time against wall time times threads (utilisation), how late the last thread
//      started, how long the first finished thread waited for the last, the share of wall time
//      times threads they spent ready but waiting for a core (the kernel's run-queue delay: other
//      work on the machine), and the switches and page faults each thread took.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine.hpp"
#include "support/load_average.hpp"
#include "support/best_seconds.hpp"

namespace ci = kestova::compute::internal;

namespace {

using Clock = std::chrono::steady_clock;

using kstv::bench::load_average;

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds this thread has spent ready to run but waiting for a core; 0 when the kernel does not
// tell.
double run_queue_seconds() {
    unsigned long long on_cpu = 0, waiting = 0;
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (f == nullptr) return 0;
    if (std::fscanf(f, "%llu %llu", &on_cpu, &waiting) != 2) waiting = 0;
    std::fclose(f);
    return static_cast<double>(waiting) * 1e-9;
}

// What one thread of a run saw, its times in seconds from the start of the run.
struct ThreadTrace {
    double start = 0, end = 0, cpu = 0, waiting = 0;
    long voluntary = 0, involuntary = 0, faults = 0;
};

// Sums over the runs of one thread count.
struct RunTraces {
    double wall = 0, cpu = 0, waiting = 0, late_start = 0, end_spread = 0;
    long voluntary = 0, involuntary = 0, faults = 0;
    int runs = 0, threads = 0;

    void add(double run_wall, const std::vector<ThreadTrace>& traces) {
        double first_end = 1e300, last_end = 0, last_start = 0;
        for (const ThreadTrace& t : traces) {
            cpu += t.cpu;
            waiting += t.waiting;
            first_end = std::min(first_end, t.end);
            last_end = std::max(last_end, t.end);
            last_start = std::max(last_start, t.start);
            voluntary += t.voluntary;
            involuntary += t.involuntary;
            faults += t.faults;
        }
        wall += run_wall;
        late_start += last_start;
        end_spread += last_end - first_end;
        ++runs;
        threads = static_cast<int>(traces.size());
    }

    void print() const {
        std::printf("    %d threads: utilisation %.0f%% (processor time / (wall x threads)), %.0f%% waiting for a core, "
                    "last thread started %.2f ms late, first finished %.2f ms before the last (wall %.2f ms); per "
                    "thread and run %.1f voluntary and %.1f involuntary switches, %.1f page faults\n",
                    threads, 100 * cpu / (wall * threads), 100 * waiting / (wall * threads), late_start / runs * 1e3,
                    end_spread / runs * 1e3,
                    wall / runs * 1e3, static_cast<double>(voluntary) / (runs * threads),
                    static_cast<double>(involuntary) / (runs * threads), static_cast<double>(faults) / (runs * threads));
    }
};

// How a run's mixes are divided among the threads.
enum class Split {
    shared,  // claimed in chunks from one counter: a thread the machine slows down does less
    fixed,   // each thread its own equal share: the slowest thread sets the end
};

// Threads started once and parked between runs, so that a run's wall time holds the evaluations
// and not the starting of threads.
class MixPool {
public:
    MixPool(int threads, std::function<void()> mix) : mix_(std::move(mix)), traces_(static_cast<std::size_t>(threads)) {
        for (int t = 0; t < threads; ++t) threads_.emplace_back([this, t] { serve(t); });
    }
    ~MixPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& th : threads_) th.join();
    }

    // Runs `mixes` evaluations on every thread of the pool and adds what each thread saw.
    void run(int mixes, Split split, RunTraces& traces) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            mixes_ = mixes;
            split_ = split;
            next_.store(0);
            done_ = 0;
            start_ = Clock::now();
            ++generation_;
        }
        wake_.notify_all();
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return done_ == threads_.size(); });
        traces.add(since_start(), traces_);
    }

private:
    static constexpr int kChunk = 50;  // about a quarter of a millisecond of mixes

    double since_start() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    void serve(int index) {
        uint64_t seen = 0;
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            const int mixes = mixes_;
            const Split split = split_;
            lock.unlock();
            ThreadTrace& mine = traces_[static_cast<std::size_t>(index)];
            rusage before{};
            getrusage(RUSAGE_THREAD, &before);
            mine.start = since_start();
            const double cpu0 = thread_seconds(), waiting0 = run_queue_seconds();
            if (split == Split::fixed) {
                const int share = mixes / static_cast<int>(threads_.size());
                for (int i = 0; i < share; ++i) mix_();
            } else {
                for (int first = next_.fetch_add(kChunk); first < mixes; first = next_.fetch_add(kChunk))
                    for (int i = first; i < std::min(mixes, first + kChunk); ++i) mix_();
            }
            mine.cpu = thread_seconds() - cpu0;
            mine.waiting = run_queue_seconds() - waiting0;
            mine.end = since_start();
            rusage after{};
            getrusage(RUSAGE_THREAD, &after);
            mine.voluntary = after.ru_nvcsw - before.ru_nvcsw;
            mine.involuntary = after.ru_nivcsw - before.ru_nivcsw;
            mine.faults = after.ru_minflt - before.ru_minflt;
            lock.lock();
            if (++done_ == threads_.size()) finished_.notify_one();
        }
    }

    std::function<void()> mix_;
    std::vector<std::thread> threads_;
    std::vector<ThreadTrace> traces_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    uint64_t generation_ = 0;
    std::size_t done_ = 0;
    bool stop_ = false;
    int mixes_ = 0;
    Split split_ = Split::shared;
    std::atomic<int> next_{0};
    Clock::time_point start_;
};

using kstv::bench::best_seconds;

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
    const double load_before = load_average();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto mix = [&] { benchmark::DoNotOptimize(engine_mix(getter)); };
    struct Mode {
        Split split;
        const char* what;
        std::vector<RunTraces> traces = std::vector<RunTraces>(9);
        double one = 0, eight = 0, cpu_one = 0, cpu_eight = 0;
    } modes[] = {{Split::shared, "mixes claimed in chunks from one counter"},
                 {Split::fixed, "each thread its own share"}};
    for (Mode& m : modes) {
        auto timed = [&](int threads) {
            MixPool pool(threads, mix);
            return best_seconds([&] { pool.run(threads * per_thread, m.split, m.traces[static_cast<std::size_t>(threads)]); });
        };
        m.one = timed(1);
        m.eight = timed(8);
        m.cpu_one = m.traces[1].cpu / (5.0 * per_thread);
        m.cpu_eight = m.traces[8].cpu / (5.0 * 8 * per_thread);
        std::printf("%s, threads started before the clock:\n", m.what);
        for (int t : {2, 4, 6}) std::printf("  %d threads: %.2fx the throughput of one\n", t, t * m.one / timed(t));
        std::printf("  eight threads: %.2fx the throughput of one%s\n", 8 * m.one / m.eight,
                    m.split == Split::shared ? " (target >= 0.6 x min(8, cores))" : "");
        std::printf("  processor time per mix: %.0f ns on one thread, %.0f ns on eight (%.2fx)\n", m.cpu_one * 1e9,
                    m.cpu_eight * 1e9, m.cpu_eight / m.cpu_one);
        std::printf("  where the wall time goes, over five runs each:\n");
        for (int t : {1, 2, 4, 6, 8}) m.traces[static_cast<std::size_t>(t)].print();
    }
    const double speedup = 8 * modes[0].one / modes[0].eight;
    std::printf("eight threads against one: %.2fx the throughput (target >= %.1fx = 0.6 x min(8, %u cores)), "
                "load average %.1f before, %.1f after\n",
                speedup, 0.6 * std::min(8u, cores), cores, load_before, load_average());
    return 0;
}

// Task scheduler and logger costs, each beside a plain baseline measured in the same run:
//   latency     submit one empty task and wait for it, against a mutex + condition-variable queue
//   throughput  1000 empty tasks on the same number of workers as the baseline queue
//   log call    how long kstv_log_info keeps its caller while the logger's queue is full
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_task.h"

namespace {

constexpr int kWorkers = 2;
constexpr int kBatch = 1000;

// The baseline: one queue of functions under a mutex, workers on a condition variable.
class PlainQueue {
public:
    explicit PlainQueue(int workers) {
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { run(); });
    }
    ~PlainQueue() {
        { std::lock_guard lock(mutex_); stop_ = true; }
        cond_.notify_all();
        for (auto& t : threads_) t.join();
    }
    void push(std::function<void()> job) {
        { std::lock_guard lock(mutex_); jobs_.push_back(std::move(job)); }
        cond_.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                cond_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::mutex mutex_;
    std::condition_variable cond_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

// What a waiter of the baseline sleeps on, like a task's done condition.
struct Done {
    std::mutex mutex;
    std::condition_variable cond;
    int remaining = 0;
    void finish_one() {
        { std::lock_guard lock(mutex); --remaining; }
        cond.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        cond.wait(lock, [&] { return remaining == 0; });
    }
};

int32_t empty_task(kstv_cancel_token*, void*) { return 0; }

void BM_BaselineLatency(benchmark::State& state) {
    PlainQueue queue(kWorkers);
    for (auto _ : state) {
        Done done;
        done.remaining = 1;
        queue.push([&] { done.finish_one(); });
        done.wait();
    }
}

void BM_TaskLatency(benchmark::State& state) {
    for (auto _ : state) {
        kstv_task* t = nullptr;
        kstv_task_submit(empty_task, nullptr, KSTV_TASK_PRIORITY_NORMAL, 0, &t, nullptr);
        kstv_task_wait(t, 0);
        kstv_task_release(t);
    }
}

void BM_BaselineThroughput(benchmark::State& state) {
    PlainQueue queue(kWorkers);
    for (auto _ : state) {
        Done done;
        done.remaining = kBatch;
        for (int i = 0; i < kBatch; ++i) queue.push([&] { done.finish_one(); });
        done.wait();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_TaskThroughput(benchmark::State& state) {
    std::vector<kstv_task*> handles(kBatch);
    for (auto _ : state) {
        for (auto& h : handles) kstv_task_submit(empty_task, nullptr, KSTV_TASK_PRIORITY_NORMAL, 0, &h, nullptr);
        for (auto* h : handles) {
            kstv_task_wait(h, 0);
            kstv_task_release(h);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Median time of single kstv_log_info calls made back to back, so the queue stays full.
void BM_LogInfoQueueFull(benchmark::State& state) {
    std::vector<double> ns;
    ns.reserve(200000);
    const std::string text(80, 'x');
    for (int i = 0; i < 20000; ++i) kstv_log_info("bench", text.c_str());  // fill the queue
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        kstv_log_info("bench", text.c_str());
        const auto b = std::chrono::steady_clock::now();
        if (ns.size() < ns.capacity()) ns.push_back(std::chrono::duration<double, std::nano>(b - a).count());
    }
    std::sort(ns.begin(), ns.end());
    if (!ns.empty()) state.counters["median_ns"] = ns[ns.size() / 2];
}

// Keeps each run's figures so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            for (const auto& [k, v] : run.counters) counters_[run.benchmark_name() + "/" + k] = v;
        }
    }
    // Figures are looked up by the name a benchmark was registered with (the run's name
    // may carry suffixes such as "/real_time").
    double time(const std::string& name) const { return find(times_, name); }
    double counter(const std::string& name, const std::string& key) const {
        for (const auto& [k, v] : counters_)
            if (k.rfind(name, 0) == 0 && k.size() > key.size() && k.compare(k.size() - key.size(), key.size(), key) == 0)
                return v.value;
        return 0;
    }

private:
    static double find(const std::map<std::string, double>& m, const std::string& name) {
        for (const auto& [k, v] : m)
            if (k == name || k.rfind(name + "/", 0) == 0) return v;
        return 0;
    }
    std::map<std::string, double> times_;
    std::map<std::string, benchmark::Counter> counters_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto data = std::filesystem::temp_directory_path() / "kstv-bench-task";
    std::filesystem::remove_all(data);
    setenv("LOCALAPPDATA", data.c_str(), 1);
    const kstv_init_options rt{"bench", KSTV_RUNTIME_ABI_VERSION, 0};
    const kstv_task_scheduler_options sched{KSTV_TASK_ABI_VERSION, kWorkers, 30000};
    if (kstv_init(&rt, nullptr) != 0 || kstv_task_scheduler_init(&sched, nullptr) != 0) {
        std::fprintf(stderr, "bench_task: cannot start the runtime\n");
        return 1;
    }
    benchmark::RegisterBenchmark("baseline_latency", BM_BaselineLatency)->UseRealTime();
    benchmark::RegisterBenchmark("task_latency", BM_TaskLatency)->UseRealTime();
    benchmark::RegisterBenchmark("baseline_throughput_1000", BM_BaselineThroughput)->UseRealTime();
    benchmark::RegisterBenchmark("task_throughput_1000", BM_TaskThroughput)->UseRealTime();
    benchmark::RegisterBenchmark("log_info_queue_full", BM_LogInfoQueueFull)->Iterations(200000);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double lat = reporter.time("task_latency") / reporter.time("baseline_latency");
    const double thr = reporter.time("task_throughput_1000") / reporter.time("baseline_throughput_1000");
    const double log_ns = reporter.counter("log_info_queue_full", "/median_ns");
    std::printf("\nsubmit-to-finish latency: %.2fx the plain queue (target <= 2x)\n", lat);
    std::printf("throughput of 1000 tasks: %.2fx the plain queue's time (target <= 2x)\n", thr);
    std::printf("kstv_log_info with the queue full: median %.0f ns (target < 2000 ns)\n", log_ns);
    kstv_task_scheduler_shutdown();
    kstv_shutdown();
    std::filesystem::remove_all(data);
    return 0;
}

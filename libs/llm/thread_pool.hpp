// The compute pool of one model: n_threads − 1 parked workers plus the calling thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kstv_llm {

class ThreadPool {
public:
    // n below 1 means 1 (no workers). Throws std::system_error when a worker cannot start
    // (the workers already started are stopped and joined first).
    explicit ThreadPool(int n);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int size() const { return n_threads; }

    // Calls fn(begin, end) over min(n_threads, n) disjoint ranges covering [0, n), chunk 0 on
    // the calling thread, and returns when all have returned. The first rem = n mod c chunks are
    // one longer. When a chunk throws, the others still run to the end and then the first
    // exception is rethrown here. Called by one thread at a time; not reentrant from fn.
    void parallel_for(int n, const std::function<void(int, int)>& fn);

private:
    void worker_loop();
    void stop_workers();

    int n_threads = 1;
    std::vector<std::thread> workers;
    std::deque<std::function<void()>> tasks;
    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    // Tasks queued and not yet taken: lets a worker that just finished look for more work for a
    // short while before parking, since parallel_for calls come in quick succession.
    std::atomic<int> pending{0};
};

}  // namespace kstv_llm

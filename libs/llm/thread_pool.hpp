// The compute pool of one model: n_threads − 1 parked workers plus the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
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

    // Calls fn(begin, end) over c = min(n_threads, n) disjoint ranges covering [0, n), chunk 0
    // on the calling thread, and returns when all have returned. The first n mod c chunks are
    // one longer. When a chunk throws, the others still run to the end and then the first
    // exception is rethrown here. Called by one thread at a time; not reentrant from fn.
    void parallel_for(int n, const std::function<void(int, int)>& fn);

private:
    void worker_loop();
    void stop_workers();
    // Takes the next unclaimed chunk of call `generation`; -1 when none is left or the call
    // is over.
    int claim(uint32_t generation);
    void run_chunk(int i);
    int chunk_begin(int i) const { return i * base + (i < rem ? i : rem); }

    int n_threads = 1;
    std::vector<std::thread> workers;

    // The current call. Chunks 1 .. c−1 are claimed in order from `claims`, which holds the
    // call's generation, the next chunk index and c, so a worker that wakes late can never take
    // a chunk of a later call. fn, base and rem are written before the generation is published
    // and read only by the holder of a claim.
    std::atomic<uint64_t> claims{0};
    std::atomic<uint32_t> generation{0};
    const std::function<void(int, int)>* fn = nullptr;
    int base = 0;
    int rem = 0;

    // Chunks of the current call not yet finished; the caller waits for 0.
    std::atomic<int> remaining{0};
    std::mutex failure_mutex;
    std::exception_ptr failure;

    // Parking: workers that found no call for a while wait on `generation`; `sleepers` counts
    // them, so that a call wakes them only when some are parked.
    std::atomic<int> sleepers{0};
    std::atomic<bool> stop{false};
};

}  // namespace kstv_llm

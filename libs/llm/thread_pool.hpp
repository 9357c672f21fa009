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
    void worker_loop(int index);
    void stop_workers();
    // Takes chunk i of call `generation`; false when it is taken already or the call is over.
    bool claim(int i, uint64_t generation);
    void run_chunk(int i, uint64_t generation);
    int chunk_begin(int i) const { return i * base + (i < rem ? i : rem); }

    int n_threads = 1;
    std::vector<std::thread> workers;

    // The current call: its generation (rising from 1) in the high 48 bits and its chunk count in
    // the low 16. Worker i runs chunk i of each call that has one; the caller runs chunk 0 and
    // then any chunk no worker has taken yet. fn, base and rem are written before the call is
    // published and read only by the holder of a claim.
    std::atomic<uint64_t> call{0};
    const std::function<void(int, int)>* fn = nullptr;
    int base = 0;
    int rem = 0;

    // Chunk i's state on a line of its own: the generation of the last call that took it, times
    // two, plus one once that call's chunk has finished. A chunk is free while its generation is
    // older than the call's, so a worker that wakes late can never take a chunk of a later call
    // nor one already taken.
    struct alignas(64) ChunkState {
        std::atomic<uint64_t> state{0};
    };
    std::vector<ChunkState> chunks;

    std::mutex failure_mutex;
    std::exception_ptr failure;

    // Parking: workers that found no call for a while wait on `wake`, counted in `sleepers`, so
    // that a call wakes them only when some are parked. The caller parks on `finished` while
    // `caller_parked` is set; workers that finish a chunk then bump it.
    std::atomic<uint32_t> wake{0};
    std::atomic<int> sleepers{0};
    std::atomic<bool> caller_parked{false};
    std::atomic<uint32_t> finished{0};
    std::atomic<bool> stop{false};
};

}  // namespace kstv_llm

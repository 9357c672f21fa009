#include "thread_pool.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KSTV_CPU_RELAX() _mm_pause()
#else
#define KSTV_CPU_RELAX() ((void)0)
#endif

namespace kstv_llm {

namespace {

// Rounds of polling before a thread parks. A token's forward pass calls parallel_for hundreds
// of times a few microseconds apart; parking between them would cost a futex wake-up each time,
// while a longer pause (between tokens, or idle) ends in a proper sleep.
constexpr int spin_rounds = 5000;

// The call word: generation in the high 48 bits, the chunk count in the low 16.
constexpr int max_chunks = 65535;
uint64_t pack(uint64_t generation, uint32_t count) { return (generation << 16) | count; }

}  // namespace

// More chunks than the call word can count are never useful: thread creation fails long before.
ThreadPool::ThreadPool(int n)
    : n_threads(n > 0 ? (n < max_chunks ? n : max_chunks) : 1), chunks(static_cast<size_t>(n_threads)) {
    workers.reserve(static_cast<size_t>(n_threads - 1));
    try {
        for (int i = 1; i < n_threads; ++i) workers.emplace_back([this, i] { worker_loop(i); });
    } catch (...) {
        stop_workers();
        throw;
    }
}

ThreadPool::~ThreadPool() { stop_workers(); }

void ThreadPool::stop_workers() {
    stop.store(true);
    wake.fetch_add(1);
    wake.notify_all();
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
    workers.clear();
}

bool ThreadPool::claim(int i, uint64_t gen) {
    std::atomic<uint64_t>& s = chunks[static_cast<size_t>(i)].state;
    uint64_t cur = s.load(std::memory_order_acquire);
    while ((cur >> 1) < gen)
        if (s.compare_exchange_weak(cur, gen << 1, std::memory_order_acq_rel, std::memory_order_acquire)) return true;
    return false;
}

void ThreadPool::run_chunk(int i, uint64_t gen) {
    try {
        (*fn)(chunk_begin(i), chunk_begin(i) + base + (i < rem ? 1 : 0));
    } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
    }
    // seq_cst, ordered against the caller's parking: either it sees this chunk finished or this
    // check sees it parked.
    chunks[static_cast<size_t>(i)].state.store((gen << 1) | 1);
    if (caller_parked.load()) {
        finished.fetch_add(1);
        finished.notify_one();
    }
}

void ThreadPool::worker_loop(int index) {
    uint64_t seen = 0;
    for (;;) {
        int spins = 0;
        uint64_t cur;
        while ((cur = call.load(std::memory_order_acquire)) == seen && !stop.load(std::memory_order_relaxed)) {
            if (++spins < spin_rounds) {
                KSTV_CPU_RELAX();
                continue;
            }
            // The caller reads `sleepers` after publishing a call, so either it sees this worker
            // or this check sees the call.
            const uint32_t w = wake.load();
            sleepers.fetch_add(1);
            if (call.load() == seen && !stop.load()) wake.wait(w);
            sleepers.fetch_sub(1);
            spins = 0;
        }
        if (cur == seen) return;  // stopped with no new call
        seen = cur;
        const uint64_t gen = cur >> 16;
        if (index < static_cast<int>(cur & 0xFFFF) && claim(index, gen)) run_chunk(index, gen);
    }
}

void ThreadPool::parallel_for(int n, const std::function<void(int, int)>& f) {
    if (n <= 0) return;
    const int c = n_threads < n ? n_threads : n;
    if (c <= 1) {
        f(0, n);
        return;
    }
    fn = &f;
    base = n / c;
    rem = n % c;
    const uint64_t gen = (call.load(std::memory_order_relaxed) >> 16) + 1;
    call.store(pack(gen, static_cast<uint32_t>(c)));  // seq_cst: ordered against the sleepers check
    if (sleepers.load() > 0) {
        wake.fetch_add(1);
        wake.notify_all();
    }

    std::exception_ptr own;
    try {
        f(0, base + (rem > 0 ? 1 : 0));
    } catch (...) {
        own = std::current_exception();
    }
    // The caller takes the chunks no worker has taken yet, then waits for the others.
    for (int i = 1; i < c; ++i)
        if (claim(i, gen)) run_chunk(i, gen);
    const uint64_t done = (gen << 1) | 1;
    int spins = 0;
    for (int i = 1; i < c; ++i) {
        std::atomic<uint64_t>& s = chunks[static_cast<size_t>(i)].state;
        while (s.load(std::memory_order_acquire) != done) {
            if (++spins < spin_rounds) {
                KSTV_CPU_RELAX();
                continue;
            }
            caller_parked.store(true);
            const uint32_t seen = finished.load();
            if (s.load() != done) finished.wait(seen);
            caller_parked.store(false);
        }
    }
    // No chunk of this call can be claimed any more: each was taken before it finished.
    if (!own) {
        std::lock_guard lock(failure_mutex);
        own = failure;
        failure = nullptr;
    }
    if (own) std::rethrow_exception(own);
}

}  // namespace kstv_llm

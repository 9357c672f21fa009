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

// The claim word: generation in the high 32 bits, then the next chunk index and the chunk count
// in 16 bits each.
constexpr int max_chunks = 65535;
uint64_t pack(uint32_t generation, uint32_t next, uint32_t count) {
    return (static_cast<uint64_t>(generation) << 32) | (static_cast<uint64_t>(next) << 16) | count;
}

}  // namespace

// More chunks than the claim word can count are never useful: thread creation fails long before.
ThreadPool::ThreadPool(int n) : n_threads(n > 0 ? (n < max_chunks ? n : max_chunks) : 1) {
    workers.reserve(static_cast<size_t>(n_threads - 1));
    try {
        for (int i = 1; i < n_threads; ++i) workers.emplace_back([this] { worker_loop(); });
    } catch (...) {
        stop_workers();
        throw;
    }
}

ThreadPool::~ThreadPool() { stop_workers(); }

void ThreadPool::stop_workers() {
    // A new generation with no chunks wakes the parked workers, which then see the stop.
    stop.store(true);
    generation.fetch_add(1);
    generation.notify_all();
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
    workers.clear();
}

int ThreadPool::claim(uint32_t gen) {
    uint64_t cur = claims.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t cur_gen = static_cast<uint32_t>(cur >> 32);
        const uint32_t next = static_cast<uint32_t>(cur >> 16) & 0xFFFF;
        const uint32_t count = static_cast<uint32_t>(cur) & 0xFFFF;
        if (cur_gen != gen || next >= count) return -1;
        if (claims.compare_exchange_weak(cur, pack(gen, next + 1, count), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            return static_cast<int>(next);
    }
}

void ThreadPool::run_chunk(int i) {
    try {
        (*fn)(chunk_begin(i), chunk_begin(i) + base + (i < rem ? 1 : 0));
    } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
    }
    // The caller may be parked on the count (the wait rechecks the value, so no wake is lost).
    if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining.notify_one();
}

void ThreadPool::worker_loop() {
    uint32_t seen = 0;
    for (;;) {
        int spins = 0;
        uint32_t gen;
        while ((gen = generation.load(std::memory_order_acquire)) == seen && !stop.load(std::memory_order_relaxed)) {
            if (++spins < spin_rounds) {
                KSTV_CPU_RELAX();
                continue;
            }
            // Parked on the generation word itself: a new call wakes the worker straight into
            // its claims, with no lock for the woken workers to queue on. The caller reads
            // `sleepers` after publishing a call, so either it sees this worker or this check
            // sees the call.
            sleepers.fetch_add(1);
            if (generation.load() == seen && !stop.load()) generation.wait(seen);
            sleepers.fetch_sub(1);
            spins = 0;
        }
        if (gen == seen) return;  // stopped with no new call
        seen = gen;
        for (int i; (i = claim(gen)) >= 0;) run_chunk(i);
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
    remaining.store(c - 1, std::memory_order_relaxed);
    const uint32_t gen = generation.load(std::memory_order_relaxed) + 1;
    claims.store(pack(gen, 1, static_cast<uint32_t>(c)), std::memory_order_release);
    generation.store(gen);  // seq_cst: ordered against the sleepers check below
    if (sleepers.load() > 0) generation.notify_all();

    std::exception_ptr own;
    try {
        f(0, base + (rem > 0 ? 1 : 0));
    } catch (...) {
        own = std::current_exception();
    }
    // The caller helps with chunks no worker has taken yet.
    for (int i; (i = claim(gen)) >= 0;) run_chunk(i);
    for (int i = 0; i < spin_rounds && remaining.load(std::memory_order_acquire) != 0; ++i) KSTV_CPU_RELAX();
    for (int left; (left = remaining.load(std::memory_order_acquire)) != 0;)
        remaining.wait(left, std::memory_order_acquire);
    // No chunk of this call can be claimed any more: every index was taken before remaining
    // reached 0.
    if (!own) {
        std::lock_guard lock(failure_mutex);
        own = failure;
        failure = nullptr;
    }
    if (own) std::rethrow_exception(own);
}

}  // namespace kstv_llm

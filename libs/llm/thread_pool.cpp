#include "thread_pool.hpp"

#include <exception>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KSTV_CPU_RELAX() _mm_pause()
#else
#define KSTV_CPU_RELAX() ((void)0)
#endif

namespace kstv_llm {

namespace {

// Rounds of polling before a thread parks on its condition variable. A token's forward pass
// calls parallel_for hundreds of times a few microseconds apart; parking between them would
// cost a futex wake-up each time.
constexpr int spin_rounds = 4000;

// The completion state of one parallel_for call, on the caller's stack.
struct Call {
    const std::function<void(int, int)>* fn;
    int base;
    int rem;
    std::atomic<int> remaining;
    std::mutex mutex;
    std::condition_variable cv;
    std::exception_ptr failure;

    int begin(int i) const { return i * base + (i < rem ? i : rem); }
    int end(int i) const { return begin(i) + base + (i < rem ? 1 : 0); }

    void run(int i) {
        std::exception_ptr caught;
        try {
            (*fn)(begin(i), end(i));
        } catch (...) {
            caught = std::current_exception();
        }
        std::lock_guard lock(mutex);
        if (caught && !failure) failure = caught;
        if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) cv.notify_one();
    }
};

}  // namespace

ThreadPool::ThreadPool(int n) : n_threads(n > 0 ? n : 1) {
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
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    cv.notify_all();
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
    workers.clear();
}

void ThreadPool::worker_loop() {
    for (;;) {
        for (int i = 0; i < spin_rounds && pending.load(std::memory_order_relaxed) == 0; ++i) KSTV_CPU_RELAX();
        std::function<void()> task;
        {
            std::unique_lock lock(mutex);
            cv.wait(lock, [this] { return stop || !tasks.empty(); });
            if (tasks.empty()) return;  // stop, and nothing left to drain
            task = std::move(tasks.front());
            tasks.pop_front();
            pending.fetch_sub(1, std::memory_order_relaxed);
        }
        task();
    }
}

void ThreadPool::parallel_for(int n, const std::function<void(int, int)>& fn) {
    if (n <= 0) return;
    const int c = n_threads < n ? n_threads : n;
    if (c <= 1) {
        fn(0, n);
        return;
    }
    Call call;
    call.fn = &fn;
    call.base = n / c;
    call.rem = n % c;
    call.remaining.store(c - 1);
    {
        std::lock_guard lock(mutex);
        int queued = 0;
        try {
            for (int i = 1; i < c; ++i, ++queued) tasks.emplace_back([&call, i] { call.run(i); });
        } catch (...) {
            // No worker can have taken one yet (they pop under this lock): withdraw them all so
            // nothing refers to this call once the exception leaves.
            for (; queued > 0; --queued) tasks.pop_back();
            throw;
        }
        pending.fetch_add(c - 1, std::memory_order_relaxed);
    }
    cv.notify_all();

    std::exception_ptr own;
    try {
        fn(call.begin(0), call.end(0));
    } catch (...) {
        own = std::current_exception();
    }
    for (int i = 0; i < spin_rounds && call.remaining.load(std::memory_order_acquire) != 0; ++i) KSTV_CPU_RELAX();
    {
        // Taking the lock also waits for the last task to leave its critical section before
        // the completion state goes out of scope.
        std::unique_lock lock(call.mutex);
        call.cv.wait(lock, [&] { return call.remaining.load(std::memory_order_acquire) == 0; });
        if (!own) own = call.failure;
    }
    if (own) std::rethrow_exception(own);
}

}  // namespace kstv_llm

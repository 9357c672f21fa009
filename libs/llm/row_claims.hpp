// The rows of one matrix-vector product (or of several, one after another) handed out to the
// threads of a pool.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "thread_pool.hpp"

namespace kstv_llm {

// Hands out the rows [0, n) of one product to its threads. Each thread starts on an even share of
// its own, contiguous, and takes it from the front in blocks, so that in the common case a thread
// streams one run of rows from memory; a thread whose share is done takes the back half of the
// largest share left. A thread the system holds back then delays at most the block it holds,
// and the others take the rest. Blocks never cross a bound given by `stop` (the end of one
// product of several).
class RowClaims {
public:
    // step: the smallest block and the multiple the shares are cut to.
    RowClaims(int n, int parts, int step) : slots_(static_cast<size_t>(parts)), parts_(parts), step_(step) {
        const int64_t units = (static_cast<int64_t>(n) + step - 1) / step;
        for (int i = 0; i < parts; ++i) {
            const int first = static_cast<int>(std::min<int64_t>(n, units * i / parts * step));
            const int last = static_cast<int>(std::min<int64_t>(n, units * (i + 1) / parts * step));
            slots_[static_cast<size_t>(i)].range.store(pack(first, last), std::memory_order_relaxed);
        }
    }

    // The next block of share `self`, or of a share taken over from another; `ahead` is where
    // the share ended when the block was taken (never past the block's stop bound): the rows
    // the same thread most likely takes next.
    template <class Stop>
    bool claim(int self, int& first, int& last, int& ahead, const Stop& stop) {
        std::atomic<uint64_t>& own = slots_[static_cast<size_t>(self)].range;
        for (;;) {
            uint64_t cur = own.load(std::memory_order_acquire);
            while (front(cur) < back(cur)) {
                const int f = front(cur), b = back(cur);
                // Half of what is left, from one to two steps: longer blocks while the share is
                // long, short ones towards its end.
                const int size = std::clamp((b - f) / 2 / step_ * step_, step_, 2 * step_);
                const int bound = std::min(b, stop(f));
                const int end = std::min(f + size, bound);
                if (own.compare_exchange_weak(cur, pack(end, b), std::memory_order_acq_rel, std::memory_order_acquire)) {
                    first = f;
                    last = end;
                    ahead = bound;
                    return true;
                }
            }
            if (!take_over(self)) return false;
        }
    }

private:
    struct alignas(64) Slot {
        std::atomic<uint64_t> range{0};
    };
    static uint64_t pack(int first, int last) {
        return static_cast<uint64_t>(static_cast<uint32_t>(first)) | (static_cast<uint64_t>(static_cast<uint32_t>(last)) << 32);
    }
    static int front(uint64_t v) { return static_cast<int>(static_cast<uint32_t>(v)); }
    static int back(uint64_t v) { return static_cast<int>(v >> 32); }

    // Moves the back half of the largest other share (all of it when it is one step or less)
    // into the empty share `self`; false when every share is empty.
    bool take_over(int self) {
        for (;;) {
            int victim = -1, most = 0;
            uint64_t seen = 0;
            for (int i = 0; i < parts_; ++i) {
                if (i == self) continue;
                const uint64_t v = slots_[static_cast<size_t>(i)].range.load(std::memory_order_acquire);
                if (back(v) - front(v) > most) {
                    most = back(v) - front(v);
                    victim = i;
                    seen = v;
                }
            }
            if (victim < 0) return false;
            const int f = front(seen), b = back(seen);
            const int mid = most <= step_ ? f : b - (most / 2 + step_ - 1) / step_ * step_;
            if (slots_[static_cast<size_t>(victim)].range.compare_exchange_strong(
                    seen, pack(f, std::max(f, mid)), std::memory_order_acq_rel, std::memory_order_acquire)) {
                slots_[static_cast<size_t>(self)].range.store(pack(std::max(f, mid), b), std::memory_order_release);
                return true;
            }
        }
    }

    std::vector<Slot> slots_;
    const int parts_, step_;
};

// Runs body(first, last, ahead) over the ranges of n_rows rows claimed on the pool's threads,
// none crossing stop(row); rows [last, ahead) are those the thread most likely goes on with
// (see RowClaims::claim). Each row is computed the same way whichever thread takes it.
template <class Stop, class Body>
void claim_rows(ThreadPool& pool, int threads, int n_rows, int step, const Stop& stop, const Body& body) {
    const int ranges = (n_rows + step - 1) / step;
    const int parts = ranges < threads ? ranges : threads;
    RowClaims claims(n_rows, parts, step);
    pool.parallel_for(parts, [&](int begin, int end) {
        for (int part = begin; part < end; ++part)
            for (int first, last, ahead; claims.claim(part, first, last, ahead, stop);) body(first, last, ahead);
    });
}

template <class Body>
void claim_rows(ThreadPool& pool, int threads, int n_rows, int step, const Body& body) {
    claim_rows(pool, threads, n_rows, step, [&](int) { return n_rows; }, body);
}

}  // namespace kstv_llm

// The shortest wall time of several runs of one piece of work.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

namespace kstv::bench {

// Seconds taken by the fastest of `rounds` runs of `fn`.
inline double best_seconds(const std::function<void()>& fn, int rounds = 5) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

inline double best_seconds(int rounds, const std::function<void()>& fn) { return best_seconds(fn, rounds); }

}  // namespace kstv::bench

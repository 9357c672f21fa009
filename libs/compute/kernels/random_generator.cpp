// The process-wide xorshift generator.
#include "kernels/random_generator.hpp"

#include <atomic>

namespace kestova::compute::internal {

namespace {

std::atomic<uint64_t> random_state{kRandomSeed};

}  // namespace

// Each shift-and-xor is reversible and zero maps to zero, so a nonzero state never becomes zero.
uint64_t xorshift_step(uint64_t s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

double xorshift_output(uint64_t s) {
    const uint64_t t = (s * 0x2545F4914F6CDD1DULL) >> 11;
    return static_cast<double>(t) * 0x1p-53;
}

double xorshift_random() {
    uint64_t current = random_state.load(std::memory_order_relaxed);
    uint64_t next = xorshift_step(current);
    // A failed exchange reloads current, so next must be recomputed from it before retrying.
    // Relaxed order suffices because no other data is published through the state.
    while (!random_state.compare_exchange_weak(current, next, std::memory_order_relaxed))
        next = xorshift_step(current);
    return xorshift_output(next);
}

uint64_t xorshift_state() { return random_state.load(std::memory_order_relaxed); }

}  // namespace kestova::compute::internal

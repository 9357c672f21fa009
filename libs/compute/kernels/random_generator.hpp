// The engine's pseudo-random generator behind RAND, RANDBETWEEN and RANDARRAY.
//
// One 64-bit xorshift state serves the whole process. It holds 0x9E3779B97F4A7C15 when the
// library is loaded and is only ever advanced, so every load replays the same sequence, shared
// by all callers in call order. Concurrent callers each take a distinct step: the state is
// advanced by compare-and-swap, so no value is drawn twice or lost.
#pragma once

#include <cstdint>

namespace kestova::compute::internal {

inline constexpr uint64_t kRandomSeed = 0x9E3779B97F4A7C15ULL;

// Advances the process-wide state one step and returns the output of the new state: at least 0
// and below 1.
double xorshift_random();

// One step of the state: s ^= s << 13; s ^= s >> 7; s ^= s << 17.
uint64_t xorshift_step(uint64_t s);

// The number a state gives: the top 53 bits of s * 0x2545F4914F6CDD1D (mod 2^64), times 2^-53.
double xorshift_output(uint64_t s);

// The current state, read without advancing it (for checks of the sequence).
uint64_t xorshift_state();

}  // namespace kestova::compute::internal

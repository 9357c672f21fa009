// One run's random draws of Random Number Generation and Sampling: a 64-bit Mersenne Twister and
// the four distributions of the form, drawn in an order that a seed reproduces exactly.
#pragma once

#include <cstdint>
#include <random>

namespace kestova::calc {

enum RandomDistribution : int32_t { kUniform = 0, kNormal = 1, kBernoulli = 2, kDiscreteUniform = 3 };

// u = (x >> 11) * 2^-53 of one engine output: 53 random bits in [0, 1).
double canonical_uniform(std::mt19937_64& engine);

// A position in 0 .. range - 1 (range >= 1), each equally likely: the high half of range * x,
// drawn again while the low half falls in the short stretch that would bias it.
uint64_t bounded_draw(std::mt19937_64& engine, uint64_t range);

// Two values of the system's non-deterministic source as (first << 32) | second.
uint64_t system_seed();

struct RandomDraw {
    // Parameters from the form's P1 and P2 (a non-finite one keeps its default, 0 and 1).
    RandomDraw(int32_t distribution, double p1, double p2, uint64_t seed);

    double next();

    int32_t distribution = kUniform;
    double lo = 0, hi = 1;          // uniform
    double mean = 0, sd = 1;        // normal
    bool has_spare = false;
    double spare = 0;
    double p = 0;                   // Bernoulli
    int64_t a = 0, b = 0;           // discrete uniform, within int32
    std::mt19937_64 engine;
};

}  // namespace kestova::calc

/*
 * Turns the raw 64-bit outputs of a Mersenne Twister into uniform, normal, Bernoulli and
 * whole-number draws. The RandomDraw constructor derives the fields of all four distributions from
 * the same two parameters, and next() then reads those of the chosen one. Calls share the engine
 * and the spare normal value, so adding, dropping or reordering a draw shifts what a seed gives
 * afterwards.
 */
#include "random_draw.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::calc {

namespace {

constexpr double kTwoPow53 = 9007199254740992.0;
constexpr double kLn4 = 1.3862943611198906;
constexpr uint64_t kFullSpan = 4294967295u;  // b - a when [a, b] holds all 2^32 integers

}  // namespace

// The shift leaves 53 bits, which a double holds exactly, so the conversion does not round and the
// result cannot reach 1.
double canonical_uniform(std::mt19937_64& engine) { return static_cast<double>(engine() >> 11) / kTwoPow53; }

uint64_t bounded_draw(std::mt19937_64& engine, uint64_t range) {
    unsigned __int128 product = static_cast<unsigned __int128>(range) * engine();
    auto low = static_cast<uint64_t>(product);
    if (low < range) {
        // For range 10 the threshold is 6: low halves 0 to 5 are drawn again, which leaves a count
        // of outputs divisible by 10. The threshold is below range, so the division is needed only
        // inside this branch.
        const uint64_t threshold = (0 - range) % range;  // (2^64 - range) mod range
        while (low < threshold) {
            product = static_cast<unsigned __int128>(range) * engine();
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<uint64_t>(product >> 64);
}

uint64_t system_seed() {
    std::random_device device;
    // Separate statements fix which value becomes the high half; within one expression the order
    // of the two calls would be open.
    const uint64_t first = device();
    const uint64_t second = device();
    return (first << 32) | (second & 0xffffffffu);
}

RandomDraw::RandomDraw(int32_t kind, double p1, double p2, uint64_t seed) : distribution(kind), engine(seed) {
    if (!std::isfinite(p1)) p1 = 0;
    if (!std::isfinite(p2)) p2 = 1;
    lo = std::min(p1, p2);
    hi = std::max(p1, p2);
    mean = p1;
    // A zero or negative deviation becomes 1 instead of being refused.
    sd = p2 > 0 ? p2 : 1;
    p = std::clamp(p1, 0.0, 1.0);
    // Rounded within int32, so a parameter beyond 32 bits draws from the widest range.
    const auto bound = [](double v) {
        // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        return static_cast<int64_t>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
    };
    a = bound(lo);
    b = bound(hi);
    if (a > b) std::swap(a, b);
}

double RandomDraw::next() {
    switch (distribution) {
        case kNormal: {
            // The polar method yields two normal values per accepted point. The second is kept
            // unscaled and returned by the next call, which then takes nothing from the engine.
            if (has_spare) {
                has_spare = false;
                return spare * sd + mean;
            }
            double u1 = 0, u2 = 0, s = 0;
            do {
                u1 = 2 * canonical_uniform(engine) - 1;
                u2 = 2 * canonical_uniform(engine) - 1;
                // Points outside the unit circle are drawn again, and so are zero coordinates,
                // which keeps s above 0 for the logarithm and the division.
                s = u1 * u1 + u2 * u2;
            } while (!(s < 1) || u1 == 0 || u2 == 0);
            double log_s = 0;
            if (s > 1e-4) {
                log_s = std::log(s);
            } else {
                // Scaled by a power of two so that s keeps its precision.
                const int e = std::ilogb(std::max(std::fabs(u1), std::fabs(u2)));
                u1 = std::ldexp(u1, -e);
                u2 = std::ldexp(u2, -e);
                s = u1 * u1 + u2 * u2;
                // Dividing both coordinates by 2^e divides s by 4^e, so e * ln 4 restores the
                // logarithm of the unscaled s. The factor f below needs no correction, as u /
                // sqrt(s) is unchanged by the scaling.
                log_s = std::log(s) + e * kLn4;
            }
            const double f = std::sqrt(-2 * log_s / s);
            spare = f * u2;
            has_spare = true;
            return f * u1 * sd + mean;
        }
        // As the uniform value lies in [0, 1), the strict comparison gives 0 on every draw for p =
        // 0 and 1 on every draw for p = 1.
        case kBernoulli: return p > canonical_uniform(engine) ? 1.0 : 0.0;
        case kDiscreteUniform: {
            const auto span = static_cast<uint64_t>(b - a);
            // This takes the low 32 bits of the output, where bounded_draw would return the high
            // ones, so merging the two branches would change the numbers of a seed.
            if (span == kFullSpan) return static_cast<double>(a + static_cast<int64_t>(engine() & 0xffffffffu));
            // Bounds 1 and 6 give span 5, hence positions 0 to 5 added to 1.
            return static_cast<double>(a + static_cast<int64_t>(bounded_draw(engine, span + 1)));
        }
        // An unknown distribution number also ends up here and draws uniformly. Bounds 2 and 4
        // with a uniform value of 0.25 give 2.5.
        default: return lo + canonical_uniform(engine) * (hi - lo);
    }
}

}  // namespace kestova::calc

// Argument reading shared by the distribution families: numbers read one at a time in order
// (the first error or non-number ends the call), missing required arguments reading as 0, and
// an optional flag read only when the call reaches its position.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine.hpp"
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

struct DistributionArgs {
    Engine& e;
    const Args& args;
    Value error;

    // Argument i as a number (0 when missing); false with `error` set.
    bool read(size_t i, double& out) { return e.arg_number(args, i, 0.0, out, error); }
    // The flag at i, or `fallback` when the call has fewer arguments; true when not 0 (NaN too).
    bool flag(size_t i, bool fallback, bool& out) {
        if (args.size() <= i) {
            out = fallback;
            return true;
        }
        double v = 0;
        if (!read(i, v)) return false;
        out = v != 0.0;
        return true;
    }
};

// Truncation toward zero into 32 or 64 bits; false when the value (or NaN) does not fit.
inline bool truncate_to_int32(double v, int64_t& out) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    out = static_cast<int64_t>(std::trunc(v));
    return true;
}
inline bool truncate_to_int64(double v, int64_t& out) {
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return false;
    out = static_cast<int64_t>(std::trunc(v));
    return true;
}

}  // namespace kestova::compute::internal

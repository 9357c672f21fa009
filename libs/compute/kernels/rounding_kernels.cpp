// Rounding helpers shared by ROUND, MROUND, CEILING, FLOOR and EUROCONVERT.
#include "kernels/rounding_kernels.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::compute::internal {

namespace {

constexpr double kSnapTolerance = 1e-9;

// From here on the nudge of 1e-9 relative is half a unit or more and would move integers.
constexpr double kNudgeLimit = 5e8;

double snapped_quotient(double x, double s) {
    double q = x / s;
    const double r = std::round(q);
    if (std::max(std::fabs(q), 1.0) * kSnapTolerance >= std::fabs(q - r)) q = r;
    return q;
}

}  // namespace

Value make_number_value(double x) { return Value::number(x); }

double round_half_away_from_zero(double x) { return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5); }

double snap_near_integer(double x) {
    const double r = std::round(x);
    return std::max(std::fabs(x), 1.0) * kSnapTolerance >= std::fabs(x - r) ? r : x;
}

double ceiling_to_multiple(double x, double s) { return std::ceil(snapped_quotient(x, s)) * s; }

double floor_to_multiple(double x, double s) { return std::floor(snapped_quotient(x, s)) * s; }

double nearest_multiple(double x, double m) {
    double q = x / m;
    if (q != std::round(q) && std::fabs(q) < kNudgeLimit)
        q += (q < 0 ? -1.0 : 1.0) * kSnapTolerance * std::max(std::fabs(q), 1.0);
    return std::round(q) * m;
}

}  // namespace kestova::compute::internal

// Small numeric kernels of the rounding, integer and euro functions: the plain number result,
// rounding half away from zero, the near-integer snap and the three round-to-a-multiple kernels.
// All are pure.
#pragma once

#include "value.hpp"

namespace kestova::compute::internal {

// A number Value holding x unchanged (not a logical; no check of finiteness).
Value make_number_value(double x);

// x < 0: ceil(x - 0.5), else floor(x + 0.5).
double round_half_away_from_zero(double x);

// The nearest integer when x lies within max(|x|, 1) * 1e-9 of it (a difference of exactly the
// tolerance snaps), else x.
double snap_near_integer(double x);

// ceil(q) * s and floor(q) * s with q = x / s, the quotient snapped to an integer first when it
// lies within 1e-9 relative of one. Neither checks s.
double ceiling_to_multiple(double x, double s);
double floor_to_multiple(double x, double s);

// round(q) * m with q = x / m moved away from zero by 1e-9 * max(|q|, 1) first, so halves that
// the division left just below .5 still round away. An integer quotient, and any quotient of
// 5e8 or more (where the move reaches half a unit), is not moved. Does not check m.
double nearest_multiple(double x, double m);

}  // namespace kestova::compute::internal

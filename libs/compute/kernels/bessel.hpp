// Bessel functions of integer order n >= 0 by their power series. The second-kind functions take
// orders 0 and 1 from series and higher orders by upward recurrence. There is no asymptotic
// form, so large arguments lose accuracy.
#pragma once

#include <cstdint>

namespace kestova::compute::internal {

double bessel_j(int32_t n, double x);
double bessel_i(int32_t n, double x);
// x > 0 (the caller checks). The recurrence stops early once the value is no longer finite,
// or is 0 after a 0 (it stays 0), so a huge order costs no more than the values need.
double bessel_k(int32_t n, double x);
double bessel_y(int32_t n, double x);

}  // namespace kestova::compute::internal

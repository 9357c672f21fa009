// The standard normal quantile: the z with norm_s_cdf(z) = p.
#pragma once

namespace kestova::compute::internal {

// A rational approximation in three regions (tails below 0.02425 and above 0.97575, the centre
// including both break points) followed by one Halley step against norm_s_cdf in every region.
// NaN for p <= 0, p >= 1 and NaN p; callers check the domain and report "#NUM!".
double norm_s_inv(double p);

}  // namespace kestova::compute::internal

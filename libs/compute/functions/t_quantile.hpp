// Student t quantiles shared by the t distribution functions and CONFIDENCE.T.
#pragma once

namespace kestova::compute::internal {

// The x with P(T <= x) = p (0 < p < 1): 200 halvings of [-1e6, 1e6], each end doubled first
// until the bracket holds p. p above 0.5 is answered as minus the quantile of 1 - p. False when
// no finite bracket holds it.
bool t_quantile(double df, double p, double& out);

// The x >= 0 with P(|T| >= x) = p (0 < p <= 1), by 200 halvings of [0, 1e6] after doubling the
// upper end until it holds p; searched on the two-tailed probability itself, so a p below the
// rounding of 1 - p / 2 still has its quantile.
bool t_quantile_two_tailed(double df, double p, double& out);

}  // namespace kestova::compute::internal

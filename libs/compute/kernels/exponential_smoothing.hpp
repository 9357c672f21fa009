// Additive Holt-Winters exponential smoothing (level, additive trend, additive season) over a
// regular series y[0..N-1]: season detection, the initial state, one fit, the fixed search of
// the smoothing constants and the fitted model's values.
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::compute::internal {

// 0 when no season is found, else a season length in 2..min(N / 2, 512): the residuals of a
// least-squares line are autocorrelated over those lags; a peak g >= 0.5 gives the smallest lag
// whose autocorrelation reaches 0.9 g. A straight line (residual energy <= (Syy + 1) 1e-12)
// and fewer than 4 points give 0.
int32_t ets_detect_season(int64_t n, const double* y);

// The state one fit reads, and what a storing fit writes.
struct EtsFit {
    const double* y = nullptr;
    int64_t n = 0;
    int32_t m = 1;  // season length; 1 means none
    double level0 = 0, trend0 = 0;
    std::vector<double> season0;  // m terms
    // Written by a storing fit.
    std::vector<double> fitted;  // one-step predictions
    double level = 0, trend = 0;
    std::vector<double> season;
};

// Fills level0, trend0 and season0 of `fit` from its series (m >= 2 needs n >= 2m).
void ets_initial_state(EtsFit& fit);

// One smoothing pass; the sum of squared one-step errors. With `store` the fitted values and
// the final state are written. Allocates only the copy of the seasonal terms.
double ets_fit_error(EtsFit& fit, double alpha, double beta, double gamma, bool store);

struct EtsSearch {
    EtsFit* fit = nullptr;
    double best_error = 0;  // set to +infinity by ets_search_parameters
    double alpha = 0.5, beta = 0.1, gamma = 0;
};

// Clamps each constant to [0, 1] (anything not above 0, NaN included, becomes 0) and keeps the
// candidate only when its error is strictly below the best.
void ets_try_parameters(EtsSearch& search, double alpha, double beta, double gamma);

// The fixed schedule: a 5-point grid per constant (gamma only with a season), then four
// refinement passes of step 0.1, 0.05, 0.025, 0.0125 around the best at the start of each pass.
// 233 fits with a season, 61 without. The caller runs the storing fit afterwards.
void ets_search_parameters(EtsSearch& search);

// The fitted model: one-step predictions inside the series, the extrapolated level, trend and
// season beyond it.
struct EtsModel {
    const EtsFit& fit;
    double value_at(int64_t k) const;
};

}  // namespace kestova::compute::internal

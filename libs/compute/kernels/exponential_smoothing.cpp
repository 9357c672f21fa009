// Additive Holt-Winters: season detection, initial state, fits and the constant search.
#include "kernels/exponential_smoothing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestova::compute::internal {

// Fits additive Holt-Winters to a series in stages that share one EtsFit. The season length in m
// and the series must be set first; ets_initial_state then derives the starting level, trend and
// seasonal terms. The search runs many passes that write nothing back to the fit, so all
// candidates start from the same state and their errors can be compared. A storing pass with the
// chosen constants must follow before value_at is used, since that reads the fitted values and the
// final state.
int32_t ets_detect_season(int64_t n, const double* y) {
    if (n < 4) return 0;
    const double nd = static_cast<double>(n);
    double si = 0, sy = 0, sii = 0, siy = 0, syy = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double id = static_cast<double>(i);
        si += id;
        sy += y[i];
        sii += id * id;
        siy += id * y[i];
        syy += y[i] * y[i];
    }
    const double den = nd * sii - si * si;
    const double slope = den == 0.0 ? 0.0 : (nd * siy - sy * si) / den;
    const double intercept = (sy - slope * si) / nd;
    std::vector<double> r(static_cast<size_t>(n));
    double energy = 0;
    for (int64_t i = 0; i < n; ++i) {
        r[i] = y[i] - (slope * static_cast<double>(i) + intercept);
        energy += r[i] * r[i];
    }
    // The bound grows with syy so that rounding residue around a straight line is not taken for a
    // season. The + 1 keeps it above zero for an all-zero series, whose energy of 0 would
    // otherwise become the divisor below.
    if (energy <= (syy + 1) * 1e-12) return 0;
    const int64_t max_lag = std::min<int64_t>(n / 2, 512);
    if (max_lag < 2) return 0;
    std::vector<double> acf(static_cast<size_t>(max_lag + 1), 0.0);
    double peak = 0;
    for (int64_t k = 2; k <= max_lag; ++k) {
        double s = 0;
        for (int64_t i = k; i < n; ++i) s += r[i] * r[i - k];
        acf[k] = s / energy;
        if (acf[k] > peak) peak = acf[k];
    }
    if (peak < 0.5) return 0;
    // Multiples of a season correlate about as well as the season itself, so the first lag near
    // the peak wins, not the highest. With 0.80 at lag 12 and 0.82 at lag 24 the threshold is
    // 0.738 and 12 is returned.
    for (int64_t k = 2; k <= max_lag; ++k)
        if (acf[k] >= 0.9 * peak) return static_cast<int32_t>(k);
    return 0;
}

void ets_initial_state(EtsFit& fit) {
    const int64_t n = fit.n;
    const double* y = fit.y;
    if (fit.m >= 2) {
        const int32_t m = fit.m;
        double mean1 = 0, mean2 = 0;
        for (int32_t i = 0; i < m; ++i) mean1 += y[i];
        for (int32_t i = m; i < 2 * m; ++i) mean2 += y[i];
        mean1 /= m;
        mean2 /= m;
        const double b0 = (mean2 - mean1) / m;
        const double c = (m - 1) / 2.0;
        std::vector<double> s(static_cast<size_t>(m), 0.0), count(static_cast<size_t>(m), 0.0);
        for (int64_t i = 0; i < n; ++i) {
            const size_t j = static_cast<size_t>(i % m);
            s[j] += y[i] - (mean1 + b0 * (static_cast<double>(i) - c));
            // Positions are counted one by one because n need not be a multiple of m: with n = 10
            // and m = 4, positions 0 and 1 get three samples, 2 and 3 get two.
            count[j] += 1;
        }
        double mean = 0;
        for (int32_t j = 0; j < m; ++j) {
            s[j] /= count[j];
            mean += s[j];
        }
        mean /= m;
        for (double& v : s) v -= mean;
        fit.trend0 = b0;
        // mean1 belongs to the middle of the first season, index c, and the level is wanted at
        // index -1 because a pass adds the trend before its first prediction. For y = 1..8 and m =
        // 4: b0 = 1, c = 1.5, level0 = 2.5 - 2.5 = 0, and the first prediction is 1.
        fit.level0 = mean1 - b0 * (c + 1);
        fit.season0 = std::move(s);
        return;
    }
    // No season is run as a season of one zero term, so the pass needs no second loop; a gamma of
    // 0 keeps that term at zero. The slope below needs n >= 2.
    fit.m = 1;
    fit.trend0 = (y[n - 1] - y[0]) / static_cast<double>(n - 1);
    fit.level0 = y[0] - fit.trend0;
    fit.season0.assign(1, 0.0);
}

namespace {

// One pass with everything the loop reads in locals; the storing variant is a separate copy
// so that the search's passes carry no test for it.
template <bool Store>
double smoothing_pass(EtsFit& fit, double alpha, double beta, double gamma) {
    // The loop overwrites the seasonal terms, so it works on a copy and season0 survives for the
    // next candidate.
    std::vector<double> season = fit.season0;
    double* s = season.data();
    const double* y = fit.y;
    const int64_t n = fit.n;
    const size_t m = static_cast<size_t>(fit.m);
    double* fitted = nullptr;
    if (Store) {
        fit.fitted.resize(static_cast<size_t>(n));
        fitted = fit.fitted.data();
    }
    double l = fit.level0, b = fit.trend0, error = 0;
    size_t j = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double yi = y[i];
        const double sj = s[j];
        const double f = l + b + sj;
        error += (yi - f) * (yi - f);
        if (Store) fitted[i] = f;
        // Order matters: the season update needs the new level, the trend update needs the old l,
        // so l is replaced last. With l = 10, b = 1, sj = 2, yi = 15 and all constants 0.5, f is
        // 13, level 12, the seasonal term 2.5 and b 1.5.
        const double level = alpha * (yi - sj) + (1 - alpha) * (l + b);
        s[j] = gamma * (yi - level) + (1 - gamma) * sj;
        b = beta * (level - l) + (1 - beta) * b;
        l = level;
        if (++j == m) j = 0;
    }
    if (Store) {
        fit.level = l;
        fit.trend = b;
        fit.season = std::move(season);
    }
    return error;
}

}  // namespace

double ets_fit_error(EtsFit& fit, double alpha, double beta, double gamma, bool store) {
    return store ? smoothing_pass<true>(fit, alpha, beta, gamma) : smoothing_pass<false>(fit, alpha, beta, gamma);
}

namespace {

double clamp_unit(double v) {
    if (!(v > 0)) return 0.0;
    return v > 1 ? 1.0 : v;
}

}  // namespace

void ets_try_parameters(EtsSearch& search, double alpha, double beta, double gamma) {
    alpha = clamp_unit(alpha);
    beta = clamp_unit(beta);
    gamma = clamp_unit(gamma);
    const double e = ets_fit_error(*search.fit, alpha, beta, gamma, false);
    // A NaN error fails this test too, so it can never displace a candidate.
    if (e < search.best_error) {
        search.best_error = e;
        search.alpha = alpha;
        search.beta = beta;
        search.gamma = gamma;
    }
}

void ets_search_parameters(EtsSearch& search) {
    search.best_error = std::numeric_limits<double>::infinity();
    search.alpha = 0.5;
    search.beta = 0.1;
    search.gamma = 0;
    const bool seasonal = search.fit->m >= 2;
    static const double grid[] = {0.1, 0.3, 0.5, 0.7, 0.9};
    for (double a : grid)
        for (double b : grid) {
            if (!seasonal) {
                ets_try_parameters(search, a, b, 0);
                continue;
            }
            for (double g : grid) ets_try_parameters(search, a, b, g);
        }
    for (double h = 0.1; h >= 0.01; h /= 2) {
        // ets_try_parameters changes the best during the pass; these copies keep the neighbourhood
        // centred on one point until the pass ends.
        const double a0 = search.alpha, b0 = search.beta, g0 = search.gamma;
        for (int da = -1; da <= 1; ++da)
            for (int db = -1; db <= 1; ++db) {
                if (!seasonal) {
                    ets_try_parameters(search, a0 + h * da, b0 + h * db, 0);
                    continue;
                }
                for (int dg = -1; dg <= 1; ++dg)
                    ets_try_parameters(search, a0 + h * da, b0 + h * db, g0 + h * dg);
            }
    }
}

// A negative k reads the first prediction. Beyond the series, n = 10, m = 4 and k = 11 give two
// trend steps from the last level and seasonal term 3.
double EtsModel::value_at(int64_t k) const {
    if (k < fit.n) return fit.fitted[static_cast<size_t>(std::max<int64_t>(k, 0))];
    double season = 0;
    if (fit.m >= 2) season = fit.season[static_cast<size_t>(k % fit.m)];
    return fit.level + static_cast<double>(k - (fit.n - 1)) * fit.trend + season;
}

}  // namespace kestova::compute::internal

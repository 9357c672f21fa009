// BINOM.*, POISSON.DIST, HYPGEOM.DIST, NEGBINOM.DIST, BINOM.INV with their legacy names, and
// MULTINOMIAL and PERMUTATIONA. The cumulative flags default to false (the mass function).
//
// Cumulative sums add the mass function term by term up to kPlainSumTerms terms; longer ones
// use the closed forms through the incomplete beta function (the hypergeometric has none and
// is summed from its k towards the far tail until the terms no longer count), so no call runs
// unbounded. Counts that do not fit their 32 (hypergeometric: 64) bits give "#NUM!".
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/distribution_args.hpp"
#include "kernels/incomplete_gamma.hpp"
#include "kernels/probability.hpp"

namespace kestova::compute::internal {

namespace {

constexpr int64_t kPlainSumTerms = 1000000;
constexpr int64_t kHypergeometricTerms = 10000000;

// P(X <= k) for X binomial(n, p), 0 <= k: by the plain sum when short, else
// I_{1-p}(n - k, k + 1); 1 when k reaches n.
double binomial_cdf(double n, double p, int64_t k) {
    if (static_cast<double>(k) >= n) return 1.0;
    if (k < kPlainSumTerms) {
        binomdist_pmf pmf{n, p};
        double sum = 0;
        for (int64_t i = 0; i <= k; ++i) sum += pmf(i);
        return sum;
    }
    const double kd = static_cast<double>(k);
    return incomplete_beta(n - kd, kd + 1, 1 - p, p);
}

Value fn_binom_dist(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double s = 0, n = 0, p = 0;
    if (!a.read(0, s) || !a.read(1, n) || !a.read(2, p)) return a.error;
    if (s < 0 || s > n || p < 0 || p > 1) return num_error();
    bool cumulative = false;
    if (!a.flag(3, false, cumulative)) return a.error;
    int64_t k = 0;
    if (!truncate_to_int32(s, k)) return num_error();
    if (cumulative) return Value::number(binomial_cdf(n, p, k));
    return Value::number(binomdist_pmf{n, p}(k));
}

Value fn_binom_dist_range(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double n = 0, p = 0, s1 = 0;
    if (!a.read(0, n) || !a.read(1, p) || !a.read(2, s1)) return a.error;
    double s2 = s1;
    if (args.size() > 3 && !a.read(3, s2)) return a.error;
    n = std::floor(n);
    s1 = std::floor(s1);
    s2 = std::floor(s2);
    if (n < 0 || p < 0 || p > 1) return num_error();
    if (s1 < 0 || s1 > n || s1 > s2 || s2 > n) return num_error();
    int64_t lo = 0, hi = 0;
    if (!truncate_to_int32(s1, lo) || !truncate_to_int32(s2, hi)) return num_error();
    if (hi - lo < kPlainSumTerms) {
        binomdist_pmf pmf{n, p};
        double sum = 0;
        for (int64_t i = lo; i <= hi; ++i) sum += pmf(i);
        return Value::number(sum);
    }
    // P(X >= lo) - P(X > hi), each an incomplete beta tail.
    const double at_least_lo = lo == 0 ? 1.0 : incomplete_beta(s1, n - s1 + 1, p, 1 - p);
    const double above_hi = s2 >= n ? 0.0 : incomplete_beta(s2 + 1, n - s2, p, 1 - p);
    return Value::number(at_least_lo - above_hi);
}

Value fn_poisson(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, mean = 0;
    if (!a.read(0, x) || !a.read(1, mean)) return a.error;
    if (x < 0 || mean < 0) return num_error();
    bool cumulative = false;
    if (!a.flag(2, false, cumulative)) return a.error;
    const double k = std::floor(x);
    if (cumulative) return Value::number(incomplete_gamma_complement(k + 1, mean));
    const double m = mean == 0 ? kProbabilityGuard : mean;
    return Value::number(std::exp(-mean + k * std::log(m) - log_gamma(k + 1)));
}

// The hypergeometric arguments after truncation and their checks.
bool read_hypergeometric(DistributionArgs& a, int64_t& s, int64_t& n, int64_t& M, int64_t& N, Value& fail) {
    double v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4; ++i)
        if (!a.read(i, v[i])) {
            fail = a.error;
            return false;
        }
    fail = num_error();
    if (!truncate_to_int64(v[0], s) || !truncate_to_int64(v[1], n) || !truncate_to_int64(v[2], M) ||
        !truncate_to_int64(v[3], N))
        return false;
    if (s < 0 || n < 0 || M < 0 || N < 0 || N < n || N < M || n < s || M < s || N - M < n - s) return false;
    return true;
}

// P(X <= s) over the support only. Short supports are summed term by term from their lower
// end; longer ones walk from s towards the nearer tail by the ratio of neighbouring terms and
// stop once a term no longer changes the sum. False past kHypergeometricTerms terms.
bool hypergeometric_cdf(const int64_t& s, const int64_t& n, const int64_t& M, const int64_t& N, double& out) {
    hypgeom_pmf pmf{M, n, N};
    const int64_t lo = std::max<int64_t>(0, n - (N - M));
    if (s - lo < kPlainSumTerms) {
        double sum = 0;
        for (int64_t k = lo; k <= s; ++k) sum += pmf(k);
        out = sum;
        return true;
    }
    const long double mode = (static_cast<long double>(n) + 1) * (static_cast<long double>(M) + 1) /
                             (static_cast<long double>(N) + 2);
    const int64_t hi = std::min(n, M);
    const bool lower = static_cast<long double>(s) < mode;
    // Terms walked away from the mode shrink; the ratio p(k-1)/p(k) or p(k+1)/p(k) is exact.
    int64_t k = lower ? s : s + 1;
    if (!lower && k > hi) {
        out = 1.0;
        return true;
    }
    double term = std::exp(hypgeom_log_pmf_extended(M, n, N, k)), sum = 0;
    for (int64_t steps = 0; steps < kHypergeometricTerms; ++steps) {
        sum += term;
        if (term <= sum * 1e-17 || (lower ? k <= lo : k >= hi)) {
            out = lower ? sum : 1.0 - sum;
            return true;
        }
        const long double kd = static_cast<long double>(k), nd = static_cast<long double>(n),
                          Md = static_cast<long double>(M), Nd = static_cast<long double>(N);
        if (lower) {
            term = static_cast<double>(term * kd * (Nd - Md - nd + kd) / ((Md - kd + 1) * (nd - kd + 1)));
            --k;
        } else {
            term = static_cast<double>(term * (Md - kd) * (nd - kd) / ((kd + 1) * (Nd - Md - nd + kd + 1)));
            ++k;
        }
    }
    return false;
}

Value fn_hypgeom_dist(Engine& e, const std::string& name, const Args& args) {
    DistributionArgs a{e, args, {}};
    int64_t s = 0, n = 0, M = 0, N = 0;
    Value fail;
    if (!read_hypergeometric(a, s, n, M, N, fail)) return fail;
    bool cumulative = false;
    if (name != "HYPGEOMDIST" && !a.flag(4, false, cumulative)) return a.error;
    if (!cumulative) return Value::number(hypgeom_pmf{M, n, N}(s));
    double out = 0;
    if (!hypergeometric_cdf(s, n, M, N, out)) return num_error();
    return Value::number(out);
}

Value fn_negbinom_dist(Engine& e, const std::string& name, const Args& args) {
    DistributionArgs a{e, args, {}};
    double f = 0, r = 0, p = 0;
    if (!a.read(0, f) || !a.read(1, r) || !a.read(2, p)) return a.error;
    if (f < 0 || r < 1 || p < 0 || p > 1) return num_error();
    bool cumulative = false;
    if (name != "NEGBINOMDIST" && !a.flag(3, false, cumulative)) return a.error;
    negbinom_pmf pmf{r, p};
    if (!cumulative) return Value::number(pmf(f));
    int64_t limit = 0;
    if (!truncate_to_int32(f, limit)) return num_error();
    if (limit < kPlainSumTerms) {
        double sum = 0;
        for (int64_t i = 0; i <= limit; ++i) sum += pmf(static_cast<double>(i));
        return Value::number(sum);
    }
    // P(X <= f) = I_p(r, f + 1).
    return Value::number(incomplete_beta(r, static_cast<double>(limit) + 1, p, 1 - p));
}

Value fn_binom_inv(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double n = 0, p = 0, alpha = 0;
    if (!a.read(0, n) || !a.read(1, p) || !a.read(2, alpha)) return a.error;
    if (n < 0 || p < 0 || p > 1 || alpha < 0 || alpha > 1) return num_error();
    int64_t trials = 0;
    if (!truncate_to_int32(n, trials)) return num_error();
    if (trials < kPlainSumTerms) {
        binomdist_pmf pmf{n, p};
        double sum = 0;
        for (int64_t k = 0; k <= trials; ++k) {
            sum += pmf(k);
            if (sum >= alpha) return Value::number(static_cast<double>(k));
        }
        return Value::number(static_cast<double>(trials));
    }
    // The smallest k whose cumulative probability reaches alpha, by integer bisection.
    int64_t lo = 0, hi = trials;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (binomial_cdf(n, p, mid) >= alpha) hi = mid;
        else lo = mid + 1;
    }
    return Value::number(static_cast<double>(lo));
}

Value fn_multinomial(Engine& e, const std::string&, const Args& args) {
    std::vector<double> numbers;
    Value err = e.collect_numbers(args, numbers);
    if (err.is_error()) return err;
    double total = 0, logs = 0;
    for (double v : numbers) {
        if (!(v >= 0) || std::floor(v) != v) return num_error();
        total += v;
        logs += log_gamma(v + 1);
    }
    return Value::number(std::round(std::exp(log_gamma(total + 1) - logs)));
}

Value fn_permutationa(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double n = 0, k = 0;
    if (!a.read(0, n) || !a.read(1, k)) return a.error;
    if (n < 0 || k < 0) return num_error();
    const double r = std::pow(std::floor(n), std::floor(k));
    return std::isfinite(r) ? Value::number(r) : num_error();
}

}  // namespace

void register_discrete_distributions(FunctionTable& table) {
    table.add("BINOM.DIST", fn_binom_dist);
    table.add("BINOMDIST", fn_binom_dist);
    table.add("BINOM.DIST.RANGE", fn_binom_dist_range);
    table.add("POISSON.DIST", fn_poisson);
    table.add("POISSON", fn_poisson);
    table.add("HYPGEOM.DIST", fn_hypgeom_dist);
    table.add("HYPGEOMDIST", fn_hypgeom_dist);
    table.add("NEGBINOM.DIST", fn_negbinom_dist);
    table.add("NEGBINOMDIST", fn_negbinom_dist);
    table.add("BINOM.INV", fn_binom_inv);
    table.add("CRITBINOM", fn_binom_inv);
    table.add("MULTINOMIAL", fn_multinomial);
    table.add("PERMUTATIONA", fn_permutationa);
}

}  // namespace kestova::compute::internal

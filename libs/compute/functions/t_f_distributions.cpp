// T.* and F.* distributions with TDIST, TINV, FDIST and FINV. Right tails are computed
// directly; the t quantiles bisect 200 times on a bracket that is first widened until it holds
// the target, so a far quantile is found rather than the bracket end reported.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/distribution_args.hpp"
#include "functions/t_quantile.hpp"
#include "kernels/probability.hpp"

namespace kestova::compute::internal {

namespace {

// Whether P(T <= x) < p for p <= 0.5. Above 0.25 the comparison runs on the mass between x and
// 0 against 0.5 - p (exact there), so quantiles near 0 are not lost to the rounding of 0.5.
bool t_below(double df, double x, double p) {
    // For negative x, P(T <= x) is 0.5 minus half the central mass, so with p = 0.4 the answer is
    // true once that half exceeds 0.1. From x = 0 up the probability is at least 0.5 and cannot be
    // below p.
    if (p > 0.25) return x < 0 && 0.5 * t_dist_central(df, x) > 0.5 - p;
    return t_dist_cdf(df, x) < p;
}

// Whether P(|T| >= x) > p; from 0.5 up compared as P(|T| < x) < 1 - p.
bool t_two_tailed_above(double df, double x, double p) {
    // At p = 1 this asks for a central mass below 0, which never holds, so the search closes in on
    // 0.
    if (p >= 0.5) return t_dist_central(df, x) < 1 - p;
    return t_dist_two_tailed(df, x) > p;
}

}  // namespace

// The recursion goes one level at most, since 1 - p is then below 0.5.
bool t_quantile(double df, double p, double& out) {
    if (p > 0.5) {
        // The lower tail of -x is computed without cancellation; 1 - p is exact here.
        if (!t_quantile(df, 1 - p, out)) return false;
        out = -out;
        return true;
    }
    double lo = -1000000.0, hi = 1000000.0;
    // With df = 1 and p = 1e-9 the quantile is near -3.2e8, so nine doublings bring lo to -5.12e8.
    // Without the widening the bisection would settle on -1e6.
    while (!t_below(df, lo, p)) {
        lo *= 2;
        if (!std::isfinite(lo)) return false;
    }
    while (t_below(df, hi, p)) {
        hi *= 2;
        if (!std::isfinite(hi)) return false;
    }
    // t_below holds at lo and fails at hi throughout, so the quantile stays between them. Both
    // loops above must have established this first.
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        if (t_below(df, mid, p)) lo = mid;
        else hi = mid;
    }
    out = (lo + hi) / 2;
    // With both ends near the largest double, lo + hi can overflow, hence the last check.
    return std::isfinite(out);
}

// The two-tailed probability falls as x grows, so a probability still above p moves the lower end
// up. Zero serves as the lower end because the answer is never negative.
bool t_quantile_two_tailed(double df, double p, double& out) {
    double lo = 0, hi = 1000000.0;
    while (t_two_tailed_above(df, hi, p)) {
        hi *= 2;
        if (!std::isfinite(hi)) return false;
    }
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        if (t_two_tailed_above(df, mid, p)) lo = mid;
        else hi = mid;
    }
    out = (lo + hi) / 2;
    return std::isfinite(out);
}

namespace {

Value fn_t_dist(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, k = 0;
    if (!a.read(0, x) || !a.read(1, k)) return a.error;
    // Tested before the flag is read, so too few degrees of freedom win over an error in the third
    // argument.
    if (k < 1) return num_error();
    bool cumulative = true;
    if (!a.flag(2, true, cumulative)) return a.error;
    if (cumulative) return Value::number(t_dist_cdf(k, x));
    // The density subtracts logarithms of gamma because the gamma values themselves overflow for
    // large k. For k = 1 and x = 0 it gives 1 / pi, about 0.318.
    return Value::number(std::exp(log_gamma((k + 1) / 2) - log_gamma(k / 2)) / std::sqrt(k * 3.141592653589793) *
                         std::pow(x * x / k + 1, -(k + 1) / 2));
}

// Unlike the two-tailed form, this accepts a negative x.
Value fn_t_dist_rt(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, k = 0;
    if (!a.read(0, x) || !a.read(1, k)) return a.error;
    if (k < 1) return num_error();
    return Value::number(t_dist_upper(k, x));
}

Value fn_t_dist_2t(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, k = 0;
    if (!a.read(0, x) || !a.read(1, k)) return a.error;
    if (x < 0 || k < 1) return num_error();
    // Follows the same steps as TDIST with two tails, so both give the same result.
    return Value::number(2 * (0.5 * t_dist_two_tailed(k, x)));
}

Value fn_tdist(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, k = 0, tails = 0;
    if (!a.read(0, x) || !a.read(1, k) || !a.read(2, tails)) return a.error;
    // The tail count is cut to a whole number first: 2.9 counts as 2, while 0.5 becomes 0 and is
    // refused.
    const double t = std::trunc(tails);
    if (x < 0 || k < 1 || (t != 1 && t != 2)) return num_error();
    const double half = 0.5 * t_dist_two_tailed(k, x);
    return Value::number(t == 1 ? half : 2 * half);
}

// Both ends of p are refused, since the quantile there is infinite.
Value fn_t_inv(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double p = 0, k = 0;
    if (!a.read(0, p) || !a.read(1, k)) return a.error;
    if (p <= 0 || p >= 1 || k < 1) return num_error();
    double x = 0;
    if (!t_quantile(k, p, x)) return num_error();
    return Value::number(x);
}

// Here p = 1 is allowed, because its quantile is 0.
Value fn_t_inv_2t(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double p = 0, k = 0;
    if (!a.read(0, p) || !a.read(1, k)) return a.error;
    if (p <= 0 || p > 1 || k < 1) return num_error();
    double x = 0;
    if (!t_quantile_two_tailed(k, p, x)) return num_error();
    return Value::number(x);
}

// Sets fail only when it returns false. An argument's own error comes before the range check.
bool read_f(DistributionArgs& a, double& x, double& d1, double& d2, Value& fail) {
    if (!a.read(0, x) || !a.read(1, d1) || !a.read(2, d2)) {
        fail = a.error;
        return false;
    }
    if (x < 0 || d1 < 1 || d2 < 1) {
        fail = num_error();
        return false;
    }
    return true;
}

Value fn_f_dist(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, d1 = 0, d2 = 0;
    Value fail;
    if (!read_f(a, x, d1, d2, fail)) return fail;
    bool cumulative = true;
    if (!a.flag(3, true, cumulative)) return a.error;
    if (cumulative) {
        const double den = d1 * x + d2;
        // The beta argument and its complement are passed separately, as 1 minus a value close to
        // 1 would lose digits. For x = 6, d1 = 2 and d2 = 4 they are 12 / 16 and 4 / 16.
        return Value::number(incomplete_beta(d1 / 2, d2 / 2, d1 * x / den, d2 / den));
    }
    return Value::number(std::exp(log_gamma((d1 + d2) / 2) - log_gamma(d1 / 2) - log_gamma(d2 / 2)) *
                         std::pow(d1 / d2, d1 / 2) * std::pow(x, d1 / 2 - 1) *
                         std::pow(d1 * x / d2 + 1, -(d1 + d2) / 2));
}

// Computes the upper tail directly; subtracting the cumulative value from 1 would lose small
// tails.
Value fn_f_dist_rt(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, d1 = 0, d2 = 0;
    Value fail;
    if (!read_f(a, x, d1, d2, fail)) return fail;
    const double den = d1 * x + d2;
    return Value::number(incomplete_beta_complement(d1 / 2, d2 / 2, d1 * x / den, d2 / den));
}

Value fn_f_inv(Engine& e, const std::string& name, const Args& args) {
    DistributionArgs a{e, args, {}};
    double p = 0, d1 = 0, d2 = 0;
    if (!a.read(0, p) || !a.read(1, d1) || !a.read(2, d2)) return a.error;
    if (p <= 0 || p >= 1 || d1 < 1 || d2 < 1) return num_error();
    // Any name but F.INV means a right-tail probability, so a new left-tail alias needs its own
    // test here.
    const double q = name == "F.INV" ? p : 1 - p;
    const double u = inverse_incomplete_beta(d1 / 2, d2 / 2, q);
    // u = 1 would make the divisor below zero.
    if (u >= 1) return num_error();
    // Solves u = d1 * x / (d1 * x + d2) for x: u = 0.75 with d1 = 2 and d2 = 4 gives 3 / 0.5 = 6.
    const double r = d2 * u / (d1 * (1 - u));
    return std::isfinite(r) ? Value::number(r) : num_error();
}

}  // namespace

// The names without dots share the handlers of the dotted right-tail and two-tailed forms, except
// TDIST, which takes its tail count as an argument.
void register_t_f_distributions(FunctionTable& table) {
    table.add("T.DIST", fn_t_dist);
    table.add("T.DIST.RT", fn_t_dist_rt);
    table.add("T.DIST.2T", fn_t_dist_2t);
    table.add("TDIST", fn_tdist);
    table.add("T.INV", fn_t_inv);
    table.add("T.INV.2T", fn_t_inv_2t);
    table.add("TINV", fn_t_inv_2t);
    table.add("F.DIST", fn_f_dist);
    table.add("F.DIST.RT", fn_f_dist_rt);
    table.add("FDIST", fn_f_dist_rt);
    table.add("F.INV", fn_f_inv);
    table.add("F.INV.RT", fn_f_inv);
    table.add("FINV", fn_f_inv);
}

}  // namespace kestova::compute::internal

// AVEDEV, DEVSQ, GEOMEAN, HARMEAN, SKEW, SKEW.P, KURT, STANDARDIZE, FISHER, FISHERINV, PHI,
// GAUSS, SUMX2MY2, SUMX2PY2, SUMXMY2, the confidence intervals and the beta distribution.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/t_quantile.hpp"
#include "kernels/normal_quantile.hpp"
#include "kernels/probability.hpp"

namespace kestova::compute::internal {

namespace {

// Adds from left to right with no compensation for rounding; an empty list gives 0. Callers divide
// by the count themselves and must deal with an empty list first.
double plain_sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}

Value fn_deviation(Engine& e, const std::string& name, const Args& args) {
    std::vector<double> v;
    Value err = e.collect_numbers(args, v);
    if (err.is_error()) return err;
    // Must come before the mean, which would otherwise be 0 / 0.
    if (v.empty()) return Value::error("#NUM!");
    const double n = static_cast<double>(v.size());
    const double m = plain_sum(v) / n;
    double s = 0;
    if (name == "AVEDEV") {
        // For 2, 4, 9 the mean is 5, so AVEDEV is (3 + 1 + 4) / 3 = 2.667 and DEVSQ below is 9 + 1
        // + 16 = 26.
        for (double x : v) s += std::fabs(x - m);
        return Value::number(s / n);
    }
    if (name == "DEVSQ") {
        for (double x : v) s += (x - m) * (x - m);
        return Value::number(s);
    }
    if (name == "GEOMEAN") {
        for (double x : v) {
            if (!(x > 0)) return Value::error("#NUM!");
            // Summing logarithms avoids the overflow a long running product would meet: 2 and 8
            // give exp((0.693 + 2.079) / 2) = 4.
            s += std::log(x);
        }
        return Value::number(std::exp(s / n));
    }
    // What remains is HARMEAN, the count over the sum of reciprocals: 2 and 6 give 2 / (0.5 +
    // 0.1667) = 3. A zero has no reciprocal and is refused.
    for (double x : v) {
        if (x == 0) return Value::error("#NUM!");
        s += 1 / x;
    }
    return Value::number(n / s);
}

Value fn_shape(Engine& e, const std::string& name, const Args& args) {
    std::vector<double> v;
    Value err = e.collect_numbers(args, v);
    if (err.is_error()) return err;
    const double n = static_cast<double>(v.size());
    // An empty list gets mean 0 so that no 0 / 0 arises; the count checks in both branches below
    // then return "#DIV/0!".
    const double m = v.empty() ? 0.0 : plain_sum(v) / n;
    double ss = 0;
    for (double x : v) ss += (x - m) * (x - m);
    if (name == "SKEW.P") {
        if (n == 0) return Value::error("#DIV/0!");
        const double sd = std::sqrt(ss / n);
        // Identical values have no spread to scale by.
        if (sd == 0) return Value::error("#DIV/0!");
        double s3 = 0;
        for (double x : v) s3 += std::pow((x - m) / sd, 3);
        return Value::number(s3 / n);
    }
    const bool skew = name == "SKEW";
    // The smallest counts that keep the divisors nonzero: SKEW divides by (n - 1)(n - 2), KURT by
    // (n - 3) as well.
    if (n < (skew ? 3 : 4)) return Value::error("#DIV/0!");
    // SKEW and KURT use the sample deviation, over n - 1, where SKEW.P above divides by n.
    const double s = std::sqrt(ss / (n - 1));
    if (s == 0) return Value::error("#DIV/0!");
    double sum = 0;
    for (double x : v) {
        const double z = (x - m) / s;
        sum += skew ? z * z * z : z * z * z * z;
    }
    // For 1, 2, 6 the mean is 3 and s is 2.6458, the cubes of z add up to 0.972, and 3 / (2 * 1)
    // times that is 1.458.
    if (skew) return Value::number(n / ((n - 1) * (n - 2)) * sum);
    // The subtracted term makes this excess kurtosis, near 0 for normal data. For 1, 2, 3, 4 it is
    // 3.3333 * 3.69 - 13.5 = -1.2.
    return Value::number(n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * sum -
                         3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
}

Value fn_standardize(Engine& e, const std::string&, const Args& args) {
    double x = 0, mean = 0, sd = 0;
    Value err;
    if (!e.arg_number(args, 0, 0.0, x, err) || !e.arg_number(args, 1, 0.0, mean, err) ||
        !e.arg_number(args, 2, 0.0, sd, err))
        return err;
    if (sd <= 0) return Value::error("#NUM!");
    return Value::number((x - mean) / sd);
}

Value fn_scalar_transform(Engine& e, const std::string& name, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0.0, x, err)) return err;
    if (name == "FISHER") {
        // Inside the open interval the quotient below is positive with a nonzero divisor; 0.5
        // gives 0.5 * ln(3) = 0.5493.
        if (x <= -1 || x >= 1) return Value::error("#NUM!");
        return Value::number(0.5 * std::log((1 + x) / (1 - x)));
    }
    if (name == "FISHERINV") {
        // Undoes FISHER: for 0.5493 ex is 3, and (3 - 1) / (3 + 1) is 0.5.
        const double ex = std::exp(2 * x);
        return Value::number((ex - 1) / (ex + 1));
    }
    if (name == "PHI") return Value::number(std::exp(-x * x / 2) / std::sqrt(6.283185307179586));
    // GAUSS is the normal probability between 0 and x, not the whole left tail: 0 gives 0 and 1
    // gives about 0.3413.
    return Value::number(0.5 * std::erf(x / std::sqrt(2.0)));
}

Value fn_paired_sums(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return Value::error("#VALUE!");
    std::vector<double> xs, ys;
    // Each argument is collected on its own so that the two counts can be compared. Pairs are then
    // formed by position in the collected lists.
    Value err = e.collect_numbers(Args{args[0]}, xs);
    if (err.is_error()) return err;
    err = e.collect_numbers(Args{args[1]}, ys);
    if (err.is_error()) return err;
    if (xs.size() != ys.size() || xs.empty()) return Value::error("#N/A");
    double s = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i], y = ys[i];
        // The pair 3 and 2 adds 9 - 4 = 5 here, 9 + 4 = 13 for SUMX2PY2 and 1 for SUMXMY2.
        if (name == "SUMX2MY2") s += x * x - y * y;
        else if (name == "SUMX2PY2") s += x * x + y * y;
        else s += (x - y) * (x - y);
    }
    return Value::number(s);
}

Value fn_confidence(Engine& e, const std::string& name, const Args& args) {
    double alpha = 0, sd = 0, size = 0;
    Value err;
    if (!e.arg_number(args, 0, 0.0, alpha, err) || !e.arg_number(args, 1, 0.0, sd, err) ||
        !e.arg_number(args, 2, 0.0, size, err))
        return err;
    if (alpha <= 0 || alpha >= 1 || sd <= 0 || size < 1) return Value::error("#NUM!");
    // A fractional size is cut down after the check, so size >= 1 guarantees n >= 1 under the
    // square root.
    const double n = std::floor(size);
    // Returns the half-width of the interval. With alpha 0.05, sd 2 and size 100 it is 1.96 * 2 /
    // 10 = 0.392.
    if (name != "CONFIDENCE.T") return Value::number(norm_s_inv(1 - alpha / 2) * sd / std::sqrt(n));
    // The t interval has n - 1 degrees of freedom and needs at least one.
    if (n < 2) return Value::error("#DIV/0!");
    // Searched on the two-tailed probability alpha itself, which 1 - alpha / 2 may round away.
    double t = 0;
    if (!t_quantile_two_tailed(n - 1, alpha, t)) return Value::error("#NUM!");
    return Value::number(t * sd / std::sqrt(n));
}

Value fn_beta_dist(Engine& e, const std::string& name, const Args& args) {
    // These defaults stand when optional arguments are absent: the cumulative form on the interval
    // from 0 to 1. BETADIST has no flag to read, so it stays cumulative.
    double x = 0, alpha = 0, beta = 0, cumulative = 1, lo = 0, hi = 1;
    Value err;
    if (!e.arg_number(args, 0, 0.0, x, err) || !e.arg_number(args, 1, 0.0, alpha, err) ||
        !e.arg_number(args, 2, 0.0, beta, err))
        return err;
    if (alpha <= 0 || beta <= 0) return Value::error("#NUM!");
    // Index of the lower bound. BETA.DIST has its cumulative flag at index 3, which moves the
    // bounds to 4 and 5.
    size_t bounds = 3;
    if (name == "BETA.DIST") {
        if (args.size() >= 4 && !e.arg_number(args, 3, 1.0, cumulative, err)) return err;
        bounds = 4;
    }
    if (args.size() > bounds && !e.arg_number(args, bounds, 0.0, lo, err)) return err;
    if (args.size() > bounds + 1 && !e.arg_number(args, bounds + 1, 1.0, hi, err)) return err;
    if (lo >= hi || x < lo || x > hi) return Value::error("#NUM!");
    // Maps x onto 0 to 1, so 2 between 1 and 3 becomes 0.5. The check above ensures a positive
    // width and z within range.
    const double z = (x - lo) / (hi - lo);
    if (cumulative != 0) return Value::number(incomplete_beta(alpha, beta, z));
    // At the ends of the interval a logarithm of 0 would be infinite, and multiplied by a zero
    // exponent (alpha or beta of 1) it would give NaN.
    const double zz = z <= 0 ? kProbabilityGuard : z;
    const double ww = 1 - z <= 0 ? kProbabilityGuard : 1 - z;
    const double l = (alpha - 1) * std::log(zz) + (beta - 1) * std::log(ww) -
                     (log_gamma(alpha) + log_gamma(beta) - log_gamma(alpha + beta));
    // The density is built in logarithms so that large gamma values do not overflow, then divided
    // by the width to match the original scale. Alpha 2, beta 2, z 0.5 and width 2 give 1.5 / 2 =
    // 0.75.
    return Value::number(std::exp(l) / (hi - lo));
}

Value fn_beta_inv(Engine& e, const std::string&, const Args& args) {
    double p = 0, alpha = 0, beta = 0, lo = 0, hi = 1;
    Value err;
    if (!e.arg_number(args, 0, 0.0, p, err) || !e.arg_number(args, 1, 0.0, alpha, err) ||
        !e.arg_number(args, 2, 0.0, beta, err))
        return err;
    if (p <= 0 || p >= 1 || alpha <= 0 || beta <= 0) return Value::error("#NUM!");
    if (args.size() >= 4 && !e.arg_number(args, 3, 0.0, lo, err)) return err;
    if (args.size() >= 5 && !e.arg_number(args, 4, 1.0, hi, err)) return err;
    if (lo >= hi) return Value::error("#NUM!");
    // The quantile is found on 0 to 1 and stretched back: 0.5 between 1 and 3 gives 2.
    return Value::number(lo + inverse_incomplete_beta(alpha, beta, p) * (hi - lo));
}

}  // namespace

// HARMEAN, KURT, GAUSS and SUMXMY2 are the fall-through cases of their handlers. Another name
// added to one of these lists without its own branch would silently compute that last formula.
void register_moment_functions(FunctionTable& table) {
    for (const char* n : {"AVEDEV", "DEVSQ", "GEOMEAN", "HARMEAN"}) table.add(n, fn_deviation);
    for (const char* n : {"SKEW", "SKEW.P", "KURT"}) table.add(n, fn_shape);
    table.add("STANDARDIZE", fn_standardize);
    for (const char* n : {"FISHER", "FISHERINV", "PHI", "GAUSS"}) table.add(n, fn_scalar_transform);
    for (const char* n : {"SUMX2MY2", "SUMX2PY2", "SUMXMY2"}) table.add(n, fn_paired_sums);
    for (const char* n : {"CONFIDENCE.NORM", "CONFIDENCE", "CONFIDENCE.T"}) table.add(n, fn_confidence);
    table.add("BETA.DIST", fn_beta_dist);
    table.add("BETADIST", fn_beta_dist);
    table.add("BETA.INV", fn_beta_inv);
    table.add("BETAINV", fn_beta_inv);
}

}  // namespace kestova::compute::internal

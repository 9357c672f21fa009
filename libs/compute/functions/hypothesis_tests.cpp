// PROB, T.TEST, F.TEST, Z.TEST and CHISQ.TEST with their older names. Small p-values are
// computed as tails directly (never as 1 - P), so they keep their digits far out.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/value_lists.hpp"
#include "kernels/incomplete_gamma.hpp"
#include "kernels/probability.hpp"

namespace kestova::compute::internal {

namespace {

// Reads list arguments, reduces them to sums and a test statistic, and takes the probability from
// the distribution kernels. PROB and CHISQ.TEST keep the raw value lists, because they match
// entries by position and decide per pair what a non-number means. The t, F and z tests work on
// lists from which non-numbers have been dropped. Sizes and variances are checked before they are
// used as divisors, and these failures return as error values.
std::vector<Value> value_list(Engine& e, const TokenVector& arg) {
    std::vector<Value> out;
    read_value_list(e, arg, out);
    return out;
}

// The kind is tested before converting, so text that looks like a number is still refused.
bool number_of(const Value& v, double& out) { return v.is_number() && to_number(v, out); }

// Entries that are not numbers, errors included, are dropped without a failure; the rest keep
// their order.
std::vector<double> number_list(Engine& e, const TokenVector& arg) {
    std::vector<double> out;
    for (const Value& v : value_list(e, arg)) {
        double x = 0;
        if (number_of(v, x)) out.push_back(x);
    }
    return out;
}

// (Q - m * n * m) / (n - 1) from one pass; n >= 2 checked by the caller.
double sample_variance(const std::vector<double>& v) {
    double s = 0, q = 0;
    for (double x : v) {
        s += x;
        q += x * x;
    }
    const double n = static_cast<double>(v.size());
    const double m = s / n;
    // For 1, 2, 3 the sums are s = 6 and q = 14 and the mean is 2, giving (14 - 12) / 2 = 1.
    return (q - m * n * m) / (n - 1);
}

Value fn_prob(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 3) return Value::error("#N/A");
    const std::vector<Value> xs = value_list(e, args[0]);
    const std::vector<Value> ps = value_list(e, args[1]);
    if (xs.size() != ps.size() || xs.empty()) return Value::error("#N/A");
    double lower = 0, upper = 0;
    Value err;
    if (!e.arg_number(args, 2, 0.0, lower, err)) return err;
    // Without a fourth argument the interval shrinks to one point, and the result is the
    // probability of exactly that value.
    upper = lower;
    if (args.size() >= 4 && !e.arg_number(args, 3, 0.0, upper, err)) return err;
    if (lower > upper) std::swap(lower, upper);
    double total = 0, sum = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        double x = 0, p = 0;
        if (!number_of(xs[i], x) || !number_of(ps[i], p)) return Value::error("#VALUE!");
        if (p < 0 || p > 1) return Value::error("#NUM!");
        // Adds up all the probabilities, not just those inside the bounds, because the whole list
        // must sum to 1. Probabilities of 0.5 and 0.4 fail even if both lie in range.
        total += p;
        if (lower <= x && x <= upper) sum += p;
    }
    if (std::fabs(total - 1) > 1e-6) return Value::error("#NUM!");
    return Value::number(sum);
}

Value fn_t_test(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 4) return Value::error("#N/A");
    const std::vector<double> x = number_list(e, args[0]);
    const std::vector<double> y = number_list(e, args[1]);
    double tails_arg = 0, type_arg = 0;
    Value err;
    if (!e.arg_number(args, 2, 0.0, tails_arg, err) || !e.arg_number(args, 3, 0.0, type_arg, err)) return err;
    // Truncated before the check, so 2.9 tails count as 2.
    const double tails = std::trunc(tails_arg), type = std::trunc(type_arg);
    if ((tails != 1 && tails != 2) || (type != 1 && type != 2 && type != 3)) return Value::error("#NUM!");
    double t = 0, df = 0;
    if (type == 1) {
        const size_t count = std::min(x.size(), y.size());
        if (count < 2) return Value::error("#DIV/0!");
        const double m = static_cast<double>(count);
        double d_sum = 0, q = 0;
        for (size_t i = 0; i < count; ++i) {
            const double d = x[i] - y[i];
            d_sum += d;
            q += d * d;
        }
        const double md = d_sum / m;
        const double var = (q - m * md * md) / (m - 1);
        // Differences that are all equal have no variance, and t would divide by zero.
        if (var <= 0) return Value::error("#NUM!");
        t = md / std::sqrt(var / m);
        df = m - 1;
    } else {
        if (x.size() < 2 || y.size() < 2) return Value::error("#DIV/0!");
        auto moments = [](const std::vector<double>& v, double& mean, double& var) {
            double s = 0, q = 0;
            for (double a : v) {
                s += a;
                q += a * a;
            }
            const double n = static_cast<double>(v.size());
            mean = s / n;
            var = (q - n * mean * mean) / (n - 1);
        };
        double mx = 0, vx = 0, my = 0, vy = 0;
        moments(x, mx, vx);
        moments(y, my, vy);
        const double nx = static_cast<double>(x.size()), ny = static_cast<double>(y.size());
        if (type == 2) {
            // The pooled variance weights each sample by its degrees of freedom: variances 2 and 4
            // from samples of 3 and 5 give (2 * 2 + 4 * 4) / 6, about 3.33.
            const double s2 = ((nx - 1) * vx + (ny - 1) * vy) / (nx + ny - 2);
            if (s2 <= 0) return Value::error("#NUM!");
            t = (mx - my) / std::sqrt(s2 * (1 / nx + 1 / ny));
            df = nx + ny - 2;
        } else {
            const double se2 = vx / nx + vy / ny;
            if (se2 <= 0) return Value::error("#NUM!");
            t = (mx - my) / std::sqrt(se2);
            // Unequal variances give degrees of freedom that need not be whole. If both
            // variance-to-size ratios are 1 and both samples have 5 values, the result is 4 / (1/4
            // + 1/4) = 8.
            df = se2 * se2 / ((vx / nx) * (vx / nx) / (nx - 1) + (vy / ny) * (vy / ny) / (ny - 1));
        }
    }
    // The kernel gives both tails together and one tail is half of that, so the sign of t does not
    // affect the result.
    double p = t_dist_two_tailed(df, t);
    if (p < 0) p = 0;
    if (p > 1) p = 1;
    return Value::number(tails == 1 ? p / 2 : p);
}

Value fn_f_test(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return Value::error("#N/A");
    const std::vector<double> x = number_list(e, args[0]);
    const std::vector<double> y = number_list(e, args[1]);
    if (x.size() < 2 || y.size() < 2) return Value::error("#DIV/0!");
    const double vx = sample_variance(x), vy = sample_variance(y);
    if (vx <= 0 || vy <= 0) return Value::error("#DIV/0!");
    const double f = vx / vy;
    const double d1 = static_cast<double>(x.size()) - 1, d2 = static_cast<double>(y.size()) - 1;
    // Common denominator of the two beta arguments, d1 * f / den and d2 / den. They add up to 1,
    // and passing both spares the kernel a subtraction that would lose digits when one is close to
    // 1.
    const double den = d1 * f + d2;
    // Both tails computed directly; twice the smaller one.
    const double c = incomplete_beta(d1 / 2, d2 / 2, d1 * f / den, d2 / den);
    const double q = incomplete_beta_complement(d1 / 2, d2 / 2, d1 * f / den, d2 / den);
    // Taking the smaller tail gives the same result when the two samples are swapped, since f
    // becomes 1 / f and the tails change places.
    double r = 2 * std::min(q, c);
    if (r > 1) r = 1;
    if (r < 0) r = 0;
    return Value::number(r);
}

Value fn_z_test(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return Value::error("#N/A");
    const std::vector<double> v = number_list(e, args[0]);
    double x = 0;
    Value err;
    if (!e.arg_number(args, 1, 0.0, x, err)) return err;
    if (v.empty()) return Value::error("#N/A");
    double s = 0, q = 0;
    for (double a : v) {
        s += a;
        q += a * a;
    }
    const double n = static_cast<double>(v.size());
    const double mean = s / n;
    double sigma = 0;
    // A given sigma allows a sample of one value; without it the sample's own deviation is used,
    // which needs two.
    if (args.size() >= 3) {
        if (!e.arg_number(args, 2, 0.0, sigma, err)) return err;
    } else {
        if (n < 2) return Value::error("#DIV/0!");
        sigma = std::sqrt((q - n * mean * mean) / (n - 1));
    }
    // Refuses a zero or negative sigma from the argument as well as NaN from the square root.
    if (!(sigma > 0)) return Value::error("#DIV/0!");
    const double z = (mean - x) / (sigma / std::sqrt(n));
    // The lower tail at -z equals the upper tail at z, without computing 1 - P. A mean equal to x
    // gives 0.5, and a mean above x gives less.
    return Value::number(norm_s_cdf(-z));
}

Value fn_chisq_test(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return Value::error("#N/A");
    const std::vector<Value> actual = value_list(e, args[0]);
    const std::vector<Value> expected = value_list(e, args[1]);
    if (actual.size() != expected.size() || actual.empty()) return Value::error("#N/A");
    double chi2 = 0, k = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        double a = 0, ex = 0;
        // A pair with a non-number on either side is skipped and not counted in k.
        if (!number_of(actual[i], a) || !number_of(expected[i], ex)) continue;
        if (ex == 0) return Value::error("#DIV/0!");
        chi2 += (a - ex) * (a - ex) / ex;
        k += 1;
    }
    if (k < 2) return Value::error("#N/A");
    double df = k - 1;
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // When the first argument is a reference with at least two rows and two columns, its shape
    // decides: the bound differences are already rows - 1 and columns - 1, so 3 rows by 4 columns
    // give 2 * 3 = 6. Otherwise k - 1 stands.
    if (ref_bounds(e, args[0], c1, r1, c2, r2) && r2 - r1 >= 1 && c2 - c1 >= 1)
        df = static_cast<double>(r2 - r1) * static_cast<double>(c2 - c1);
    // A chi-square tail with df degrees of freedom is the upper incomplete gamma function with
    // both arguments halved.
    return Value::number(incomplete_gamma_complement(df / 2, chi2 / 2));
}

}  // namespace

void register_hypothesis_tests(FunctionTable& table) {
    table.add("PROB", fn_prob);
    table.add("T.TEST", fn_t_test);
    table.add("TTEST", fn_t_test);
    table.add("F.TEST", fn_f_test);
    table.add("FTEST", fn_f_test);
    table.add("Z.TEST", fn_z_test);
    table.add("ZTEST", fn_z_test);
    table.add("CHISQ.TEST", fn_chisq_test);
    table.add("CHITEST", fn_chisq_test);
}

}  // namespace kestova::compute::internal

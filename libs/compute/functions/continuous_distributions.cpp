// NORM.*, LOGNORM.*, EXPON.DIST, WEIBULL.DIST, GAMMA.* and CHISQ.* with their legacy names.
// Arguments are read in order, domain checks come before the optional cumulative flag (default
// true), and right tails are computed directly rather than as 1 - P.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/distribution_args.hpp"
#include "kernels/incomplete_gamma.hpp"
#include "kernels/normal_quantile.hpp"
#include "kernels/probability.hpp"

namespace kestova::compute::internal {

namespace {

// Standardizes x to z so that the standard normal kernels serve any mean and sd.
Value fn_norm_dist(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, mean = 0, sd = 0;
    // The || chain stops at the first argument that fails, so a.error belongs to the leftmost bad
    // one.
    if (!a.read(0, x) || !a.read(1, mean) || !a.read(2, sd)) return a.error;
    if (sd <= 0) return num_error();
    bool cumulative = true;
    if (!a.flag(3, true, cumulative)) return a.error;
    const double z = (x - mean) / sd;
    // The density is per unit of x, not of z, hence the division by sd: at x = mean with sd = 2 it
    // is 0.3989 / 2 = 0.1995.
    return Value::number(cumulative ? norm_s_cdf(z) : norm_s_pdf(z) / sd);
}

// NORMSDIST has no flag and is always cumulative; NORM.S.DIST must be given its second argument.
Value fn_norm_s_dist(Engine& e, const std::string& name, const Args& args) {
    DistributionArgs a{e, args, {}};
    double z = 0;
    if (!a.read(0, z)) return a.error;
    if (name == "NORMSDIST") return Value::number(norm_s_cdf(z));
    // Tested after z is read, so a bad z is reported ahead of the missing flag.
    if (args.size() < 2) return Value::error("#N/A");
    bool cumulative = true;
    if (!a.flag(1, true, cumulative)) return a.error;
    return Value::number(cumulative ? norm_s_cdf(z) : norm_s_pdf(z));
}

Value fn_norm_inv(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double p = 0, mean = 0, sd = 0;
    if (!a.read(0, p) || !a.read(1, mean) || !a.read(2, sd)) return a.error;
    // Both ends are excluded because the normal quantile is infinite at 0 and at 1.
    if (p <= 0 || p >= 1 || sd <= 0) return num_error();
    // Undoes the standardization: p = 0.975, mean 10 and sd 2 give 10 + 2 * 1.96 = 13.92.
    return Value::number(mean + sd * norm_s_inv(p));
}

Value fn_norm_s_inv(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double p = 0;
    if (!a.read(0, p)) return a.error;
    if (p <= 0 || p >= 1) return num_error();
    return Value::number(norm_s_inv(p));
}

// mean and sd describe ln(x), not x itself.
Value fn_lognorm_dist(Engine& e, const std::string& name, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, mean = 0, sd = 0;
    if (!a.read(0, x) || !a.read(1, mean) || !a.read(2, sd)) return a.error;
    // Has to precede the logarithm below, which is undefined for x <= 0.
    if (x <= 0 || sd <= 0) return num_error();
    bool cumulative = true;
    // For LOGNORMDIST the && stops before the flag is read, so a fourth argument has no effect and
    // the result stays cumulative.
    if (name != "LOGNORMDIST" && !a.flag(3, true, cumulative)) return a.error;
    const double z = (std::log(x) - mean) / sd;
    // z changes by 1 / (x * sd) per unit of x, which is the factor that the density needs.
    return Value::number(cumulative ? norm_s_cdf(z) : norm_s_pdf(z) / (x * sd));
}

// The quantile is found on the ln(x) scale and then exponentiated, so p = 0.5 gives exp(mean).
Value fn_lognorm_inv(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double p = 0, mean = 0, sd = 0;
    if (!a.read(0, p) || !a.read(1, mean) || !a.read(2, sd)) return a.error;
    if (p <= 0 || p >= 1 || sd <= 0) return num_error();
    return Value::number(std::exp(mean + sd * norm_s_inv(p)));
}

Value fn_expon_dist(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, lambda = 0;
    if (!a.read(0, x) || !a.read(1, lambda)) return a.error;
    if (x < 0 || lambda <= 0) return num_error();
    bool cumulative = true;
    if (!a.flag(2, true, cumulative)) return a.error;
    // With lambda = 0.5 and x = 2 the exponent is -1: the cumulative value is 1 - 0.368 = 0.632
    // and the density 0.5 * 0.368 = 0.184.
    return Value::number(cumulative ? 1 - std::exp(-lambda * x) : lambda * std::exp(-lambda * x));
}

// alpha is the shape and beta the scale; alpha = 1 reduces to the exponential distribution with
// rate 1 / beta.
Value fn_weibull_dist(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, alpha = 0, beta = 0;
    if (!a.read(0, x) || !a.read(1, alpha) || !a.read(2, beta)) return a.error;
    if (x < 0 || alpha <= 0 || beta <= 0) return num_error();
    bool cumulative = true;
    if (!a.flag(3, true, cumulative)) return a.error;
    // Both forms use this exponent. For x = 2, alpha = 2 and beta = 2 it is 1, so the cumulative
    // value is 0.632 and the density 2 / 4 * 2 * 0.368 = 0.368.
    const double t = std::pow(x / beta, alpha);
    if (cumulative) return Value::number(1 - std::exp(-t));
    return Value::number(alpha / std::pow(beta, alpha) * std::pow(x, alpha - 1) * std::exp(-t));
}

Value fn_gamma_dist(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, alpha = 0, beta = 0;
    if (!a.read(0, x) || !a.read(1, alpha) || !a.read(2, beta)) return a.error;
    if (x < 0 || alpha <= 0 || beta <= 0) return num_error();
    bool cumulative = true;
    if (!a.flag(3, true, cumulative)) return a.error;
    // Dividing by beta reduces the problem to scale 1, the only scale the kernel has to handle.
    if (cumulative) return Value::number(incomplete_gamma(alpha, x / beta));
    // log(0) is minus infinity, and for alpha = 1 the formula below would multiply it by 0 and
    // give NaN. The limits are therefore written out: infinite for alpha below 1, 1 / beta at 1
    // and 0 above.
    if (x == 0) {
        if (alpha < 1) return Value::number(positive_infinity());
        return Value::number(alpha == 1 ? 1 / beta : 0.0);
    }
    // Summed as logarithms because the separate factors can overflow even when the density is
    // ordinary: the gamma function leaves the range of a double near alpha = 172.
    return Value::number(
        std::exp((alpha - 1) * std::log(x) - x / beta - alpha * std::log(beta) - log_gamma(alpha)));
}

Value fn_gamma_inv(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double p = 0, alpha = 0, beta = 0;
    if (!a.read(0, p) || !a.read(1, alpha) || !a.read(2, beta)) return a.error;
    // p = 0 is allowed, since the distribution starts at 0, but p = 1 would lie at infinity.
    if (p < 0 || p >= 1 || alpha <= 0 || beta <= 0) return num_error();
    if (p == 0) return Value::number(0);
    const double r = inverse_incomplete_gamma(alpha, p);
    // The quantile for scale 1 is stretched by beta; a kernel result that is not finite becomes
    // "#NUM!".
    return std::isfinite(r) ? Value::number(r * beta) : num_error();
}

// Chi-squared with k degrees of freedom is the gamma distribution of shape k / 2 and scale 2,
// which is why k and x are halved. k is not truncated here.
Value fn_chisq_dist(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, k = 0;
    if (!a.read(0, x) || !a.read(1, k)) return a.error;
    if (x < 0 || k < 1) return num_error();
    bool cumulative = true;
    if (!a.flag(2, true, cumulative)) return a.error;
    if (cumulative) return Value::number(incomplete_gamma(k / 2, x / 2));
    // x = 0 needs no branch, as pow yields the limits: infinity for k below 2, 1 / 2 at k = 2 and
    // 0 above.
    return Value::number(std::pow(x, k / 2 - 1) * std::exp(-x / 2) /
                         (std::pow(2.0, k / 2) * std::exp(log_gamma(k / 2))));
}

Value fn_chisq_dist_rt(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double x = 0, k = 0;
    if (!a.read(0, x) || !a.read(1, k)) return a.error;
    if (x < 0 || k < 1) return num_error();
    // Subtracting from 1 would lose a small tail: once P is within about 1e-16 of 1 the difference
    // rounds to 0.
    return Value::number(incomplete_gamma_complement(k / 2, x / 2));
}

Value fn_chisq_inv(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double p = 0, k = 0;
    if (!a.read(0, p) || !a.read(1, k)) return a.error;
    if (p < 0 || p >= 1 || k < 1) return num_error();
    if (p == 0) return Value::number(0);
    const double r = inverse_incomplete_gamma(k / 2, p);
    // Doubling undoes the x / 2 of the cumulative form.
    return std::isfinite(r) ? Value::number(2 * r) : num_error();
}

Value fn_chisq_inv_rt(Engine& e, const std::string&, const Args& args) {
    DistributionArgs a{e, args, {}};
    double p = 0, k = 0;
    if (!a.read(0, p) || !a.read(1, k)) return a.error;
    // The mirror of the left-tailed bounds: a right tail of 1 starts at x = 0, while a tail of 0
    // would lie at infinity.
    if (p <= 0 || p > 1 || k < 1) return num_error();
    if (p == 1) return Value::number(0);
    // The kernel takes a left tail, so p = 0.05 with k = 1 is solved for 0.95 and gives about
    // 3.84.
    const double r = inverse_incomplete_gamma(k / 2, 1 - p);
    return std::isfinite(r) ? Value::number(2 * r) : num_error();
}

}  // namespace

// Old and new names share handlers. Only fn_norm_s_dist and fn_lognorm_dist look at the name,
// because their legacy forms take no flag. CHIDIST and CHIINV belong to the right-tailed handlers.
void register_continuous_distributions(FunctionTable& table) {
    table.add("NORM.DIST", fn_norm_dist);
    table.add("NORMDIST", fn_norm_dist);
    table.add("NORM.S.DIST", fn_norm_s_dist);
    table.add("NORMSDIST", fn_norm_s_dist);
    table.add("NORM.INV", fn_norm_inv);
    table.add("NORMINV", fn_norm_inv);
    table.add("NORM.S.INV", fn_norm_s_inv);
    table.add("NORMSINV", fn_norm_s_inv);
    table.add("LOGNORM.DIST", fn_lognorm_dist);
    table.add("LOGNORMDIST", fn_lognorm_dist);
    table.add("LOGNORM.INV", fn_lognorm_inv);
    table.add("LOGINV", fn_lognorm_inv);
    table.add("EXPON.DIST", fn_expon_dist);
    table.add("EXPONDIST", fn_expon_dist);
    table.add("WEIBULL.DIST", fn_weibull_dist);
    table.add("WEIBULL", fn_weibull_dist);
    table.add("GAMMA.DIST", fn_gamma_dist);
    table.add("GAMMADIST", fn_gamma_dist);
    table.add("GAMMA.INV", fn_gamma_inv);
    table.add("GAMMAINV", fn_gamma_inv);
    table.add("CHISQ.DIST", fn_chisq_dist);
    table.add("CHISQ.DIST.RT", fn_chisq_dist_rt);
    table.add("CHIDIST", fn_chisq_dist_rt);
    table.add("CHISQ.INV", fn_chisq_inv);
    table.add("CHISQ.INV.RT", fn_chisq_inv_rt);
    table.add("CHIINV", fn_chisq_inv_rt);
}

}  // namespace kestova::compute::internal

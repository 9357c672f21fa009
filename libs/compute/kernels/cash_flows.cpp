// Cash-flow, bond and depreciation kernels and the Newton-with-bisection rate searches.
#include "kernels/cash_flows.hpp"

#include <cmath>
#include <limits>

#include "value.hpp"

namespace kestova::compute::internal {

namespace {


// The columns that tell the three searches apart.
struct SearchPlan {
    double step_tolerance;
    // The lower end stays just above -1, where 1 + r would be 0 and discounting would divide by
    // it.
    double bracket_lo, bracket_hi;
    int bisection_cap;
    // Bounds the size of the function value at the midpoint, not the width of the bracket.
    double bisection_tolerance;
};

constexpr SearchPlan kIrrPlan{1e-10, -0.9999, 10, 200, 1e-9};
constexpr SearchPlan kRatePlan{1e-12, -0.999999, 10, 300, 1e-10};

// Newton from the guess, then (unless Newton converged and `accept` holds) bisection over a
// bracket whose ends are finite and of opposite signs (or one of them zero); `final_ok` judges
// the rate found. `value_slope(r, d)` gives f(r) and its slope.
template <class ValueSlope, class ValueAt, class Accept, class FinalOk>
RateResult newton_with_bisection(const SearchPlan& plan, double guess, ValueSlope value_slope, ValueAt f,
                                 Accept accept, FinalOk final_ok) {
    double r = guess;
    bool converged = false;
    for (int i = 0; i < 100; ++i) {
        double slope = 0;
        const double fr = value_slope(r, slope);
        // A nearly flat slope would throw the next rate far away. Leaving here keeps `converged`
        // false, so bisection takes over.
        if (std::fabs(slope) < 1e-300) break;
        double next = r - fr / slope;
        // A step to -1 or below is replaced by the point halfway between r and -1: from r = 0.2
        // the next rate is -0.4. A rate above -1 therefore stays above it.
        if (next <= -1) next = (r - 1) / 2;
        if (std::fabs(next - r) < plan.step_tolerance) {
            r = next;
            converged = true;
            break;
        }
        r = next;
    }
    RateResult out;
    // Newton can settle on a rate whose residual is still too large; `accept` sends that case to
    // bisection too.
    if (!(converged && accept(r))) {
        double lo = plan.bracket_lo, hi = plan.bracket_hi;
        double f_lo = f(lo);
        const double f_hi = f(hi);
        if (!(std::isfinite(f_lo) && std::isfinite(f_hi) && f_lo * f_hi <= 0)) {
            out.status = RateStatus::NoBracket;
            return out;
        }
        for (int i = 0; i < plan.bisection_cap; ++i) {
            const double mid = (lo + hi) * 0.5;
            const double f_mid = f(mid);
            // The rate is stored before the tests, so if the cap runs out the last midpoint is
            // what final_ok judges.
            r = mid;
            if (std::fabs(f_mid) < plan.bisection_tolerance) break;
            // A sign change between lo and mid puts the root in the lower half. Only f_lo is kept
            // up to date, as f_hi serves just the bracket check.
            if (f_lo * f_mid < 0) {
                hi = mid;
            } else {
                lo = mid;
                f_lo = f_mid;
            }
        }
    }
    // The rate is filled in even when final_ok refuses it, so a caller must read the status first.
    out.rate = r;
    out.status = final_ok(r) ? RateStatus::Solved : RateStatus::NotSolved;
    return out;
}

// IRR and XIRR share their columns: acceptance needs a finite residual within 1e-4, and the
// final rate a residual small against the size of the discounted flows.
template <class Series>
RateResult series_search(const Series& series, double guess) {
    const auto value_slope = [&](double r, double& d) { return series.with_slope(r, d); };
    const auto f = [&](double r) { return series(r); };
    const auto accept = [&](double r) {
        const double fr = series(r);
        return std::isfinite(fr) && std::fabs(fr) <= 1e-4;
    };
    const auto final_ok = [&](double r) {
        if (!std::isfinite(r)) return false;
        const double fr = series(r);
        // The allowed residual grows with the flows: a discounted magnitude of 1,000,000 allows 1,
        // while magnitudes below 1 still allow 1e-6.
        return std::isfinite(fr) && std::fabs(fr) <= 1e-6 * std::max(1.0, series.magnitude(r));
    };
    return newton_with_bisection(kIrrPlan, guess, value_slope, f, accept, final_ok);
}

}  // namespace

// The first flow is not discounted and each later one is discounted by one more period. Flows of
// -100 and 110 at r = 0.1 give -100 + 110 / 1.1, which is 0 up to rounding.
double NpvSum::operator()(double r) const {
    const double q = 1 / (1 + r);
    double sum = 0, discount = 1;
    for (double v : values) {
        sum += v * discount;
        discount *= q;
    }
    return sum;
}

double NpvSum::with_slope(double r, double& slope) const {
    const double q = 1 / (1 + r);
    double sum = 0, d = 0, discount = 1;
    const size_t n = values.size();
    for (size_t k = 0; k < n; ++k) {
        const double term = values[k] * discount;
        sum += term;
        // The derivative of v / (1 + r)^k is -k * v / (1 + r)^(k + 1), which is the term already
        // at hand times -k * q.
        d -= static_cast<double>(k) * term * q;
        discount *= q;
    }
    slope = d;
    return sum;
}

// The same discounting over absolute values, so flows of opposite sign do not cancel;
// series_search uses it as the scale of its final tolerance.
double NpvSum::magnitude(double r) const {
    const double q = 1 / (1 + r);
    double sum = 0, discount = 1;
    for (double v : values) {
        sum += std::fabs(v) * discount;
        discount *= q;
    }
    return sum;
}

XnpvSum::XnpvSum(const std::vector<double>& v, const std::vector<double>& dates) : values(v) {
    times.reserve(dates.size());
    const double d0 = dates.empty() ? 0 : std::floor(dates[0]);
    // Times are in years of 365 days from the first date, with any time of day dropped: 730 days
    // later is 2. A date before the first gives a negative time.
    for (double d : dates) times.push_back((std::floor(d) - d0) / 365);
}

double XnpvSum::operator()(double r) const {
    double sum = 0;
    // Lists of unequal length are read only as far as the shorter one.
    const size_t n = std::min(values.size(), times.size());
    for (size_t i = 0; i < n; ++i) sum += values[i] / std::pow(1 + r, times[i]);
    return sum;
}

double XnpvSum::with_slope(double r, double& slope) const {
    double sum = 0, d = 0;
    const double base = 1 + r;
    const size_t n = std::min(values.size(), times.size());
    for (size_t i = 0; i < n; ++i) {
        const double term = values[i] / std::pow(base, times[i]);
        sum += term;
        d -= times[i] * term / base;
    }
    slope = d;
    return sum;
}

double XnpvSum::magnitude(double r) const {
    double sum = 0;
    const size_t n = std::min(values.size(), times.size());
    for (size_t i = 0; i < n; ++i) sum += std::fabs(values[i]) / std::pow(1 + r, times[i]);
    return sum;
}

double AnnuityEquation::residual(double x) const {
    // The general formula divides by x, so near 0 its limit is used instead: the payments simply
    // add up without interest.
    if (std::fabs(x) < 1e-12) return pmt * nper + pv + fv;
    // (1 + x)^nper and (1 + x)^nper - 1 through log1p and expm1: near 0 the plain power loses
    // the digits of x to the rounding of 1 + x, and the rate search could not resolve a rate of 0.
    const double log_growth = nper * std::log1p(x);
    // With a type of 1 the payments earn one more period of interest; with 0 the factor is 1.
    return (1 + x * type) * pmt * std::expm1(log_growth) / x + std::exp(log_growth) * pv + fv;
}

double BondPriceAtYield::operator()(double y) const {
    const double b = 1 + y / frequency;
    // Exponents count coupon periods. With two regular coupons, payments fall at dsc, 1 + dsc and
    // 2 + dsc, the first scaled by dfc and the redemption joining the last. The accrued share of a
    // coupon is then taken off.
    double price = redemption * std::pow(b, -(static_cast<double>(regular_coupons) + dsc)) +
                   coupon * dfc * std::pow(b, -dsc) - coupon * accrued;
    for (int64_t i = 1; i <= regular_coupons; ++i) price += coupon * std::pow(b, -(static_cast<double>(i) + dsc));
    return price;
}

double BondCashflowPv::operator()(double y) const {
    const double base = 1 + y / frequency;
    double pv = 0;
    // The redemption is paid with element 0, so that element must hold the time of the redemption.
    // Times are in years and become periods through the frequency: 1.5 years at frequency 2 is 3
    // periods.
    for (size_t i = 0; i < times.size(); ++i)
        pv += (i == 0 ? coupon + redemption : coupon) * std::pow(base, -frequency * times[i]);
    return pv - accrued * coupon;
}

// Walks whole periods from the one containing `from` and returns the depreciation up to `to`. The
// book value is lowered in place, so the caller gets back what remains. Too many steps give NaN,
// with the value already partly reduced.
double VdbDepreciation::operator()(double from, double to, double& value) const {
    double p = std::floor(from);
    if (to <= p) return 0;
    double total = 0;
    int64_t steps = 0;
    do {
        // At or below salvage every later period depreciates 0: stop walking them.
        if (rate >= 0 && value >= 0 && value <= salvage) break;
        if (++steps > kMaxDepreciationLoop) return kNaN;
        const double ddb = value * rate;
        double dep = ddb;
        if (!no_switch) {
            // Straight line spreads what is left above salvage over the remaining life, and the
            // larger of the two amounts is used. Past the end of the life it counts as 0.
            const double sl = life - p > 0 ? (value - salvage) / (life - p) : 0;
            dep = std::max(sl, ddb);
        }
        // The book value must not drop below salvage: a value of 120 with salvage 100 and a
        // computed 48 depreciates only 20.
        if (salvage > value - dep) dep = std::max(value - salvage, 0.0);
        // Only the part of the period inside the span counts: from 0.5 to 2 takes half of the
        // first period and all of the second.
        dep *= std::min(p + 1, to) - std::max(p, from);
        value -= dep;
        total += dep;
        p += 1;
    } while (to > p);
    return total;
}

RateResult irr_search(const NpvSum& f, double guess) { return series_search(f, guess); }

RateResult xirr_search(const XnpvSum& f, double guess) { return series_search(f, guess); }

RateResult rate_search(const AnnuityEquation& f, double guess) {
    const auto value_slope = [&](double r, double& d) {
        // The slope is a central difference over r - 1e-6 and r + 1e-6, hence the division by
        // 2e-6.
        d = (f.residual(r + 1e-6) - f.residual(r - 1e-6)) / 2e-6;
        return f.residual(r);
    };
    const auto value = [&](double r) { return f.residual(r); };
    const auto accept = [&](double r) { return std::isfinite(r) && std::fabs(f.residual(r)) <= 1e-6; };
    // This limit is wider than the one in `accept`, so a rate accepted from Newton also passes
    // here; it matters for rates that come from bisection.
    const auto final_ok = [&](double r) { return std::isfinite(r) && std::fabs(f.residual(r)) <= 1e-5; };
    return newton_with_bisection(kRatePlan, guess, value_slope, value, accept, final_ok);
}

}  // namespace kestova::compute::internal

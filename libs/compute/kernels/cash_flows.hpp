// Cash-flow, bond and depreciation kernels and the rate searches run over them.
//
// Each kernel is a small function object over values the caller has already read, called again
// and again with a trial rate. Kernels report no errors: a value outside a formula's domain gives
// whatever the formula gives (an infinity or a NaN) and the callers test for finiteness. The
// searches decide between a rate and failure, and never answer without having solved.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestova::compute::internal {

// sum over k of v_k / (1 + r)^k: the first flow is not discounted.
struct NpvSum {
    const std::vector<double>& values;
    double operator()(double r) const;
    // The sum and its analytic slope sum over k >= 1 of -k v_k / (1 + r)^(k + 1), in one pass.
    double with_slope(double r, double& slope) const;
    // sum of |v_k| / (1 + r)^k: the size a residual is judged against.
    double magnitude(double r) const;
};

// sum over i of v_i / (1 + r)^t_i with t_i = (floor(d_i) - floor(d_0)) / 365. Flows and dates
// have the same count (the callers check); an empty list gives 0.
struct XnpvSum {
    XnpvSum(const std::vector<double>& values, const std::vector<double>& dates);
    const std::vector<double>& values;
    std::vector<double> times;  // t_i
    double operator()(double r) const;
    double with_slope(double r, double& slope) const;
    double magnitude(double r) const;
};

// The annuity equation in the rate x: pmt * nper + pv + fv when |x| < 1e-12, else
// (1 + x type) pmt ((1 + x)^nper - 1) / x + (1 + x)^nper pv + fv, the powers computed so that
// they keep their accuracy near 0. type enters unchanged.
struct AnnuityEquation {
    double pv, pmt, nper, fv, type;
    double residual(double x) const;
    double operator()(double x) const { return residual(x); }
};

// Price of a bond with an odd first coupon at the yield y, with b = 1 + y / f:
// R b^-(N + DSC) + C DFC b^-DSC - C A + sum over i = 1..N of C b^-(i + DSC).
struct BondPriceAtYield {
    int32_t frequency;
    double redemption;
    int64_t regular_coupons;  // N, after the first
    double dsc;               // coupon periods from settlement to the first coupon
    double coupon;            // C per period
    double dfc;               // fraction of a full coupon paid on the first coupon date
    double accrued;           // A, fraction of a coupon accrued at settlement
    double operator()(double y) const;
};

// Price of a regular bond at the yield y over coupon times in years, latest (the maturity)
// first: sum of (C, plus R for the first entry) (1 + y / f)^(-f t_i), less A C.
struct BondCashflowPv {
    double frequency;
    const std::vector<double>& times;
    double coupon;
    double redemption;
    double accrued;
    double operator()(double y) const;
};

// Depreciation loops walk one period at a time up to this many periods; beyond it the callers
// use a closed form or refuse, so a life of 1e15 never runs on the evaluating thread.
inline constexpr int64_t kMaxDepreciationLoop = 100000;

// Variable declining balance over fractional periods. The book value carries over between calls:
// depreciate [0, from] first, then [from, to] with the same value. Each period takes the larger of
// the declining amount value * rate and, unless no_switch, the straight-line amount
// (value - salvage) / (life - p), never going below salvage, weighted by its part inside the
// range. NaN when the range holds more than kMaxDepreciationLoop periods still above salvage.
struct VdbDepreciation {
    double rate;  // factor / life
    bool no_switch;
    double life;
    double salvage;
    double operator()(double from, double to, double& value) const;
};

// ---- Rate searches ----------------------------------------------------------------------------

// Newton's method from a guess with a bisection fallback over a bracket. The tolerances, bracket
// and caps are each function's own; see irr_search, xirr_search and rate_search.
enum class RateStatus { Solved, NoBracket, NotSolved };

struct RateResult {
    RateStatus status = RateStatus::NotSolved;
    double rate = 0;
};

// IRR over npv_sum: step 1e-10, accepted when |f| <= 1e-4 (finite), bracket [-0.9999, 10] with
// finite ends of opposite signs (or a zero), 200 halvings to 1e-9, and a final residual within
// 1e-6 of the size of the discounted flows.
RateResult irr_search(const NpvSum& f, double guess);
// XIRR over xnpv_sum: the same columns as IRR.
RateResult xirr_search(const XnpvSum& f, double guess);
// RATE over the annuity equation: central-difference slope, step 1e-12, accepted when
// |f| <= 1e-6, bracket [-0.999999, 10] with finite ends, 300 halvings to 1e-10, final |f| <= 1e-5.
RateResult rate_search(const AnnuityEquation& f, double guess);

// The yield at which a price function (falling with the yield) meets a target price: 200
// halvings of [-0.9999, 10]. False when the target does not lie between the prices at the two
// ends of the bracket, where no yield in it reaches the price.
template <class PriceAt>
bool yield_by_bisection(const PriceAt& price, double target, double& yield) {
    double lo = -0.9999, hi = 10;
    const double price_lo = price(lo), price_hi = price(hi);
    if (!(target >= std::min(price_lo, price_hi) && target <= std::max(price_lo, price_hi))) return false;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) * 0.5;
        if (price(mid) > target)
            lo = mid;
        else
            hi = mid;
    }
    yield = (lo + hi) * 0.5;
    return true;
}

}  // namespace kestova::compute::internal

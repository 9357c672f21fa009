// Bonds with periodic coupons: price, yield and durations of a regular bond, price and yield with
// an odd last or odd first period, and the coupon dates around a settlement date. Each function
// validates its own frequency and basis: "exactly" compares the number itself (2.5 is refused),
// "truncated" compares its truncation (2.5 counts as 2).
#include <algorithm>
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/finance_args.hpp"
#include "functions/securities_branch.hpp"
#include "kernels/cash_flows.hpp"
#include "kernels/day_count.hpp"

namespace kestova::compute::internal {

namespace {

// 31 December 9999: the last maturity the bond functions take.
constexpr double kLastSerial = 2958465;
// The quasi-coupon dates of a long first period, and the steps of the coupon-date search.
constexpr size_t kMaxQuasiCouponDates = 4000;
constexpr int64_t kMaxCouponSearchStep = 4001;

bool frequency_exactly(double f) { return f == 1 || f == 2 || f == 4; }
bool frequency_truncated(int32_t f) { return f == 1 || f == 2 || f == 4; }
bool basis_accepted(int32_t b) { return b >= 0 && b <= 4; }

// Both dates within 0 .. 31 December 9999, so that schedules and searches stay small.
bool dates_in_range(double first, double last) { return std::floor(first) >= 0 && std::floor(last) <= kLastSerial; }

Value price_or_yield(const std::string& name, double settlement, double maturity, const double* a) {
    const double rate = a[0], target = a[1], redemption = a[2], frequency = a[3];
    if (rate < 0 || !frequency_exactly(frequency)) return num_error_value();
    const auto f = static_cast<int32_t>(frequency);
    CouponSchedule schedule;
    if (!coupon_schedule(settlement, maturity, f, finance_whole32(a[4]), schedule)) return num_error_value();
    const double coupon = rate / frequency * 100;
    const BondCashflowPv price{frequency, schedule.times, coupon, redemption, schedule.elapsed};
    if (name == "PRICE") {
        if (target < 0) return num_error_value();
        return finance_number(price(target));
    }
    double yield = 0;
    if (!(target > 0) || !yield_by_bisection(price, target, yield)) return num_error_value();
    return finance_number(yield);
}

Value duration(const std::string& name, double settlement, double maturity, const double* a) {
    const double coupon = a[0], yld = a[1], frequency = a[2];
    if (coupon < 0 || yld < 0 || !frequency_exactly(frequency)) return num_error_value();
    CouponSchedule schedule;
    if (!coupon_schedule(settlement, maturity, static_cast<int32_t>(frequency), finance_whole32(a[3]), schedule))
        return num_error_value();
    const double c = coupon / frequency * 100, y = yld / frequency;
    double pv = 0, weighted = 0;
    for (size_t i = 0; i < schedule.times.size(); ++i) {
        const double periods = schedule.times[i] * frequency;
        const double flow = i == 0 ? c + 100 : c;
        const double factor = std::pow(1 + y, -periods);
        pv += flow * factor;
        weighted += periods / frequency * flow * factor;
    }
    if (pv == 0) return num_error_value();
    const double d = weighted / pv;
    return finance_number(name == "DURATION" ? d : d / (1 + y));
}

Value fn_odd_last(Engine& e, const std::string& name, const Args& args) {
    // settlement, maturity, last_interest, rate, yld or pr, redemption, frequency, basis
    double a[8] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 0, 100, 1, 0}, a, err)) return err;
    const double settlement = a[0], maturity = a[1], last = a[2], rate = a[3], third = a[4], redemption = a[5],
                 frequency = a[6];
    const int32_t basis = finance_whole32(a[7]);
    if (rate < 0 || redemption <= 0 || !frequency_exactly(frequency) || !basis_accepted(basis))
        return num_error_value();
    if (!(std::floor(last) < std::floor(settlement) && std::floor(settlement) < std::floor(maturity)))
        return num_error_value();
    if (!dates_in_range(last, maturity)) return num_error_value();
    const double f = frequency;
    const double to_maturity = year_fraction_by_basis(settlement, maturity, basis) * f;
    const double accrued = year_fraction_by_basis(last, settlement, basis) * f;
    const double whole = year_fraction_by_basis(last, maturity, basis) * f;
    const double c = 100 * rate / f;
    if (name == "ODDLPRICE") {
        if (third < 0) return num_error_value();
        const double d = to_maturity * (third / f) + 1;
        if (d == 0) return div0_error_value();
        return guarded_number((redemption + c * whole) / d - c * accrued);
    }
    if (third <= 0) return num_error_value();
    const double paid = third + c * accrued;
    if (paid == 0 || to_maturity == 0) return div0_error_value();
    return guarded_number((redemption + c * whole - paid) / paid * (f / to_maturity));
}

// The bond-price inputs of an odd first period; false when the period holding the settlement
// is not found or the long period would list more than kMaxQuasiCouponDates dates.
bool odd_first_bond(double settlement, double maturity, double issue, double first_coupon, int32_t f,
                    int32_t basis, double c, double redemption, BondPriceAtYield& out) {
    const int32_t step = 12 / f;
    const auto days = [&](double x, double z) { return days_between_by_basis(x, z, basis); };
    const auto period = [&](double x, double z) { return coupon_period_days(x, z, basis, f); };
    const double iss = std::floor(issue), sett = std::floor(settlement);
    const double quasi = shift_months_serial(first_coupon, step, 1);
    out = BondPriceAtYield{f, redemption, 0, 0, c, 0, 0};
    if (iss >= quasi) {
        const double e = period(quasi, first_coupon);
        out.dsc = days(settlement, first_coupon) / e;
        out.dfc = days(issue, first_coupon) / e;
        out.accrued = days(issue, settlement) / e;
        out.regular_coupons = std::max<int64_t>(0, coupon_date_step(maturity, step, settlement) - 1);
        return true;
    }
    std::vector<double> q{std::floor(first_coupon)};
    while (q.back() > iss) {
        if (q.size() >= kMaxQuasiCouponDates) return false;
        q.push_back(shift_months_serial(first_coupon, step, static_cast<int64_t>(q.size())));
    }
    size_t s = 0;
    for (size_t j = 1; j < q.size(); ++j) {
        const double nl = period(q[j], q[j - 1]);
        const double start = std::max(iss, q[j]);
        out.dfc += days(start, q[j - 1]) / nl;
        const double end = std::min(sett, q[j - 1]);
        if (end > start) out.accrued += days(start, end) / nl;
        if (q[j] <= sett && sett < q[j - 1]) s = j;
    }
    if (s == 0) return false;
    out.dsc = static_cast<double>(s - 1) + days(settlement, q[s - 1]) / period(q[s], q[s - 1]);
    out.regular_coupons = coupon_date_step(maturity, step, first_coupon);
    return out.regular_coupons >= 0;
}

Value fn_odd_first(Engine& e, const std::string& name, const Args& args) {
    // settlement, maturity, issue, first_coupon, rate, yld or pr, redemption, frequency, basis
    double a[9] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0, 0, 0, 100, 1, 0}, a, err)) return err;
    const double settlement = a[0], maturity = a[1], issue = a[2], first_coupon = a[3], rate = a[4],
                 third = a[5], redemption = a[6];
    const int32_t f = finance_whole32(a[7]), basis = finance_whole32(a[8]);
    if (rate < 0 || redemption <= 0 || !frequency_truncated(f) || !basis_accepted(basis)) return num_error_value();
    const double fm = std::floor(maturity), ff = std::floor(first_coupon), fs = std::floor(settlement),
                 fi = std::floor(issue);
    if (!(fm > ff && ff > fs && fs > fi)) return num_error_value();
    if (!dates_in_range(issue, maturity)) return num_error_value();
    const bool price_wanted = name == "ODDFPRICE";
    if (price_wanted ? third < 0 : third <= 0) return num_error_value();
    BondPriceAtYield bond{};
    if (!odd_first_bond(settlement, maturity, issue, first_coupon, f, basis, 100 * rate / f, redemption, bond))
        return num_error_value();
    if (price_wanted) return guarded_number(bond(third));
    double yield = 0;
    if (!yield_by_bisection(bond, third, yield)) return num_error_value();
    return finance_number(yield);
}

// COUPPCD, COUPNCD, COUPNUM, COUPDAYBS, COUPDAYS, COUPDAYSNC: the coupon period, counted back
// from the maturity, that holds the settlement date.
Value fn_coupon_dates(Engine& e, const std::string& name, const Args& args) {
    double a[4] = {};
    Value err;
    if (!read_finance_args(e, args, 0, {0, 0, 0, 0}, a, err)) return err;
    const double settlement = a[0], maturity = a[1];
    const int32_t f = finance_whole32(a[2]), basis = finance_whole32(a[3]);
    if (!frequency_truncated(f) || !basis_accepted(basis)) return num_error_value();
    if (std::floor(settlement) >= std::floor(maturity)) return num_error_value();
    const int32_t step = 12 / f;
    // The previous coupon date is the maturity moved back k + 1 steps, the next k steps.
    const int64_t back = coupon_date_step(maturity, step, settlement);
    if (back < 1 || back - 1 > kMaxCouponSearchStep) return num_error_value();
    const double pcd = shift_months_serial(maturity, step, back);
    const double ncd = shift_months_serial(maturity, step, back - 1);
    if (name == "COUPPCD") return finance_number(std::floor(pcd));
    if (name == "COUPNCD") return finance_number(std::floor(ncd));
    if (name == "COUPNUM") {
        // Whole months from the next coupon date to the maturity are (back - 1) steps exactly.
        const int64_t months = (back - 1) * step;
        return finance_number(static_cast<double>(std::max<int64_t>(1, months / step + 1)));
    }
    if (name == "COUPDAYBS") return finance_number(days_between_by_basis(pcd, settlement, basis));
    if (name == "COUPDAYSNC") return finance_number(days_between_by_basis(settlement, ncd, basis));
    // COUPDAYS
    if (basis == 1) return finance_number(std::floor(ncd) - std::floor(pcd));
    if (basis == 3) return finance_number(365.0 / f);
    return finance_number(360.0 / f);
}

}  // namespace

Value regular_bond_function(Engine& e, const std::string& name, const Args& args, double settlement,
                            double maturity) {
    if (!dates_in_range(settlement, maturity)) return num_error_value();
    double a[5] = {};
    Value err;
    if (name == "PRICE" || name == "YIELD") {
        // rate, yld or pr, redemption, frequency, basis
        if (!read_finance_args(e, args, 2, {0, 0, 100, 1, 0}, a, err)) return err;
        return price_or_yield(name, settlement, maturity, a);
    }
    // DURATION, MDURATION: coupon, yld, frequency, basis
    if (!read_finance_args(e, args, 2, {0, 0, 1, 0}, a, err)) return err;
    return duration(name, settlement, maturity, a);
}

void register_coupon_bond_functions(FunctionTable& table) {
    table.add("ODDLPRICE", fn_odd_last);
    table.add("ODDLYIELD", fn_odd_last);
    table.add("ODDFPRICE", fn_odd_first);
    table.add("ODDFYIELD", fn_odd_first);
    for (const char* name : {"COUPPCD", "COUPNCD", "COUPNUM", "COUPDAYBS", "COUPDAYS", "COUPDAYSNC"})
        table.add(name, fn_coupon_dates);
}

}  // namespace kestova::compute::internal


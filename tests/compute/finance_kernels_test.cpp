// Day counts, coupon dates, cash-flow and bond kernels, depreciation and the rate searches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "formatting.hpp"
#include "kernels/cash_flows.hpp"
#include "kernels/day_count.hpp"

namespace kestova::compute::internal {
namespace finance_kernels_cases {

#include "finance_reference.inc"

double ymd(int y, int m, int d) { return serial_from_ymd(y, m, d); }

TEST(DayCount, ReferenceTableOfEveryBasis) {
    // From finance_reference.py: counts from each convention's definition over civil dates.
    struct Row { double start, end; int32_t basis; double days, fraction; };
    const Row rows[] = {FINANCE_DAY_COUNT_ROWS};
    for (const Row& r : rows) {
        EXPECT_EQ(days_between_by_basis(r.start, r.end, r.basis), r.days) << r.start << " " << r.end << " b" << r.basis;
        EXPECT_EQ(year_fraction_by_basis(r.start, r.end, r.basis), r.fraction)
            << r.start << " " << r.end << " b" << r.basis;
        // A time of day never counts.
        EXPECT_EQ(year_fraction_by_basis(r.start + 0.75, r.end + 0.25, r.basis), r.fraction);
    }
}

TEST(DayCount, BasesOutsideTheTableFallToEachKernelsDefault) {
    const double a = ymd(2019, 7, 1), b = ymd(2021, 7, 1);
    for (int32_t basis : {5, -1, INT32_MIN}) {
        EXPECT_EQ(year_fraction_by_basis(a, b, basis), year_fraction_by_basis(a, b, 1));
        EXPECT_EQ(days_between_by_basis(ymd(2023, 1, 31), ymd(2023, 2, 28), basis), 28);
        EXPECT_EQ(coupon_period_days(a, b, basis, 2), 180);
    }
    EXPECT_EQ(coupon_period_days(ymd(2024, 2, 29), ymd(2024, 8, 31), 1, 2), 184);
    EXPECT_EQ(coupon_period_days(a, b, 3, 2), 182.5);
    EXPECT_EQ(coupon_period_days(a, b, 0, 4), 90);
}

TEST(DayCount, ThirtyDayRulesAndOrder) {
    // US 30/360 has no end-of-February rule: 31 January to 28 February is 28 days.
    EXPECT_EQ(days_between_by_basis(ymd(2023, 1, 31), ymd(2023, 2, 28), 0), 28);
    EXPECT_EQ(year_fraction_by_basis(ymd(2023, 1, 31), ymd(2023, 2, 28), 0), 28.0 / 360);
    // days_between does not order its dates; year_fraction orders and negates.
    EXPECT_EQ(days_between_by_basis(ymd(2023, 3, 31), ymd(2023, 1, 30), 0), -60);  // 31 becomes 30 at the start
    EXPECT_EQ(days_between_by_basis(ymd(2023, 1, 30), ymd(2023, 3, 31), 0), 60);
    EXPECT_EQ(year_fraction_by_basis(ymd(2023, 3, 31), ymd(2023, 1, 30), 0), -60.0 / 360);
    for (int32_t basis = 0; basis <= 4; ++basis) EXPECT_EQ(year_fraction_by_basis(45000, 45000.9, basis), 0);
}

TEST(DayCount, ActualActualAcrossManyYearsIsClosedForm) {
    // Every year from the first to the last inclusive, without walking them.
    const double fraction = year_fraction_by_basis(-9e14, 9e14, 1);
    EXPECT_NEAR(fraction, 1.8e15 / 365.2425, 1e3);
    EXPECT_TRUE(std::isnan(year_fraction_by_basis(0, 1e300, 1)));
    EXPECT_TRUE(std::isnan(days_between_by_basis(0, 1e300, 0)));
    EXPECT_EQ(year_fraction_by_basis(0, 1e300, 2), 1e300 / 360);
}

TEST(CouponDates, ShiftMonthsAlwaysStepsFromTheAnchor) {
    struct Case { double anchor; int32_t months; int64_t k; double expected; };
    const Case cases[] = {
        {ymd(2024, 8, 31), 6, 1, ymd(2024, 2, 29)},
        {ymd(2024, 8, 31), 6, 2, ymd(2023, 8, 31)},
        {ymd(2024, 8, 31), 12, 1, ymd(2023, 8, 31)},
        {ymd(2023, 8, 31), 6, 1, ymd(2023, 2, 28)},
        {ymd(2024, 3, 31), 3, 1, ymd(2023, 12, 31)},
        {ymd(2024, 2, 29), 12, 1, ymd(2023, 2, 28)},
        {ymd(2024, 6, 30), 6, 1, ymd(2023, 12, 30)},
        {ymd(2024, 1, 31), 1, -1, ymd(2024, 2, 29)},
        {ymd(2024, 1, 15) + 0.9, 3, 0, ymd(2024, 1, 15)},
        {ymd(1900, 3, 1), 1, 1, ymd(1900, 2, 1)},
        {ymd(1, 1, 31), 1, 1, ymd(0, 12, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shift_months_serial(c.anchor, c.months, c.k), c.expected) << c.anchor << " " << c.k;
}

TEST(CouponDates, StepCountMatchesAWalkFromTheMaturity) {
    const double maturity = ymd(2030, 8, 31);
    const auto walk = [&](int32_t months, double date) {
        int64_t k = 0;
        while (std::floor(date) < shift_months_serial(maturity, months, k)) ++k;
        return k;
    };
    for (int32_t months : {12, 6, 3})
        for (double date : {ymd(2030, 8, 31), ymd(2030, 9, 1), ymd(2030, 8, 30), ymd(2024, 2, 29), ymd(2024, 2, 28),
                            ymd(2024, 5, 15) + 0.5, ymd(1950, 1, 1), ymd(1900, 1, 1), ymd(2030, 2, 28)})
            EXPECT_EQ(coupon_date_step(maturity, months, date), walk(months, date)) << months << " " << date;
    // A date on a coupon date is its own previous coupon date.
    EXPECT_EQ(coupon_date_step(maturity, 6, ymd(2024, 2, 29)), 13);
    // Far apart, it is still a few steps of work: about 4e13 coupons.
    EXPECT_GT(coupon_date_step(1e15, 3, 0), 10000000000000);
    EXPECT_EQ(coupon_date_step(maturity, 0, 0), -1);
    EXPECT_EQ(coupon_date_step(1e300, 6, 0), -1);
}

TEST(CouponDates, Schedules) {
    struct Case { double settlement, maturity; int32_t frequency, basis; std::vector<double> times; double elapsed; };
    const double t361 = 361.0 / 360;
    const Case cases[] = {
        {ymd(2024, 1, 1), ymd(2025, 1, 1), 2, 0, {1, 0.5}, 0},
        {0, 108, 1, 2, {0.3}, 0.7},
        {ymd(2023, 1, 1), ymd(2024, 1, 2), 1, 0, {t361, t361 - 1}, 2 - t361},
        {ymd(2025, 1, 1), ymd(2024, 1, 1), 2, 0, {-1}, 1},
    };
    for (const Case& c : cases) {
        CouponSchedule s;
        ASSERT_TRUE(coupon_schedule(c.settlement, c.maturity, c.frequency, c.basis, s));
        ASSERT_EQ(s.times.size(), c.times.size());
        for (size_t i = 0; i < c.times.size(); ++i) EXPECT_NEAR(s.times[i], c.times[i], 1e-15);
        EXPECT_NEAR(s.elapsed, c.elapsed, 1e-12);
    }
    CouponSchedule s;
    EXPECT_FALSE(coupon_schedule(0, 1e12, 4, 3, s));  // about 1e10 coupons: refused
    EXPECT_FALSE(coupon_schedule(0, 1e300, 4, 1, s));
    EXPECT_TRUE(s.times.empty());
}

TEST(CashFlowKernels, SumsAndBondValues) {
    const std::vector<double> flows{-100, 50, 70};
    const NpvSum npv{flows};
    EXPECT_EQ(npv(0), 20);
    const std::vector<double> one{42};
    EXPECT_EQ(NpvSum{one}(0.3), 42);
    EXPECT_NEAR(npv(0.1), -100 + 50 / 1.1 + 70 / 1.21, 1e-12);
    double slope = 0;
    npv.with_slope(0.1, slope);
    EXPECT_NEAR(slope, -50 / (1.1 * 1.1) - 2 * 70 / (1.1 * 1.1 * 1.1), 1e-12);

    const std::vector<double> dates{45000.7, 45365, 45730.2};
    const XnpvSum xnpv(flows, dates);
    EXPECT_NEAR(xnpv(0.1), -100 + 50 / 1.1 + 70 / 1.21, 1e-12);  // floored dates, 365-day years
    const std::vector<double> none;
    EXPECT_EQ(XnpvSum(none, none)(0.1), 0);

    const AnnuityEquation eq{1000, -100, 10, 0, 1};
    EXPECT_EQ(eq.residual(1e-13), -100 * 10 + 1000);  // linear form below 1e-12
    const double x = 1e-11;
    EXPECT_NE(eq.residual(x), -100 * 10 + 1000);  // the full form from 1e-12 on
    EXPECT_NEAR(eq.residual(x), (1 + x) * -100 * (10 * x + 45 * x * x) / x + (1 + 10 * x) * 1000, 1e-9);
    // Accurate near 0, where ((1 + x)^n - 1) / x cancels: n + n(n-1)/2 x + ...
    const AnnuityEquation level{0, 1, 10, 0, 0};
    EXPECT_NEAR(level.residual(1e-9), 10 + 45e-9, 1e-14);

    const std::vector<double> times{0.5};
    EXPECT_DOUBLE_EQ((BondCashflowPv{2, times, 2.5, 100, 0.5}(0)), 101.25);
    EXPECT_DOUBLE_EQ((BondCashflowPv{2, none, 2.5, 100, 0.5}(0.05)), -1.25);
    // Redemption and one regular coupon 1.5 periods away, the first coupon 0.5 away.
    const BondPriceAtYield bond{2, 100, 1, 0.5, 2.5, 1, 0.5};
    EXPECT_DOUBLE_EQ(bond(0), 100 + 2.5 - 1.25 + 2.5);
    EXPECT_NEAR(bond(0.1), 100 / std::pow(1.05, 1.5) + 2.5 / std::pow(1.05, 0.5) - 1.25 + 2.5 / std::pow(1.05, 1.5),
                1e-12);
}

TEST(CashFlowKernels, VariableDecliningBalance) {
    const VdbDepreciation vdb{0.4, false, 5, 1000};
    double value = 10000;
    EXPECT_EQ(vdb(0, 1, value), 4000);
    EXPECT_EQ(value, 6000);
    value = 10000;
    EXPECT_EQ(vdb(0.5, 1, value), 2000);
    // The book value carries over: [0, 2] in one call equals [0, 1] then [1, 2].
    double whole = 10000, split = 10000;
    const double both = vdb(0, 2, whole);
    const double first = vdb(0, 1, split);
    EXPECT_EQ(both, first + vdb(1, 2, split));
    EXPECT_EQ(whole, split);
    // Straight line takes over once it exceeds the declining amount; without the switch the
    // declining amount runs to the end and never crosses salvage.
    const VdbDepreciation no_switch{0.2, true, 10, 100};
    value = 2400;
    double total = 0;
    for (int p = 0; p < 10; ++p) total += no_switch(p, p + 1, value);
    EXPECT_NEAR(total, 2400 - 2400 * std::pow(0.8, 10), 1e-9);
    const VdbDepreciation no_switch_high{0.2, true, 10, 1000};
    value = 2400;
    for (int p = 0; p < 10; ++p) no_switch_high(p, p + 1, value);
    EXPECT_EQ(value, 1000);
    const VdbDepreciation switching{0.2, false, 10, 1000};
    value = 2400;
    for (int p = 0; p < 10; ++p) switching(p, p + 1, value);
    EXPECT_NEAR(value, 1000, 1e-9);
    // Beyond the loop limit still above salvage: refused instead of walked.
    const VdbDepreciation endless{2e-15, false, 1e15, 0};
    value = 1;
    EXPECT_TRUE(std::isnan(endless(0, 1e15, value)));
    // At salvage every period is 0, however many there are.
    value = 10;
    EXPECT_EQ((VdbDepreciation{2e-15, false, 1e15, 10}(0, 1e15, value)), 0);
}

TEST(RateSearches, SolveOrRefuse) {
    const std::vector<double> flows{-100, 110};
    RateResult r = irr_search(NpvSum{flows}, 0.1);
    EXPECT_EQ(r.status, RateStatus::Solved);
    EXPECT_NEAR(r.rate, 0.1, 1e-12);
    // No sign change: no bracket.
    const std::vector<double> positive{100, 110};
    EXPECT_EQ(irr_search(NpvSum{positive}, 0.1).status, RateStatus::NoBracket);
    // 1e308 (1 - q + q^2) has no root; at -0.9999 the sum is inf - inf. A NaN end is no bracket.
    const std::vector<double> nan_end{1e308, -1e308, 1e308};
    EXPECT_NE(irr_search(NpvSum{nan_end}, 0.1).status, RateStatus::Solved);
    const std::vector<double> dates{45000, 44000, 44000};
    EXPECT_NE(xirr_search(XnpvSum(nan_end, dates), 0.1).status, RateStatus::Solved);
    // Newton from a far guess still lands on the rate, or bisection does.
    r = irr_search(NpvSum{flows}, 9);
    EXPECT_EQ(r.status, RateStatus::Solved);
    EXPECT_NEAR(r.rate, 0.1, 1e-9);
    EXPECT_EQ(rate_search(AnnuityEquation{1000, 100, 10, 0, 0}, 0.1).status, RateStatus::NoBracket);
}

TEST(RateSearches, YieldBisectionOnlyAnswersReachablePrices) {
    const auto price = [](double y) { return 100 / (1 + y); };
    double y = 0;
    ASSERT_TRUE(yield_by_bisection(price, 80, y));
    EXPECT_NEAR(y, 0.25, 1e-14);
    EXPECT_FALSE(yield_by_bisection(price, 100 / 0.0001 * 2, y));  // above the price at -0.9999
    EXPECT_FALSE(yield_by_bisection(price, 100 / 11.0 / 2, y));    // below the price at 10
    EXPECT_FALSE(yield_by_bisection([](double) { return std::nan(""); }, 1, y));
}

}  // namespace finance_kernels_cases
}  // namespace kestova::compute::internal

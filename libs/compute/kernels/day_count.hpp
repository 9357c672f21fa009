// Day counts by basis and coupon dates of the securities and coupon-bond functions.
//
// Dates are serial day numbers (serial 0 is 30 December 1899, proleptic Gregorian); every kernel
// floors its dates first, so a time of day never counts. A basis is an integer code: 0 US 30/360,
// 1 actual/actual, 2 actual/360, 3 actual/365, 4 European 30/360; a code outside 0..4 falls to
// each kernel's default case. Nothing here validates its arguments: the callers do. Dates whose
// day count lies beyond +-kMaxCalendarDays give NaN (or the stated failure) instead of a calendar
// date, so that no caller can push the calendar arithmetic out of its integers.
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::compute::internal {

// About 2.7e12 years either side of 1900.
inline constexpr double kMaxCalendarDays = 1e15;

// Signed length of [start, end] in years. The dates are ordered first and the result negated for
// a reversed pair. Bases 0 and 4 count 30/360 days (basis 0 turns an end day of 31 into 30 only
// when the start day is 30 or 31; there is no end-of-February rule), 2 divides the actual days by
// 360, 3 by 365, and 1 (and any other code) by 365 or 366 within one year, or across years by the
// average length of every year from the first to the last inclusive.
double year_fraction_by_basis(double start, double end, int32_t basis);

// Signed days from start to end, not ordered first: 30/360 days for bases 0 and 4 (the day-31
// rules as above), actual days for every other code. A whole number held in a double.
double days_between_by_basis(double start, double end, int32_t basis);

// Days of one coupon period: the actual days from previous to next for basis 1, 365 / frequency
// for basis 3, 360 / frequency for every other code.
double coupon_period_days(double previous, double next, int32_t basis, int32_t frequency);

// The date k steps of months_per_step months before the anchor (after it for a negative k), the
// anchor's day clamped to the target month's length. Every step count starts from the anchor, so
// 31 August back 6 months is the end of February and back 12 months is 31 August again.
double shift_months_serial(double anchor, int32_t months_per_step, int64_t k);

// The first k >= 0 with floor(date) >= shift_months_serial(maturity, months_per_step, k): 0 for
// a date on or after the maturity, else the number of coupon dates after the date up to and
// including the maturity. Found from an estimate in a few steps, whatever the distance. -1 when
// months_per_step is not positive or a date is outside the calendar range.
int64_t coupon_date_step(double maturity, int32_t months_per_step, double date);

// Coupon times of a regular bond in years from the settlement, latest first, and the elapsed
// fraction of the current period in [0, 1]. Under basis 1 (and any code other than 0, 2, 3, 4)
// whole periods are counted between the calendar coupon dates (coupon_date_step) and the current
// period is measured in its actual days (coupon_period_days), so a settlement on a coupon date is
// a whole number of periods from the maturity. Under the other bases periods are equal fractions
// of the year fraction, counted back from the maturity.
struct CouponSchedule {
    std::vector<double> times;
    double elapsed = 0;
};

// A schedule is refused (false) beyond this many coupon times, and when the year fraction is not
// finite: callers bound their dates, and this keeps a stray date from building billions.
inline constexpr int64_t kMaxCouponTimes = 1000000;

bool coupon_schedule(double settlement, double maturity, int32_t frequency, int32_t basis,
                     CouponSchedule& out);

}  // namespace kestova::compute::internal

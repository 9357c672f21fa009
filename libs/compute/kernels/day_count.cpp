// Day counts by basis, month stepping and coupon schedules.
#include "kernels/day_count.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formatting.hpp"
#include "kernels/date_kernels.hpp"

namespace kestova::compute::internal {

namespace {


struct Ymd {
    int64_t year = 0;
    int32_t month = 1;
    int32_t day = 1;
};

bool in_calendar(double day) { return day >= -kMaxCalendarDays && day <= kMaxCalendarDays; }

// The civil date of a whole serial day (within the calendar range).
Ymd ymd_of_day(double day) {
    Ymd out;
    ymd_from_serial(day, out.year, out.month, out.day);
    return out;
}

bool is_leap(int64_t year) { return days_in_month(year, 2) == 29; }

// Leap years among 1..y (negative counts for y < 0, so differences count any span).
int64_t leap_years_through(int64_t y) { return floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400); }

// 30/360 days between ordered or unordered civil dates under one basis's day-31 rules.
int64_t days_360(Ymd a, Ymd b, bool european) {
    if (a.day == 31) a.day = 30;
    if (b.day == 31 && (european || a.day == 30)) b.day = 30;
    return (b.year - a.year) * 360 + (static_cast<int64_t>(b.month) - a.month) * 30 + (b.day - a.day);
}

}  // namespace

double year_fraction_by_basis(double start, double end, int32_t basis) {
    const double a = std::floor(start), b = std::floor(end);
    if (std::isnan(a) || std::isnan(b)) return kNaN;
    const bool reversed = a > b;
    const double lo = reversed ? b : a, hi = reversed ? a : b;
    double result = 0;
    if (basis == 2) {
        result = (hi - lo) / 360;
    } else if (basis == 3) {
        result = (hi - lo) / 365;
    } else {
        if (!in_calendar(lo) || !in_calendar(hi)) return kNaN;
        const Ymd d1 = ymd_of_day(lo), d2 = ymd_of_day(hi);
        if (basis == 0 || basis == 4) {
            result = static_cast<double>(days_360(d1, d2, basis == 4)) / 360;
        } else if (d1.year == d2.year) {
            result = (hi - lo) / (is_leap(d1.year) ? 366 : 365);
        } else {
            // The sum of the year lengths in closed form: the same integer as adding them up.
            const int64_t years = d2.year - d1.year + 1;
            const int64_t leaps = leap_years_through(d2.year) - leap_years_through(d1.year - 1);
            const double average = static_cast<double>(365 * years + leaps) / static_cast<double>(years);
            result = (hi - lo) / average;
        }
    }
    return reversed ? -result : result;
}

double days_between_by_basis(double start, double end, int32_t basis) {
    const double a = std::floor(start), b = std::floor(end);
    if (basis != 0 && basis != 4) return b - a;
    if (!in_calendar(a) || !in_calendar(b)) return kNaN;
    return static_cast<double>(days_360(ymd_of_day(a), ymd_of_day(b), basis == 4));
}

double coupon_period_days(double previous, double next, int32_t basis, int32_t frequency) {
    if (basis == 1) return std::floor(next) - std::floor(previous);
    if (basis == 3) return 365.0 / frequency;
    return 360.0 / frequency;
}

double shift_months_serial(double anchor, int32_t months_per_step, int64_t k) {
    const double day = std::floor(anchor);
    // The bound on k keeps k * months within 64 bits and the target year within the calendar.
    if (!in_calendar(day) || k > 1000000000000LL || k < -1000000000000LL) return kNaN;
    const Ymd d = ymd_of_day(day);
    const int64_t t = d.year * 12 + (d.month - 1) - k * static_cast<int64_t>(months_per_step);
    const int64_t year = floor_div(t, 12);
    const auto month = static_cast<int32_t>(t - year * 12 + 1);
    return serial_from_ymd(year, month, std::min(d.day, days_in_month(year, month)));
}

int64_t coupon_date_step(double maturity, int32_t months_per_step, double date) {
    const double m = std::floor(maturity), day = std::floor(date);
    if (months_per_step <= 0 || !in_calendar(m) || !in_calendar(day)) return -1;
    if (day >= m) return 0;
    // Coupon dates fall strictly earlier with every step, so the answer is the k with
    // c(k) <= day < c(k - 1); start near it (a month is 30.44 days on average) and walk.
    const auto c = [&](int64_t k) { return shift_months_serial(m, months_per_step, k); };
    int64_t k = std::max<int64_t>(1, static_cast<int64_t>((m - day) / (30.436875 * months_per_step)));
    while (k > 1 && c(k - 1) <= day) --k;
    while (c(k) > day) ++k;
    return k;
}

bool coupon_schedule(double settlement, double maturity, int32_t frequency, int32_t basis,
                     CouponSchedule& out) {
    out.times.clear();
    out.elapsed = 0;
    const bool actual = basis != 0 && basis != 2 && basis != 3 && basis != 4;
    if (actual && frequency > 0 && 12 % frequency == 0) {
        // Whole periods from the calendar coupon dates, the current one measured in its own days:
        // a settlement on a coupon date sits exactly a whole number of periods from the maturity.
        const int32_t step = 12 / frequency;
        const int64_t n = coupon_date_step(maturity, step, settlement);
        if (n > kMaxCouponTimes) return false;
        if (n >= 1) {
            const double previous = shift_months_serial(maturity, step, n);
            const double next = shift_months_serial(maturity, step, n - 1);
            const double days = coupon_period_days(previous, next, 1, frequency);
            if (!std::isfinite(previous) || !std::isfinite(next) || !(days > 0)) return false;
            const double first = (next - std::floor(settlement)) / days;
            const double periods = static_cast<double>(n - 1) + first;
            out.times.reserve(static_cast<size_t>(n));
            for (int64_t g = 0; g < n; ++g) out.times.push_back((periods - static_cast<double>(g)) / frequency);
            out.elapsed = std::clamp(1.0 - first, 0.0, 1.0);
            return true;
        }
    }
    const double years = year_fraction_by_basis(settlement, maturity, basis);
    if (!std::isfinite(years) || frequency <= 0) return false;
    const double periods = std::ceil(frequency * years - 1e-9);
    if (periods > static_cast<double>(kMaxCouponTimes)) return false;
    const int64_t n = periods < 1 ? 1 : static_cast<int64_t>(periods);
    out.times.reserve(static_cast<size_t>(n));
    for (int64_t g = 0; g < n; ++g) out.times.push_back(years - static_cast<double>(g) / frequency);
    const double period = 1.0 / frequency;
    out.elapsed = std::clamp((static_cast<double>(n) * period - years) / period, 0.0, 1.0);
    return true;
}

}  // namespace kestova::compute::internal

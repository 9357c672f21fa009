// Calendar kernels: serials against Python's datetime, month shifts, the 30/360 rules, year
// fractions, the arithmetic working-day counts against a day-by-day walk, and the text parsers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "kernels/date_kernels.hpp"

namespace kestova::compute::internal {
namespace date_kernels_cases {

// Shorthand for the unchecked conversion: a day outside the month is carried over, not refused.
double ymd(int64_t y, int32_t m, int32_t d) { return serial_from_ymd(y, m, d); }

// Returns what the script prints, or an empty text when the shell or Python cannot start. The
// script stands between single quotes in the shell command, so it must not contain one itself.
std::string run_python(const std::string& script) {
    std::string out;
    FILE* p = popen(("/usr/bin/python3 -c '" + script + "' 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The step of 997 leaves 3 when divided by 7, so the weekday changes from sample to sample.
// isoweekday() % 7 turns Sunday's 7 into 0, which is how weekday_of_serial numbers it.
TEST(DateKernels, SerialsAgreeWithPythonDatetime) {
    // Every 997th day from 1 January 0001 to 31 December 9999, and the days around 1900.
    const std::string out = run_python(
        "from datetime import date, timedelta\n"
        "b = date(1899, 12, 30)\n"
        "days = list(range(-693593, 2958466, 997)) + list(range(-5, 70)) + [2958465]\n"
        "for n in days:\n"
        "    d = b + timedelta(days=n)\n"
        "    print(n, d.year, d.month, d.day, d.isoweekday() % 7)\n");
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    std::istringstream in(out);
    int64_t n = 0, y = 0;
    int32_t m = 0, d = 0, w = 0;
    int rows = 0;
    while (in >> n >> y >> m >> d >> w) {
        ++rows;
        int64_t gy = 0;
        int32_t gm = 0, gd = 0;
        // The extra 0.75 is a time of day that must fall away downwards. For day -5 the input is
        // -4.25: rounding down gives -5, while cutting toward zero would give -4.
        ASSERT_TRUE(ymd_from_serial(static_cast<double>(n) + 0.75, gy, gm, gd));
        EXPECT_EQ(gy, y) << n;
        EXPECT_EQ(gm, m) << n;
        EXPECT_EQ(gd, d) << n;
        EXPECT_EQ(serial_from_ymd(y, m, d), static_cast<double>(n));
        EXPECT_EQ(weekday_of_serial(n), w) << n;
    }
    // The script prints 3664 + 75 + 1 = 3740 rows; the bound catches output that broke off early.
    EXPECT_GT(rows, 3000);
}

TEST(DateKernels, SerialSystemFixedPoints) {
    struct Case { int64_t y; int32_t m, d; double serial; };
    const Case cases[] = {
        {1900, 1, 1, 2}, {1900, 3, 1, 61}, {1970, 1, 1, 25569}, {1899, 12, 30, 0},
        {2024, 3, 0, 45351},    // day 0: 29 February 2024
        {2024, 1, 32, 45323},   // runs into February
        {1900, 2, 29, 61},      // 1900 has no 29 February: it is 1 March
    };
    for (const Case& c : cases) EXPECT_EQ(ymd(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;

    int64_t y = 0;
    int32_t m = 0, d = 0;
    ASSERT_TRUE(ymd_from_serial(60.75, y, m, d));
    // Packs the date into one number so that a single comparison covers year, month and day: 1900
    // * 10000 + 2 * 100 + 28.
    EXPECT_EQ(y * 10000 + m * 100 + d, 19000228);
    ASSERT_TRUE(ymd_from_serial(-0.5, y, m, d));  // floor: 29 December 1899
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
}

TEST(DateKernels, HugeSerialsAndYearsAreRefused) {
    // The 7 is a marker: a refused serial must leave the year as it was.
    int64_t y = 7;
    int32_t m = 7, d = 7;
    // 9007199254740994 is 2^53 + 2, the next double after 2^53, where doubles stop holding every
    // whole number. NaN compares false with everything, so the range test has to refuse it too.
    for (double bad : {1e300, -1e300, 9007199254740994.0, std::nan(""), HUGE_VAL}) {
        EXPECT_FALSE(ymd_from_serial(bad, y, m, d)) << bad;
        EXPECT_EQ(y, 7);
    }
    // The limits themselves still convert, on both sides.
    EXPECT_TRUE(ymd_from_serial(kMaxSerial, y, m, d));
    EXPECT_TRUE(ymd_from_serial(-kMaxSerial, y, m, d));
    double s = 0;
    EXPECT_FALSE(checked_serial_from_ymd(kMaxYear + 1, 1, 1, s));
    // The month must lie in 1 to 12, but the day may run over: day 0 of February 2024, below, is
    // 31 January, 45322.
    EXPECT_FALSE(checked_serial_from_ymd(2000, 13, 1, s));
    EXPECT_FALSE(checked_serial_from_ymd(2000, 1, INT64_MAX, s));
    EXPECT_TRUE(checked_serial_from_ymd(2024, 2, 0, s));
    EXPECT_EQ(s, 45322);
    // Adding this count to a month number would overflow int64_t, so it has to be refused before
    // the sum is formed.
    EXPECT_FALSE(shift_months(2024, 1, 1, INT64_MAX, s));
    EXPECT_FALSE(shift_months(kMaxYear, 12, 1, 1, s));
}

// The month moves first and the day is then cut to the length of the new month: 13 months before
// 31 March 2024 is February 2023, so the day becomes 28. The last case goes from January of year
// -1 to December of year -2, which needs a month division that rounds down below zero.
TEST(DateKernels, ShiftMonthsClampsTheDay) {
    struct Case { int64_t y; int32_t m, d; int64_t k; double expected; };
    const Case cases[] = {
        {2024, 1, 31, 1, ymd(2024, 2, 29)},
        {2023, 1, 31, 1, ymd(2023, 2, 28)},
        {2024, 3, 15, -3, ymd(2023, 12, 15)},
        {2024, 3, 31, -13, ymd(2023, 2, 28)},
        {2024, 12, 31, 14, ymd(2026, 2, 28)},
        {-1, 1, 15, -1, ymd(-2, 12, 15)},
    };
    for (const Case& c : cases) {
        double s = -1;
        ASSERT_TRUE(shift_months(c.y, c.m, c.d, c.k, s));
        EXPECT_EQ(s, c.expected) << c.y << "-" << c.m << "-" << c.d << " " << c.k;
    }
}

TEST(DateKernels, ThirtyThreeSixtyRules) {
    EXPECT_TRUE(is_last_day_of_february(2023, 2, 28));
    EXPECT_FALSE(is_last_day_of_february(2024, 2, 28));
    EXPECT_TRUE(is_last_day_of_february(2024, 2, 29));
    // 1900 is divisible by 100 but not by 400, so its February ends on the 28th.
    EXPECT_TRUE(is_last_day_of_february(1900, 2, 28));
    // The US rule counts a start on the last day of February as day 30, and an end of 31 as 30
    // only after a start of 30 or 31. The European rule turns 31 into 30 at either end and leaves
    // February alone. From 28 February to 31 March 2023 that gives 60 - 30 = 30 against 60 - 28 =
    // 32. Reversed dates give a negative count.
    struct Case { Days360Dates dates; int64_t us, european; };
    const Case cases[] = {
        {{2023, 2, 28, 2023, 3, 31}, 30, 32},   // February rule, then end 31 after start 30
        {{2024, 2, 29, 2025, 2, 28}, 360, 359}, // both ends on the last day of February
        {{2023, 1, 31, 2023, 3, 31}, 60, 60},
        {{2023, 1, 30, 2023, 2, 28}, 28, 28},
        {{2023, 3, 15, 2023, 3, 31}, 16, 15},   // end 31 kept after start 15 (US)
        {{2023, 3, 31, 2023, 1, 31}, -60, -60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(days360_between(c.dates, false), c.us) << c.dates.start_month << "/" << c.dates.start_day;
        EXPECT_EQ(days360_between(c.dates, true), c.european) << c.dates.start_month << "/" << c.dates.start_day;
    }
}

TEST(DateKernels, YearFractionByBasis) {
    // These dates are 59 calendar days apart but 60 by the 30/360 rules, so the result shows which
    // day count a basis uses.
    const double jan31 = ymd(2023, 1, 31), mar31 = ymd(2023, 3, 31);
    EXPECT_DOUBLE_EQ(basis_year_fraction(0, jan31, mar31), 60.0 / 360);
    EXPECT_DOUBLE_EQ(basis_year_fraction(4, jan31, mar31), 60.0 / 360);
    EXPECT_DOUBLE_EQ(basis_year_fraction(1, jan31, mar31), 59.0 / 365);
    EXPECT_DOUBLE_EQ(basis_year_fraction(2, jan31, mar31), 59.0 / 360);
    EXPECT_DOUBLE_EQ(basis_year_fraction(3, jan31, mar31), 59.0 / 365);
    // An unknown basis counts like basis 3 here. YEARFRAC is stricter and gives #NUM! for 5.
    EXPECT_DOUBLE_EQ(basis_year_fraction(9, jan31, mar31), 59.0 / 365);
    EXPECT_DOUBLE_EQ(basis_year_fraction(1, ymd(2024, 1, 1), ymd(2024, 7, 1)), 182.0 / 366);
    // The 0.9 is dropped before subtracting, otherwise the count would be 59.9. The sign follows
    // the order of the dates.
    EXPECT_DOUBLE_EQ(basis_year_fraction(2, mar31 + 0.9, jan31), -59.0 / 360);
    // No February rule in basis 0: 28 February to 31 March is 33 days (end 31 kept).
    EXPECT_DOUBLE_EQ(basis_year_fraction(0, ymd(2023, 2, 28), mar31), 33.0 / 360);
    // Basis 0 turns an end of 31 into 30 only after a start of 30 (or 31); basis 4 always.
    EXPECT_DOUBLE_EQ(basis_year_fraction(0, ymd(2023, 3, 15), mar31), 16.0 / 360);
    EXPECT_DOUBLE_EQ(basis_year_fraction(4, ymd(2023, 3, 15), mar31), 15.0 / 360);
    // There is no success flag to return, so NaN reports a date that cannot be converted.
    EXPECT_TRUE(std::isnan(basis_year_fraction(0, 1e300, 1)));
}

TEST(DateKernels, WeekendsAndHolidays) {
    // 16 March 2024 is a Saturday, 17 a Sunday, 18 a Monday.
    EXPECT_TRUE(is_weekend(45367));
    EXPECT_TRUE(is_weekend(45368));
    EXPECT_FALSE(is_weekend(45369));
    EXPECT_TRUE(is_weekend(0));  // 30 December 1899, a Saturday
    WeekendMask friday_only{};
    // Index 0 is Monday, so 4 is Friday, the weekday of 45366.
    friday_only[4] = true;
    EXPECT_TRUE(is_weekend_serial(friday_only, 45366));
    EXPECT_FALSE(is_weekend_serial(friday_only, 45367));
    // Unsorted and with a duplicate, so a lookup that relied on a sorted list could miss an entry.
    const std::vector<int64_t> holidays = {5, 3, 5};
    EXPECT_TRUE(is_holiday(holidays, 3));
    EXPECT_TRUE(is_holiday_serial(holidays, 5));
    EXPECT_FALSE(is_holiday_serial(holidays, 4));
}

// The plain day-by-day walk the calendar's arithmetic must agree with.
int64_t walk_shift(const WeekendMask& mask, const std::vector<int64_t>& hol, int64_t d, int64_t n) {
    // The start day is not counted, and an n of 0 returns it even when it is a day off. The count
    // falls on working days only, so the mask must leave at least one of them or the walk would
    // not end.
    const int64_t step = n < 0 ? -1 : 1;
    for (int64_t k = n < 0 ? -n : n; k >= 1;) {
        d += step;
        if (!is_weekend_serial(mask, d) && !is_holiday_serial(hol, d)) --k;
    }
    return d;
}

// Both ends count, so a single working day gives 1; an end before the start gives 0.
int64_t walk_count(const WeekendMask& mask, const std::vector<int64_t>& hol, int64_t a, int64_t b) {
    int64_t n = 0;
    for (int64_t d = a; d <= b; ++d) n += !is_weekend_serial(mask, d) && !is_holiday_serial(hol, d);
    return n;
}

TEST(DateKernels, WorkCalendarMatchesADayLoop) {
    WeekendMask sat_sun{};
    sat_sun[5] = sat_sun[6] = true;
    WeekendMask sunday{};
    sunday[6] = true;
    WeekendMask six_off{true, true, true, false, true, true, true};  // Thursday only
    // Holidays: duplicates, weekend days, clusters, out of order.
    const std::vector<int64_t> holidays = {45369, 45366, 45369, 45367, 45370, 45371, 45372, 45373,
                                           44000, 46000, 45300, 45301, 45302, 45304, 43000};
    for (const WeekendMask& mask : {sat_sun, sunday, six_off}) {
        for (const std::vector<int64_t>& hol : {std::vector<int64_t>{}, holidays}) {
            const WorkCalendar cal(mask, hol);
            // The starts are a holiday (45366), a Saturday (45367), the day before a holiday
            // (43999), serial 0, and a negative serial, where a plain remainder by 7 could be
            // negative.
            for (int64_t start : {int64_t{45366}, int64_t{45367}, int64_t{43999}, int64_t{0}, int64_t{-3}}) {
                // The small counts cross the edges of one week, the large ones run over whole
                // clusters of holidays. With Thursday as the one working day, 3000 steps cover
                // about 21000 days.
                for (int64_t n : {0, 1, -1, 4, 5, 6, 7, -7, 13, 250, -250, 1500, -1500, 3000}) {
                    int64_t got = 0;
                    ASSERT_TRUE(cal.shift(start, n, got));
                    EXPECT_EQ(got, walk_shift(mask, hol, start, n)) << start << " " << n;
                }
                for (int64_t span : {0, 1, 6, 7, 8, 100, 2999}) {
                    // Both ends count, so a span of 0 checks one day and a span of 6 a full week.
                    EXPECT_EQ(cal.count_between(start, start + span), walk_count(mask, hol, start, start + span))
                        << start << " " << span;
                }
            }
        }
    }
}

TEST(DateKernels, WorkCalendarClosedFormOnHugeSpans) {
    WeekendMask sat_sun{};
    sat_sun[5] = sat_sun[6] = true;
    const WorkCalendar cal(sat_sun, {});
    int64_t out = 0;
    ASSERT_TRUE(cal.shift(0, 1000000000000LL, out));
    EXPECT_EQ(out, 1399999999999LL);
    // Both ends count, so these are 1e12 + 1 days: 142857142857 full weeks with five working days
    // each, and two days left over. As serial 0 is a Saturday, those two are a weekend and add
    // nothing.
    EXPECT_EQ(cal.count_between(0, 1000000000000LL), 714285714285LL);
    // 9e18 working days need 9e18 * 7 / 5 calendar days, more than int64_t can hold.
    EXPECT_FALSE(cal.shift(0, 9000000000000000000LL, out));
    // INT64_MIN has no positive counterpart, so it cannot simply be negated to walk backwards.
    EXPECT_FALSE(cal.shift(0, INT64_MIN, out));
    // Two days remain before the limit, but five working days take at least five.
    EXPECT_FALSE(cal.shift(kMaxSerialDays - 2, 5, out));
}

TEST(DateKernels, DateTexts) {
    struct Case { const char* text; bool ok; double serial; };
    const double feb15 = ymd(2024, 2, 15);
    // With dashes the year may come first or last; with slashes the month comes first. Two-digit
    // years split between 29, which becomes 2029, and 30, which becomes 1930. The day must exist
    // in its month, leap years included.
    const Case cases[] = {
        {"2024-02-15", true, feb15}, {"02/15/2024", true, feb15}, {"2-15-24", true, feb15},
        {"01-15-1999", true, ymd(1999, 1, 15)}, {"1-1-30", true, ymd(1930, 1, 1)},
        {"1-1-29", true, ymd(2029, 1, 1)}, {"2024/02/15", false, 0},  // month 2024
        {"2024-02-31", false, 0},  // no 31 February
        {"2023-02-29", false, 0}, {"2024-02-29", true, ymd(2024, 2, 29)},
        {"15-02-2024", false, 0}, {"2024-2-15x", false, 0}, {"2024-02-15 10:00", false, 0},
        {"2024--15", false, 0}, {"2024-02", false, 0}, {"1-2-3-4", false, 0}, {"", false, 0},
        {"1-1-99999999999", false, 0}, {"12-31-1899", true, 1}, {"0100-01-01", false, 0},
    };
    for (const Case& c : cases) {
        double s = -7;
        EXPECT_EQ(parse_date_text(c.text, s), c.ok) << c.text;
        // The serial is compared for accepted texts only; nothing is expected of it after a
        // refusal.
        if (c.ok) {
            EXPECT_EQ(s, c.serial) << c.text;
        }
    }
}

TEST(DateKernels, TimeTexts) {
    struct Case { const char* text; bool ok; double fraction; };
    // 12 AM is hour 0 and 12 PM stays 12. PM adds 12 to 10 but not to 13. Seconds are optional,
    // minutes are not, so a bare 10 is refused. Blanks may stand before AM or PM, but not in front
    // of the time.
    const Case cases[] = {
        {"10:30", true, 0.4375}, {"10:30 PM", true, 22.5 / 24}, {"10:30pm", true, 22.5 / 24},
        {"12:00 AM", true, 0}, {"12:15 PM", true, 12.25 / 24}, {"13:00 PM", true, 13.0 / 24},
        {"30:00 PM", false, 0}, {"24:00", false, 0}, {"10:60", false, 0}, {"10", false, 0},
        {" 10:30", false, 0}, {"7:5:3", true, (5 * 60 + 7 * 3600 + 3) / 86400.0},
        {"1:2:3:4", false, 0}, {"10::", false, 0}, {"PM", false, 0}, {"99999999999:00", false, 0},
        {"10:30   AM", true, 0.4375},
    };
    for (const Case& c : cases) {
        double f = -7;
        EXPECT_EQ(parse_time_text(c.text, f), c.ok) << c.text;
        if (c.ok) {
            // Fractions such as 13 / 24 have no exact binary form, so the comparison allows for
            // differences in the last bits.
            EXPECT_DOUBLE_EQ(f, c.fraction) << c.text;
        }
    }
}

}  // namespace date_kernels_cases
}  // namespace kestova::compute::internal

// Calendar kernels of the date, time and financial functions: serial numbers and year, month and
// day, month arithmetic, the 30/360 counts, year fractions by basis, weekends, holidays, the
// arithmetic working-day counts and the parsers of DATEVALUE and TIMEVALUE texts.
//
// Serial numbers count days from 30 December 1899 (serial 0) in the proleptic Gregorian calendar:
// 2 is 1 January 1900, 61 is 1 March 1900, and there is no 29 February 1900. The fraction is the
// time of day. serial_from_ymd and days_in_month live in formatting.hpp and are shared with the
// number formats; this header brings them along.
//
// Every kernel that takes a serial or a year works in 64 bits and refuses what it cannot hold:
// serials beyond +-kMaxSerial and years beyond +-kMaxYear, so nothing here overflows.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine.hpp"
#include "formatting.hpp"

namespace kestova::compute::internal {

// 2^53: the largest day count a double holds exactly. Serials beyond it are refused.
inline constexpr double kMaxSerial = 9007199254740992.0;
inline constexpr int64_t kMaxSerialDays = 9007199254740992LL;
// Years beyond every serial in range; their arithmetic stays far inside 64 bits.
inline constexpr int64_t kMaxYear = 25000000000000LL;

// True when x is finite and |floor(x)| <= kMaxSerial.
bool serial_in_range(double x);

// floor(x) as a 64-bit integer; false (out untouched) when x is not serial_in_range.
bool serial_day(double x, int64_t& out);

// serial_from_ymd after checking the year against +-kMaxYear and the month against 1..12;
// the day is added as it is (day 0 is the last day of the month before).
bool checked_serial_from_ymd(int64_t year, int32_t month, int64_t day, double& out);

// The date of floor(serial). False (outputs untouched) when the serial is not serial_in_range.
bool ymd_from_serial(double serial, int64_t& year, int32_t& month, int32_t& day);

// Gregorian leap year.
inline bool leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// a / b rounded toward minus infinity (b != 0).
inline int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Weekday of an integral serial, 0 Sunday .. 6 Saturday (serial 25569, 1 January 1970, is 4).
int32_t weekday_of_serial(int64_t n);

// Month 2 and day 29 in a leap year, or 28 in any other year.
bool is_last_day_of_february(int64_t year, int32_t month, int32_t day);

// The date `months` months later (earlier when negative), the day clamped to the length of the
// target month. False when the target year is beyond +-kMaxYear.
bool shift_months(int64_t year, int32_t month, int32_t day, int64_t months, double& serial);

// Two dates split into year, month and day for the 30/360 counts.
struct Days360Dates {
    int64_t start_year = 0;
    int32_t start_month = 1;
    int32_t start_day = 1;
    int64_t end_year = 0;
    int32_t end_month = 1;
    int32_t end_day = 1;
};

// Days between two dates under 30/360. European: a day 31 becomes 30 on both sides. US: a start
// on the last day of February becomes 30, and so does an end on the last day of February after
// such a start; then an end of 31 becomes 30 when the start day is 30 or 31, and a start of 31
// becomes 30.
int64_t days360_between(const Days360Dates& dates, bool european);

// The year fraction between floor(start) and floor(end), negative when end is before start.
// Basis 0 and 4: 30/360 without a February rule (a start of 31 becomes 30; an end of 31 becomes
// 30 under basis 4 or after a start of 30). Basis 1: days / 366 when the start year is a leap
// year, else / 365. Basis 2: days / 360. Any other basis: days / 365. NaN when a serial is out
// of range.
double basis_year_fraction(int32_t basis, double start, double end);

// Flags for Monday (0) .. Sunday (6); a set flag is a day off.
using WeekendMask = std::array<bool, 7>;

// Saturday or Sunday.
bool is_weekend(int64_t serial);
// The mask's flag for the serial's weekday.
bool is_weekend_serial(const WeekendMask& mask, int64_t serial);

// Linear searches of a holiday list (argument order, duplicates kept).
bool is_holiday(const std::vector<int64_t>& holidays, int64_t serial);
bool is_holiday_serial(const std::vector<int64_t>& holidays, int64_t serial);

// Appends the holidays of arguments first, first + 1, ...: reference arguments are read cell by
// cell, anything else is evaluated once (an array counts as one value). Only numbers (logicals
// included) are taken, floored; text, empty values, arrays, errors and numbers out of serial
// range are skipped.
void collect_holidays(Engine& e, const Args& args, size_t first, std::vector<int64_t>& holidays);

// A weekend mask and the holidays that fall on working days, sorted and without duplicates:
// what the working-day counts below need to skip whole weeks at once.
class WorkCalendar {
public:
    // The mask must leave at least one working day.
    WorkCalendar(const WeekendMask& weekend, std::vector<int64_t> holidays);

    bool is_working_day(int64_t serial) const;
    // Working days in [a, b] (0 when b < a).
    int64_t count_between(int64_t a, int64_t b) const;
    // The day reached by moving `days` working days from start (backwards when negative);
    // start itself when days is 0. False when the day lies beyond +-kMaxSerialDays.
    bool shift(int64_t start, int64_t days, int64_t& out) const;

private:
    // Holidays h with a <= h <= b.
    int64_t holidays_between(int64_t a, int64_t b) const;

    WeekendMask weekend_;
    int64_t per_week_ = 0;
    std::vector<int64_t> holidays_;
};

// The clock TODAY and NOW read: the system clock unless a test installs another; null puts
// the system clock back.
using WallClock = std::chrono::system_clock::time_point (*)();
void set_wall_clock(WallClock clock);
// The clock's present moment in local time (TZ honoured): the serial of the local date and
// the seconds since local midnight.
void local_now(double& day_serial, int32_t& seconds);

// A date text: digits in three parts separated by "-" or "/", nothing else. Year, month, day
// when the last separator is "-" and the first part has four characters, else month, day, year
// (a year below 100 is 2000 + year below 30, else 1900 + year). False for a month outside 1..12,
// a day the month does not have, or a serial below 0.
bool parse_date_text(const std::string& text, double& serial);

// A time text: two or three ":"-separated parts of digits (hours, minutes, seconds), optionally
// followed by blanks and AM or PM (any case). PM adds 12 to an hour below 12 and AM makes 12 0;
// an hour above 23 fails either way, as do minutes or seconds above 59. The fraction of a day.
bool parse_time_text(std::string text, double& fraction);

}  // namespace kestova::compute::internal

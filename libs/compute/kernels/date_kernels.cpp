// Calendar kernels: see date_kernels.hpp.
#include "kernels/date_kernels.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>

namespace kestova::compute::internal {

namespace {

// A run of digits as an int32; false for an empty run or a value beyond 32 bits.
bool part_to_int(const std::string& part, int64_t& out) {
    if (part.empty()) return false;
    int64_t v = 0;
    for (char c : part) {
        // The limit is tested after every digit, so v is at most 2147483647 before the next
        // multiplication and cannot overflow 64 bits, however long the run. Both parsers below
        // pass digits only, so the subtraction needs no check here.
        v = v * 10 + (c - '0');
        if (v > 2147483647) return false;
    }
    out = v;
    return true;
}

}  // namespace

bool serial_in_range(double x) {
    return std::isfinite(x) && std::fabs(std::floor(x)) <= kMaxSerial;
}

bool serial_day(double x, int64_t& out) {
    if (!serial_in_range(x)) return false;
    out = static_cast<int64_t>(std::floor(x));
    return true;
}

bool checked_serial_from_ymd(int64_t year, int32_t month, int64_t day, double& out) {
    if (year < -kMaxYear || year > kMaxYear || month < 1 || month > 12) return false;
    if (day < -kMaxSerialDays || day > kMaxSerialDays) return false;
    // The day is an offset from the first of the month, so it may run outside the month: March
    // 1900 with day 0 gives 61 - 1 = 60, which is 28 February.
    const double s = serial_from_ymd(year, month, 1) + static_cast<double>(day - 1);
    if (std::fabs(s) > kMaxSerial) return false;
    out = s;
    return true;
}

bool ymd_from_serial(double serial, int64_t& year, int32_t& month, int32_t& day) {
    int64_t n = 0;
    if (!serial_day(serial, n)) return false;
    // Counts from 1 March of year 0 instead, so that a leap day comes last in its year. The
    // calendar repeats every 146097 days (400 years), and floor_div keeps doe in 0..146096 for
    // negative serials too.
    const int64_t z = n + 693899;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - 146097 * era;
    // Takes out the leap days before dividing by 365. For serial 61, z is 693960, era 4 and doe
    // 109572, so yoe is (109572 - 75 + 3 - 0) / 365 = 300 and doy is 0: 1 March 1900.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // March to July span 153 days, and the pattern of month lengths then repeats, so this division
    // finds the month with 0 for March. January and February come out as 10 and 11 and belong to
    // the next civil year, hence the 1 added to the year below.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + 400 * era + (month <= 2 ? 1 : 0);
    return true;
}

int32_t weekday_of_serial(int64_t n) {
    // The remainder may be negative (-6..6). Adding 11, which is the Thursday of serial 25569 plus
    // one week, makes it positive: 25568 gives (-1 + 11) % 7 = 3, a Wednesday.
    return static_cast<int32_t>(((n - 25569) % 7 + 11) % 7);
}

bool is_last_day_of_february(int64_t year, int32_t month, int32_t day) {
    return month == 2 && day == (leap_year(year) ? 29 : 28);
}

bool shift_months(int64_t year, int32_t month, int32_t day, int64_t months, double& serial) {
    // Keep 12 * year + months inside 64 bits; anything this far out misses +-kMaxYear anyway.
    constexpr int64_t kMaxMonths = 12 * kMaxYear * 2;
    if (year < -kMaxYear || year > kMaxYear || months < -kMaxMonths || months > kMaxMonths) return false;
    const int64_t t = 12 * year + (month - 1) + months;
    int64_t q = t / 12;
    int64_t r = t - 12 * q;
    // Division truncates toward zero, so a negative t needs its remainder moved into 0..11.
    // January of year 0 less one month has t = -1, which becomes r = 11 and q = -1: December of
    // year -1.
    if (r < 0) {
        r += 12;
        q -= 1;
    }
    const auto target = static_cast<int32_t>(r + 1);
    if (q < -kMaxYear || q > kMaxYear) return false;
    const int32_t d = std::min(day, days_in_month(q, target));
    serial = serial_from_ymd(q, target, d);
    return true;
}

int64_t days360_between(const Days360Dates& dates, bool european) {
    int64_t d1 = dates.start_day;
    int64_t d2 = dates.end_day;
    if (european) {
        if (d1 == 31) d1 = 30;
        if (d2 == 31) d2 = 30;
    } else {
        // Must come before the day-31 tests, which then see a start of 30. From 28 February to 31
        // March 2023 this gives 30 + 30 - 30 = 30 days, where the European branch gives 30 + 30 -
        // 28 = 32.
        if (is_last_day_of_february(dates.start_year, dates.start_month, dates.start_day)) {
            d1 = 30;
            if (is_last_day_of_february(dates.end_year, dates.end_month, dates.end_day)) d2 = 30;
        }
        if (d2 == 31 && (d1 == 30 || d1 == 31)) d2 = 30;
        if (d1 == 31) d1 = 30;
    }
    return ((dates.end_year - dates.start_year) * 12 + dates.end_month - dates.start_month) * 30 + d2 - d1;
}

double basis_year_fraction(int32_t basis, double start, double end) {
    int64_t a = 0, b = 0;
    if (!serial_day(start, a) || !serial_day(end, b)) return std::nan("");
    const auto days = static_cast<double>(b - a);
    int64_t y1 = 0, y2 = 0;
    int32_t m1 = 1, m2 = 1, d1 = 1, d2 = 1;
    // The results can be ignored because serial_day has already accepted both serials.
    ymd_from_serial(static_cast<double>(a), y1, m1, d1);
    ymd_from_serial(static_cast<double>(b), y2, m2, d2);
    switch (basis) {
        case 0:
        case 4: {
            if (d1 == 31) d1 = 30;
            if (d2 == 31 && (basis == 4 || d1 == 30)) d2 = 30;
            return static_cast<double>(((y2 - y1) * 12 + m2 - m1) * 30 + d2 - d1) / 360.0;
        }
        case 2: return days / 360.0;
        // Only the start year's length counts here, even for a span of several years;
        // year_fraction_by_basis averages the lengths instead, so the two can differ under basis
        // 1.
        case 1: return days / (leap_year(y1) ? 366.0 : 365.0);
        default: return days / 365.0;
    }
}

bool is_weekend(int64_t serial) {
    const int32_t w = weekday_of_serial(serial);
    return w == 0 || w == 6;
}

bool is_weekend_serial(const WeekendMask& mask, int64_t serial) {
    // Turns Sunday-first numbering into the mask's Monday-first one: Monday 1 becomes 0 and Sunday
    // 0 becomes 6.
    return mask[static_cast<size_t>((weekday_of_serial(serial) + 6) % 7)];
}

bool is_holiday(const std::vector<int64_t>& holidays, int64_t serial) {
    return std::find(holidays.begin(), holidays.end(), serial) != holidays.end();
}

bool is_holiday_serial(const std::vector<int64_t>& holidays, int64_t serial) {
    for (int64_t h : holidays)
        if (h == serial) return true;
    return false;
}

void collect_holidays(Engine& e, const Args& args, size_t first, std::vector<int64_t>& holidays) {
    auto take = [&holidays](const Value& v) {
        int64_t n = 0;
        if (v.is_number() && serial_day(v.num, n)) holidays.push_back(n);
    };
    for (size_t i = first; i < arg_count(args); ++i) {
        const TokenVector& arg = args[i];
        if (is_single_reference(arg) || is_simple_range(arg)) {
            std::vector<Value> cells;
            // When the cells cannot be read, control falls through and the argument is evaluated
            // as a single value.
            if (e.range_values(arg, cells)) {
                for (const Value& v : cells) take(v);
                continue;
            }
        }
        take(e.eval_arg(arg));
    }
}

WorkCalendar::WorkCalendar(const WeekendMask& weekend, std::vector<int64_t> holidays)
    : weekend_(weekend), holidays_(std::move(holidays)) {
    for (bool off : weekend_) per_week_ += off ? 0 : 1;
    // count_between subtracts holidays from a count that already leaves out weekends, so a holiday
    // on a day off would be subtracted twice if it stayed. Sorting must precede unique, and the
    // binary searches rely on it.
    holidays_.erase(std::remove_if(holidays_.begin(), holidays_.end(),
                                   [this](int64_t h) { return is_weekend_serial(weekend_, h); }),
                    holidays_.end());
    std::sort(holidays_.begin(), holidays_.end());
    holidays_.erase(std::unique(holidays_.begin(), holidays_.end()), holidays_.end());
}

bool WorkCalendar::is_working_day(int64_t serial) const {
    return !is_weekend_serial(weekend_, serial) &&
           !std::binary_search(holidays_.begin(), holidays_.end(), serial);
}

int64_t WorkCalendar::holidays_between(int64_t a, int64_t b) const {
    if (b < a) return 0;
    const auto lo = std::lower_bound(holidays_.begin(), holidays_.end(), a);
    const auto hi = std::upper_bound(lo, holidays_.end(), b);
    return hi - lo;
}

int64_t WorkCalendar::count_between(int64_t a, int64_t b) const {
    if (b < a) return 0;
    const int64_t span = b - a + 1;
    // Any seven consecutive days hold per_week_ working days, so only the last span % 7 days are
    // tested singly. With Saturday and Sunday off, serials 2 to 11 (Monday to Wednesday of the
    // next week) give 5 + 3 = 8 before holidays.
    int64_t count = span / 7 * per_week_;
    for (int64_t d = a + span / 7 * 7; d <= b; ++d) count += is_weekend_serial(weekend_, d) ? 0 : 1;
    return count - holidays_between(a, b);
}

bool WorkCalendar::shift(int64_t start, int64_t days, int64_t& out) const {
    // Also guards the division by per_week_ below.
    if (per_week_ == 0) return false;
    const int64_t step = days < 0 ? -1 : 1;
    // |days| <= 2^63 - 1 here and start within +-2^53 keeps every step below inside 64 bits as
    // long as we stop once the day leaves the serial range.
    uint64_t left = days < 0 ? 0 - static_cast<uint64_t>(days) : static_cast<uint64_t>(days);
    int64_t d = start;
    while (left > 0) {
        if (d > kMaxSerialDays || d < -kMaxSerialDays) return false;
        // Skip whole weeks but never the last working day, so the walk below ends on one; the
        // holidays inside the skipped weeks are worked off afterwards.
        const uint64_t weeks = (left - 1) / static_cast<uint64_t>(per_week_);
        if (weeks > 0) {
            // This many weeks crosses the whole serial range, so a capped jump always lands
            // outside it. At least one day is still left after any jump, so the loop runs again
            // and its range check refuses the result.
            const uint64_t reach = static_cast<uint64_t>(kMaxSerialDays) * 2 / 7 + 1;
            const auto w = static_cast<int64_t>(std::min(weeks, reach));
            const int64_t next = d + step * 7 * w;
            const int64_t skipped = step > 0 ? holidays_between(d + 1, next) : holidays_between(next, d - 1);
            // Holidays passed over do not count as moved. For 10 days, a five-day week and one
            // holiday in the first week, left goes from 10 to 6, then a second jump without
            // holidays leaves 1 for the walk.
            left -= static_cast<uint64_t>(w * per_week_ - skipped);
            d = next;
            continue;
        }
        d += step;
        if (is_working_day(d)) --left;
    }
    // The last single step is taken after the check at the top of the loop, so the final day needs
    // its own.
    if (d > kMaxSerialDays || d < -kMaxSerialDays) return false;
    out = d;
    return true;
}

namespace {

std::atomic<WallClock> g_clock{nullptr};

}  // namespace

void set_wall_clock(WallClock clock) { g_clock.store(clock); }

void local_now(double& day_serial, int32_t& seconds) {
    // Loaded once, so the null test and the call use the same pointer even if set_wall_clock runs
    // in between.
    const WallClock clock = g_clock.load();
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    {
        // The C library's time-zone state is process-wide; one reader at a time.
        static std::mutex zone_mutex;
        std::lock_guard<std::mutex> lock(zone_mutex);
        tzset();  // pick up a TZ changed since the last call
        localtime_r(&t, &local);
    }
    day_serial = serial_from_ymd(static_cast<int64_t>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second (60) is held at 59, so the result stays below 86400.
    seconds = local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
}

bool parse_date_text(const std::string& text, double& serial) {
    std::vector<std::string> parts(1);
    char last_sep = 0;
    for (char c : text) {
        if (c == '-' || c == '/') {
            last_sep = c;
            parts.emplace_back();
            if (parts.size() > 3) return false;
        } else if (is_ascii_digit(static_cast<unsigned char>(c))) {
            parts.back() += c;
        } else {
            return false;
        }
    }
    if (parts.size() != 3) return false;
    int64_t v[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!part_to_int(parts[i], v[i])) return false;
    int64_t year = 0, month = 0, day = 0;
    if (last_sep == '-' && parts[0].size() == 4) {
        year = v[0];
        month = v[1];
        day = v[2];
    } else {
        month = v[0];
        day = v[1];
        year = v[2];
        // 29 becomes 2029 and 30 becomes 1930. A year-first text is not expanded, so 0029 stays
        // year 29 and is refused below for its negative serial.
        if (year < 100) year += year < 30 ? 2000 : 1900;
    }
    // The month is tested first because days_in_month is called with it.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, static_cast<int32_t>(month)))
        return false;
    const double s = serial_from_ymd(year, static_cast<int32_t>(month), static_cast<int32_t>(day));
    if (s < 0) return false;
    serial = s;
    return true;
}

bool parse_time_text(std::string text, double& fraction) {
    std::string upper = to_upper(text);
    bool pm = false, am = false;
    if (upper.size() >= 2 && upper.compare(upper.size() - 2, 2, "PM") == 0) pm = true;
    else if (upper.size() >= 2 && upper.compare(upper.size() - 2, 2, "AM") == 0) am = true;
    if (pm || am) upper.resize(upper.size() - 2);
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    std::vector<std::string> parts(1);
    for (char c : upper) {
        if (c == ':') {
            parts.emplace_back();
            if (parts.size() > 3) return false;
        } else if (is_ascii_digit(static_cast<unsigned char>(c))) {
            parts.back() += c;
        } else {
            return false;
        }
    }
    // Hours alone are not enough, so "5 PM" is refused; missing seconds stay 0.
    if (parts.size() < 2) return false;
    int64_t v[3] = {0, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i)
        if (!part_to_int(parts[i], v[i])) return false;
    int64_t hours = v[0];
    // "12:30 AM" gives 1800 / 86400, while 12 PM stays 12 and "13:00 PM" is accepted as 13.
    if (pm && hours < 12) hours += 12;
    else if (am && hours == 12) hours = 0;
    if (hours > 23 || v[1] > 59 || v[2] > 59) return false;
    fraction = static_cast<double>(v[1] * 60 + hours * 3600 + v[2]) / 86400.0;
    return true;
}

}  // namespace kestova::compute::internal

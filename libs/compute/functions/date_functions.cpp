// TODAY, NOW, DATE, YEAR, MONTH, DAY, WEEKDAY, EDATE, EOMONTH, TIME, HOUR, MINUTE, SECOND,
// DATEDIF, WEEKNUM, ISOWEEKNUM, WORKDAY, NETWORKDAYS and their .INTL forms, DAYS, DAYS360,
// YEARFRAC, DATEVALUE and TIMEVALUE. Every result is a plain number.
//
// Serials and years are held in 64 bits; a serial beyond +-2^53 or a year beyond the kernels'
// reach gives "#NUM!". The working-day functions skip whole weeks arithmetically and never split
// a serial into year, month and day.
#include <algorithm>
#include <cmath>

#include "functions/dispatcher.hpp"
#include "kernels/date_kernels.hpp"
#include "kernels/rounding_kernels.hpp"
#include "kernels/text_kernels.hpp"

namespace kestova::compute::internal {

namespace {

Value num(double x) { return make_number_value(x); }

// Year, month and day of a serial already checked to be >= 0; false beyond the kernels' range.
struct DateParts {
    int64_t y = 0;
    int32_t m = 1;
    int32_t d = 1;
};
bool split(double serial, DateParts& out) { return ymd_from_serial(serial, out.y, out.m, out.d); }

// Both names take the clock from one local_now call. NOW adds the seconds as a fraction of the
// day's 86400, so 21600 seconds (06:00) adds 0.25.
Value fn_today_now(Engine&, const std::string& name, const Args&) {
    double day = 0;
    int32_t seconds = 0;
    local_now(day, seconds);
    if (name == "TODAY") return num(day);
    return num(day + seconds / 86400.0);
}

// Builds the serial of the first of the month and adds the day as an offset, so days outside the
// month roll over: day 32 of January is 1 February and day 0 is the last day of the month before.
Value fn_date(Engine& e, const std::string&, const Args& args) {
    double year = 0, month = 0, day = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, year, err) || !e.arg_number(args, 1, 1, month, err) ||
        !e.arg_number(args, 2, 1, day, err))
        return err;
    int64_t y = whole_number_32(year);
    // Years 0 to 1899 count from 1900, so 24 becomes 1924. The test comes before the month carry,
    // so a carry that leads below 1900 is not shifted again.
    if (y >= 0 && y < 1900) y += 1900;
    // Month counts beyond this move the year past every serial the kernels hold.
    constexpr double kMaxMonths = 12.0 * static_cast<double>(kMaxYear);
    // Written as a negated <= so that NaN fails too; the cast to int64_t below needs a finite
    // value in range.
    if (!(std::fabs(month) <= kMaxMonths)) return num_error();
    const int64_t m0 = static_cast<int64_t>(month) - 1;
    // Division rounded down, so that months below 1 borrow whole years and m stays in 1 to 12.
    // Month 14 gives m0 = 13, carry 1, m = 2; month 0 gives m0 = -1, carry -1, m = 12 of the year
    // before.
    const int64_t carry = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    y += carry;
    const auto m = static_cast<int32_t>(m0 - 12 * carry + 1);
    double first = 0;
    if (!checked_serial_from_ymd(y, m, 1, first)) return num_error();
    const double serial = first + (day - 1);
    // The day offset has had no check of its own, so the sum is tested here; the negated
    // comparison also turns NaN into "#NUM!".
    if (!(serial >= 0) || !serial_in_range(serial)) return num_error();
    return num(serial);
}

Value fn_year_month_day(Engine& e, const std::string& name, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    DateParts d;
    if (x < 0 || !split(x, d)) return num_error();
    if (name == "YEAR") return num(static_cast<double>(d.y));
    return num(name == "MONTH" ? d.m : d.d);
}

// The serial is checked before the type argument is read, so an unusable serial gives "#NUM!" even
// when the type argument holds an error.
Value fn_weekday(Engine& e, const std::string&, const Args& args) {
    double x = 0, type = 1;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    int64_t n = 0;
    if (x < 0 || !serial_day(x, n)) return num_error();
    if (!e.arg_number(args, 1, 1, type, err)) return err;
    // w counts from Sunday = 0 to Saturday = 6; the branches below rotate it to the numbering
    // asked for.
    const int32_t w = weekday_of_serial(n);
    const int32_t t = whole_number_32(type);
    if (t == 1 || t == 17) return num(w + 1);
    if (t == 2 || t == 11) return num((w + 6) % 7 + 1);
    if (t == 3) return num((w + 6) % 7);
    // t - 10 is the weekday that counts as 1. Type 12 starts on Tuesday: w = 2 gives 1 and Monday,
    // w = 1, gives (1 - 2 + 7) % 7 + 1 = 7. The added 7 keeps the remainder from going negative.
    if (t >= 12 && t <= 16) return num((w - (t - 10) + 7) % 7 + 1);
    return num_error();
}

Value fn_edate_eomonth(Engine& e, const std::string& name, const Args& args) {
    double start = 0, months = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, start, err) || !e.arg_number(args, 1, 0, months, err)) return err;
    DateParts d;
    if (start < 0 || !split(start, d)) return num_error();
    // Clamping day 31 to the target month gives its last day.
    double serial = 0;
    if (!shift_months(d.y, d.m, name == "EOMONTH" ? 31 : d.d, whole_number_64(months), serial)) return num_error();
    if (serial < 0) return num_error();
    return num(serial);
}

Value fn_time(Engine& e, const std::string&, const Args& args) {
    double h = 0, m = 0, s = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, h, err) || !e.arg_number(args, 1, 0, m, err) || !e.arg_number(args, 2, 0, s, err))
        return err;
    const double t = (h * 3600 + m * 60 + s) / 86400;
    if (!std::isfinite(t)) return num_error();
    // Keeps only the part of a day, in whichever direction the arguments overflow: 27 hours is
    // 1.125 days and gives 0.125, while -6 hours gives 0.75. An infinite t has to be refused
    // first, since subtracting its floor would give NaN.
    return num(t - std::floor(t));
}

Value fn_hour_minute_second(Engine& e, const std::string& name, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    if (!std::isfinite(x)) return num_error();
    // All three functions derive from the same rounded second, so their results fit together. The
    // final remainder handles times that round up to midnight: 0.999999 of a day is 86399.9
    // seconds, rounds to 86400 and becomes 0, not hour 24.
    const auto s = static_cast<int64_t>(round_half_away_from_zero((x - std::floor(x)) * 86400)) % 86400;
    if (name == "HOUR") return num(static_cast<double>(s / 3600));
    if (name == "MINUTE") return num(static_cast<double>(s / 60 % 60));
    return num(static_cast<double>(s % 60));
}

// Compares the two dates field by field after requiring start <= end. The unit is read after the
// date checks and upper-cased, so "d" and "D" are the same; a text that matches no unit gives
// "#NUM!".
Value fn_datedif(Engine& e, const std::string&, const Args& args) {
    double start = 0, end = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, start, err) || !e.arg_number(args, 1, 0, end, err)) return err;
    DateParts a, b;
    if (start < 0 || end < 0 || start > end || !split(start, a) || !split(end, b)) return num_error();
    const Value unit_value = e.arg_value(args, 2);
    const std::string unit = to_upper(unit_value.to_text());
    if (unit == "D") return num(std::floor(end) - std::floor(start));
    // The year difference less one when the end has not yet reached the start's month and day: 15
    // March 2020 to 14 March 2024 is 4 - 1 = 3.
    if (unit == "Y") return num(static_cast<double>(b.y - a.y - ((b.m < a.m || (b.m == a.m && b.d < a.d)) ? 1 : 0)));
    if (unit == "M")
        return num(static_cast<double>((12 * b.y + b.m) - (12 * a.y + a.m) - (b.d < a.d ? 1 : 0)));
    if (unit == "MD") {
        int64_t r = b.d - a.d;
        // A negative difference borrows the length of the month before the end month, which for
        // January is December of the previous year. From 20 January to 10 March 2023: 10 - 20 + 28
        // = 18.
        if (r < 0) {
            const int64_t py = b.m == 1 ? b.y - 1 : b.y;
            const int32_t pm = b.m == 1 ? 12 : b.m - 1;
            r += days_in_month(py, pm);
        }
        return num(static_cast<double>(r));
    }
    if (unit == "YM") {
        // Whole months with the years left out, again less one for an unfinished month. From 15
        // November to 10 February: 2 - 11 - 1 = -10, and adding 12 gives 2.
        int64_t r = b.m - a.m - (b.d < a.d ? 1 : 0);
        if (r < 0) r += 12;
        return num(static_cast<double>(r));
    }
    if (unit == "YD") {
        const double sa = serial_from_ymd(a.y, a.m, a.d);
        // The end's month and day are placed in the start's year, or in the next one if they would
        // fall before the start. 15 November 2022 to 10 February 2025 is measured to 10 February
        // 2023, which gives 87.
        double sb = serial_from_ymd(a.y, b.m, b.d);
        if (sb < sa) sb = serial_from_ymd(a.y + 1, b.m, b.d);
        return num(std::floor(sb - sa));
    }
    return num_error();
}

// Needs both forms of the date: the day number n for the arithmetic and the split year to find 1
// January. ISOWEEKNUM is WEEKNUM with type 21, whatever the type argument says.
Value fn_weeknum(Engine& e, const std::string& name, const Args& args) {
    double x = 0, type = 1;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    int64_t n = 0;
    DateParts d;
    if (x < 0 || !serial_day(x, n) || !split(x, d)) return num_error();
    if (arg_count(args) >= 2 && !e.arg_number(args, 1, 1, type, err)) return err;
    const int32_t t = name == "ISOWEEKNUM" ? 21 : whole_number_32(type);
    if (t == 21) {
        // An ISO week belongs to the year that holds its Thursday, so the week is counted from
        // that Thursday's year and not from the date's own. Friday 1 January 2021 moves to 31
        // December 2020, 365 days after 1 January 2020, and 365 / 7 + 1 = 53.
        const int64_t thu = n - (weekday_of_serial(n) + 6) % 7 + 3;
        DateParts td;
        if (!split(static_cast<double>(thu), td)) return num_error();
        const auto jan1 = static_cast<int64_t>(serial_from_ymd(td.y, 1, 1));
        return num(static_cast<double>((thu - jan1) / 7 + 1));
    }
    // The weekday that starts a week, with Sunday as 0; -1 marks a type that is not supported.
    int32_t s = -1;
    if (t == 1 || t == 17) s = 0;
    else if (t == 2 || t == 11) s = 1;
    else if (t >= 12 && t <= 16) s = t - 10;
    if (s < 0) return num_error();
    const auto j = static_cast<int64_t>(serial_from_ymd(d.y, 1, 1));
    // Days from the start of the week that contains 1 January to 1 January itself; adding them
    // makes that partial week number 1. In 2024, 1 January is a Monday, so with weeks from Sunday
    // off = 1 and Sunday 7 January gives (6 + 1) / 7 + 1 = 2.
    const int64_t off = (weekday_of_serial(j) - s + 7) % 7;
    return num(static_cast<double>((n + off - j) / 7 + 1));
}

// The weekend argument of the .INTL forms; false with the error to return.
bool weekend_arg(Engine& e, const Args& args, WeekendMask& mask, Value& err) {
    // The mask runs from Monday at index 0 to Sunday at index 6, unlike weekday_of_serial, where
    // Sunday is 0. Without the argument the weekend is Saturday and Sunday.
    mask = WeekendMask{};
    if (arg_count(args) < 3) {
        mask[5] = mask[6] = true;
        return true;
    }
    const Value v = e.eval_arg(args[2]);
    if (v.is_error()) {
        err = v;
        return false;
    }
    // Text is read only as a seven-character pattern, Monday first, with 1 for a day off, and
    // never as a number: the text "1" gives "#VALUE!" while the number 1 is accepted.
    if (v.is_text()) {
        bool all = true;
        if (v.str.size() != 7) {
            err = Value::error("#VALUE!");
            return false;
        }
        for (size_t i = 0; i < 7; ++i) {
            if (v.str[i] != '0' && v.str[i] != '1') {
                err = Value::error("#VALUE!");
                return false;
            }
            mask[i] = v.str[i] == '1';
            all = all && mask[i];
        }
        // With every day off there would be no working day to count or to land on.
        if (all) {
            err = Value::error("#VALUE!");
            return false;
        }
        return true;
    }
    double x = 0;
    if (!to_number(v, x)) {
        err = Value::error("#VALUE!");
        return false;
    }
    const int32_t n = whole_number_32(x);
    if (n >= 1 && n <= 7) {
        // Codes 1 to 7 are pairs of adjacent days, starting with Saturday and Sunday: 1 sets
        // indexes 5 and 6, 2 sets 6 and 0, 7 sets 4 and 5.
        mask[static_cast<size_t>((n + 4) % 7)] = true;
        mask[static_cast<size_t>((n + 5) % 7)] = true;
    } else if (n >= 11 && n <= 17) {
        // Codes 11 to 17 are single days off from Sunday on: 11 gives index 6, 12 gives 0 (Monday)
        // and 17 gives 5.
        mask[static_cast<size_t>((n - 5) % 7)] = true;
    } else {
        err = num_error();
        return false;
    }
    return true;
}

// WORKDAY, NETWORKDAYS and the .INTL forms.
Value fn_working_days(Engine& e, const std::string& name, const Args& args) {
    const bool intl = name.size() > 5 && name.compare(name.size() - 5, 5, ".INTL") == 0;
    // Tests the start of the name, because NETWORKDAYS contains "WORKDAY" only further in.
    const bool workday = name.rfind("WORKDAY", 0) == 0;
    double first = 0, second = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, first, err) || !e.arg_number(args, 1, 0, second, err)) return err;
    WeekendMask mask{};
    mask[5] = mask[6] = true;
    if (intl && !weekend_arg(e, args, mask, err)) return err;
    std::vector<int64_t> holidays;
    // The .INTL forms have the weekend as their third argument, which moves the holidays one place
    // on.
    collect_holidays(e, args, intl ? 3 : 2, holidays);
    int64_t a = 0;
    if (!serial_day(first, a)) return num_error();
    // The calendar takes over the holiday list, so holidays must not be read after this line.
    const WorkCalendar calendar(mask, std::move(holidays));
    if (workday) {
        // A fractional day count is cut towards zero in both directions, so -1.5 moves back one
        // day. The range test that follows also stops NaN and infinity before the cast.
        const double days = std::trunc(second);
        if (!(std::fabs(days) <= kMaxSerial)) return num_error();
        int64_t out = 0;
        if (!calendar.shift(a, static_cast<int64_t>(days), out)) return num_error();
        return num(static_cast<double>(out));
    }
    int64_t b = 0;
    if (!serial_day(second, b)) return num_error();
    // With the dates in reverse order the same span is counted from the earlier day and the result
    // is negated.
    if (b < a) return num(-static_cast<double>(calendar.count_between(b, a)));
    return num(static_cast<double>(calendar.count_between(a, b)));
}

Value fn_days(Engine& e, const std::string&, const Args& args) {
    double end = 0, start = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, end, err) || !e.arg_number(args, 1, 0, start, err)) return err;
    // Each serial loses its time of day before the subtraction, so 2.9 to 3.1 is one day. An end
    // before the start gives a negative result.
    return num(std::floor(end) - std::floor(start));
}

Value fn_days360(Engine& e, const std::string&, const Args& args) {
    double start = 0, end = 0, method = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, start, err) || !e.arg_number(args, 1, 0, end, err)) return err;
    DateParts a, b;
    if (start < 0 || end < 0 || !split(start, a) || !split(end, b)) return num_error();
    if (!e.arg_number(args, 2, 0, method, err)) return err;
    int64_t d1 = a.d, d2 = b.d;
    if (method != 0) {  // European; NaN too
        if (d1 == 31) d1 = 30;
        if (d2 == 31) d2 = 30;
    } else {
        // Here the end's 31 becomes 30 only if the start is on day 30 or was just moved there, so
        // the start must be adjusted first. 15 January to 31 March gives 76 days, and 75 by the
        // European rule above.
        if (d1 == 31) d1 = 30;
        if (d2 == 31 && d1 == 30) d2 = 30;
    }
    return num(static_cast<double>((d2 + 30 * b.m + 360 * b.y) - (d1 + 30 * a.m + 360 * a.y)));
}

// Leap years in 1..y for y >= 0, counted the same way below 0 (floor divisions).
int64_t leaps_through(int64_t y) {
    auto fdiv = [](int64_t v, int64_t k) { return v >= 0 ? v / k : -((-v + k - 1) / k); };
    return fdiv(y, 4) - fdiv(y, 100) + fdiv(y, 400);
}

// Works on whole days and puts the dates in order first, so swapping the arguments does not change
// the result. Bases 0 and 4 use 30-day months, 2 and 3 divide the actual days by a fixed year, and
// basis 1 falls through to the year lengths worked out below.
Value fn_yearfrac(Engine& e, const std::string&, const Args& args) {
    double start = 0, end = 0, basis_arg = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, start, err) || !e.arg_number(args, 1, 0, end, err)) return err;
    int64_t a = 0, b = 0;
    if (start < 0 || end < 0 || !serial_day(start, a) || !serial_day(end, b)) return num_error();
    if (!e.arg_number(args, 2, 0, basis_arg, err)) return err;
    const int32_t basis = whole_number_32(basis_arg);
    if (basis < 0 || basis > 4) return num_error();
    if (b < a) std::swap(a, b);
    DateParts p, q;
    split(static_cast<double>(a), p);
    split(static_cast<double>(b), q);
    const auto days = static_cast<double>(b - a);
    if (basis == 0 || basis == 4) {
        const Days360Dates dates{p.y, p.m, p.d, q.y, q.m, q.d};
        return num(static_cast<double>(days360_between(dates, basis == 4)) / 360.0);
    }
    if (basis == 2) return num(days / 360.0);
    if (basis == 3) return num(days / 365.0);
    if (p.y == q.y) return num(days / (leap_year(p.y) ? 366.0 : 365.0));
    // Dates in adjacent years and at most one year apart: the divisor is 366 if a 29 February
    // falls in the span. From 1 July 2023 to 1 March 2024 it does, giving 244 / 366.
    if (q.y == p.y + 1 && (q.m < p.m || (q.m == p.m && q.d <= p.d))) {
        bool spans_leap_day = false;
        for (int64_t y : {p.y, q.y}) {
            if (!leap_year(y)) continue;
            const auto feb29 = static_cast<int64_t>(serial_from_ymd(y, 2, 29));
            if (a <= feb29 && feb29 < b) spans_leap_day = true;
        }
        return num(days / (spans_leap_day ? 366.0 : 365.0));
    }
    // Longer spans divide by the mean length of all calendar years touched, the first and last
    // counted in full. From 2019 to 2021 that is (3 * 365 + 1) / 3 = 365.33.
    const int64_t years = q.y - p.y + 1;
    const int64_t leaps = leaps_through(q.y) - leaps_through(p.y - 1);
    const double average = (365.0 * static_cast<double>(years) + static_cast<double>(leaps)) / static_cast<double>(years);
    return num(days / average);
}

Value fn_datevalue_timevalue(Engine& e, const std::string& name, const Args& args) {
    const Value v = e.arg_value(args, 0);
    if (v.is_error()) return v;
    std::string s = v.to_text();
    const size_t b = s.find_first_not_of(" \t");
    // Blank text ends here, because substr would throw on a start position of npos.
    if (b == std::string::npos) return Value::error("#VALUE!");
    s = s.substr(b, s.find_last_not_of(" \t") - b + 1);
    // Splits at the first blank into a date and a time. DATEVALUE looks only at the first piece,
    // so what follows the blank is neither used nor checked.
    const size_t blank = s.find(' ');
    const std::string date_part = blank == std::string::npos ? s : s.substr(0, blank);
    const std::string time_part = blank == std::string::npos ? std::string() : s.substr(blank + 1);
    if (name == "DATEVALUE") {
        double serial = 0;
        if (!parse_date_text(date_part, serial)) return Value::error("#VALUE!");
        return num(std::floor(serial));
    }
    double fraction = 0;
    // The whole text is tried first, since the split would cut a time that itself contains a
    // blank. Next comes the piece after the blank, for a date followed by a time, and last the
    // piece before it.
    if (parse_time_text(s, fraction) || (!time_part.empty() && parse_time_text(time_part, fraction)) ||
        parse_time_text(date_part, fraction))
        return num(fraction);
    return Value::error("#VALUE!");
}

}  // namespace

// Functions that serve several names branch on the name they receive, and the last case has no
// test of its own: NOW, DAY, EDATE, SECOND, WEEKNUM and TIMEVALUE are what remains. A further name
// added to one of them would act as that case unless it gets its own branch.
void register_date_functions(FunctionTable& table) {
    table.add("TODAY", fn_today_now);
    table.add("NOW", fn_today_now);
    table.add("DATE", fn_date);
    for (const char* n : {"YEAR", "MONTH", "DAY"}) table.add(n, fn_year_month_day);
    table.add("WEEKDAY", fn_weekday);
    table.add("EDATE", fn_edate_eomonth);
    table.add("EOMONTH", fn_edate_eomonth);
    table.add("TIME", fn_time);
    for (const char* n : {"HOUR", "MINUTE", "SECOND"}) table.add(n, fn_hour_minute_second);
    table.add("DATEDIF", fn_datedif);
    table.add("WEEKNUM", fn_weeknum);
    table.add("ISOWEEKNUM", fn_weeknum);
    for (const char* n : {"WORKDAY", "NETWORKDAYS", "WORKDAY.INTL", "NETWORKDAYS.INTL"}) table.add(n, fn_working_days);
    table.add("DAYS", fn_days);
    table.add("DAYS360", fn_days360);
    table.add("YEARFRAC", fn_yearfrac);
    table.add("DATEVALUE", fn_datevalue_timevalue);
    table.add("TIMEVALUE", fn_datevalue_timevalue);
}

}  // namespace kestova::compute::internal

/*
 * Turns date function calls into inclusive ranges of serial days and evaluates running totals
 * under such ranges. Apart from DATESBETWEEN, which takes its bounds from its arguments, a range
 * is anchored on the first and last date that the column shows under the current filters.
 * date_filter_for hands the range back for use as a filter argument, while the TOTAL functions add
 * it to a copy of the current filters and evaluate their expression there. Periods are passed
 * around as the letters D, M, Q and Y.
 */
#include "model/time_intelligence.hpp"

#include <cmath>
#include <limits>

#include "formatting.hpp"
#include "kernels/date_kernels.hpp"
#include "model/model_context.hpp"

namespace kestova::compute::internal {

namespace {

struct PeriodDate {
    // The year needs 64 bits: the 1e12 days that clamp_day lets through are about 2.7 billion
    // years, beyond the range of a 32-bit integer.
    int64_t year;
    int32_t month;
    int32_t day;
};

PeriodDate ymd_of(double serial) {
    PeriodDate out{};
    ymd_from_serial(std::floor(serial), out.year, out.month, out.day);
    return out;
}

// Serial days far outside the calendar are clamped so that the arithmetic stays defined.
double clamp_day(double x) {
    constexpr double kLimit = 1e12;
    // Written as a negated comparison so that NaN, for which any comparison is false, also ends at
    // the lower limit.
    if (!(x > -kLimit)) return -kLimit;
    return x < kLimit ? std::floor(x) : kLimit;
}

bool is_date_table_function(const std::string& upper) {
    for (const char* n : kDateTableFunctions)
        if (upper == n) return true;
    return false;
}

// The day after the last year end (month, day) on or before `max`. The day is not limited to
// the month: a year end of 2-30 is 1 March in a leap year.
double year_to_date_start(double max, int32_t month, int32_t day) {
    // With a year end of 6-30 and max on 15 March 2024, this year's end lies ahead, so the end of
    // 2023 is used and the start is 1 July 2023. A max on 30 June 2024 itself still belongs to the
    // year it closes and gives the same start.
    const int64_t y = ymd_of(max).year;
    double end = serial_from_ymd(y, month, day);
    if (max <= end) end = serial_from_ymd(y - 1, month, day);
    return end + 1;
}

}  // namespace

// date_filter_for treats a listed name that it does not test for as DATEADD, so a name added here
// needs its own branch there.
const char* const kDateTableFunctions[14] = {
    "DATESYTD",        "DATESMTD",    "DATESQTD",      "DATESBETWEEN",  "SAMEPERIODLASTYEAR",
    "DATEADD",         "PREVIOUSYEAR", "NEXTYEAR",     "PREVIOUSQUARTER", "NEXTQUARTER",
    "PREVIOUSMONTH",   "NEXTMONTH",   "PREVIOUSDAY",   "NEXTDAY"};

std::pair<double, double> period_bounds(double x, char unit) {
    const double n = clamp_day(x);
    if (unit == 'D') return {n, n};
    const PeriodDate d = ymd_of(n);
    int32_t first_month = d.month, last_month = d.month;
    if (unit == 'Q') {
        // Integer division finds the quarter: for August, (8 - 1) / 3 * 3 + 1 = 7, so the quarter
        // runs from month 7 to month 9.
        first_month = (d.month - 1) / 3 * 3 + 1;
        last_month = first_month + 2;
    } else if (unit == 'Y') {
        first_month = 1;
        last_month = 12;
    }
    return {serial_from_ymd(d.year, first_month, 1),
            serial_from_ymd(d.year, last_month, days_in_month(d.year, last_month))};
}

// Days are added directly; the other units become a number of months, computed in 64 bits so that
// 12 times a large count does not overflow.
double shift_date(double x, int32_t n, char unit) {
    const double day = clamp_day(x);
    if (unit == 'D') return day + n;
    const int64_t months = unit == 'Q' ? 3 * static_cast<int64_t>(n) : unit == 'Y' ? 12 * static_cast<int64_t>(n) : n;
    const PeriodDate d = ymd_of(day);
    // Year and month become one running month number, which makes year changes plain arithmetic.
    // January 2024 moved back by one month is 2024 * 12 + 0 - 1 = 24287, which splits into year
    // 2023 and month 12.
    const int64_t index = d.year * 12 + (d.month - 1) + months;
    // Integer division rounds toward zero, but a negative index has to round down to keep the
    // month within 1 to 12: index -1 gives year -1 and month 12.
    const int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int32_t month = static_cast<int32_t>(index - year * 12) + 1;
    const int32_t last = days_in_month(year, month);
    // The day is limited to the length of the new month, so 31 March 2024 moved back by one month
    // becomes 29 February.
    return serial_from_ymd(year, month, d.day > last ? last : d.day);
}

char interval_letter(const std::string& text) {
    const std::string u = to_upper(text);
    if (u == "YEAR") return 'Y';
    if (u == "QUARTER") return 'Q';
    if (u == "MONTH") return 'M';
    if (u == "DAY") return 'D';
    return 0;
}

// Reports like table_filter_arg: false with recognised unset means another kind of argument, false
// with recognised set means that error holds the reason. #VALUE! is set in advance, and the
// returns of the form "error = x, false" replace it with a more specific error.
bool date_filter_for(Engine& e, const TokenVector& arg, DateFilter& out, Value& error, bool& recognised) {
    recognised = false;
    if (arg.size() < 3 || arg[0].kind != TokKind::Name) return false;
    const std::string name = to_upper(arg[0].text);
    if (!is_date_table_function(name)) return false;
    recognised = true;
    error = Value::error("#VALUE!");
    Args inner;
    if (!inner_call_args(e, arg, inner)) return false;
    std::string table, column;
    if (inner.empty() || !e.column_arg(inner[0], table, column)) return false;
    out.column = column;

    if (name == "DATESBETWEEN") {
        if (inner.size() < 3) return false;
        const Value from = e.eval_arg(inner[1]);
        if (from.is_error()) return error = from, false;
        const Value to = e.eval_arg(inner[2]);
        if (to.is_error()) return error = to, false;
        double a = 0, b = 0;
        if (!to_number(from, a) || !to_number(to, b) || !std::isfinite(a) || !std::isfinite(b)) return false;
        out.start = std::floor(a);
        out.end = std::floor(b);
        // Reversed bounds are swapped, as a range whose start lies after its end would let no row
        // pass.
        if (out.start > out.end) std::swap(out.start, out.end);
        return true;
    }
    double min = 0, max = 0;
    if (!e.column_date_range(table, column, min, max)) return error = Value::error("#CALC!"), false;

    auto previous = [&](char unit) {
        // First moves the earliest date back by one unit, then widens it to the full period around
        // it: 15 March 2024 becomes 15 February and then 1 to 29 February. The counterpart below
        // starts from the latest date, so for a selection of January to March the neighbours are
        // December and April.
        const auto p = period_bounds(shift_date(min, -1, unit), unit);
        out.start = p.first;
        out.end = p.second;
    };
    auto next = [&](char unit) {
        const auto p = period_bounds(shift_date(max, 1, unit), unit);
        out.start = p.first;
        out.end = p.second;
    };
    if (name == "DATESYTD") {
        int32_t month = 12, day = 31;
        if (inner.size() >= 2) {
            int32_t m = 0, d = 0;
            // A year end that cannot be read leaves 31 December in force.
            if (parse_month_day(e.arg_text(inner, 1), m, d)) month = m, day = d;
        }
        out.start = year_to_date_start(max, month, day);
        out.end = max;
    } else if (name == "DATESMTD") {
        out.start = period_bounds(max, 'M').first;
        out.end = max;
    } else if (name == "DATESQTD") {
        out.start = period_bounds(max, 'Q').first;
        out.end = max;
    } else if (name == "SAMEPERIODLASTYEAR") {
        // The two ends are moved separately and their days limited to the month, so 1 to 29
        // February 2024 becomes 1 to 28 February 2023.
        out.start = shift_date(min, -1, 'Y');
        out.end = shift_date(max, -1, 'Y');
    } else if (name == "PREVIOUSDAY") {
        out.start = out.end = min - 1;
    } else if (name == "NEXTDAY") {
        out.start = out.end = max + 1;
    } else if (name == "PREVIOUSMONTH") {
        previous('M');
    } else if (name == "PREVIOUSQUARTER") {
        previous('Q');
    } else if (name == "PREVIOUSYEAR") {
        previous('Y');
    } else if (name == "NEXTMONTH") {
        next('M');
    } else if (name == "NEXTQUARTER") {
        next('Q');
    } else if (name == "NEXTYEAR") {
        next('Y');
    } else {  // DATEADD(dates, count, interval)
        if (inner.size() < 3) return false;
        const Value count = e.eval_arg(inner[1]);
        if (count.is_error()) return error = count, false;
        double k = 0;
        if (!to_number(count, k) || !std::isfinite(k)) return false;
        // A fractional count is cut toward zero, so 1.9 moves by 1 and -1.9 by -1. The range check
        // has to come before the casts below, because converting a double that does not fit into
        // int32_t is undefined.
        k = std::trunc(k);
        if (k > std::numeric_limits<int32_t>::max() || k < std::numeric_limits<int32_t>::min()) return false;
        std::string interval;
        // An interval written as a bare word or a string is taken from its token text, so MONTH
        // works without quotes and is not evaluated as a name. Other forms are evaluated to text.
        if (inner[2].size() == 1 && (inner[2][0].kind == TokKind::Name || inner[2][0].kind == TokKind::String))
            interval = inner[2][0].text;
        else
            interval = e.arg_text(inner, 2);
        const char unit = interval_letter(interval);
        if (unit == 0) return false;
        out.start = shift_date(min, static_cast<int32_t>(k), unit);
        out.end = shift_date(max, static_cast<int32_t>(k), unit);
    }
    return true;
}

namespace {

// Value pairs of a TOTAL function from argument `first` on, appended to `values`.
bool append_value_pairs(Engine& e, const Args& args, size_t first, size_t count, ValueFilterSet& values,
                        Value& error) {
    for (size_t i = first; i + 1 < count; i += 2) {
        std::string table, column;
        if (!value_pair_column_arg(args[i], table, column)) return error = Value::error("#VALUE!"), false;
        const Value v = e.eval_arg(args[i + 1]);
        if (v.is_error()) return error = v, false;
        values.items.push_back(ValueFilter{column, to_lower(v.to_text())});
    }
    return true;
}

Value total_under(Engine& e, const Args& args, size_t counted, DateFilter filter) {
    auto dates = copy_of(e.filters.date_filters);
    dates->items.push_back(std::move(filter));
    auto values = copy_of(e.filters.value_filters);
    Value error;
    // Two arguments are the expression and the dates, so a value pair can exist only from four on.
    // counted leaves out a trailing year end, which must not be read as part of a pair.
    if (counted >= 4 && !append_value_pairs(e, args, 2, counted, *values, error)) return error;
    FilterState context;
    context.value_filters = std::move(values);
    context.date_filters = std::move(dates);
    context.cleared_filters = e.filters.cleared_filters;
    context.row_predicates = e.filters.row_predicates;
    return e.eval_in_context(args[0], std::move(context));
}

}  // namespace

// Finds the year start that applies to the last visible date and evaluates the expression over the
// days from there to that date.
Value Engine::total_ytd(const Args& args) {
    if (!resolver) return Value::error("#NAME?");
    if (args.size() < 2) {
        fail("TOTALYTD needs (expr, dates)");
        return Value::error("#ERROR!");
    }
    if (depth >= kModelDepthLimit) return Value::error("#NUM!");
    std::string table, column;
    if (!column_arg(args[1], table, column)) return Value::error("#VALUE!");
    int32_t month = 12, day = 31;
    size_t counted = args.size();
    if (args.size() >= 3) {
        std::string t, c;
        // The last argument may be a year end or the value of a pair. It is taken as a year end
        // only if it is no column and reads as month and day: "6-30" is used and dropped from the
        // count, while "West" after a column stays for the pairs.
        if (!column_arg(args.back(), t, c)) {
            int32_t m = 0, d = 0;
            if (parse_month_day(arg_text(args, args.size() - 1), m, d)) {
                month = m;
                day = d;
                --counted;
            }
        }
    }
    double min = 0, max = 0;
    if (!column_date_range(table, column, min, max)) return Value::error("#CALC!");
    return total_under(*this, args, counted, DateFilter{column, year_to_date_start(max, month, day), max});
}

// The range runs from the first day of the period that contains the last visible date up to that
// date. With unit Q and a last date of 20 August it covers 1 July to 20 August, even if the dates
// begin earlier.
Value Engine::total_to_date(const Args& args, const std::string& name, char unit) {
    if (!resolver) return Value::error("#NAME?");
    if (args.size() < 2) {
        fail(name + " needs (expr, dates)");
        return Value::error("#ERROR!");
    }
    if (depth >= kModelDepthLimit) return Value::error("#NUM!");
    std::string table, column;
    if (!column_arg(args[1], table, column)) return Value::error("#VALUE!");
    double min = 0, max = 0;
    if (!column_date_range(table, column, min, max)) return Value::error("#CALC!");
    return total_under(*this, args, args.size(), DateFilter{column, period_bounds(max, unit).first, max});
}

}  // namespace kestova::compute::internal

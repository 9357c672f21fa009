/*
 * Converts between calendar dates, times, durations and day serials, and reads them from cell
 * text. The readers share read_digit_run, which moves a position through the stripped text, and
 * they check ranges only once the digits have been read. parse_typed_value picks a reader by kind
 * and turns its result into a canonical text and a serial. classify_temporal_text goes the other
 * way, finding the kind whose canonical text equals the given one. Nothing here keeps state
 * between calls.
 */
#include "dates.hpp"

#include <cmath>

#include "numbers.hpp"
#include "text_helpers.hpp"

namespace kestova::query {

// Century years are leap years only when 400 divides them: 2000 is one, 1900 is not.
bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t days_in_month(int64_t year, int32_t month) {
    static const int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

// Adds the lengths of the months before `month`, so 2024-03-01 gives 31 + 29 + 1 = 61. The day
// itself is not checked; callers pass a valid date.
int32_t day_of_year(int64_t year, int32_t month, int32_t day) {
    int32_t total = day;
    for (int32_t m = 1; m < month && m <= 12; ++m) total += days_in_month(year, m);
    return total;
}

// Counts the days of all full years before this one, then adds the day of the year and shifts the
// origin. For 1900-01-01, y is 1899 and the sum is 693135 + 474 - 18 + 4 + 1 - 693594 = 2. The
// plain divisions suit years from 1 up, which valid_date ensures for parsed dates.
int64_t date_serial(int64_t year, int32_t month, int32_t day) {
    const int64_t y = year - 1;
    return 365 * y + y / 4 - y / 100 + y / 400 + day_of_year(year, month, day) - 693594;
}

namespace {

// Rounds toward minus infinity, where the built-in division rounds toward zero: -1 by 4 gives -1,
// not 0. iso_weekday needs this when y drops below zero, as it does for January of year 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

int32_t iso_weekday(int64_t year, int32_t month, int32_t day) {
    static const int32_t offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12) return 0;
    // January and February count as part of the previous year, so that a leap day affects only the
    // dates after it. For 2024-01-01, y is 2023 and the sum is 2023 + 505 - 20 + 5 + 0 + 1 = 2514,
    // which leaves 1, a Monday.
    const int64_t y = month < 3 ? year - 1 : year;
    const int64_t sum = y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) + offsets[month - 1] + day;
    // The second remainder keeps the result in 0 to 6 for a negative sum too; 0 stands for Sunday
    // and is returned as 7.
    const int64_t w = ((sum % 7) + 7) % 7;
    return w == 0 ? 7 : static_cast<int32_t>(w);
}

namespace {

// A year has 53 ISO weeks when January 1 is a Thursday, or a Wednesday in a leap year. 2020 is a
// leap year that began on a Wednesday, so it has 53.
int32_t iso_weeks_in_year(int64_t year) {
    const int32_t jan1 = iso_weekday(year, 1, 1);
    return jan1 == 4 || (jan1 == 3 && is_leap_year(year)) ? 53 : 52;
}

}  // namespace

int32_t iso_week(int64_t year, int32_t month, int32_t day) {
    // A result outside the year's own weeks belongs to a neighbouring year. 2021-01-01, a Friday,
    // gives (1 - 5 + 10) / 7 = 0 and becomes week 53 of 2020. 2024-12-30, a Monday, gives (365 - 1
    // + 10) / 7 = 53, but 2024 has 52 weeks, so the answer is 1.
    const int32_t week = (day_of_year(year, month, day) - iso_weekday(year, month, day) + 10) / 7;
    if (week < 1) return iso_weeks_in_year(year - 1);
    if (week > iso_weeks_in_year(year)) return 1;
    return week;
}

namespace {

// A run of decimal digits: its value (which must fit in int32) and its length.
struct DigitRun {
    bool ok = false;
    int32_t value = 0;
    size_t count = 0;
};

DigitRun read_digit_run(std::string_view text, size_t& pos) {
    DigitRun run;
    int64_t value = 0;
    bool overflow = false;
    while (pos < text.size() && is_digit(static_cast<unsigned char>(text[pos]))) {
        // After an overflow the digits are still consumed and counted but no longer added up, so
        // the 64-bit value cannot overflow itself.
        if (!overflow) {
            value = value * 10 + (text[pos] - '0');
            overflow = value > 2147483647;
        }
        ++pos;
        ++run.count;
    }
    run.ok = run.count > 0 && !overflow;
    run.value = run.ok ? static_cast<int32_t>(value) : 0;
    return run;
}

bool is_separator(char c) { return c == '-' || c == '.' || c == '/'; }

// The date readers also strip line breaks. The time and duration readers do not, so a trailing LF
// makes those fail.
std::string_view strip(std::string_view text, bool lines_too) {
    auto blank = [lines_too](char c) { return c == ' ' || c == '\t' || (lines_too && (c == '\r' || c == '\n')); };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

bool valid_date(int64_t year, int32_t month, int32_t day) {
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

}  // namespace

// `ok` is set only at the very end, so each early return reports failure. The number fields may
// already be partly filled by then and mean nothing unless `ok` is true.
DateTimeParts query_parse_date(std::string_view input, bool day_first) {
    DateTimeParts parts;
    const std::string_view text = strip(input, true);
    size_t pos = 0;
    const DigitRun a = read_digit_run(text, pos);
    if (!a.ok || pos + 1 >= text.size() || !is_separator(text[pos])) return parts;
    const char sep = text[pos++];
    const DigitRun b = read_digit_run(text, pos);
    if (!b.ok || pos + 1 >= text.size() || text[pos] != sep) return parts;
    ++pos;
    const DigitRun c = read_digit_run(text, pos);
    if (!c.ok) return parts;
    // The count of digits, not the value, marks the year, so "0024" is a year and "24" is not. If
    // both outer groups have four digits, the first one wins.
    if (a.count == 4) {
        parts.year = a.value, parts.month = b.value, parts.day = c.value;
    } else if (c.count == 4) {
        parts.year = c.value;
        // "03/04/2024" is 3 April with day_first and 4 March without it.
        parts.day = day_first ? a.value : b.value;
        parts.month = day_first ? b.value : a.value;
    } else {
        return parts;
    }
    if (pos < text.size()) {
        const char t = text[pos];
        if (t != ' ' && t != 'T' && t != 't') return parts;
        ++pos;
        const DigitRun hour = read_digit_run(text, pos);
        if (!hour.ok) return parts;
        parts.hour = hour.value;
        // Minutes and seconds are optional, so "2024-03-05 7" reads as 07:00:00.
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            const DigitRun minute = read_digit_run(text, pos);
            if (!minute.ok) return parts;
            parts.minute = minute.value;
            if (pos < text.size() && text[pos] == ':') {
                ++pos;
                const DigitRun second = read_digit_run(text, pos);
                if (!second.ok) return parts;
                parts.second = second.value;
            }
        }
        if (parts.hour > 23 || parts.minute > 59 || parts.second > 59) return parts;
        // The fraction is skipped without rounding, and a "Z" is accepted without any shift of the
        // time.
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            while (pos < text.size() && is_digit(static_cast<unsigned char>(text[pos]))) ++pos;
        }
        if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) ++pos;
        if (pos != text.size()) return parts;
        parts.has_time = true;
    }
    parts.ok = valid_date(parts.year, parts.month, parts.day);
    if (!parts.ok) parts.has_time = false;
    return parts;
}

// The outputs are written only on success, so a caller's values survive a failed read.
bool parse_function_date(std::string_view input, int32_t& year, int32_t& month, int32_t& day) {
    const std::string_view text = strip(input, true);
    size_t pos = 0;
    const DigitRun y = read_digit_run(text, pos);
    if (!y.ok || y.count != 4 || pos >= text.size()) return false;
    const char sep = text[pos++];
    if (!is_separator(sep)) return false;
    const DigitRun m = read_digit_run(text, pos);
    if (!m.ok || pos + 1 >= text.size() || text[pos] != sep) return false;
    ++pos;
    const DigitRun d = read_digit_run(text, pos);
    if (!d.ok) return false;
    if (pos < text.size() && text[pos] != ' ' && text[pos] != 'T' && text[pos] != 't') return false;
    if (!valid_date(y.value, m.value, d.value)) return false;
    year = y.value, month = m.value, day = d.value;
    return true;
}

bool query_parse_time(std::string_view input, int32_t& hour, int32_t& minute, int32_t& second) {
    const std::string_view text = strip(input, false);
    size_t pos = 0;
    const DigitRun h = read_digit_run(text, pos);
    if (!h.ok || pos >= text.size() || text[pos] != ':') return false;
    ++pos;
    const DigitRun m = read_digit_run(text, pos);
    if (!m.ok) return false;
    int32_t s = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        const DigitRun sec = read_digit_run(text, pos);
        if (!sec.ok) return false;
        s = sec.value;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && is_digit(static_cast<unsigned char>(text[pos]))) ++pos;
    }
    // Ranges are tested last, on the complete time: 23:59:59 passes and 24:00 does not. The
    // outputs are written only after this.
    if (pos != text.size() || h.value > 23 || m.value > 59 || s > 59) return false;
    hour = h.value, minute = m.value, second = s;
    return true;
}

bool parse_duration_text(std::string_view input, double& days) {
    std::string_view text = strip(input, false);
    if (text.empty()) return false;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    const size_t colon = text.find(':');
    double value = 0;
    if (colon == std::string_view::npos) {
        const auto number = parse_number_strict(text);
        if (!number) return false;
        value = *number;
    } else {
        const size_t point = text.find('.');
        std::string_view time = text;
        int32_t whole = 0;
        // A point before the colon separates days from the time, while a later one starts a
        // fraction of the time. Hours stop at 23, so thirty hours must be written as "1.06:00".
        if (point != std::string_view::npos && point < colon) {
            size_t pos = 0;
            const DigitRun d = read_digit_run(text, pos);
            if (!d.ok || pos != point) return false;
            whole = d.value;
            time = text.substr(point + 1);
        }
        int32_t h = 0, m = 0, s = 0;
        if (!query_parse_time(time, h, m, s)) return false;
        value = whole + (h * 3600.0 + m * 60.0 + s) / 86400.0;
    }
    days = negative ? -value : value;
    return true;
}

// `canonical` and `serial` are written only when the text is accepted.
bool parse_typed_value(std::string_view text, int32_t kind, bool day_first, std::string& canonical, double& serial) {
    if (strip(text, true).empty()) return false;
    switch (kind) {
        case kTemporalDate:
        case kTemporalDateTime: {
            const DateTimeParts p = query_parse_date(text, day_first);
            if (!p.ok) return false;
            canonical = format_date_text(p.year, p.month, p.day);
            serial = static_cast<double>(date_serial(p.year, p.month, p.day));
            // For kTemporalDate a time in the text must still be readable but is then dropped.
            // "2024-03-05 18:00" gives 45356 as a date and 45356.75 as a date and time.
            if (kind == kTemporalDateTime) {
                canonical += ' ';
                canonical += format_time_text(p.hour, p.minute, p.second);
                serial += (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
            }
            return true;
        }
        case kTemporalTime: {
            int32_t h = 0, m = 0, s = 0;
            if (!query_parse_time(text, h, m, s)) return false;
            canonical = format_time_text(h, m, s);
            serial = (h * 3600.0 + m * 60.0 + s) / 86400.0;
            return true;
        }
        case kTemporalDuration: {
            double days = 0;
            if (!parse_duration_text(text, days)) return false;
            canonical = format_duration_text(days);
            serial = days;
            return true;
        }
        default: return false;
    }
}

int32_t classify_temporal_text(std::string_view text, bool day_first) {
    const bool space = text.find(' ') != std::string_view::npos;
    const size_t colon = text.find(':');
    const bool has_colon = colon != std::string_view::npos;
    const bool dash = text.find('-') != std::string_view::npos;
    const size_t point = text.find('.');
    // Being readable is not enough: the text must equal the canonical form exactly, so other
    // spellings of the same value are not classified.
    auto is_kind = [&](int32_t kind) {
        std::string canonical;
        double serial = 0;
        return parse_typed_value(text, kind, day_first, canonical, serial) && canonical == text;
    };
    // The character tests spare most texts a full parse and also settle overlaps. "06:00:00" could
    // be read as a duration as well, but without a point before the colon it is tried only as a
    // time.
    if (space && has_colon && is_kind(kTemporalDateTime)) return kTemporalDateTime;
    if (dash && !has_colon && is_kind(kTemporalDate)) return kTemporalDate;
    if (has_colon && point != std::string_view::npos && point < colon && !strip(text, true).empty() &&
        is_kind(kTemporalDuration))
        return kTemporalDuration;
    if (has_colon && !dash && !space && is_kind(kTemporalTime)) return kTemporalTime;
    return kTemporalNone;
}

}  // namespace kestova::query

// Dates typed as text: month/day/year and ISO forms of cell input, year-month-day of validation.
#include "formatting.hpp"
#include "value.hpp"

namespace kestova::compute::internal {

namespace {

// Reads dates typed as text and turns them into calendar parts or serials. The month/day/year and
// ISO readers are strict: digits and separators have to fill the whole text, and parse_input_date
// tries them in turn. parse_ymd_date scans more loosely, allowing blanks and a sign before each
// number and ignoring what follows the day. Each reader checks the day against the length of its
// month, so 30 February is refused rather than carried into March.
constexpr int64_t kMaxDatePart = 99999999;

// Days since 1 January 1970 of a proleptic Gregorian date (month 1..12, any day).
int64_t days_from_civil(int64_t y, int32_t m, int32_t d) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the counted year.
    y -= m <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // falls in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// A run of digits from i, at least one; false when its value passes kMaxDatePart.
bool read_digits(std::string_view s, size_t& i, int64_t& out) {
    const size_t start = i;
    int64_t v = 0;
    while (i < s.size() && is_ascii_digit(static_cast<unsigned char>(s[i]))) {
        v = v * 10 + (s[i] - '0');
        // Tested at each digit, so a long run cannot overflow v, and a year that passes fits the
        // int32_t it is later narrowed to.
        if (v > kMaxDatePart) return false;
        ++i;
    }
    out = v;
    return i > start;
}

bool three_parts(std::string_view s, char sep, int64_t& a, int64_t& b, int64_t& c) {
    size_t i = 0;
    if (!read_digits(s, i, a) || i >= s.size() || s[i] != sep) return false;
    ++i;
    if (!read_digits(s, i, b) || i >= s.size() || s[i] != sep) return false;
    ++i;
    return read_digits(s, i, c) && i == s.size();
}

bool valid_date(int64_t year, int64_t month, int64_t day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, static_cast<int32_t>(month));
}

bool c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A formatted-input integer of at most `width` characters (sign included) after blanks.
bool scan_int(const std::string& s, size_t& i, size_t width, int64_t& out) {
    while (i < s.size() && c_space(s[i])) ++i;
    // The sign uses up width but the blanks before it do not: with width 2, "-12" reads as -1 and
    // leaves the 2.
    size_t used = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
        ++used;
    }
    int64_t v = 0;
    size_t digits = 0;
    while (used < width && i < s.size() && is_ascii_digit(static_cast<unsigned char>(s[i]))) {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++used;
        ++digits;
    }
    if (digits == 0) return false;
    out = negative ? -v : v;
    return true;
}

bool year_month_day_date(int64_t y, int64_t m, int64_t d, int32_t& year, int32_t& month, int32_t& day) {
    if (!valid_date(y, m, d)) return false;
    year = static_cast<int32_t>(y);
    month = static_cast<int32_t>(m);
    day = static_cast<int32_t>(d);
    return true;
}

}  // namespace

int32_t days_in_month(int64_t year, int32_t month) {
    static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // With a length of 0 no day can pass for a month outside 1..12.
    if (month < 1 || month > 12) return 0;
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return days[month - 1];
}

double serial_from_ymd(int64_t year, int32_t month, int32_t day) {
    // The day is added apart from the month, so one outside the month runs on: day 0 of March 2024
    // is 29 February.
    return static_cast<double>(days_from_civil(year, month, 1) + 25569 + (static_cast<int64_t>(day) - 1));
}

bool parse_mdy_date(std::string_view text, char sep, int32_t& year, int32_t& month, int32_t& day) {
    int64_t first = 0, second = 0, y = 0;
    if (!three_parts(text, sep, first, second, y)) return false;
    int64_t m = first, d = second;
    // The first number is the month unless only the swap can work: 5/6 is 6 May and 13/5 is 13
    // May. 13/14 is left as it stands and fails as month 13.
    if (!(first < 13 || second > 12)) {
        m = second;
        d = first;
    }
    // Two-digit years split at 30: 29 becomes 2029 and 30 becomes 1930.
    if (y < 100) y += y < 30 ? 2000 : 1900;
    return year_month_day_date(y, m, d, year, month, day);
}

bool parse_iso_date(std::string_view text, int32_t& year, int32_t& month, int32_t& day) {
    int64_t y = 0, m = 0, d = 0;
    if (!three_parts(text, '-', y, m, d) || y < 100) return false;
    return year_month_day_date(y, m, d, year, month, day);
}

bool parse_ymd_date(const std::string& text, double& serial) {
    size_t i = 0;
    int64_t y = 0, m = 0, d = 0;
    auto separator = [&]() {
        // Each separator is tested by itself, so 2024-1/5 is accepted.
        if (i >= text.size() || (text[i] != '-' && text[i] != '/')) return false;
        ++i;
        return true;
    };
    if (!scan_int(text, i, 4, y) || !separator() || !scan_int(text, i, 2, m) || !separator() ||
        !scan_int(text, i, 2, d))
        return false;
    if (!valid_date(y, m, d)) return false;
    serial = serial_from_ymd(y, static_cast<int32_t>(m), static_cast<int32_t>(d));
    return true;
}

bool parse_input_date(std::string_view text, double& serial) {
    int32_t y = 0, m = 0, d = 0;
    // The dash form cannot take an ISO date first: a year of 100 or more lands in the month or day
    // and is refused, as 2024-01-05 is with day 2024.
    if (parse_mdy_date(text, '/', y, m, d) || parse_mdy_date(text, '-', y, m, d) || parse_iso_date(text, y, m, d)) {
        serial = serial_from_ymd(y, m, d);
        return true;
    }
    return false;
}

}  // namespace kestova::compute::internal

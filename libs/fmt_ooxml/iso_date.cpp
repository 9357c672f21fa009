/*
 * Reads ISO date text in one forward pass and turns it into a serial day number. The text position
 * moves through the digit groups of the date and the optional time, and the result is written only
 * after the ranges have been checked, so a failed parse leaves the caller's value untouched. The
 * calendar arithmetic then subtracts two day counts to move the origin to 1899-12-30.
 */
#include "iso_date.hpp"

#include <cstdint>

#include "ascii_class.hpp"

namespace kestova::ooxml {

namespace {

// Reads between `min` and `max` digits at `i`.
bool read_digits(std::string_view t, std::size_t& i, std::size_t min, std::size_t max, int& value) {
    const std::size_t start = i;
    value = 0;
    while (i < t.size() && i - start < max && is_digit(t[i])) value = value * 10 + (t[i++] - '0');
    return i - start >= min;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // Years start in March here, which puts the leap day at the end: 2024-01-15 is counted in year
    // 2023, with day-of-year (153 * 10 + 2) / 5 + 14 = 320.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

bool parse_iso_date(std::string_view t, double& serial) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    int year = 0, month = 0, day = 0;
    // The length test must come before t[i++], which would otherwise read past the end of a
    // cut-off text.
    if (!read_digits(t, i, 4, 4, year) || i >= t.size() || t[i++] != '-') return false;
    if (!read_digits(t, i, 1, 2, month) || i >= t.size() || t[i++] != '-') return false;
    if (!read_digits(t, i, 1, 2, day)) return false;
    int hour = 0, minute = 0;
    double second = 0;
    if (i < t.size() && (t[i] == 'T' || t[i] == 't' || t[i] == ' ')) {
        ++i;
        if (!read_digits(t, i, 1, 2, hour) || i >= t.size() || t[i++] != ':') return false;
        if (!read_digits(t, i, 1, 2, minute)) return false;
        if (i < t.size() && t[i] == ':') {
            ++i;
            int whole = 0;
            if (!read_digits(t, i, 1, 2, whole)) return false;
            second = whole;
            if (i < t.size() && t[i] == '.') {
                ++i;
                double scale = 0.1;
                while (i < t.size() && is_digit(t[i])) {
                    second += (t[i++] - '0') * scale;
                    scale /= 10;
                }
            }
        }
    }
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    if (hour > 23 || minute > 59 || second >= 60) return false;
    const int64_t days = days_from_civil(year, month, day) - days_from_civil(1899, 12, 30);
    // 2024-01-15T12:00:00 gives 45306 days plus 43200 / 86400, so 45306.5.
    serial = static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    return true;
}

}  // namespace kestova::ooxml

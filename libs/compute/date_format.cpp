// Date-time format codes over serial date-times.
#include <cmath>
#include <cstdint>
#include <limits>

#include "formatting.hpp"
#include "kernels/date_kernels.hpp"

namespace kestova::compute::internal {

namespace {

// Renders a serial date-time by walking a format code once from left to right. The serial is first
// split into whole days, which give the date and weekday, and rounded seconds, which give the
// clock. Quoted, escaped and bracketed pieces and the twelve-hour markers are taken before single
// letters, whose run length picks the form of a field. Two flags carried along the walk tell
// whether an hour or a second was just written, which helps decide if an m means minutes or
// months.
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

constexpr int64_t kUnixEpochSerial = 25569;  // 1 January 1970

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

struct Civil {
    int64_t year = 0;
    int32_t month = 1;  // 1..12
    int32_t day = 1;    // 1..31
};

// The width counts digits only, with the sign outside it: -5 at width 3 gives -005. Digits are
// gathered lowest first and then copied out backwards.
void append_int(std::string& out, int64_t v, int width) {
    char buf[24];
    int n = 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u > 0);
    while (n < width) buf[n++] = '0';
    if (v < 0) out += '-';
    while (n > 0) out += buf[--n];
}

// The word has to be given in lower case, since only the code's letters are folded.
bool starts_with_folded(const std::string& code, size_t i, const char* word) {
    for (size_t k = 0; word[k]; ++k) {
        if (i + k >= code.size() || lower(code[i + k]) != word[k]) return false;
    }
    return true;
}

// An a followed by m/pm or /p anywhere in the code, quoted text included.
bool has_twelve_hour_marker(const std::string& code) {
    for (size_t i = 0; i < code.size(); ++i)
        if (lower(code[i]) == 'a' && (starts_with_folded(code, i, "am/pm") || starts_with_folded(code, i, "a/p")))
            return true;
    return false;
}

// The bracketed text is one or more of a single h, m or s: that letter, else 0.
char elapsed_letter(const std::string& code, size_t open, size_t close) {
    if (close <= open + 1) return 0;
    const char first = lower(code[open + 1]);
    if (first != 'h' && first != 'm' && first != 's') return 0;
    for (size_t k = open + 1; k < close; ++k)
        if (lower(code[k]) != first) return 0;
    return first;
}

}  // namespace

std::string format_date_time(double serial, const std::string& code) {
    if (code.empty()) return std::string();
    if (!std::isfinite(serial)) return general_number_text(serial);
    // Rounding down keeps the time of day non-negative for negative serials: -0.25 is day -1 with
    // 64800 seconds, 18:00.
    const double floor_days = std::floor(serial);
    constexpr double kMinDays = std::numeric_limits<int32_t>::min();
    constexpr double kMaxDays = std::numeric_limits<int32_t>::max();
    // The extra day leaves room for the carry below when the seconds round up to midnight, so the
    // day number still fits 32 bits.
    if (floor_days < kMinDays || floor_days + 1 > kMaxDays) return general_number_text(serial);

    auto days = static_cast<int64_t>(floor_days);
    auto seconds = static_cast<int64_t>(std::round((serial - floor_days) * 86400.0));
    if (seconds >= 86400) {  // rounds to midnight: the next day at 0:00:00
        ++days;
        seconds = 0;
    }
    // Taken from the whole serial, so it keeps its sign and does not wrap at midnight: 1.5 is
    // 129600 seconds, which [h] shows as 36.
    const auto elapsed = static_cast<int64_t>(std::round(serial * 86400.0));
    Civil date;
    ymd_from_serial(static_cast<double>(days), date.year, date.month, date.day);  // days fit 32 bits
    // Day 25569 was a Thursday, index 4 of the day tables. The last + 7 and % 7 lift a negative
    // remainder into 0..6: five days earlier gives -5 + 4 = -1, then 6, Saturday.
    const int64_t weekday = (((days - kUnixEpochSerial) % 7 + 4) % 7 + 7) % 7;
    const int64_t hour = seconds / 3600;
    const int64_t minute = seconds / 60 % 60;
    const int64_t second = seconds % 60;
    const bool twelve = has_twelve_hour_marker(code);
    // On the twelve-hour clock both 0 and 12 show as 12.
    const int64_t shown_hour = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    // Found once, so that a [ after the last ] is known to be unclosed without a search to the end
    // each time.
    const size_t last_close = code.rfind(']');

    std::string out;
    out.reserve(code.size() + 16);
    bool after_hour = false, after_second = false;
    const size_t n = code.size();
    size_t i = 0;
    while (i < n) {
        const char c = code[i];
        // A quote with no partner runs to the end of the code. Quoted and escaped text leaves the
        // flags alone, so the m in h"x"m still means minutes.
        if (c == '"') {
            size_t j = i + 1;
            while (j < n && code[j] != '"') out += code[j++];
            i = j < n ? j + 1 : n;
            continue;
        }
        // A backslash that ends the code has nothing to escape and is copied as an ordinary
        // character below.
        if (c == '\\' && i + 1 < n) {
            out += code[i + 1];
            i += 2;
            continue;
        }
        if (c == '[') {
            const size_t close = last_close != std::string::npos && last_close > i ? code.find(']', i + 1)
                                                                                     : std::string::npos;
            if (close == std::string::npos) {
                out += c;
                ++i;
                continue;
            }
            const char letter = elapsed_letter(code, i, close);
            if (letter == 0) {
                // Other bracketed text is copied with its brackets, and the flags stay as they
                // were.
                out.append(code, i, close - i + 1);
            } else {
                const int64_t value = letter == 'h' ? elapsed / 3600 : letter == 'm' ? elapsed / 60 : elapsed;
                append_int(out, value, close - i - 1 >= 2 ? 2 : 1);
                after_hour = letter == 'h';
                after_second = letter == 's';
            }
            i = close + 1;
            continue;
        }
        // Tested before the single letters, or the m in the marker would be read as a month or
        // minute. The case of the first letter sets the case of the output.
        if (starts_with_folded(code, i, "am/pm")) {
            const bool upper = c == 'A';
            out += hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
            after_hour = after_second = false;
            i += 5;
            continue;
        }
        if (starts_with_folded(code, i, "a/p")) {
            const bool upper = c == 'A';
            out += hour < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
            after_hour = after_second = false;
            i += 3;
            continue;
        }
        const char letter = lower(c);
        if (letter == 'd' || letter == 'h' || letter == 'm' || letter == 's' || letter == 'y') {
            size_t run = 1;
            while (i + run < n && lower(code[i + run]) == letter) ++run;
            switch (letter) {
                case 'y':
                    if (run <= 2) append_int(out, date.year < 0 ? date.year % 100 + 100 : date.year % 100, 2);
                    else append_int(out, date.year, date.year < 0 ? 3 : 4);  // as %04lld
                    after_hour = after_second = false;
                    break;
                case 'd':
                    if (run <= 2) append_int(out, date.day, static_cast<int>(run));
                    else out += run == 3 ? kShortDays[weekday] : kLongDays[weekday];
                    after_hour = after_second = false;
                    break;
                case 'm': {
                    // An m run means minutes right after an hour or second, or when a second
                    // follows past blanks, dots and colons. So mm is minutes in h:mm and mm:ss but
                    // the month in yyyy-mm.
                    bool minutes = after_hour || after_second;
                    if (!minutes) {
                        size_t k = i + run;
                        while (k < n && (code[k] == ' ' || code[k] == '.' || code[k] == ':')) ++k;
                        minutes = k < n && lower(code[k]) == 's';
                    }
                    if (minutes) append_int(out, minute, run >= 2 ? 2 : 1);
                    else if (run <= 2) append_int(out, date.month, static_cast<int>(run));
                    else if (run == 3) out += kShortMonths[date.month - 1];
                    else if (run == 4) out += kLongMonths[date.month - 1];
                    else out += kLongMonths[date.month - 1][0];
                    // Cleared so that one hour claims one m run: in h:mm mm the second run is the
                    // month.
                    after_hour = after_second = false;
                    break;
                }
                case 'h':
                    append_int(out, shown_hour, run >= 2 ? 2 : 1);
                    after_hour = true;
                    after_second = false;
                    break;
                default:  // s
                    append_int(out, second, run >= 2 ? 2 : 1);
                    after_second = true;
                    after_hour = false;
                    break;
            }
            i += run;
            continue;
        }
        out += c;
        // Blanks, dots and colons keep an hour or second linked to the m after them; other
        // characters break the link, so h-mm shows the month.
        if (c != ' ' && c != '.' && c != ':') after_hour = after_second = false;
        ++i;
    }
    return out;
}

}  // namespace kestova::compute::internal

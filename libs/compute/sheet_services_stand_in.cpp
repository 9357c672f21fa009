// Stand-in for the number formatting, date recognisers and host bridge the sheet engine calls
// through sheet_services.hpp: general numbers, fixed decimals with grouping and percent, the
// m/d/yyyy date code, and the three date recognisers with real month lengths.
#include <cmath>
#include <cstdio>
#include <vector>

#include "sheet_services.hpp"

namespace kestova::compute::internal {

namespace {

// Turns numbers into cell text, reads typed dates into serial numbers and wraps a C host callback
// as a service function. Dates pass through a day count from 1970-01-01: days_from_civil and
// civil_from_days are inverses, and a shift of 25569 links that count to serials. The parsers
// split text into integers, let real_day reject impossible dates, and write the serial only on
// success. Formatting first picks between date and number, then adds decimals, grouping and
// percent in that order.
int32_t month_days(int64_t y, int32_t m) {
    static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the end of the year before, which puts the leap day last. For
    // 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, giving 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t& y, int32_t& m, int32_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are numbered from March here: doy 306 gives mp 10, which becomes January, and the
    // year then moves on by one.
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

double serial_of(int64_t y, int32_t m, int32_t d) {
    // Serial 0 falls on 1899-12-30, so 1970-01-01 is 25569 and 1900-03-01 is 61.
    return static_cast<double>(days_from_civil(y, m, d) + 25569);
}

bool digits_part(const std::string& t, size_t& i, int64_t& out) {
    const size_t start = i;
    out = 0;
    while (i < t.size() && is_ascii_digit(static_cast<unsigned char>(t[i]))) {
        // A tenth digit refuses the text, so later year arithmetic stays far from overflow.
        if (i - start >= 9) return false;
        out = out * 10 + (t[i] - '0');
        ++i;
    }
    return i > start;
}

bool three_parts(const std::string& t, char sep, int64_t& a, int64_t& b, int64_t& c) {
    size_t i = 0;
    if (!digits_part(t, i, a) || i >= t.size() || t[i] != sep) return false;
    ++i;
    if (!digits_part(t, i, b) || i >= t.size() || t[i] != sep) return false;
    ++i;
    // The text must end with the third number; trailing spaces or a time make it no date.
    return digits_part(t, i, c) && i == t.size();
}

bool real_day(int64_t y, int64_t m, int64_t d) {
    // The month is checked first because month_days uses it as an array index.
    return m >= 1 && m <= 12 && d >= 1 && d <= month_days(y, static_cast<int32_t>(m));
}

std::string group_thousands(const std::string& printed) {
    size_t start = printed[0] == '-' ? 1 : 0;
    size_t end = printed.find('.');
    if (end == std::string::npos) end = printed.size();
    std::string digits = printed.substr(start, end - start), grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: "-1234567.5" becomes
        // "-1,234,567.5".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return printed.substr(0, start) + grouped + printed.substr(end);
}

}  // namespace

std::string sheet_general_number_text(double x) {
    if (std::isnan(x) || x == HUGE_VAL) return "#NUM!";
    if (x == -HUGE_VAL) return "-#NUM!";
    return number_to_text(x);
}

std::string sheet_format_number(double x, const std::string& code) {
    if (code.empty() || code == "General" || code == "@") return sheet_general_number_text(x);
    const std::string lower = to_lower(code);
    // A digit placeholder or percent sign makes the code numeric, and so does having no date
    // letter or "[". "0.00" is numeric, "m/d/yyyy" is not.
    const bool numeric = code.find_first_of("0#%") != std::string::npos ||
                         (lower.find_first_of("ydhsm[") == std::string::npos);
    if (!std::isfinite(x)) return sheet_general_number_text(x);
    if (!numeric) {
        // Dates: enough for m/d/yyyy and yyyy-mm-dd until the full formatter is shared.
        int64_t y = 0;
        int32_t m = 0, d = 0;
        const double day = std::floor(x);
        // Keeps the cast to a whole number in range; larger values show as general numbers.
        if (std::fabs(day) > 1e9) return sheet_general_number_text(x);
        // Serial 45000 gives 2023-03-15, or 3/15/2023 in the other layout.
        civil_from_days(static_cast<int64_t>(day) - 25569, y, m, d);
        char buf[64];
        if (lower == "yyyy-mm-dd") std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(y), m, d);
        else std::snprintf(buf, sizeof buf, "%d/%d/%04lld", m, d, static_cast<long long>(y));
        return buf;
    }
    const bool percent = code.find('%') != std::string::npos;
    if (percent) x *= 100;
    int decimals = 0;
    const size_t dot = code.find('.');
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < code.size() && (code[i] == '0' || code[i] == '#' || code[i] == ','); ++i)
            if (code[i] != ',') ++decimals;
    if (decimals > 30) decimals = 30;
    // Room for the longest finite double: 309 digits, a sign, a point and 30 decimals.
    std::vector<char> buf(400);
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, x);
    std::string out = buf.data();
    if (out.size() > 63) out.resize(63);
    // Without a point this is the whole code. Only a comma before the point turns grouping on:
    // 1234.5 under "#,##0.00" gives "1,234.50".
    const std::string before = code.substr(0, dot);
    if (before.find(',') != std::string::npos) out = group_thousands(out);
    if (percent) out += '%';
    return out;
}

bool sheet_parse_input_date(const std::string& text, double& serial) {
    int64_t a = 0, b = 0, c = 0;
    for (char sep : {'/', '-'}) {
        if (!three_parts(text, sep, a, b, c)) continue;
        int64_t month = a, day = b;
        // Month comes first unless that cannot be and day first can: "25/12/2024" is swapped,
        // "3/4/2024" stays March 4.
        if (!(a < 13 || b > 12)) month = b, day = a;
        // Two-digit years split at 30: 29 is 2029, 30 is 1930.
        int64_t year = c < 100 ? (c < 30 ? 2000 + c : 1900 + c) : c;
        if (real_day(year, month, day)) {
            serial = serial_of(year, static_cast<int32_t>(month), static_cast<int32_t>(day));
            return true;
        }
    }
    // "2024-03-15" fails in the loop, where 2024 would have to be a month or a day, and is read
    // here.
    if (three_parts(text, '-', a, b, c) && a >= 100 && real_day(a, b, c)) {
        serial = serial_of(a, static_cast<int32_t>(b), static_cast<int32_t>(c));
        return true;
    }
    return false;
}

bool sheet_parse_ymd_date(const std::string& text, double& serial) {
    int y = 0, m = 0, d = 0;
    char s1 = 0, s2 = 0;
    // The widths cap the year at four characters and month and day at two. Text after the day is
    // ignored, and a short year is taken as written, so 24 is year 24.
    if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d", &y, &s1, &m, &s2, &d) != 5) return false;
    if ((s1 != '-' && s1 != '/') || (s2 != '-' && s2 != '/')) return false;
    if (!real_day(y, m, d)) return false;
    serial = serial_of(y, m, d);
    return true;
}

HostServiceFn sheet_host_service(kstv_host_service_fn fn, void* user) {
    // Only the pointer is captured, so what user points to must outlive the returned function.
    return [fn, user](const std::string& service, const std::string& arg, const std::string& option) {
        uint64_t size = 0;
        // The first call passes no buffer and only asks for the size; the second fills a buffer of
        // that size.
        int32_t rc = fn(user, service.c_str(), arg.c_str(), option.c_str(), nullptr, &size);
        if (rc == 6) return Value::error("#BUSY!");
        if (rc != 0) return Value::error("#VALUE!");
        if (size < 2) return Value::text(std::string());
        if (size > (uint64_t{1} << 30)) return Value::error("#VALUE!");
        std::vector<char> buffer(static_cast<size_t>(size), '\0');
        uint64_t written = size;
        rc = fn(user, service.c_str(), arg.c_str(), option.c_str(), buffer.data(), &written);
        if (rc == 6) return Value::error("#BUSY!");
        if (rc != 0) return Value::error("#VALUE!");
        // The last byte is kept out for the terminator, and a larger reported length cannot read
        // past the buffer: with size 6, at most 5 bytes are taken.
        const uint64_t n = written < size - 1 ? written : size - 1;
        return Value::text(std::string(buffer.data(), static_cast<size_t>(n)));
    };
}

}  // namespace kestova::compute::internal

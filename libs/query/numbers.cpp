// Number reading and writing without the process locale: std::from_chars and std::to_chars, and
// the platform's "C" locale strtod where from_chars cannot say what strtod would.
#include "numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "kstv_platform/c_number.hpp"

namespace kestova::query {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<double> parse_number_strict(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && is_blank(text[i])) ++i;
    if (i == n) return std::nullopt;
    const char first = text[i];
    if (!(first == '+' || first == '-' || first == '.' || is_digit(static_cast<unsigned char>(first))))
        return std::nullopt;
    size_t body = first == '+' || first == '-' ? i + 1 : i;
    if (body + 1 < n && text[body] == '0' && (text[body + 1] == 'x' || text[body + 1] == 'X')) return std::nullopt;
    // from_chars takes no '+', so skip it; what follows must then start the number itself
    // ("+-5" and "+inf" convert nothing with strtod).
    size_t start = i;
    if (first == '+') {
        if (body == n || !(text[body] == '.' || is_digit(static_cast<unsigned char>(text[body]))))
            return std::nullopt;
        start = body;
    }
    double value = 0;
    const char* begin = text.data() + start;
    const char* stop = text.data() + n;
    auto [ptr, ec] = std::from_chars(begin, stop, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument) return std::nullopt;
    size_t end = static_cast<size_t>(ptr - text.data());
    if (ec == std::errc::result_out_of_range) {
        // Overflow gives an infinity and underflow a finite value, as strtod answers.
        const kstv::platform::CNumber number = kstv::platform::read_c_number(text.substr(start));
        if (number.length == 0) return std::nullopt;
        value = number.value;
        end = start + number.length;
    }
    for (size_t k = end; k < n; ++k)
        if (!is_blank(text[k])) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> parse_number_lenient(std::string_view text) {
    if (auto strict = parse_number_strict(text)) return strict;
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (!is_blank(c)) compact.push_back(c);
    if (compact.empty()) return std::nullopt;
    const size_t last_point = compact.rfind('.');
    const size_t last_comma = compact.rfind(',');
    if (last_comma == std::string::npos) return parse_number_strict(compact);
    std::string rewritten;
    rewritten.reserve(compact.size());
    if (last_point != std::string::npos) {
        const char decimal = last_comma > last_point ? ',' : '.';
        for (char c : compact) {
            if (c == decimal) rewritten.push_back('.');
            else if (c != ',' && c != '.') rewritten.push_back(c);
        }
    } else {
        const bool single = compact.find(',') == last_comma;
        const size_t after = compact.size() - last_comma - 1;
        if (single && (after == 1 || after == 2)) {
            rewritten = compact;
            rewritten[last_comma] = '.';
        } else {
            for (char c : compact)
                if (c != ',') rewritten.push_back(c);
        }
    }
    return parse_number_strict(rewritten);
}

void append_number_text(std::string& out, double x) {
    char buf[64];
    if (std::isfinite(x) && std::fabs(x) < 9.2e18 && x == std::trunc(x)) {
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(x));
        out.append(buf, ptr);
        return;
    }
    // The shortest text that reads back to the same double: no digit of the value is lost, and
    // none is made up ("0.30000000000000004", "1e+20").
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, ptr);
}

std::string query_number_text(double x) {
    std::string out;
    append_number_text(out, x);
    return out;
}

std::string number_text_17g(double x) {
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 17);
    return std::string(buf, ptr);
}

std::string fixed_number_text(double x, int digits) {
    // Finite values up to 1e308 with 15 places need at most about 330 bytes.
    char buf[400];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, digits);
    if (ec != std::errc()) return query_number_text(x);
    return std::string(buf, ptr);
}

std::string integer_text(int64_t value) {
    char buf[24];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ptr);
}

std::string canonical_number_text(const std::string& text) {
    if (auto value = parse_number_strict(text)) return query_number_text(*value);
    return text;
}

int32_t truncate_to_int32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

}  // namespace kestova::query

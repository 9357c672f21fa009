// Text kernels: see text_kernels.hpp.
#include "kernels/text_kernels.hpp"
#include "kstv_platform/utf8.hpp"

#include <charconv>
#include <cmath>
#include <vector>

namespace kestova::compute::internal {

// Stateless conversions between numbers and text for formula functions: bounded integers from
// doubles, UTF-8 characters to code points and back, fixed decimals, digit grouping, rounding,
// Thai number words and splitting. Some build on one another: fixed_notation yields the form
// group_thousands expects, and thai_number_words assembles groups from thai_words_below_million.
// The two helpers that take an Engine evaluate one argument and hand a failure back as an error
// Value.
int32_t whole_number_32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(x);
}

int64_t whole_number_64(double x) {
    // Casting an out-of-range double is undefined, so the range is tested first. The test is
    // negated because comparisons with NaN are false, which sends NaN to this exit as well.
    // Exactly -2^63 also leaves here, with the value the cast would have given.
    if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(x);
}

int32_t saturated_count(double x) {
    if (x >= 2147483648.0) return INT32_MAX;
    return whole_number_32(x);
}

uint32_t code_point(const std::string& ch) {
    // Goes through unsigned char because plain char may be signed, and a byte such as 0xE0 would
    // then widen to 0xFFFFFFE0.
    const auto b = [&ch](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(ch[i])); };
    switch (ch.size()) {
        case 0: return 0;
        case 1: return b(0);
        case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        // For E0 B8 81 the parts are 0, 0x38 << 6 = 0xE00 and 0x01, together 0xE01.
        case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

std::string utf8_encode(uint32_t cp) {
    std::string out;
    kstv::platform::append_utf8(out, cp);
    return out;
}

bool text_arg(Engine& e, const Args& args, size_t i, std::string& out, Value& err) {
    const Value v = e.arg_value(args, i);
    if (v.is_error()) {
        err = v;
        return false;
    }
    out = v.to_text();
    return true;
}

std::string fixed_notation(double x, int32_t decimals) {
    if (x == 0) x = 0;  // no "-0"
    // Every finite double has at most 309 integer digits.
    std::vector<char> buf(static_cast<size_t>(std::max(decimals, 0)) + 330);
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, std::max(decimals, 0));
    if (r.ec != std::errc()) return std::string();
    std::string out(buf.data(), r.ptr);
    // A value that rounds to zero at this precision keeps no sign either.
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

std::string group_thousands(const std::string& fixed) {
    const size_t begin = !fixed.empty() && fixed[0] == '-' ? 1 : 0;
    size_t end = fixed.find('.');
    if (end == std::string::npos) end = fixed.size();
    std::string out = fixed.substr(0, begin);
    const size_t digits = end - begin;
    for (size_t i = 0; i < digits; ++i) {
        // A comma goes in when the digits still to write are a multiple of three: "1234567" gets
        // one before i = 1 (6 left) and i = 4 (3 left), giving "1,234,567".
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += fixed[begin + i];
    }
    out += fixed.substr(end);
    return out;
}

double round_to_decimals(double x, int32_t d) {
    const double p = std::pow(10.0, d);
    // A very negative d makes the power underflow to 0, and the division below would then be 0 /
    // 0.
    if (p == 0) return 0;
    const double scaled = x * p;
    // From 2^52 on the scaled value has no fraction left: rounding would change nothing but
    // the division could move x by an ulp.
    if (!std::isfinite(scaled) || !std::isfinite(p) || std::fabs(scaled) >= 4503599627370496.0) return x;
    // x = -0.25 with d = 1 scales to -2.5, ceil(-3.0) is -3 and the result is -0.3. With a
    // negative d the division can overflow, in which case x is returned unchanged.
    const double r = (scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5)) / p;
    return std::isfinite(r) ? r : x;
}

namespace {

const char* const kThaiDigits[] = {"ศูนย์", "หนึ่ง", "สอง", "สาม", "สี่", "ห้า", "หก", "เจ็ด", "แปด", "เก้า"};
const char* const kThaiPlaces[] = {"", "สิบ", "ร้อย", "พัน", "หมื่น", "แสน"};

}  // namespace

std::string thai_words_below_million(uint32_t n) {
    std::string out;
    uint32_t div = 100000;
    for (int pos = 5; pos >= 0; --pos, div /= 10) {
        const uint32_t d = n / div % 10;
        if (d == 0) continue;
        if (pos >= 2) {
            out += kThaiDigits[d];
            out += kThaiPlaces[pos];
        } else if (pos == 1) {
            // Tens are irregular: 2 has its own word and 1 adds no digit word, so 10 is just the
            // place word.
            if (d == 2) out += "ยี่";
            else if (d != 1) out += kThaiDigits[d];
            out += "สิบ";
        } else {
            // A final 1 after higher digits takes a different word from a lone 1, so 21 and 1 end
            // differently.
            out += d == 1 && n >= 10 ? "เอ็ด" : kThaiDigits[d];
        }
    }
    return out;
}

std::string thai_number_words(uint64_t n) {
    if (n == 0) return kThaiDigits[0];
    if (n < 1000000) return thai_words_below_million(static_cast<uint32_t>(n));
    // Recursion spells the count of millions, so larger numbers repeat the million word. A
    // uint64_t needs at most four levels.
    std::string out = thai_number_words(n / 1000000) + "ล้าน";
    if (n % 1000000 != 0) out += thai_words_below_million(static_cast<uint32_t>(n % 1000000));
    return out;
}

int32_t roman_digit_value(char c) {
    switch (c) {
        case 'I': return 1;
        case 'V': return 5;
        case 'X': return 10;
        case 'L': return 50;
        case 'C': return 100;
        case 'D': return 500;
        case 'M': return 1000;
        default: return -1;
    }
}

std::vector<std::string> split_by_delimiter(const std::string& text, const std::string& delimiter) {
    if (delimiter.empty()) return {text};
    std::vector<std::string> out;
    size_t p = 0;
    for (;;) {
        const size_t q = text.find(delimiter, p);
        if (q == std::string::npos) {
            out.push_back(text.substr(p));
            return out;
        }
        // Neighbouring, leading and trailing delimiters yield empty pieces: "a,,b," split at ","
        // gives "a", "", "b" and "".
        out.push_back(text.substr(p, q - p));
        p = q + delimiter.size();
    }
}

Value regex_case_arg(Engine& e, const Args& args, size_t position, bool& ignore_case) {
    if (position >= arg_count(args)) return Value();
    double x = 0;
    Value err;
    if (!e.arg_number(args, position, 0, x, err)) return err;
    ignore_case = x != 0;  // NaN too
    return Value();
}

}  // namespace kestova::compute::internal

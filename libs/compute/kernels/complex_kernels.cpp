// Reading and writing complex-number texts.
#include "kernels/complex_kernels.hpp"

#include <cmath>

#include "kstv_platform/c_number.hpp"

namespace kestova::compute::internal {

namespace {

// The whole text as one number, as strtod reads it; false when nothing reads, the value is out of
// range, or anything is left over.
bool read_whole_number(const std::string& s, double& out) {
    const kstv::platform::CNumber number = kstv::platform::read_c_number(s);
    if (number.length == 0 || number.out_of_range || number.length != s.size()) return false;
    out = number.value;
    return true;
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool is_classic_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

double snap_part(double x) {
    const double r = std::round(x);
    // With x = 2.999999999999, r is 3 and the gap of 1e-12 is below 3e-11, so 3 is returned. The
    // floor of 1 keeps the tolerance at 1e-11 near zero. A NaN or an infinity fails the comparison
    // and comes back unchanged.
    return std::fmax(std::fabs(r), 1.0) * 1e-11 > std::fabs(x - r) ? r : x;
}

}  // namespace

bool parse_complex(const std::string& text, ComplexParts& out) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (!is_classic_space(c)) s += c;
    out = ComplexParts{};
    if (s.empty()) return true;
    const char last = s.back();
    if (last != 'i' && last != 'j') return read_whole_number(s, out.real);
    out.suffix = last;
    const std::string body = s.substr(0, s.size() - 1);
    size_t split = 0;
    // Scanning from the back and stopping at index 1 means a leading sign never splits. For "3+4i"
    // the split is 1; for "-2.5j" it stays 0 and the whole body is imaginary; in "1e-3i" the minus
    // belongs to the exponent.
    for (size_t k = body.size(); k-- > 1;) {
        if ((body[k] == '+' || body[k] == '-') && body[k - 1] != 'e' && body[k - 1] != 'E') {
            split = k;
            break;
        }
    }
    const std::string real_text = body.substr(0, split);
    const std::string imag_text = body.substr(split);
    // A suffix with no digits before it means one unit: "i" and "3+i" give 1, "3-i" gives -1.
    if (imag_text.empty() || imag_text == "+") out.imag = 1.0;
    else if (imag_text == "-") out.imag = -1.0;
    else if (!read_whole_number(imag_text, out.imag)) return false;
    if (!real_text.empty() && !read_whole_number(real_text, out.real)) return false;
    return true;
}

Value format_complex(double a, double b, char suffix) {
    if (b == 0.0) return Value::text(number_to_text(a));
    std::string s;
    const bool real_written = a != 0.0;
    if (real_written) s = number_to_text(a);
    if (b == 1.0) {
        if (real_written) s += '+';
    } else if (b == -1.0) {
        s += '-';
    } else {
        if (b > 0 && real_written) s += '+';
        s += number_to_text(b);
    }
    s += suffix;
    return Value::text(std::move(s));
}

Value format_complex_text(double a, double b, char suffix) {
    // Snapping comes first so that the exact tests against 0, 1 and -1 in format_complex can
    // succeed: an imaginary part of 1e-17 becomes 0 and is not written.
    return format_complex(snap_part(a), snap_part(b), suffix);
}

bool complex_divide(double a, double b, double c, double d, double& re, double& im) {
    const double den = c * c + d * d;
    // On false, re and im are left untouched. For (3+4i) / (1+2i), den is 5, re is 11 / 5 = 2.2
    // and im is -2 / 5 = -0.4.
    if (den == 0.0) return false;
    re = (a * c + b * d) / den;
    im = (b * c - a * d) / den;
    return true;
}

}  // namespace kestova::compute::internal

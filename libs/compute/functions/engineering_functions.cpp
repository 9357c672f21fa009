// The engineering functions: SERIESSUM, the bit functions, ERF and ERFC, DELTA, GESTEP, CONVERT,
// the Bessel functions, BASE, DECIMAL and the twelve two's-complement base conversions.
#include <climits>
#include <cmath>
#include <cstdint>

#include "functions/dispatcher.hpp"
#include "kernels/array_keys.hpp"
#include "kernels/bessel.hpp"
#include "kernels/number_bases.hpp"
#include "kernels/rounding_kernels.hpp"
#include "kernels/unit_conversion.hpp"

namespace kestova::compute::internal {

namespace {

constexpr double kMaxBitOperand = 281474976710655.0;  // 2^48 - 1
constexpr double kTwoPow64 = 18446744073709551616.0;
// Up to this bound a double holds each whole number exactly, so BASE turns its argument into
// digits without rounding.
constexpr double kTwoPow53 = 9007199254740992.0;


// NaN is not whole, since it equals nothing, but an infinity is; fn_bits relies on its range
// checks to turn infinities away.
bool is_whole(double x) { return std::floor(x) == x; }

// Coefficient i multiplies x^(n + i*m), and the fourth argument and all after it supply the
// coefficients in order. With x = 2, n = 1, m = 2 and coefficients 3 and 5 the sum is 3*2 + 5*8 =
// 46.
Value fn_seriessum(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 4) return arity_error(e, "SERIESSUM needs (x,n,m,coeffs)");
    double x = 0, n = 0, m = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err) || !e.arg_number(args, 1, 0, n, err) ||
        !e.arg_number(args, 2, 0, m, err))
        return err;
    std::vector<double> coefficients;
    const Args rest(args.begin() + 3, args.end());
    err = e.collect_numbers(rest, coefficients);
    if (err.is_error()) return err;
    double sum = 0;
    for (size_t i = 0; i < coefficients.size(); ++i) {
        const double t = std::pow(x, n + static_cast<double>(i) * m);
        // The power is tested before it is multiplied, so x = 0 with a negative exponent is
        // "#NUM!" even under a coefficient of 0.
        if (!std::isfinite(t)) return num_error();
        sum += coefficients[i] * t;
    }
    return std::isfinite(sum) ? make_number_value(sum) : num_error();
}

Value fn_bits(Engine& e, const std::string& name, const Args& args) {
    double a = 0, b = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, a, err) || !e.arg_number(args, 1, 0, b, err)) return err;
    // Written as a negated range so that NaN fails it too. Only the first operand is held to 48
    // bits here; the second has its own limit in each branch, because it is either a bit pattern
    // or a shift count.
    if (!(a >= 0 && a <= kMaxBitOperand) || !is_whole(a) || !is_whole(b)) return num_error();
    if (name == "BITAND" || name == "BITOR" || name == "BITXOR") {
        if (b < 0 || b >= kTwoPow64) return num_error();  // no 64-bit operand holds 2^64 or more
        const auto x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
        const uint64_t r = name == "BITAND" ? (x & y) : name == "BITOR" ? (x | y) : (x ^ y);
        return make_number_value(static_cast<double>(r));
    }
    if (b > 53 || b < -53) return num_error();
    const auto s = static_cast<int64_t>(b);
    // A negative count reverses the direction: BITLSHIFT(20, -2) has left false and scale 4,
    // giving 5, the same as BITRSHIFT(20, 2).
    const bool left = (name == "BITLSHIFT") == (s >= 0);
    const double scale = std::pow(2.0, static_cast<double>(s < 0 ? -s : s));
    // Scaling by a power of two stands in for the bit shift, and floor drops the bits pushed out
    // on the right: 13 shifted right by 2 is 3.25, so 3.
    const double r = left ? a * scale : std::floor(a / scale);
    if (!std::isfinite(r) || r > kMaxBitOperand) return num_error();
    return make_number_value(r);
}

Value fn_erf(Engine& e, const std::string& name, const Args& args) {
    double lower = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, lower, err)) return err;
    // erfc is called directly because 1 - erf(x) would cancel to 0 for large x, where the true
    // result is small but not zero.
    if (name == "ERFC" || name == "ERFC.PRECISE") return make_number_value(std::erfc(lower));
    // With two bounds the result is the integral between them. Only ERF looks at a second
    // argument; ERF.PRECISE ignores one.
    if (name == "ERF" && args.size() >= 2) {
        double upper = 0;
        if (!e.arg_number(args, 1, 0, upper, err)) return err;
        return make_number_value(std::erf(upper) - std::erf(lower));
    }
    return make_number_value(std::erf(lower));
}

Value fn_delta_gestep(Engine& e, const std::string& name, const Args& args) {
    double a = 0, b = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, a, err) || !e.arg_number(args, 1, 0, b, err)) return err;
    // A missing second argument reads as 0, so GESTEP(x) tests x >= 0 and DELTA(x) tests x == 0.
    // The comparison is exact, with no tolerance.
    const bool yes = name == "DELTA" ? a == b : a >= b;
    return make_number_value(yes ? 1 : 0);
}

Value fn_convert(Engine& e, const std::string&, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    const std::string from = e.arg_value(args, 1).to_text();
    const std::string to = e.arg_value(args, 2).to_text();
    double out = 0;
    if (!convert_units(x, from, to, out)) return Value::error("#N/A");
    return make_number_value(out);
}

Value fn_bessel(Engine& e, const std::string& name, const Args& args) {
    double x = 0, order = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err) || !e.arg_number(args, 1, 0, order, err)) return err;
    const int32_t n = truncate_to_int32(order);
    if (n < 0) return num_error();
    if (name == "BESSELJ") return make_number_value(bessel_j(n, x));
    if (name == "BESSELI") return make_number_value(bessel_i(n, x));
    // Only BESSELY and BESSELK get this far; both grow without bound as x nears 0 and have no real
    // value below it.
    if (x <= 0) return num_error();
    const double r = name == "BESSELY" ? bessel_y(n, x) : bessel_k(n, x);
    return std::isfinite(r) ? make_number_value(r) : num_error();
}

Value fn_base(Engine& e, const std::string&, const Args& args) {
    double number = 0, radix = 0, min_length = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, number, err) || !e.arg_number(args, 1, 0, radix, err)) return err;
    if (args.size() >= 3 && !e.arg_number(args, 2, 0, min_length, err)) return err;
    if (!(number >= 0 && number <= kTwoPow53)) return num_error();
    const double r = std::trunc(radix);
    if (!(r >= 2 && r <= 36) || !(min_length >= 0 && min_length <= 255)) return num_error();
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const auto base = static_cast<uint64_t>(r);
    auto v = static_cast<uint64_t>(std::trunc(number));
    std::string s;
    // The body runs once even for 0, which gives "0" and not an empty text. Remainders come lowest
    // digit first, hence the insertion at the front.
    do {
        s.insert(s.begin(), digits[v % base]);
        v /= base;
    } while (v != 0);
    const auto width = static_cast<size_t>(min_length);
    // Pads only, never cuts: 10 in base 2 with length 6 is "001010", and with length 2 it stays
    // "1010".
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return Value::text(std::move(s));
}

Value fn_decimal(Engine& e, const std::string&, const Args& args) {
    const Value text = e.arg_value(args, 0);
    if (text.is_error()) return text;
    double radix = 0;
    Value err;
    if (!e.arg_number(args, 1, 0, radix, err)) return err;
    const double r = std::trunc(radix);
    if (!(r >= 2 && r <= 36)) return num_error();
    const auto base = static_cast<int64_t>(r);
    int64_t v = 0;
    // Each step multiplies by the base and adds the digit: "ff" in base 16 goes 15, then 15*16 +
    // 15 = 255. Lower case counts as upper, while a sign, a space or a point is "#NUM!".
    for (char ch : to_upper(text.to_text())) {
        int64_t digit = 0;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (ch >= 'A' && ch <= 'Z') digit = ch - 'A' + 10;
        else return num_error();
        if (digit >= base) return num_error();
        // Past 2^63 - 1 the value has no 64-bit form.
        if (__builtin_mul_overflow(v, base, &v) || __builtin_add_overflow(v, digit, &v)) return num_error();
    }
    return make_number_value(static_cast<double>(v));
}

// Every conversion goes through a plain number: the source digits are parsed into `value`, which
// is then returned or formatted in the target base. The table row found by name supplies both
// bases.
Value fn_base_conversion(Engine& e, const std::string& name, const Args& args) {
    const BaseConversion* row = nullptr;
    for (const BaseConversion& c : base_conversion_table)
        if (name == c.name) {
            row = &c;
            break;
        }
    if (!row) return Value::error("#NAME?");
    double value = 0;
    Value err;
    if (row->source_base == 10) {
        if (!e.arg_number(args, 0, 0, value, err)) return err;
    } else {
        const Value v = e.arg_value(args, 0);
        if (v.is_error()) return v;
        // A numeric argument is read by its written digits, not its magnitude: the number 101
        // under a base 2 source becomes "101" and so 5.
        const std::string digits = v.is_number() ? number_to_text(v.num) : v.to_text();
        if (!parse_in_base(digits, row->source_base, 10, value)) return num_error();
    }
    int32_t places = 0;
    const bool has_places = args.size() >= 2;
    if (has_places) {
        double p = 0;
        if (!e.arg_number(args, 1, 0, p, err)) return err;
        // The range is checked before the cast, since converting a double that does not fit an
        // int32_t is undefined.
        if (!std::isfinite(p) || p < -1 || p > 1e9) return num_error();
        places = static_cast<int32_t>(p);
    }
    // A decimal target ignores `places`, yet a bad second argument has already ended the call
    // above.
    if (row->target_base == 10) return std::isfinite(value) ? make_number_value(value) : num_error();
    std::string out;
    if (!format_in_base(value, row->target_base, base_width(row->target_base), places, has_places, out))
        return num_error();
    return Value::text(std::move(out));
}

}  // namespace

// Names sharing a function are told apart inside it, and the last case there is a fallthrough: a
// name added to these loops without its own branch would act as BITRSHIFT, plain erf or BESSELK.
void register_engineering_functions(FunctionTable& table) {
    table.add("SERIESSUM", fn_seriessum);
    for (const char* n : {"BITAND", "BITOR", "BITXOR", "BITLSHIFT", "BITRSHIFT"}) table.add(n, fn_bits);
    for (const char* n : {"ERF", "ERF.PRECISE", "ERFC", "ERFC.PRECISE"}) table.add(n, fn_erf);
    table.add("DELTA", fn_delta_gestep);
    table.add("GESTEP", fn_delta_gestep);
    table.add("CONVERT", fn_convert);
    for (const char* n : {"BESSELJ", "BESSELI", "BESSELY", "BESSELK"}) table.add(n, fn_bessel);
    table.add("BASE", fn_base);
    table.add("DECIMAL", fn_decimal);
    for (const BaseConversion& c : base_conversion_table) table.add(c.name, fn_base_conversion);
}

}  // namespace kestova::compute::internal

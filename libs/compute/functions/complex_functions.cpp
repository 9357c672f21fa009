// The complex-number functions. Complex arguments are texts read with parse_complex (a number
// through its text; an error value or a logical does not read and gives "#NUM!"). Results take
// the first argument's suffix. COMPLEX to IMPRODUCT write exactly; IMDIV to IMCOTH snap parts
// within 1e-11 of an integer.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "kernels/complex_kernels.hpp"
#include "kernels/rounding_kernels.hpp"

namespace kestova::compute::internal {

namespace {

// Real and imaginary parts without a suffix, for the intermediate values of IMDIV to IMCOTH. The
// suffix travels beside it as a separate char and is joined again only when the result is written.
struct Cx {
    double re = 0;
    double im = 0;
};

// Callers must test the result before they use out, and they answer "#NUM!" on false whatever the
// cause.
bool read_complex(Engine& e, const Args& args, size_t i, ComplexParts& out) {
    return parse_complex(e.arg_value(args, i).to_text(), out);
}


// The two parts are read as numbers, not as complex texts, so a part that does not convert returns
// its own error rather than "#NUM!".
Value fn_complex(Engine& e, const std::string&, const Args& args) {
    double re = 0, im = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, re, err) || !e.arg_number(args, 1, 0, im, err)) return err;
    char suffix = 'i';
    if (args.size() >= 3) {
        // An empty suffix text counts as "i". The comparison is case-sensitive, so "J" gives
        // "#VALUE!".
        const std::string s = e.arg_value(args, 2).to_text();
        if (s == "j") suffix = 'j';
        else if (!s.empty() && s != "i") return Value::error("#VALUE!");
    }
    return format_complex(re, im, suffix);
}

// IMREAL, IMAGINARY, IMABS, IMARGUMENT and IMCONJUGATE: one operand.
Value fn_parts(Engine& e, const std::string& name, const Args& args) {
    ComplexParts z;
    if (!read_complex(e, args, 0, z)) return num_error();
    if (name == "IMREAL") return make_number_value(z.real);
    if (name == "IMAGINARY") return make_number_value(z.imag);
    if (name == "IMABS") return make_number_value(std::hypot(z.real, z.imag));
    if (name == "IMARGUMENT") {
        // The origin has no angle, yet atan2(0, 0) would quietly return 0, so it is refused first.
        if (z.real == 0 && z.imag == 0) return Value::error("#DIV/0!");
        // atan2 keeps the quadrant: -1+i gives 3π/4, where the arctangent of imag / real would
        // give -π/4.
        return make_number_value(std::atan2(z.imag, z.real));
    }
    return format_complex(z.real, -z.imag, z.suffix);
}

// IMSUM, IMSUB and IMPRODUCT: exactly two operands, written exactly.
Value fn_pair(Engine& e, const std::string& name, const Args& args) {
    ComplexParts z, w;
    if (!read_complex(e, args, 0, z) || !read_complex(e, args, 1, w)) return num_error();
    // The suffixes of the operands are not compared here; only that of z reaches the result.
    const double a = z.real, b = z.imag, c = w.real, d = w.imag;
    if (name == "IMSUM") return format_complex(a + c, b + d, z.suffix);
    if (name == "IMSUB") return format_complex(a - c, b - d, z.suffix);
    // With i * i = -1, (1+2i)(3+4i) has the parts 3 - 8 = -5 and 4 + 6 = 10.
    return format_complex(a * c - b * d, a * d + b * c, z.suffix);
}

// Every non-error result of IMDIV to IMCOTH leaves through here, so that rounding residue such as
// sin(π) = 1.2e-16 does not show in the text.
Value write_snapped(const Cx& v, char suffix) { return format_complex_text(v.re, v.im, suffix); }

// The quotient n / d written snapped; "#NUM!" when d is exactly 0.
Value write_quotient(const Cx& n, const Cx& d, char suffix) {
    Cx q;
    if (!complex_divide(n.re, n.im, d.re, d.im, q.re, q.im)) return num_error();
    return write_snapped(q, suffix);
}

Value fn_imdiv(Engine& e, const std::string&, const Args& args) {
    ComplexParts z, w;
    if (!read_complex(e, args, 0, z) || !read_complex(e, args, 1, w)) return num_error();
    return write_quotient({z.real, z.imag}, {w.real, w.imag}, z.suffix);
}

Value fn_impower(Engine& e, const std::string&, const Args& args) {
    ComplexParts z;
    // The base is read before the exponent, so an unreadable base gives "#NUM!" even when the
    // exponent is an error too.
    if (!read_complex(e, args, 0, z)) return num_error();
    double p = 0;
    Value err;
    if (!e.arg_number(args, 1, 0, p, err)) return err;
    // Polar form: the power raises the length to p and multiplies the angle by p. For -1 and p =
    // 0.5, r = 1 and t = π, so the angle becomes π/2 and the result snaps to i.
    const double r = std::hypot(z.real, z.imag), t = std::atan2(z.imag, z.real);
    // A zero base has no direction to turn, so it skips the polar form: 0^0 gives 1 and 0^2 gives
    // 0.
    if (r == 0) return write_snapped({p == 0 ? 1.0 : 0.0, 0}, z.suffix);
    const double m = std::pow(r, p);
    return write_snapped({m * std::cos(t * p), m * std::sin(t * p)}, z.suffix);
}

// IMSQRT to IMCOTH: one operand, results snapped.
Value fn_single(Engine& e, const std::string& name, const Args& args) {
    ComplexParts z;
    if (!read_complex(e, args, 0, z)) return num_error();
    const double a = z.real, b = z.imag;
    // The root and the logarithms use the polar pair r, t; the exponential and the trigonometric
    // functions use a, b.
    const double r = std::hypot(a, b), t = std::atan2(b, a);
    const char sfx = z.suffix;
    const Cx one{1, 0};
    // These four are computed for every name. For a large operand some overflow to infinity or
    // become NaN, which does no harm to a function such as IMSQRT that does not use them.
    const Cx S{std::sin(a) * std::cosh(b), std::cos(a) * std::sinh(b)};
    const Cx C{std::cos(a) * std::cosh(b), -std::sin(a) * std::sinh(b)};
    const Cx SH{std::sinh(a) * std::cos(b), std::cosh(a) * std::sin(b)};
    const Cx CH{std::cosh(a) * std::cos(b), std::sinh(a) * std::sin(b)};
    // t lies within -π .. π, so its half gives the root with a non-negative real part: -4 has r =
    // 4 and t = π, giving 2i.
    if (name == "IMSQRT") return write_snapped({std::sqrt(r) * std::cos(t / 2), std::sqrt(r) * std::sin(t / 2)}, sfx);
    if (name == "IMEXP") return write_snapped({std::exp(a) * std::cos(b), std::exp(a) * std::sin(b)}, sfx);
    if (name == "IMLN" || name == "IMLOG10" || name == "IMLOG2") {
        if (r == 0) return num_error();
        // A change of base divides both parts by the logarithm of the base, the angle included.
        const double scale = name == "IMLN" ? 1.0 : std::log(name == "IMLOG10" ? 10.0 : 2.0);
        return write_snapped({std::log(r) / scale, t / scale}, sfx);
    }
    if (name == "IMSIN") return write_snapped(S, sfx);
    if (name == "IMCOS") return write_snapped(C, sfx);
    if (name == "IMSINH") return write_snapped(SH, sfx);
    if (name == "IMCOSH") return write_snapped(CH, sfx);
    // From here on each function is a quotient of the values above. At operand 0 both parts of S
    // and SH are 0, so IMCSC, IMCOT, IMCSCH and IMCOTH give "#NUM!" there.
    if (name == "IMTAN") return write_quotient(S, C, sfx);
    if (name == "IMSEC") return write_quotient(one, C, sfx);
    if (name == "IMCSC") return write_quotient(one, S, sfx);
    if (name == "IMCOT") return write_quotient(C, S, sfx);
    if (name == "IMSECH") return write_quotient(one, CH, sfx);
    if (name == "IMCSCH") return write_quotient(one, SH, sfx);
    if (name == "IMTANH") return write_quotient(SH, CH, sfx);
    return write_quotient(CH, SH, sfx);  // IMCOTH
}

}  // namespace

// Shared handlers choose by name and treat an unmatched one as their last case, so a name added to
// a list needs its own branch too.
void register_complex_functions(FunctionTable& table) {
    table.add("COMPLEX", fn_complex);
    for (const char* n : {"IMREAL", "IMAGINARY", "IMABS", "IMARGUMENT", "IMCONJUGATE"}) table.add(n, fn_parts);
    for (const char* n : {"IMSUM", "IMSUB", "IMPRODUCT"}) table.add(n, fn_pair);
    table.add("IMDIV", fn_imdiv);
    table.add("IMPOWER", fn_impower);
    for (const char* n : {"IMSQRT", "IMEXP", "IMLN", "IMLOG10", "IMLOG2", "IMSIN", "IMCOS", "IMSINH",
                          "IMCOSH", "IMTAN", "IMSEC", "IMCSC", "IMCOT", "IMSECH", "IMCSCH", "IMTANH",
                          "IMCOTH"})
        table.add(n, fn_single);
}

}  // namespace kestova::compute::internal

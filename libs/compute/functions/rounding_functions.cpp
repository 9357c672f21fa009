// INT, TRUNC, ROUND and its kin, MROUND, CEILING and FLOOR in their forms, EVEN, ODD, MOD,
// QUOTIENT, RAND and RANDBETWEEN. Digits are used as given: pow(10, digits) is not truncated.
#include <cmath>

#include "functions/dispatcher.hpp"
#include "kernels/random_generator.hpp"
#include "kernels/rounding_kernels.hpp"

namespace kestova::compute::internal {

namespace {

// Reads number arguments 0.. in order into `x`, each with its default; stops at the first
// failure, leaving its error in `err`.
template <size_t N>
bool read_numbers(Engine& e, const Args& args, const double (&defaults)[N], double (&x)[N], Value& err) {
    // N is deduced from both `defaults` and `x`, so a call with arrays of different length does
    // not compile. After a failure the later elements keep the zeros the caller put there, so
    // callers return `err` at once.
    for (size_t i = 0; i < N; ++i)
        if (!e.arg_number(args, i, defaults[i], x[i], err)) return false;
    return true;
}

// The floor goes toward minus infinity, so INT(-2.5) is -3 where TRUNC(-2.5) is -2.
Value fn_int(Engine& e, const std::string&, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    return make_number_value(std::floor(x));
}

// TRUNC, ROUNDUP, ROUNDDOWN, ROUND and ROUNDBANK: (x, digits) with p = pow(10, digits).
Value fn_round_digits(Engine& e, const std::string& name, const Args& args) {
    double a[2] = {};
    Value err;
    if (!read_numbers(e, args, {0.0, 0.0}, a, err)) return err;
    // Negative digits make p a fraction and round left of the decimal point: TRUNC(1234, -2)
    // scales to 12.34, cuts to 12 and divides by 0.01 to give 1200.
    const double p = std::pow(10.0, a[1]);
    const double v = a[0] * p;
    if (name == "TRUNC") return make_number_value(std::trunc(v) / p);
    // Testing the sign makes this move away from zero on both sides: 2.1 becomes 3 and -2.1
    // becomes -3. ROUNDDOWN below swaps the two calls and so moves toward zero.
    if (name == "ROUNDUP") return make_number_value((v < 0 ? std::floor(v) : std::ceil(v)) / p);
    if (name == "ROUNDDOWN") return make_number_value((v < 0 ? std::ceil(v) : std::floor(v)) / p);
    if (name == "ROUNDBANK") {
        // Taking the floor keeps d in 0 to 1 for negative values too, so one set of tests serves
        // both signs. An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5
        // has f = -3, which is odd, so it gives -2.
        const double f = std::floor(v);
        const double d = v - f;
        double r = f;
        if (d > 0.5) r = f + 1;
        else if (d == 0.5) r = std::fmod(f, 2.0) == 0 ? f : f + 1;
        return make_number_value(r / p);
    }
    // ROUND: snap the noise of the product, then nudge halves left just below .5 away from zero.
    // An integer is left alone: at 5e8 and above the nudge would reach half a unit.
    double s = snap_near_integer(v);
    // ROUND(1.005, 2) shows the need: the product is 100.49999999999999, which would round to 100,
    // but the nudge of about 1e-7 lifts it past 100.5 and the result is 1.01. The nudge grows with
    // |s|, as the product's error does, and is never below 1e-9.
    if (s != std::round(s)) s += (s < 0 ? -1.0 : 1.0) * 1e-9 * std::fmax(1.0, std::fabs(s));
    return make_number_value(std::round(s) / p);
}

Value fn_mround(Engine& e, const std::string&, const Args& args) {
    double a[2] = {};
    Value err;
    if (!read_numbers(e, args, {0.0, 0.0}, a, err)) return err;
    const double x = a[0], m = a[1];
    if (m == 0) return make_number_value(0);
    // Opposite signs are refused, while x = 0 passes with either sign of m.
    if ((x > 0 && m < 0) || (x < 0 && m > 0)) return Value::error("#NUM!");
    return make_number_value(nearest_multiple(x, m));
}

// CEILING and FLOOR keep the significance's sign.
Value fn_ceiling_floor(Engine& e, const std::string& name, const Args& args) {
    double a[2] = {};
    Value err;
    if (!read_numbers(e, args, {0.0, 1.0}, a, err)) return err;
    const double x = a[0], s = a[1];
    if (s == 0) return make_number_value(0);
    // Only a positive x with a negative significance is refused; a negative x goes on to the
    // kernels with either sign.
    if (x > 0 && s < 0) return Value::error("#NUM!");
    return make_number_value(name == "CEILING" ? ceiling_to_multiple(x, s) : floor_to_multiple(x, s));
}

Value fn_math_forms(Engine& e, const std::string& name, const Args& args) {
    double a[3] = {};
    Value err;
    if (!read_numbers(e, args, {0.0, 1.0, 0.0}, a, err)) return err;
    const double x = a[0];
    if (a[1] == 0) return make_number_value(0);
    const double s = std::fabs(a[1]);
    // The snap keeps division noise from costing a whole step: 0.3 / 0.1 comes out just below 3,
    // and a bare floor would turn FLOOR.MATH(0.3, 0.1) into 0.2.
    const double q = snap_near_integer(x / s);
    const bool ceiling = name == "CEILING.MATH";
    const bool flip = x < 0 && a[2] != 0;
    // A nonzero mode reverses the direction for negative x only. With x = -5.5 and s = 2, q is
    // -2.75: CEILING.MATH goes up to -4 in mode 0 and down to -6 in mode 1, and FLOOR.MATH does
    // the opposite.
    const bool up = ceiling != flip;
    return make_number_value((up ? std::ceil(q) : std::floor(q)) * s);
}

// Works as the .MATH forms do in mode 0: the significance's sign is dropped and negative x is not
// mirrored, so CEILING.PRECISE(-5.5, 2) is -4.
Value fn_precise(Engine& e, const std::string& name, const Args& args) {
    double a[2] = {};
    Value err;
    if (!read_numbers(e, args, {0.0, 1.0}, a, err)) return err;
    if (a[1] == 0) return make_number_value(0);
    const double s = std::fabs(a[1]);
    const double q = snap_near_integer(a[0] / s);
    return make_number_value((name == "FLOOR.PRECISE" ? std::floor(q) : std::ceil(q)) * s);
}

Value fn_even_odd(Engine& e, const std::string& name, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    // Working on the magnitude and restoring the sign at the end rounds away from zero: EVEN(-3)
    // is -4 and ODD(-2) is -3.
    const double a = std::fabs(x);
    double r = 0;
    if (name == "EVEN") r = std::ceil(a * 0.5) * 2;
    else r = a == 0 ? 1 : std::ceil((a + 1) * 0.5) * 2 - 1;
    return make_number_value(x < 0 ? -r : r);
}

Value fn_mod_quotient(Engine& e, const std::string& name, const Args& args) {
    double a[2] = {};
    Value err;
    if (!read_numbers(e, args, {0.0, 0.0}, a, err)) return err;
    const double n = a[0], d = a[1];
    if (d == 0) return Value::error("#DIV/0!");
    // The floor gives the remainder the divisor's sign: MOD(-7, 3) is -7 + 9 = 2. QUOTIENT
    // truncates to -2 instead, so the two do not recombine to n when the signs differ.
    if (name == "MOD") return make_number_value(n - d * std::floor(n / d));
    return make_number_value(std::trunc(n / d));
}

Value fn_rand(Engine&, const std::string&, const Args&) { return make_number_value(xorshift_random()); }

Value fn_randbetween(Engine& e, const std::string&, const Args& args) {
    double a[2] = {};
    Value err;
    if (!read_numbers(e, args, {0.0, 0.0}, a, err)) return err;
    // Both bounds move inward to whole numbers, so 1.2 and 1.8 become 2 and 1 and fail the test
    // below. The + 1 makes hi reachable: for 1 to 6 a draw of 0.5 gives 1 + floor(3) = 4.
    const double lo = std::ceil(a[0]), hi = std::floor(a[1]);
    if (hi < lo) return Value::error("#NUM!");
    return make_number_value(lo + std::floor(xorshift_random() * (hi - lo + 1)));
}

}  // namespace

// Shared handlers choose by comparing the name, and one name is the fallthrough: an unmatched name
// acts as ROUND, FLOOR, FLOOR.MATH, ODD or QUOTIENT in its handler, and as a ceiling in
// fn_precise. A new name added here needs its own test there.
void register_rounding_functions(FunctionTable& table) {
    table.add("INT", fn_int);
    for (const char* n : {"TRUNC", "ROUND", "ROUNDUP", "ROUNDDOWN", "ROUNDBANK"}) table.add(n, fn_round_digits);
    table.add("MROUND", fn_mround);
    table.add("CEILING", fn_ceiling_floor);
    table.add("FLOOR", fn_ceiling_floor);
    table.add("CEILING.MATH", fn_math_forms);
    table.add("FLOOR.MATH", fn_math_forms);
    table.add("CEILING.PRECISE", fn_precise);
    table.add("ISO.CEILING", fn_precise);
    table.add("FLOOR.PRECISE", fn_precise);
    table.add("EVEN", fn_even_odd);
    table.add("ODD", fn_even_odd);
    table.add("MOD", fn_mod_quotient);
    table.add("QUOTIENT", fn_mod_quotient);
    table.add("RAND", fn_rand);
    table.add("RANDBETWEEN", fn_randbetween);
}

}  // namespace kestova::compute::internal

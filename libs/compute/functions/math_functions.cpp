// Elementary, trigonometric and combinatorial functions. Most rows are one library call with a
// domain check; a row without a check returns the library value, and a value that is not finite
// becomes "#NUM!" where it leaves an argument or the formula.
#include <cmath>
#include <numbers>
#include <cstdint>
#include <numeric>

#include "functions/dispatcher.hpp"
#include "kernels/rounding_kernels.hpp"

namespace kestova::compute::internal {

namespace {

// 2^63: the first magnitude that no signed 64-bit integer holds.
constexpr double kTwoPow63 = 9223372036854775808.0;

Value div0_error() { return Value::error("#DIV/0!"); }

// One-argument functions: a check and a formula.
using UnaryFn = Value (*)(double x);

// Ties a function name to a plain function pointer. The lambdas in the table capture nothing, so
// they convert to that pointer, and a captured variable would stop a row from compiling.
struct UnaryRow {
    const char* name;
    UnaryFn fn;
};

// Only an exact zero is a division error. COT at 0 gives "#DIV/0!" because tan(0) is 0, while SEC
// close to a quarter turn divides by a tiny nonzero cosine and returns a very large number.
Value reciprocal(double d) { return d == 0 ? div0_error() : make_number_value(1 / d); }

// Drives both registration and lookup: register_math_functions adds each row's name and fn_unary
// searches the same rows, so a new one-argument function needs just a row here.
const UnaryRow unary_rows[] = {
    {"ABS", [](double x) { return make_number_value(std::fabs(x)); }},
    {"SIGN", [](double x) { return make_number_value(x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0); }},
    {"SQRT", [](double x) { return x < 0 ? num_error() : make_number_value(std::sqrt(x)); }},
    {"EXP", [](double x) { return make_number_value(std::exp(x)); }},
    {"LN", [](double x) { return x <= 0 ? num_error() : make_number_value(std::log(x)); }},
    {"LOG10", [](double x) { return x <= 0 ? num_error() : make_number_value(std::log10(x)); }},
    {"GAMMA",
     [](double x) {
         // The gamma function has poles at zero and at the negative integers, so -2 is rejected
         // while -2.5 goes through.
         if (x == 0 || (x < 0 && std::floor(x) == x)) return num_error();
         const double g = std::tgamma(x);
         // tgamma overflows to infinity a little above 171.6, and that ends here as "#NUM!".
         return std::isfinite(g) ? make_number_value(g) : num_error();
     }},
    {"GAMMALN",
     [](double x) {
         int sign = 0;  // lgamma_r: the plain lgamma writes the process-wide signgam
         // The sign written by lgamma_r is not needed, since gamma is positive for the x > 0 that
         // gets this far.
         return x <= 0 ? num_error() : make_number_value(lgamma_r(x, &sign));
     }},
    {"GAMMALN.PRECISE",
     [](double x) {
         int sign = 0;
         return x <= 0 ? num_error() : make_number_value(lgamma_r(x, &sign));
     }},
    {"FACT",
     [](double n) {
         // 170! is the largest factorial a double holds. The test is negated so that NaN fails it
         // too, and it runs before truncation, so 170.5 is refused although it would truncate to
         // 170.
         if (!(n >= 0 && n <= 170)) return num_error();
         double p = 1;
         const auto k = static_cast<int>(std::trunc(n));
         // A fraction is dropped first: 5.9 gives k = 5 and 2 * 3 * 4 * 5 = 120. For 0 and 1 the
         // loop does not run and the result is 1.
         for (int i = 2; i <= k; ++i) p *= i;
         return make_number_value(p);
     }},
    {"FACTDOUBLE",
     [](double n) {
         // -1 and 0 are allowed and give the empty product 1. The upper limit keeps the cast to
         // int64_t defined, and the negated comparison refuses NaN.
         if (!(n >= -1) || n >= kTwoPow63) return num_error();
         const auto k = static_cast<int64_t>(std::trunc(n));
         double p = 1;
         // Takes every second factor downward, so 7 gives 7 * 5 * 3 = 105. Stopping at infinity
         // matters for huge arguments, which overflow after a few factors instead of looping
         // through half of n.
         for (int64_t f = k; f >= 2 && std::isfinite(p); f -= 2) p *= static_cast<double>(f);
         return std::isfinite(p) ? make_number_value(p) : num_error();
     }},
    {"SIN", [](double x) { return make_number_value(std::sin(x)); }},
    {"COS", [](double x) { return make_number_value(std::cos(x)); }},
    {"TAN", [](double x) { return make_number_value(std::tan(x)); }},
    {"ASIN", [](double x) { return make_number_value(std::asin(x)); }},
    {"ACOS", [](double x) { return make_number_value(std::acos(x)); }},
    {"ATAN", [](double x) { return make_number_value(std::atan(x)); }},
    {"SINH", [](double x) { return make_number_value(std::sinh(x)); }},
    {"COSH", [](double x) { return make_number_value(std::cosh(x)); }},
    {"TANH", [](double x) { return make_number_value(std::tanh(x)); }},
    {"ASINH", [](double x) { return make_number_value(std::asinh(x)); }},
    {"ACOSH", [](double x) { return x < 1 ? num_error() : make_number_value(std::acosh(x)); }},
    {"ATANH",
     [](double x) { return x <= -1 || x >= 1 ? num_error() : make_number_value(std::atanh(x)); }},
    {"DEGREES", [](double x) { return make_number_value(x * 57.29577951308232); }},
    {"RADIANS", [](double x) { return make_number_value(x * 0.017453292519943295); }},
    {"COT", [](double x) { return reciprocal(std::tan(x)); }},
    {"SEC", [](double x) { return reciprocal(std::cos(x)); }},
    {"CSC", [](double x) { return reciprocal(std::sin(x)); }},
    {"COTH", [](double x) { return reciprocal(std::tanh(x)); }},
    {"SECH", [](double x) { return make_number_value(1 / std::cosh(x)); }},
    {"CSCH", [](double x) { return reciprocal(std::sinh(x)); }},
    {"ACOT", [](double x) { return make_number_value(1.5707963267948966 - std::atan(x)); }},
    {"ACOTH",
     [](double x) {
         // With |x| > 1 the quotient is positive for both signs: 3 gives 0.5 * ln(4 / 2) = 0.3466,
         // and -3 gives 0.5 * ln(-2 / -4) = -0.3466.
         return std::fabs(x) <= 1 ? num_error() : make_number_value(0.5 * std::log((x + 1) / (x - 1)));
     }},
    {"SQRTPI", [](double x) { return x < 0 ? num_error() : make_number_value(std::sqrt(x * std::numbers::pi)); }},
};

// Serves all the rows of unary_rows: it reads the argument once, then finds the formula by the
// name it was called with. An argument error is returned before the name is looked at.
Value fn_unary(Engine& e, const std::string& name, const Args& args) {
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    for (const UnaryRow& row : unary_rows)
        if (name == row.name) return row.fn(x);
    return Value::error("#NAME?");
}

// The && stops at the first failure, so err describes the first bad argument and the second is
// then not read. The first argument falls back to 0, the second to the caller's default.
bool read_two(Engine& e, const Args& args, double second_default, double& a, double& b, Value& err) {
    return e.arg_number(args, 0, 0, a, err) && e.arg_number(args, 1, second_default, b, err);
}

Value fn_log(Engine& e, const std::string&, const Args& args) {
    double x = 0, base = 0;
    Value err;
    if (!read_two(e, args, 10, x, base, err)) return err;
    if (x <= 0) return num_error();
    // Changes base through natural logarithms: x = 8 with base 2 gives 2.0794 / 0.6931 = 3. The
    // base defaults to 10.
    return make_number_value(std::log(x) / std::log(base));
}

Value fn_power(Engine& e, const std::string&, const Args& args) {
    double b = 0, p = 0;
    Value err;
    if (!read_two(e, args, 0, b, p, err)) return err;
    const double r = std::pow(b, p);
    // pow gives NaN for a negative base with a fractional exponent and infinity for 0 to a
    // negative power; both become "#NUM!" here, as does overflow.
    return std::isfinite(r) ? make_number_value(r) : num_error();
}

Value fn_atan2(Engine& e, const std::string&, const Args& args) {
    double x = 0, y = 0;
    Value err;
    if (!read_two(e, args, 0, x, y, err)) return err;
    // The formula's arguments come as (x, y) but std::atan2 takes (y, x), so the swap is
    // deliberate: x = 0, y = 1 gives a quarter turn.
    return make_number_value(std::atan2(y, x));
}

Value fn_pi(Engine&, const std::string&, const Args&) { return make_number_value(std::numbers::pi); }

// The product of `count` doubles from `first` downward (first, first - 1, ...); stops once it is
// no longer finite, since nothing can bring it back.
double falling_product(double first, int64_t count) {
    double p = 1;
    // From 5 with a count of 3 this is 5 * 4 * 3 = 60; a count of 0 gives 1.
    for (int64_t i = 0; i < count && std::isfinite(p); ++i) p *= first - static_cast<double>(i);
    return p;
}

// 2 * 3 * ... * k in increasing order.
double factorial_product(int64_t k) {
    double f = 1;
    for (int64_t i = 2; i <= k && std::isfinite(f); ++i) f *= static_cast<double>(i);
    return f;
}

Value fn_combinatorial(Engine& e, const std::string& name, const Args& args) {
    double n = 0, k = 0;
    Value err;
    if (!read_two(e, args, 0, n, k, err)) return err;
    // Up to 1e15 the casts fit and N + K - 1 stays below 2^53, so it converts to double exactly.
    // NaN fails the negated test.
    if (!(n >= 0 && k >= 0 && n <= 1e15 && k <= 1e15)) return num_error();
    const auto N = static_cast<int64_t>(n);
    const auto K = static_cast<int64_t>(k);
    if (name == "COMBINA") {
        // Nothing can be chosen from an empty set except the empty selection. Without this case
        // the product below would run through a zero factor and give 0 for K > 0.
        if (N == 0) return K == 0 ? make_number_value(1) : num_error();
        // Limits the loops to a million multiplications.
        if (K > 1000000) return num_error();
        // Choosing with repetition is choosing K from N + K - 1: N = 4, K = 3 gives 6 * 5 * 4 / 6
        // = 20. If both products overflow the quotient is NaN, which the finite test below
        // catches.
        const double c = falling_product(static_cast<double>(N + K - 1), K) / factorial_product(K);
        return std::isfinite(c) ? make_number_value(round_half_away_from_zero(c)) : num_error();
    }
    if (N < K || K > 1000000) return num_error();
    double r = falling_product(static_cast<double>(N), K);
    // PERMUT keeps the ordered count and COMBIN divides out the orderings: 5 and 2 give 20 and 20
    // / 2 = 10. As N >= K, the product overflows whenever K! does, so an infinite divisor does not
    // yield a false 0.
    if (name == "COMBIN") r /= factorial_product(K);
    return std::isfinite(r) ? make_number_value(r) : num_error();
}

// GCD and LCM over 64-bit magnitudes; a magnitude or a multiple beyond them is "#NUM!".
Value fn_gcd_lcm(Engine& e, const std::string& name, const Args& args) {
    std::vector<double> numbers;
    Value err = e.collect_numbers(args, numbers);
    if (err.is_error()) return err;
    // gcd(0, m) is m, so GCD needs no special first step.
    int64_t acc = 0;
    for (double v : numbers) {
        const double a = std::fabs(v);
        if (!(a < kTwoPow63)) return num_error();  // llround would not fit (or NaN)
        const int64_t m = std::llround(a);
        if (name == "GCD") {
            acc = std::gcd(acc, m);
        } else if (acc == 0) {
            acc = m;
        } else if (m == 0) {
            acc = 0;
        } else {
            int64_t product = 0;
            // Dividing before multiplying keeps the intermediate no larger than the multiple
            // itself: 4 and 6 give 4 / 2 * 6 = 12. The builtin returns true on overflow instead of
            // wrapping.
            if (__builtin_mul_overflow(acc / std::gcd(acc, m), m, &product)) return num_error();
            acc = product;
        }
    }
    return make_number_value(static_cast<double>(acc));
}

}  // namespace

// Names that share a handler are told apart inside it by string comparison, so a name added here
// for fn_combinatorial or fn_gcd_lcm also needs its branch there.
void register_math_functions(FunctionTable& table) {
    for (const UnaryRow& row : unary_rows) table.add(row.name, fn_unary);
    table.add("LOG", fn_log);
    table.add("POWER", fn_power);
    table.add("ATAN2", fn_atan2);
    table.add("PI", fn_pi);
    table.add("COMBIN", fn_combinatorial);
    table.add("PERMUT", fn_combinatorial);
    table.add("COMBINA", fn_combinatorial);
    table.add("GCD", fn_gcd_lcm);
    table.add("LCM", fn_gcd_lcm);
}

}  // namespace kestova::compute::internal

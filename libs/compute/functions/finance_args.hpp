// Argument reading shared by the financial families: scalar numbers in parameter order with
// their defaults, and whole numbers by truncation.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "engine.hpp"

namespace kestova::compute::internal {

// Arguments first, first + 1, ... read with Engine::arg_number, one default each, into out[0..].
// False at the first argument that fails, with its error (or "#VALUE!") in err.
inline bool read_finance_args(Engine& e, const Args& args, size_t first, std::initializer_list<double> defaults,
                              double* out, Value& err) {
    size_t i = first;
    for (double fallback : defaults) {
        if (!e.arg_number(args, i, fallback, *out, err)) return false;
        ++i;
        ++out;
    }
    return true;
}

// Truncation toward zero into 32 bits; NaN and values beyond the range become INT32_MIN.
inline int32_t finance_whole32(double x) {
    if (std::isnan(x) || x >= 2147483648.0 || x < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

inline Value finance_number(double x) { return Value::number(x); }

// A guarded result: "#NUM!" unless finite.
inline Value guarded_number(double x) { return std::isfinite(x) ? Value::number(x) : Value::error("#NUM!"); }

inline Value num_error_value() { return Value::error("#NUM!"); }
inline Value div0_error_value() { return Value::error("#DIV/0!"); }

}  // namespace kestova::compute::internal

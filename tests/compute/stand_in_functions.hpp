// Stand-ins for SUM, ROWS and ISOMITTED, used by tests until their families land (a real family
// always wins over a stand-in).
#pragma once

#include "functions/dispatcher.hpp"

namespace kestova::compute::internal::testing {

inline Value stand_in_sum(Engine& e, const std::string&, const Args& args) {
    std::vector<double> xs;
    Value err = e.collect_numbers(args, xs);
    if (err.is_error()) return err;
    double s = 0;
    for (double x : xs) s += x;
    return Value::number(s);
}

inline Value stand_in_rows(Engine& e, const std::string&, const Args& args) {
    ArrayData a;
    if (args.size() != 1 || !e.eval_array_arg(args[0], a)) return Value::error("#VALUE!");
    return Value::number(a.rows);
}

inline Value stand_in_isomitted(Engine& e, const std::string&, const Args& args) {
    return Value::boolean(e.arg_value(args, 0).is_omitted);
}

inline void install_stand_in_functions() {
    add_stand_in_function("SUM", stand_in_sum);
    add_stand_in_function("ROWS", stand_in_rows);
    // The real ROWS takes references only; tests that count the rows of arrays use this name.
    add_stand_in_function("TEST.ROWS", stand_in_rows);
    add_stand_in_function("ISOMITTED", stand_in_isomitted);
}

}  // namespace kestova::compute::internal::testing

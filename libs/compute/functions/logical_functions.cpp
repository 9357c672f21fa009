// IF, IFERROR, IFNA, IFS, SWITCH, AND, OR, XOR, NOT, TRUE and FALSE. The conditional functions
// evaluate only the arguments their decision needs.
#include <cmath>

#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

// A condition: its number is not 0 (NaN counts as true). False when it does not convert.
bool read_condition(const Value& v, bool& truth) {
    double x = 0;
    // On failure truth keeps its old value, so callers test the result before they use truth.
    if (!to_number(v, x)) return false;
    truth = x != 0.0;
    return true;
}

Value fn_if(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "IF needs >=2 args");
    Value cond = e.eval_arg_with_tail(args[0]);  // only its first element is read
    if (cond.is_error()) return cond;
    bool truth = false;
    // Text that does not convert ends here, before either branch is evaluated.
    if (!read_condition(cond, truth)) return Value::error("#VALUE!");
    if (truth) return e.arg_value(args, 1);
    if (args.size() >= 3) return e.arg_value(args, 2);
    // A false condition with no third argument gives FALSE, not an empty value.
    return Value::boolean(false);
}

Value fn_iferror(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, name + " needs 2 args");
    Value v = e.eval_arg_with_tail(args[0]);
    if (!v.is_error()) return v;
    // An error value carries its code in str; IFNA replaces only #N/A and passes other errors
    // through, while IFERROR replaces them all.
    if (name == "IFNA" && v.str != "#N/A") return v;
    return e.arg_value(args, 1);
}

Value fn_ifs(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2 || args.size() % 2 != 0) return arity_error(e, "IFS needs cond/val pairs");
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        Value cond = e.eval_arg_with_tail(args[i]);  // only its first element is read
        if (cond.is_error()) return cond;
        bool truth = false;
        // A condition that does not convert is skipped as if false, where IF would give #VALUE!;
        // an error condition has already ended the search above.
        if (read_condition(cond, truth) && truth) return e.arg_value(args, i + 1);
    }
    return Value::error("#N/A");
}

Value fn_switch(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 3) return arity_error(e, "SWITCH needs >=3 args");
    Value expr = e.eval_arg_with_tail(args[0]);
    if (expr.is_error()) return expr;
    size_t i = 1;
    for (; i + 1 < args.size(); i += 2) {
        Value candidate = e.eval_arg_with_tail(args[i]);
        if (candidate.is_error()) return candidate;
        if (compare_values(expr, candidate) == 0) return e.arg_value(args, i + 1);
    }
    // An argument left without a partner is the default: with 4 arguments i stops at 3 and args[3]
    // is returned; with 5 it stops at 5, past the end, and the result is #N/A.
    if (i < args.size()) return e.arg_value(args, i);
    return Value::error("#N/A");
}

Value fn_and_or_xor(Engine& e, const std::string& name, const Args& args) {
    std::vector<double> numbers;
    // The numbers are gathered before any is judged, so an error here wins even if an earlier 0
    // would have settled AND.
    Value err = e.collect_numbers(args, numbers);
    if (err.is_error()) return err;
    if (numbers.empty()) return arity_error(e, name + " needs args");
    size_t nonzero = 0;
    for (double x : numbers)
        if (x != 0.0) ++nonzero;  // NaN counts as not 0
    // For 1, 0, 5 nonzero is 2 of 3: AND is false, OR true, and XOR false because 2 is even.
    if (name == "AND") return Value::boolean(nonzero == numbers.size());
    if (name == "OR") return Value::boolean(nonzero >= 1);
    return Value::boolean(nonzero % 2 == 1);
}

Value fn_not(Engine& e, const std::string&, const Args& args) {
    Value v = e.arg_value(args, 0);
    if (v.is_error()) return v;
    double x = 0;
    if (!to_number(v, x)) return Value::error("#VALUE!");
    // NaN is not equal to 0, so NOT gives FALSE for it, in line with read_condition.
    return Value::boolean(x == 0.0);
}

Value fn_true(Engine&, const std::string&, const Args&) { return Value::boolean(true); }
Value fn_false(Engine&, const std::string&, const Args&) { return Value::boolean(false); }

}  // namespace

void register_logical_functions(FunctionTable& table) {
    table.add("IF", fn_if);
    table.add("IFERROR", fn_iferror);
    table.add("IFNA", fn_iferror);
    table.add("IFS", fn_ifs);
    table.add("SWITCH", fn_switch);
    // The shared handler picks its rule by comparing the name, and one that is neither AND nor OR
    // falls through to XOR.
    table.add("AND", fn_and_or_xor);
    table.add("OR", fn_and_or_xor);
    table.add("XOR", fn_and_or_xor);
    table.add("NOT", fn_not);
    table.add("TRUE", fn_true);
    table.add("FALSE", fn_false);
}

}  // namespace kestova::compute::internal

// Scalar kernels behind the comparison, join, percent and negation operators.
#include "engine.hpp"
#include "kernels/text_limit.hpp"

namespace kestova::compute::internal {

// Errors take precedence over the comparison, the left one first, so x is returned when both are
// errors. One compare_values call yields a sign that serves all six operators, and an op that
// matches none of the five tests is treated as ">=".
Value compare_op_values(const std::string& op, const Value& x, const Value& y) {
    if (x.is_error()) return x;
    if (y.is_error()) return y;
    const int k = compare_values(x, y);
    if (op == "=") return Value::boolean(k == 0);
    if (op == "<>") return Value::boolean(k != 0);
    if (op == "<") return Value::boolean(k < 0);
    if (op == "<=") return Value::boolean(k <= 0);
    if (op == ">") return Value::boolean(k > 0);
    return Value::boolean(k >= 0);
}

Value concat_values(const Value& x, const Value& y) {
    if (x.is_error()) return x;
    if (y.is_error()) return y;
    std::string joined = x.to_text();
    const std::string right = y.to_text();
    // The byte sizes are a cheap first test: UTF-8 never has fewer bytes than UTF-16 units, so the
    // units are counted only when the bytes exceed the limit.
    if (joined.size() + right.size() > static_cast<size_t>(kMaxTextUnits) &&
        utf16_units(joined) + utf16_units(right) > kMaxTextUnits)
        return Value::error("#VALUE!");
    joined += right;
    return Value::text(std::move(joined));
}

Value divide_values(const Value& x, const Value& y) {
    if (x.is_error()) return x;
    if (y.is_error()) return y;
    double p = 0, q = 0;
    if (!to_number(x, p) || !to_number(y, q)) return Value::error("#VALUE!");
    return Value::number(p / q);
}

Value negate_value(const Value& y) {
    if (y.is_error()) return y;
    double p = 0;
    if (!to_number(y, p)) return Value::error("#VALUE!");
    return Value::number(-p);
}

Value apply_postfix_percent(Engine& e, Value v) {
    // Repeated signs apply one after another: 50%% becomes 0.5, then 0.005.
    while (e.cur().kind == TokKind::Op && e.cur().text == "%") {
        e.advance();
        v = broadcast_divide(v, Value::number(100.0));
    }
    return v;
}

}  // namespace kestova::compute::internal

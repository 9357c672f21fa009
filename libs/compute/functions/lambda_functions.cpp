// MAP, REDUCE, SCAN, BYROW, BYCOL and MAKEARRAY: a lambda applied to elements, rows or columns
// in row-major order. The first call that returns an error ends the function with it; later
// elements are never computed.
#include "functions/array_support.hpp"
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

// The lambda argument: its definition when it is a lambda with exactly `params` parameters
// (optional ones included); otherwise null with the argument's error or "#VALUE!" in err.
std::shared_ptr<const LambdaData> read_lambda(Engine& e, const TokenVector& arg, size_t params, Value& err) {
    Value v = e.eval_arg(arg);
    if (v.is_error()) {
        err = v;
        return nullptr;
    }
    if (!v.is_lambda() || !v.fn || v.fn->params.size() != params) {
        err = Value::error("#VALUE!");
        return nullptr;
    }
    return v.fn;
}

Value fn_map(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "MAP needs array(s)+lambda");
    Value err;
    Value lambda = e.eval_arg(args.back());
    if (lambda.is_error()) return lambda;
    if (!lambda.is_lambda() || !lambda.fn) return Value::error("#VALUE!");
    const std::shared_ptr<const LambdaData> fn = lambda.fn;
    std::vector<ArrayData> arrays(args.size() - 1);
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (!read_array(e, args, i, arrays[i], err)) return err;
    for (const ArrayData& a : arrays)
        if (a.rows != arrays[0].rows || a.cols != arrays[0].cols) return Value::error("#VALUE!");
    if (fn->params.size() != arrays.size()) return Value::error("#VALUE!");
    auto out = new_result(arrays[0].rows, arrays[0].cols);
    std::vector<Value> call(arrays.size());
    for (size_t k = 0; k < arrays[0].values.size(); ++k) {
        for (size_t i = 0; i < arrays.size(); ++i) call[i] = arrays[i].values[k];
        Value v = call_lambda(e, *fn, call);
        if (v.is_error()) return v;
        out->values.push_back(std::move(v));
    }
    return array_value(std::move(out));
}

Value fn_reduce_scan(Engine& e, const std::string& name, const Args& args) {
    if (args.size() != 3) return arity_error(e, name + " needs (init,array,lambda)");
    Value acc = e.eval_arg(args[0]);
    if (acc.is_error()) return acc;
    ArrayData a;
    Value err;
    if (!read_array(e, args, 1, a, err)) return err;
    const std::shared_ptr<const LambdaData> fn = read_lambda(e, args[2], 2, err);
    if (!fn) return err;
    const bool scan = name == "SCAN";
    std::shared_ptr<ArrayData> out = scan ? new_result(a.rows, a.cols) : nullptr;
    for (const Value& x : a.values) {
        acc = call_lambda(e, *fn, {acc, x});
        if (acc.is_error()) return acc;
        if (scan) out->values.push_back(acc);
    }
    return scan ? array_value(std::move(out)) : acc;
}

Value fn_byrow_bycol(Engine& e, const std::string& name, const Args& args) {
    if (args.size() != 2) return arity_error(e, name + " needs (array,lambda)");
    ArrayData a;
    Value err;
    if (!read_array(e, args, 0, a, err)) return err;
    const std::shared_ptr<const LambdaData> fn = read_lambda(e, args[1], 1, err);
    if (!fn) return err;
    const bool rows = name == "BYROW";
    const int32_t n = rows ? a.rows : a.cols;
    auto out = rows ? new_result(n, 1) : new_result(1, n);
    for (int32_t i = 0; i < n; ++i) {
        auto slice = rows ? new_result(1, a.cols) : new_result(a.rows, 1);
        if (rows) {
            for (int32_t c = 0; c < a.cols; ++c) slice->values.push_back(element(a, i, c));
        } else {
            for (int32_t r = 0; r < a.rows; ++r) slice->values.push_back(element(a, r, i));
        }
        Value v = call_lambda(e, *fn, {Value::array(std::move(slice))});
        if (v.is_error()) return v;
        out->values.push_back(v.is_array() ? v.scalar() : v);
    }
    return array_value(std::move(out));
}

Value fn_makearray(Engine& e, const std::string&, const Args& args) {
    if (args.size() != 3) return arity_error(e, "MAKEARRAY needs (rows,cols,lambda)");
    double rows = 1, cols = 1;
    Value err;
    if (!e.arg_number(args, 0, 1, rows, err) || !e.arg_number(args, 1, 1, cols, err)) return err;
    const std::shared_ptr<const LambdaData> fn = read_lambda(e, args[2], 2, err);
    if (!fn) return err;
    const int64_t r = truncate_to_int64(rows), c = truncate_to_int64(cols);
    const Value bad = check_result_shape(r, c);
    if (bad.is_error()) return bad;
    auto out = new_result(r, c);
    for (int64_t i = 1; i <= r; ++i)
        for (int64_t j = 1; j <= c; ++j) {
            Value v = call_lambda(e, *fn, {Value::number(static_cast<double>(i)), Value::number(static_cast<double>(j))});
            if (v.is_error()) return v;
            out->values.push_back(std::move(v));
        }
    return array_value(std::move(out));
}

}  // namespace

void register_lambda_functions(FunctionTable& table) {
    table.add("MAP", fn_map);
    table.add("REDUCE", fn_reduce_scan);
    table.add("SCAN", fn_reduce_scan);
    table.add("BYROW", fn_byrow_bycol);
    table.add("BYCOL", fn_byrow_bycol);
    table.add("MAKEARRAY", fn_makearray);
}

}  // namespace kestova::compute::internal

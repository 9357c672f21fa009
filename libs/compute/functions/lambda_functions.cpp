// MAP, REDUCE, SCAN, BYROW, BYCOL and MAKEARRAY: a lambda applied to elements, rows or columns
// in row-major order. The first call that returns an error ends the function with it; later
// elements are never computed.
#include <algorithm>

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

// Arrays keep their uniform tails (ArrayData::tail). A pure lambda called with a tail's values
// gives the same value on every tail row, so it is called for one such row only; anything else
// is called for every element as written out.

Value fn_map(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "MAP needs array(s)+lambda");
    Value err;
    Value lambda = e.eval_arg(args.back());
    if (lambda.is_error()) return lambda;
    if (!lambda.is_lambda() || !lambda.fn) return Value::error("#VALUE!");
    const std::shared_ptr<const LambdaData> fn = lambda.fn;
    std::vector<ArrayData> arrays(args.size() - 1);
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (!read_array_with_tail(e, args, i, arrays[i], err)) return err;
    for (const ArrayData& a : arrays)
        if (a.rows != arrays[0].rows || a.cols != arrays[0].cols) return Value::error("#VALUE!");
    if (fn->params.size() != arrays.size()) return Value::error("#VALUE!");
    bool tail = lambda_is_pure(*fn);
    size_t stored = 0;
    for (const ArrayData& a : arrays) {
        tail = tail && a.has_tail();
        stored = std::max(stored, a.values.size());
    }
    if (!tail) stored = arrays[0].element_count();
    auto out = new_result(stored / static_cast<size_t>(arrays[0].cols), arrays[0].cols);
    out->rows = arrays[0].rows;
    std::vector<Value> call(arrays.size());
    auto call_at = [&](size_t k, std::vector<Value>& into) {
        for (size_t i = 0; i < arrays.size(); ++i) call[i] = arrays[i].at(k);
        Value v = call_lambda(e, *fn, call);
        if (v.is_error()) return v;
        into.push_back(std::move(v));
        return Value();
    };
    for (size_t k = 0; k < stored; ++k) {
        Value bad = call_at(k, out->values);
        if (bad.is_error()) return bad;
    }
    if (tail)
        for (size_t c = 0; c < static_cast<size_t>(arrays[0].cols); ++c) {
            Value bad = call_at(stored + c, out->tail);
            if (bad.is_error()) return bad;
        }
    return array_value(std::move(out));
}

Value fn_reduce_scan(Engine& e, const std::string& name, const Args& args) {
    if (args.size() != 3) return arity_error(e, name + " needs (init,array,lambda)");
    Value acc = e.eval_arg(args[0]);
    if (acc.is_error()) return acc;
    ArrayData a;
    Value err;
    if (!read_array_with_tail(e, args, 1, a, err)) return err;
    const std::shared_ptr<const LambdaData> fn = read_lambda(e, args[2], 2, err);
    if (!fn) return err;
    const bool scan = name == "SCAN";
    std::shared_ptr<ArrayData> out;
    if (scan) {
        out = std::make_shared<ArrayData>();
        out->rows = a.rows;
        out->cols = a.cols;
        out->values.reserve(a.values.size() + (a.has_tail() ? a.tail.size() : 0));
    }
    for (const Value& x : a.values) {
        acc = call_lambda(e, *fn, {acc, x});
        if (acc.is_error()) return acc;
        if (scan) out->values.push_back(acc);
    }
    // Tail rows one by one, until a row leaves the accumulator as it found it: with a pure lambda
    // every later row then gives that same row of results again. An accumulator that comes back
    // to an earlier row's value instead (a cycle, found by comparing with a checkpoint row whose
    // distance doubles) repeats the rows since then: SCAN copies them, REDUCE runs what the last
    // lap leaves over.
    const bool pure = a.has_tail() && lambda_is_pure(*fn);
    Value mark;
    int64_t mark_row = a.stored_rows(), lap = 1;
    for (int64_t r = a.stored_rows(); r < a.rows && a.has_tail(); ++r) {
        if (pure && r > mark_row && same_value(mark, acc)) {
            const int64_t period = r - mark_row, left = a.rows - r;
            if (scan) {
                const size_t step = static_cast<size_t>(period) * static_cast<size_t>(a.cols);
                const size_t total = static_cast<size_t>(a.rows) * static_cast<size_t>(a.cols);
                out->values.reserve(total);
                for (size_t i = out->values.size(); i < total; ++i) out->values.push_back(out->values[i - step]);
                return array_value(std::move(out));
            }
            for (int64_t k = 0; k < left % period; ++k)
                for (const Value& x : a.tail) {
                    acc = call_lambda(e, *fn, {acc, x});
                    if (acc.is_error()) return acc;
                }
            return acc;
        }
        if (pure && r - mark_row == lap) {
            mark = acc;
            mark_row = r;
            lap *= 2;
        } else if (r == a.stored_rows()) {
            mark = acc;
        }
        const Value before = acc;
        for (const Value& x : a.tail) {
            acc = call_lambda(e, *fn, {acc, x});
            if (acc.is_error()) return acc;
            if (scan) out->values.push_back(acc);
        }
        if (pure && same_value(before, acc) && r + 1 < a.rows) {
            if (scan) out->tail.assign(out->values.end() - static_cast<std::ptrdiff_t>(a.cols), out->values.end());
            break;
        }
    }
    return scan ? array_value(std::move(out)) : acc;
}

Value fn_byrow_bycol(Engine& e, const std::string& name, const Args& args) {
    if (args.size() != 2) return arity_error(e, name + " needs (array,lambda)");
    const bool rows = name == "BYROW";
    ArrayData a;
    Value err;
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
    const std::shared_ptr<const LambdaData> fn = read_lambda(e, args[1], 1, err);
    if (!fn) return err;
    // BYROW calls a pure lambda for one row of a tail; BYCOL gives a pure lambda each column with
    // the tail's value as the column's own tail.
    const bool tail = a.has_tail() && lambda_is_pure(*fn);
    if (a.has_tail() && !tail) a.expand_tail();
    const int64_t stored = tail ? a.stored_rows() : a.rows;
    const int32_t n = rows ? static_cast<int32_t>(stored) : a.cols;
    auto out = rows ? new_result(n, 1) : new_result(1, n);
    if (rows) out->rows = a.rows;
    auto call_row = [&](int32_t i, const Value* tail_row, std::vector<Value>& into) {
        auto slice = std::make_shared<ArrayData>(rows ? 1 : a.rows, rows ? a.cols : 1);
        if (tail_row) {
            slice->values.assign(tail_row, tail_row + a.cols);
        } else if (rows) {
            for (int32_t c = 0; c < a.cols; ++c) slice->values.push_back(element(a, i, c));
        } else {
            slice->values.reserve(static_cast<size_t>(stored));
            for (int64_t r = 0; r < stored; ++r) slice->values.push_back(element(a, r, i));
            if (tail) slice->tail.assign(1, a.tail[static_cast<size_t>(i)]);
        }
        Value v = call_lambda(e, *fn, {Value::array(std::move(slice))});
        if (v.is_error()) return v;
        into.push_back(v.is_array() ? v.scalar() : v);
        return Value();
    };
    for (int32_t i = 0; i < n; ++i) {
        Value bad = call_row(i, nullptr, out->values);
        if (bad.is_error()) return bad;
    }
    if (tail && rows) {
        Value bad = call_row(0, a.tail.data(), out->tail);
        if (bad.is_error()) return bad;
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

// SLOPE, INTERCEPT, CORREL, PEARSON, RSQ, STEYX, COVARIANCE.P/.S, COVAR, FORECAST(.LINEAR),
// TREND, GROWTH, LINEST and LOGEST: one explanatory variable, value lists read row-major with
// non-numbers dropped, and one-pass sums (centred sums derived from the plain ones).
#include <algorithm>
#include <cmath>

#include "functions/dispatcher.hpp"
#include "functions/value_lists.hpp"

namespace kestova::compute::internal {

// Tries the argument as a reference first and evaluates it only when that fails. Array elements
// and single values are added after whatever `out` already holds.
void read_value_list(Engine& e, const TokenVector& arg, std::vector<Value>& out) {
    if (range_values_if_reference(e, arg, out)) return;
    Value v = e.eval_arg(arg);
    if (v.is_array()) {
        out.insert(out.end(), v.arr->values.begin(), v.arr->values.end());
        return;
    }
    out.push_back(std::move(v));
}

// False means either that the argument is not written as a reference or that range_values could
// not read it; read_value_list then evaluates the argument in both cases.
bool range_values_if_reference(Engine& e, const TokenVector& arg, std::vector<Value>& out) {
    if (!is_single_reference(arg) && !is_simple_range(arg)) return false;
    return e.range_values(arg, out);
}

// Leaves `out` as an array in every case, a single value becoming 1 by 1. Unlike read_value_list
// it can keep a tail, one row standing for all rows past the stored ones, so callers must handle
// `tail` as well as `values`.
void read_value_array(Engine& e, const TokenVector& arg, ArrayData& out) {
    if (is_single_reference(arg) || is_simple_range(arg)) {
        if (e.eval_array_arg_with_tail(arg, out)) return;
        out = ArrayData(1, 1, {e.eval_arg(arg)});  // a reference text that is no cell
        return;
    }
    Value v = e.eval_arg_with_tail(arg);
    if (v.is_array() && v.arr) out = *v.arr;
    else out = ArrayData(1, 1, {std::move(v)});
}

std::vector<double> value_list_numbers(Engine& e, const TokenVector& arg) {
    ArrayData values;
    read_value_array(e, arg, values);
    std::vector<double> out;
    for (const Value& v : values.values)
        if (v.is_number()) out.push_back(v.num);
    std::vector<double> row;
    for (const Value& v : values.tail)
        if (v.is_number()) row.push_back(v.num);
    // The tail's numbers are repeated once for each row that is not stored, which keeps row-major
    // order: 5 rows with 2 stored and a tail holding 7 add three 7s. A tail without numbers ends
    // the loop at once.
    for (int64_t r = values.stored_rows(); r < values.rows && !row.empty(); ++r) out.insert(out.end(), row.begin(), row.end());
    return out;
}

namespace {

// Gathers one set of sums over the pairs and lets the function's name pick the result. The order
// of the checks matters: each early return leaves the later, stricter conditions to the functions
// that need them.
Value fn_pair_statistic(Engine& e, const std::string& name, const Args& args) {
    const bool forecast = name == "FORECAST" || name == "FORECAST.LINEAR";
    double x_new = 0;
    if (forecast) {
        Value err;
        if (!e.arg_number(args, 0, 0.0, x_new, err)) return err;
    }
    // FORECAST takes the new x before the two lists, which shifts them by one and raises the least
    // number of arguments from 2 to 3.
    const size_t first = forecast ? 1 : 0;
    if (args.size() < first + 2) return Value::error("#N/A");
    ArrayData ys, xs;
    read_value_array(e, args[first], ys);
    read_value_array(e, args[first + 1], xs);
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    // Elements are paired by position, and those of the longer list beyond the shorter one's end
    // are ignored.
    size_t count = std::min(ys.element_count(), xs.element_count());
    // Past the start of a tail that holds no number no pair counts: a whole column is read to
    // its used rows only.
    for (const ArrayData* a : {&ys, &xs})
        if (a->has_tail() && std::none_of(a->tail.begin(), a->tail.end(), [](const Value& v) { return v.is_number(); }))
            count = std::min(count, a->values.size());
    for (size_t i = 0; i < count; ++i) {
        const Value& yv = ys.at(i);
        const Value& xv = xs.at(i);
        // A pair is dropped whole when either side is not a number, so the remaining values stay
        // matched.
        if (!yv.is_number() || !xv.is_number()) continue;
        const double y = yv.num, x = xv.num;
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    if (n < 1) return Value::error("#DIV/0!");
    // STEYX divides by n - 2 at the end, so it needs three pairs.
    if (name == "STEYX" && n < 3) return Value::error("#N/A");
    const double mx = sx / n, my = sy / n;
    // For x = 1, 2, 3 and y = 2, 4, 6: cxx = 14 - 3·2·2 = 2 and cxy = 28 - 3·2·4 = 4, so the slope
    // is 2, the intercept 0, the population covariance 4/3 and the sample one 2.
    const double cxx = sxx - n * mx * mx, cyy = syy - n * my * my, cxy = sxy - n * mx * my;
    if (name == "COVARIANCE.P" || name == "COVAR") return Value::number(cxy / n);
    if (name == "COVARIANCE.S") {
        if (n < 2) return Value::error("#DIV/0!");
        return Value::number(cxy / (n - 1));
    }
    if (name == "CORREL" || name == "PEARSON" || name == "RSQ") {
        if (cxx == 0 || cyy == 0) return Value::error("#DIV/0!");
        const double r = cxy / std::sqrt(cxx * cyy);
        return Value::number(name == "RSQ" ? r * r : r);
    }
    // Only x must vary from here on; a constant y is allowed and gives slope 0.
    if (cxx == 0) return Value::error("#DIV/0!");
    const double b = cxy / cxx, a = my - b * mx;
    if (name == "SLOPE") return Value::number(b);
    if (name == "INTERCEPT") return Value::number(a);
    if (forecast) return Value::number(a + b * x_new);
    // Only STEYX gets this far. Rounding can push the residual sum of a near-perfect fit slightly
    // below zero, and the clamp keeps the square root from giving NaN.
    return Value::number(std::sqrt(std::max(0.0, cyy - b * cxy) / (n - 2)));
}

// The y and x lists of the fitting functions; false with the failure in `fail`.
bool fitting_lists(Engine& e, const Args& args, std::vector<double>& y, std::vector<double>& x, Value& fail) {
    if (args.empty()) {
        fail = Value::error("#REF!");
        return false;
    }
    y = value_list_numbers(e, args[0]);
    if (y.empty()) {
        fail = Value::error("#REF!");
        return false;
    }
    if (args.size() >= 2) x = value_list_numbers(e, args[1]);
    // An x argument that is omitted or holds no number is replaced by 1, 2, 3 and so on, one for
    // each y.
    if (x.empty())
        for (size_t i = 0; i < y.size(); ++i) x.push_back(static_cast<double>(i + 1));
    // Each list dropped its non-numbers separately, so the lengths are compared after filtering,
    // and pairs go by position in the filtered lists.
    if (x.size() != y.size()) {
        fail = Value::error("#REF!");
        return false;
    }
    return true;
}

// Works in place and stops at the first value that is not above zero, NaN included. Earlier values
// are already logarithms by then, so a caller must discard `y` on false.
bool take_logarithms(std::vector<double>& y) {
    for (double& v : y) {
        if (!(v > 0)) return false;
        v = std::log(v);
    }
    return true;
}

// Fits y = a + b·x by least squares and evaluates it at the new x values. GROWTH fits the
// logarithms of y instead and takes the exponential of each result.
Value fn_trend_growth(Engine& e, const std::string& name, const Args& args) {
    std::vector<double> y, x;
    Value fail;
    if (!fitting_lists(e, args, y, x, fail)) return fail;
    std::vector<double> fresh;
    if (args.size() >= 3) fresh = value_list_numbers(e, args[2]);
    // Without new x values the fit is evaluated at the known ones.
    if (fresh.empty()) fresh = x;
    const bool growth = name == "GROWTH";
    if (growth && !take_logarithms(y)) return Value::error("#NUM!");
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    // Zero when all x are equal, as with a single point, since no slope is then defined. For x =
    // 1, 2, 3 it is 3·14 - 36 = 6.
    const double den = n * sxx - sx * sx;
    if (den == 0) return Value::error("#DIV/0!");
    const double b = (n * sxy - sx * sy) / den, a = (sy - b * sx) / n;
    ArrayData out;
    out.rows = static_cast<int32_t>(fresh.size());
    out.cols = 1;
    for (double v : fresh) out.values.push_back(Value::number(growth ? std::exp(a + b * v) : a + b * v));
    return array_value(std::move(out));
}

Value fn_linest(Engine& e, const std::string&, const Args& args) {
    std::vector<double> y, x;
    Value fail;
    if (!fitting_lists(e, args, y, x, fail)) return fail;
    double with_const = 1, stats = 0;
    Value err;
    if (args.size() >= 3 && !e.arg_number(args, 2, 1.0, with_const, err)) return err;
    if (args.size() >= 4 && !e.arg_number(args, 3, 0.0, stats, err)) return err;
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
        syy += y[i] * y[i];
    }
    // A zero third argument forces the line through the origin: the plain sums replace the centred
    // ones, b is 0, and one more degree of freedom remains because no intercept is estimated.
    const bool centred = with_const != 0;
    const double qxx = centred ? sxx - sx * sx / n : sxx;
    const double qxy = centred ? sxy - sx * sy / n : sxy;
    const double qyy = centred ? syy - sy * sy / n : syy;
    if (qxx == 0) return Value::error("#DIV/0!");
    const double m = qxy / qxx;
    const double b = centred ? sy / n - m * sx / n : 0.0;
    const double df = centred ? n - 2 : n - 1;
    ArrayData out;
    out.cols = 2;
    out.values = {Value::number(m), Value::number(b)};
    // For x = 1, 2, 3 and y = 1, 2, 4: qxx = 2 and qxy = 3, so m = 1.5, ssreg = 4.5, ssresid =
    // 1/6, df = 1 and f = 27.
    if (stats != 0) {
        const double ssreg = m * qxy, ssresid = qyy - ssreg;
        // With qyy zero there is no variation to explain, and r2 is set to 1 instead of dividing
        // by zero.
        const double r2 = qyy == 0 ? 1.0 : ssreg / qyy;
        const double s2 = df > 0 ? ssresid / df : 0.0;
        const double sey = std::sqrt(std::max(0.0, s2));
        const double se_m = sey / std::sqrt(qxx);
        const double se_b = centred ? sey * std::sqrt(sxx / (n * qxx)) : 0.0;
        const double f = ssresid > 0 && df > 0 ? ssreg / (ssresid / df) : positive_infinity();
        // The order is the layout: values are laid out in pairs, left column first, below the row
        // holding m and b.
        for (double v : {se_m, se_b, r2, sey, f, df, ssreg, ssresid}) out.values.push_back(Value::number(v));
    }
    // Two values make one row, and the ten with statistics make five.
    out.rows = static_cast<int32_t>(out.values.size() / 2);
    return array_value(std::move(out));
}

// Fits y = b·m^x as a straight line through the logarithms of y, then takes the exponential of
// slope and intercept. For x = 1, 2, 3 and y = 2, 4, 8 the slope is ln 2 and the intercept 0,
// giving m = 2 and b = 1.
Value fn_logest(Engine& e, const std::string&, const Args& args) {
    std::vector<double> y, x;
    Value fail;
    if (!fitting_lists(e, args, y, x, fail)) return fail;
    if (!take_logarithms(y)) return Value::error("#NUM!");
    const double n = static_cast<double>(x.size());
    double sx = 0, sly = 0, sxx = 0, sxly = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sly += y[i];
        sxx += x[i] * x[i];
        sxly += x[i] * y[i];
    }
    const double den = n * sxx - sx * sx;
    if (den == 0) return Value::error("#DIV/0!");
    const double m = (n * sxly - sx * sly) / den, b = (sly - m * sx) / n;
    ArrayData out;
    out.rows = 1;
    out.cols = 2;
    out.values = {Value::number(std::exp(m)), Value::number(std::exp(b))};
    return array_value(std::move(out));
}

}  // namespace

void register_regression_functions(FunctionTable& table) {
    // fn_pair_statistic tells these apart by name alone, and a name it has no branch for would
    // fall through to the STEYX formula.
    for (const char* n : {"SLOPE", "INTERCEPT", "CORREL", "PEARSON", "RSQ", "STEYX", "COVARIANCE.P",
                          "COVARIANCE.S", "COVAR", "FORECAST", "FORECAST.LINEAR"})
        table.add(n, fn_pair_statistic);
    table.add("TREND", fn_trend_growth);
    table.add("GROWTH", fn_trend_growth);
    table.add("LINEST", fn_linest);
    table.add("LOGEST", fn_logest);
}

}  // namespace kestova::compute::internal

// SUBTOTAL and AGGREGATE: nineteen statistics chosen by number over a row-by-row collection
// that takes only numbers, may skip errors and never expands an array an expression returns.
#include <algorithm>
#include <cmath>
#include <map>

#include "functions/dispatcher.hpp"
#include "kernels/array_keys.hpp"
#include "kernels/accumulation.hpp"

namespace kestova::compute::internal {

namespace {

// What one pass over the arguments gathers. Numbers keep their reading order, which the mode
// depends on, and count_a is at least numbers.size(). Booleans and empty texts reach neither.
struct Collected {
    std::vector<double> numbers;
    double count_a = 0;  // numbers and non-empty texts, for function 3
};

// False with the error in `err` when an unskipped error value is met.
bool examine(const Value& v, bool skip_errors, Collected& out, Value& err) {
    if (v.is_error()) {
        // A skipped error leaves no trace, not even in count_a.
        if (skip_errors) return true;
        err = v;
        return false;
    }
    if (v.is_number()) {
        out.numbers.push_back(v.num);
        ++out.count_a;
    } else if (v.is_text() && !v.str.empty()) {
        ++out.count_a;
    }
    return true;
}

// Reads the zero-based, possibly fractional position h in v, which must be sorted ascending and
// not empty. For {10, 20, 40} and h = 1.5 it starts at 20 and adds half of the gap of 20, giving
// 30. The two end checks also keep v[at + 1] inside the vector.
Value interpolate_value(const std::vector<double>& v, double h) {
    const size_t n = v.size();
    if (h <= 0) return Value::number(v.front());
    if (h >= static_cast<double>(n - 1)) return Value::number(v.back());
    const double i = std::floor(h);
    const size_t at = static_cast<size_t>(i);
    return Value::number(v[at] + (h - i) * (v[at + 1] - v[at]));
}

// The strict comparison lets the value that first reaches the highest count win, so 1, 2, 2, 1
// gives 2 although 1 also occurs twice. A list without a repeat has no mode and gives #N/A.
Value running_mode(const std::vector<double>& xs) {
    if (xs.empty()) return Value::error("#N/A");
    std::map<double, int64_t> counts;
    double mode = xs.front();
    int64_t best = 0;
    for (double x : xs) {
        const int64_t c = ++counts[x];
        if (c > best) {
            best = c;
            mode = x;
        }
    }
    if (best < 2) return Value::error("#N/A");
    return Value::number(mode);
}

// Expects fn already checked to be 1 to 19. Only 14 to 19 look at k, and each case decides for
// itself what an empty list means: 0 for a product or sum, an error for an average or a maximum.
Value statistic(int32_t fn, const Collected& data, double k) {
    const std::vector<double>& xs = data.numbers;
    const double n = static_cast<double>(xs.size());
    switch (fn) {
        case 1:
            if (xs.empty()) return Value::error("#DIV/0!");
            return Value::number(sum_of_values(xs) / n);
        case 2: return Value::number(n);
        case 3: return Value::number(data.count_a);
        case 4:
        case 5:
            if (xs.empty()) return Value::error("#NUM!");
            return Value::number(fn == 4 ? *std::max_element(xs.begin(), xs.end())
                                         : *std::min_element(xs.begin(), xs.end()));
        case 6: {
            if (xs.empty()) return Value::number(0);
            double p = 1;
            for (double x : xs) p *= x;
            return Value::number(p);
        }
        case 7:
        case 8:
        case 10:
        case 11: {
            // 7 and 10 are the sample forms and need two numbers, 8 and 11 the population forms
            // and need one. 7 and 8 then take the square root.
            const bool sample = fn == 7 || fn == 10;
            if (xs.size() < (sample ? 2u : 1u)) return Value::error("#DIV/0!");
            const double var = two_pass_variance(xs, sample);
            return Value::number(fn <= 8 ? std::sqrt(var) : var);
        }
        case 9: return Value::number(sum_of_values(xs));
        case 12: {
            if (xs.empty()) return Value::error("#NUM!");
            // The collected data is const, so the median works on a copy.
            std::vector<double> copy = xs;
            return Value::number(median_of(copy));
        }
        case 13: return running_mode(xs);
        case 14:
        case 15: {
            const int64_t t = truncate_to_int32(k);
            if (xs.empty() || t < 1 || static_cast<int64_t>(xs.size()) < t) return Value::error("#NUM!");
            std::vector<double> v = xs;
            sort_numbers(v);
            // With {3, 5, 9} and t = 1, function 14 reads index 2 (9) and function 15 index 0 (3).
            // The check of t against the size keeps both indexes in range.
            return Value::number(fn == 14 ? v[xs.size() - static_cast<size_t>(t)] : v[static_cast<size_t>(t - 1)]);
        }
        default: break;
    }
    // 16 to 19: percentiles and quartiles.
    if (xs.empty()) return Value::error("#NUM!");
    std::vector<double> v = xs;
    sort_numbers(v);
    double p = k;
    // Quartile numbers become fractions, 3 giving 0.75. Function 19 refuses 0 and 4, which 17
    // accepts as the minimum and maximum.
    if (fn == 17 || fn == 19) {
        const int32_t quart = truncate_to_int32(k);
        if (quart < 0 || quart >= 5) return Value::error("#NUM!");
        if (fn == 19 && (quart < 1 || quart >= 4)) return Value::error("#NUM!");
        p = quart * 0.25;
    }
    if (fn == 16 || fn == 17) {
        if (p < 0 || p > 1) return Value::error("#NUM!");
        // The inclusive form spreads p over positions 0 to n - 1: five numbers and p = 0.25 give
        // position 1, the second smallest.
        return interpolate_value(v, p * (n - 1));
    }
    // The exclusive form accepts only a p whose position falls on the data. With n = 4 the limits
    // are 0.2 and 0.8, which map to positions 0 and 3.
    if (1 / (n + 1) > p || n / (n + 1) < p) return Value::error("#NUM!");
    return interpolate_value(v, p * (n + 1) - 1);
}

Value fn_subtotal(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, name + " needs func + range");
    const bool aggregate = name == "AGGREGATE";
    double x = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, x, err)) return err;
    // The remainder folds the hundreds away, so 109 runs function 9. A negative number stays
    // negative and is refused after the data is read.
    const int32_t fn = truncate_to_int32(x) % 100;
    bool skip_errors = false;
    size_t first_data = 1, end_data = args.size();
    double k = 0;
    if (aggregate) {
        double opt = 0;
        if (!e.arg_number(args, 1, 0, opt, err)) return err;
        const int32_t option = truncate_to_int32(opt);
        skip_errors = option == 2 || option == 3 || option == 6 || option == 7;
        first_data = 2;
        if (fn >= 14 && fn <= 19) {
            // Without k the function's own error, not a failed formula.
            if (args.size() < 4) return Value::error("#VALUE!");
            // k is the last argument, so every argument between the option and k is data.
            if (!e.arg_number(args, args.size() - 1, 0, k, err)) return err;
            end_data = args.size() - 1;
        }
    }
    Collected data;
    for (size_t i = first_data; i < end_data; ++i) {
        std::vector<Value> cells;
        if (e.range_values(args[i], cells)) {
            for (const Value& v : cells)
                if (!examine(v, skip_errors, data, err)) return err;
            continue;
        }
        int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        // Reached only when range_values declined the argument, so bounds found here mean a
        // reference that could not be read as cells.
        if (ref_bounds(e, args[i], c1, r1, c2, r2)) return Value::error("#NUM!");  // oversized
        const Value v = e.eval_arg(args[i]);
        if (v.is_array()) {
            // A computed array adds nothing, but for AGGREGATE's array forms; a name, structured
            // reference or spill stands for the cells it covers.
            const bool array_form = aggregate && fn >= 14 && fn <= 19;
            if (!v.arr || (!array_form && !stands_for_cells(args[i]))) continue;
            for (const Value& element : v.arr->values)
                if (!examine(element, skip_errors, data, err)) return err;
            continue;
        }
        if (!examine(v, skip_errors, data, err)) return err;
    }
    // Checked after the collection, so an unskipped error in the data is returned ahead of #VALUE!
    // for a bad function number.
    if (fn < 1 || fn > 19) return Value::error("#VALUE!");
    return statistic(fn, data, k);
}

}  // namespace

// Both names share one function, which tells the argument layouts apart by the name it is called
// with.
void register_subtotal_functions(FunctionTable& table) {
    table.add("SUBTOTAL", fn_subtotal);
    table.add("AGGREGATE", fn_subtotal);
}

}  // namespace kestova::compute::internal

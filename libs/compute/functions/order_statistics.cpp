// MODE.MULT, FREQUENCY, LARGE, SMALL, TRIMMEAN, the percentile and quartile functions, the rank
// functions and the percent ranks, over numbers gathered by Engine::collect_numbers.
#include <algorithm>
#include <cmath>
#include <map>

#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

// Collects the numbers of args[first, last); the collector's error, if any.
Value collect_range(Engine& e, const Args& args, size_t first, size_t last, std::vector<double>& out) {
    // The range is half-open and last must not exceed args.size(); callers check the argument
    // count before they call.
    Args part(args.begin() + static_cast<std::ptrdiff_t>(first), args.begin() + static_cast<std::ptrdiff_t>(last));
    return e.collect_numbers(part, out);
}

// Callers pass at least one value: FREQUENCY has its overflow slot, and MODE.MULT returns early
// when it has no mode.
Value column_of(const std::vector<double>& values) {
    ArrayData out;
    out.rows = static_cast<int32_t>(values.size());
    out.cols = 1;
    for (double v : values) out.values.push_back(Value::number(v));
    return array_value(std::move(out));
}

Value fn_mode_mult(Engine& e, const std::string&, const Args& args) {
    std::vector<double> v;
    Value err = e.collect_numbers(args, v);
    if (err.is_error()) return err;
    // The map is ordered by value, so the modes come out ascending, not in order of appearance: 3,
    // 1, 3, 1, 2 gives 1 and 3.
    std::map<double, int64_t> counts;
    for (double x : v) ++counts[x];
    int64_t best = 0;
    for (const auto& [x, c] : counts) best = std::max(best, c);
    // Covers both an empty list, where best stays 0, and a list without a repeated value.
    if (best < 2) return Value::error("#N/A");
    std::vector<double> modes;
    for (const auto& [x, c] : counts)
        if (c == best) modes.push_back(x);
    return column_of(modes);
}

Value fn_frequency(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "FREQUENCY needs (data,bins)");
    std::vector<double> data, bins;
    Value err = collect_range(e, args, 0, 1, data);
    if (err.is_error()) return err;
    err = collect_range(e, args, 1, 2, bins);
    if (err.is_error()) return err;
    // The binary search needs sorted bins, so the counts follow the bins in ascending order,
    // whatever order they were given in.
    std::sort(bins.begin(), bins.end());
    // The extra slot takes values above the last bin; with no bins at all it holds the total
    // count.
    std::vector<double> counts(bins.size() + 1, 0.0);
    for (double x : data) {
        // The first bin with x <= bin, found by binary search over the sorted bins.
        const size_t i = static_cast<size_t>(std::lower_bound(bins.begin(), bins.end(), x) - bins.begin());
        // A value equal to a bin belongs to that bin. Bins 10, 20 with data 5, 10, 15, 25 give 2,
        // 1, 1. Of equal bins the first takes the whole count.
        counts[i] += 1;
    }
    return column_of(counts);
}

Value fn_large_small(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, name + " needs (range,k)");
    std::vector<double> v;
    // The last argument is k and all those before it are data.
    Value err = collect_range(e, args, 0, args.size() - 1, v);
    if (err.is_error()) return err;
    double k = 0;
    if (!e.arg_number(args, args.size() - 1, 0.0, k, err)) return err;
    // Checked as doubles before the cast, so a negative, NaN or huge k cannot become a bad index.
    // The fraction counts here: 3.5 is refused for three values.
    if (!(k >= 1) || static_cast<double>(v.size()) < k) return Value::error("#NUM!");
    std::sort(v.begin(), v.end());
    const size_t t = static_cast<size_t>(std::trunc(k));
    // With 2, 5, 9 and k = 1, LARGE reads v[3 - 1] = 9 and SMALL reads v[0] = 2.
    return Value::number(name == "LARGE" ? v[v.size() - t] : v[t - 1]);
}

Value fn_trimmean(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return Value::error("#VALUE!");
    std::vector<double> v;
    Value err = collect_range(e, args, 0, args.size() - 1, v);
    if (err.is_error()) return err;
    double p = 0;
    if (!e.arg_number(args, args.size() - 1, 0.0, p, err)) return err;
    // A share below 1 leaves at least one value, so the final division is not by zero.
    if (!(p >= 0 && p < 1) || v.empty()) return Value::error("#NUM!");
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    size_t k = static_cast<size_t>(std::trunc(static_cast<double>(n) * p));
    // Rounds down to an even number so both ends lose equally: 10 values at 0.35 give 3, then 2,
    // one from each end.
    k -= k % 2;
    const size_t lo = k / 2;
    double sum = 0;
    // Written as i + lo < n to avoid subtracting in unsigned arithmetic.
    for (size_t i = lo; i + lo < n; ++i) sum += v[i];
    return Value::number(sum / static_cast<double>(n - 2 * lo));
}

// Reads a sorted list at the fractional zero-based position h, which must lie between 0 and size -
// 1. For 10, 20 and h = 0.25 it returns 10 + 0.25 * 10 = 12.5.
double interpolate(const std::vector<double>& v, double h) {
    const double fi = std::floor(h);
    const size_t i = static_cast<size_t>(fi);
    const double f = h - fi;
    // The last position has no right neighbour, so its value is returned as it is.
    if (i + 1 < v.size()) return v[i] + f * (v[i + 1] - v[i]);
    return v[i];
}

Value fn_percentile(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, name + " needs (range,k)");
    std::vector<double> v;
    Value err = collect_range(e, args, 0, args.size() - 1, v);
    if (err.is_error()) return err;
    if (v.empty()) return Value::error("#NUM!");
    double k = 0;
    if (!e.arg_number(args, args.size() - 1, 0.0, k, err)) return err;
    const bool quartile = name.rfind("QUARTILE", 0) == 0;
    // Only the ".EXC" suffix selects the exclusive method; the plain names and ".INC" share the
    // inclusive one.
    const bool exclusive = name.size() > 4 && name.compare(name.size() - 4, 4, ".EXC") == 0;
    const double n = static_cast<double>(v.size());
    double p = k;
    if (!exclusive) {
        if (quartile) {
            if (!(k >= 0 && k <= 4)) return Value::error("#NUM!");
            // A fractional quartile is truncated, so 2.9 means quartile 2 and p = 0.5.
            p = std::trunc(k) * 0.25;
        } else if (!(p >= 0 && p <= 1)) {
            return Value::error("#NUM!");
        }
        std::sort(v.begin(), v.end());
        // The inclusive method spreads p over the n - 1 gaps: for 1, 2, 3, 4 and p = 0.25 the
        // position is 0.75 and the result 1.75.
        return Value::number(interpolate(v, p * (n - 1)));
    }
    if (quartile) {
        if (!(k >= 1 && k <= 3)) return Value::error("#NUM!");
        p = std::trunc(k) * 0.25;
    } else if (!(p > 0 && p < 1)) {
        return Value::error("#NUM!");
    }
    const double h = p * (n + 1);
    // The one-based rank must fall within the data, as there is nothing to interpolate towards
    // beyond it. Four values at p = 0.1 give rank 0.5, hence "#NUM!".
    if (h < 1 || h > n) return Value::error("#NUM!");
    std::sort(v.begin(), v.end());
    // interpolate counts from 0, so the rank drops by one: 1, 2, 3, 4 at p = 0.25 has rank 1.25,
    // position 0.25 and result 1.25.
    return Value::number(interpolate(v, h - 1));
}

Value fn_rank(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, "RANK needs (number,ref)");
    double x = 0, order = 0;
    Value err;
    if (!e.arg_number(args, 0, 0.0, x, err)) return err;
    std::vector<double> v;
    err = collect_range(e, args, 1, 2, v);
    if (err.is_error()) return err;
    if (args.size() >= 3 && !e.arg_number(args, 2, 0.0, order, err)) return err;
    // No sort is needed: the rank follows from how many values come ahead of x and how many equal
    // it.
    double before = 0, equal = 0;
    for (double y : v) {
        if (y == x) equal += 1;
        else if (order == 0 ? y > x : y < x) before += 1;
    }
    // The number must occur in the list exactly, with no tolerance.
    if (equal == 0) return Value::error("#N/A");
    // Ties share the mean of the places they fill. For 7 in 9, 7, 7, 4 one value is ahead and two
    // are equal, so RANK.AVG gives 2.5 and the others 2.
    if (name == "RANK.AVG") return Value::number(before + 1 + (equal - 1) * 0.5);
    return Value::number(before + 1);
}

Value fn_percentrank(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, name + " needs (range,x)");
    std::vector<double> v;
    Value err = collect_range(e, args, 0, 1, v);
    if (err.is_error()) return err;
    // Two values at least, since the inclusive form divides by n - 1.
    if (v.size() < 2) return Value::error("#NUM!");
    double x = 0;
    if (!e.arg_number(args, 1, 0.0, x, err)) return err;
    std::sort(v.begin(), v.end());
    // Once x is within the data's range, the loop below is certain to find a position for it.
    if (x < v.front() || x > v.back()) return Value::error("#N/A");
    const size_t n = v.size();
    double position = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (x == v[i]) {
            position = static_cast<double>(i);
            break;
        }
        if (v[i] < x && x < v[i + 1]) {
            // Between two neighbours the position is interpolated: 5 in 1, 3, 3, 7 lies at 2 + 2 /
            // 4 = 2.5. For repeated values the first occurrence counts, so 3 has position 1.
            position = static_cast<double>(i) + (x - v[i]) / (v[i + 1] - v[i]);
            break;
        }
        // The loop stops one short of the end, so this is the test that finds the largest value.
        if (x == v[i + 1]) {
            position = static_cast<double>(i + 1);
            break;
        }
    }
    const double nd = static_cast<double>(n);
    // Position 2.5 among four values gives 3.5 / 5 = 0.7 for the exclusive form and 2.5 / 3 =
    // 0.8333 for the inclusive one.
    const double r = name == "PERCENTRANK.EXC" ? (position + 1) / (nd + 1) : position / (nd - 1);
    double s = 3;
    if (args.size() >= 3 && !e.arg_number(args, 2, 3.0, s, err)) return err;
    if (s < 1) s = 1;
    const double m = std::pow(10.0, s);
    // Cuts to s decimal digits instead of rounding: with the default 3, 2 / 3 gives 0.666.
    return Value::number(std::trunc(r * m) / m);
}

}  // namespace

// The names matter beyond lookup: handlers test for "LARGE", the "QUARTILE" prefix, the ".EXC"
// suffix, "RANK.AVG" and "PERCENTRANK.EXC", and treat other names as the default case.
void register_order_statistics(FunctionTable& table) {
    table.add("MODE.MULT", fn_mode_mult);
    table.add("FREQUENCY", fn_frequency);
    table.add("LARGE", fn_large_small);
    table.add("SMALL", fn_large_small);
    table.add("TRIMMEAN", fn_trimmean);
    for (const char* n : {"PERCENTILE", "PERCENTILE.INC", "QUARTILE", "QUARTILE.INC", "PERCENTILE.EXC", "QUARTILE.EXC"})
        table.add(n, fn_percentile);
    for (const char* n : {"RANK", "RANK.EQ", "RANK.AVG"}) table.add(n, fn_rank);
    for (const char* n : {"PERCENTRANK", "PERCENTRANK.INC", "PERCENTRANK.EXC"}) table.add(n, fn_percentrank);
}

}  // namespace kestova::compute::internal

// SEQUENCE, RANDARRAY, TRANSPOSE, UNIQUE, SORT, SORTBY and FILTER: arrays generated, flipped,
// reduced to distinct keys, reordered and filtered. Sorts order positions and copy once.
#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>

#include "functions/array_support.hpp"
#include "functions/dispatcher.hpp"
#include "kernels/array_sort.hpp"
#include "kernels/distinct_keys.hpp"
#include "kernels/random_generator.hpp"
#include "kernels/row_order.hpp"

namespace kestova::compute::internal {

namespace {

Value fn_sequence(Engine& e, const std::string&, const Args& args) {
    double rows = 1, cols = 1, start = 1, step = 1;
    Value err;
    if (!e.arg_number(args, 0, 1, rows, err) || !e.arg_number(args, 1, 1, cols, err) ||
        !e.arg_number(args, 2, 1, start, err) || !e.arg_number(args, 3, 1, step, err))
        return err;
    const int64_t r = truncate_to_int64(rows), c = truncate_to_int64(cols);
    const Value bad = check_result_shape(r, c);
    if (bad.is_error()) return bad;
    auto out = new_result(r, c);
    double x = start;
    for (int64_t i = 0; i < r * c; ++i) {
        out->values.push_back(Value::number(x));
        x += step;
    }
    return array_value(std::move(out));
}

Value fn_randarray(Engine& e, const std::string&, const Args& args) {
    double rows = 1, cols = 1, lo = 0, hi = 1, whole = 0;
    Value err;
    if (!e.arg_number(args, 0, 1, rows, err) || !e.arg_number(args, 1, 1, cols, err) ||
        !e.arg_number(args, 2, 0, lo, err) || !e.arg_number(args, 3, 1, hi, err) ||
        !e.arg_number(args, 4, 0, whole, err))
        return err;
    const int64_t r = truncate_to_int64(rows), c = truncate_to_int64(cols);
    if (r < 1 || c < 1 || lo > hi) return Value::error("#VALUE!");
    const Value bad = check_result_shape(r, c);
    if (bad.is_error()) return bad;
    const bool integers = number_flag(whole);
    // Whole numbers lie between the whole bounds inside [min, max], as RANDBETWEEN draws them.
    const double wlo = std::ceil(lo), whi = std::floor(hi);
    if (integers && wlo > whi) return Value::error("#NUM!");
    auto out = new_result(r, c);
    for (int64_t i = 0; i < r * c; ++i) {
        const double u = xorshift_random();
        out->values.push_back(Value::number(integers ? std::floor(wlo + u * (whi - wlo + 1)) : lo + u * (hi - lo)));
    }
    return array_value(std::move(out));
}

Value fn_transpose(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "TRANSPOSE needs a range");
    ArrayData a;
    Value err;
    if (!read_array(e, args, 0, a, err)) return err;
    auto out = new_result(a.cols, a.rows);
    for (int32_t r = 0; r < a.cols; ++r)
        for (int32_t c = 0; c < a.rows; ++c) out->values.push_back(std::move(a.values[static_cast<size_t>(c) * static_cast<size_t>(a.cols) + static_cast<size_t>(r)]));
    return array_value(std::move(out));
}

Value fn_unique(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "UNIQUE needs an array");
    ArrayData a;
    Value err;
    if (!read_array(e, args, 0, a, err)) return err;
    double by_col = 0, once = 0;
    if (!e.arg_number(args, 1, 0, by_col, err) || !e.arg_number(args, 2, 0, once, err)) return err;
    const bool columns = number_flag(by_col);
    const std::vector<int32_t> kept = distinct_keys(a, columns, number_flag(once));
    if (kept.empty()) return Value::error("#CALC!");
    const auto k = static_cast<int64_t>(kept.size());
    auto out = columns ? new_result(a.rows, k) : new_result(k, a.cols);
    if (columns) {
        for (int32_t r = 0; r < a.rows; ++r)
            for (int32_t c : kept) out->values.push_back(std::move(movable_element(a, r, c)));
    } else {
        for (int32_t r : kept)
            for (int32_t c = 0; c < a.cols; ++c) out->values.push_back(std::move(movable_element(a, r, c)));
    }
    return array_value(std::move(out));
}

Value fn_sort(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "SORT needs an array");
    ArrayData a;
    Value err;
    if (!read_array(e, args, 0, a, err)) return err;
    double index = 1, order = 1, by_col = 0;
    if (!e.arg_number(args, 1, 1, index, err) || !e.arg_number(args, 2, 1, order, err) ||
        !e.arg_number(args, 3, 0, by_col, err))
        return err;
    const bool columns = number_flag(by_col);
    const int32_t k = truncate_to_int32(index);
    if (k < 1 || k > (columns ? a.rows : a.cols)) return Value::error("#VALUE!");
    return array_value(sort_array_by_key(std::move(a), k, order < 0, columns));
}

Value fn_sortby(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "SORTBY needs >=2 args");
    ArrayData a;
    Value err;
    if (!read_array(e, args, 0, a, err)) return err;
    std::vector<ArrayData> by((args.size()) / 2);
    std::vector<SortByKey> keys;
    for (size_t i = 1, j = 0; i < args.size(); i += 2, ++j) {
        if (!read_array(e, args, i, by[j], err)) return err;
        if (std::max(by[j].rows, by[j].cols) != a.rows) return Value::error("#VALUE!");
        double order = 1;
        if (i + 1 < args.size() && !e.arg_number(args, i + 1, 1, order, err)) return err;
        keys.push_back(SortByKey{&by[j], order < 0});
    }
    std::vector<int32_t> pos(static_cast<size_t>(a.rows));
    std::iota(pos.begin(), pos.end(), 0);
    std::stable_sort(pos.begin(), pos.end(), SortByKeyLess{keys});
    auto out = new_result(a.rows, a.cols);
    for (int32_t r : pos)
        for (int32_t c = 0; c < a.cols; ++c) out->values.push_back(std::move(movable_element(a, r, c)));
    return array_value(std::move(out));
}

// The array argument of FILTER: a written reference keeps only its bounds, and its kept cells are
// read once the include array has chosen them; anything else is read whole.
struct FilterSource {
    ArrayData data;
    bool by_reference = false;
    std::string sheet;
    int32_t c1 = 0, r1 = 0;
    int32_t rows() const { return data.rows; }
    int32_t cols() const { return data.cols; }
    Value take(Engine& e, int32_t r, int32_t c) {
        if (by_reference) return e.read_cell(sheet, c1 + c, r1 + r);
        return std::move(movable_element(data, r, c));
    }
};

bool read_filter_source(Engine& e, const TokenVector& arg, FilterSource& src) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if ((is_single_reference(arg) || is_simple_range(arg)) && ref_bounds(e, arg, c1, r1, c2, r2) &&
        range_cell_count(c1, r1, c2, r2) <= kMaxRangeCells) {
        if (e.refs) {
            if (arg.size() == 1) e.refs->cells.push_back(CellRef{c1, r1, arg[0].sheet});
            else e.refs->ranges.push_back(RangeRef{c1, r1, c2, r2, arg[0].sheet});
        }
        src.by_reference = true;
        src.sheet = token_sheet(arg);
        src.c1 = c1;
        src.r1 = r1;
        src.data.rows = r2 - r1 + 1;
        src.data.cols = c2 - c1 + 1;
        return true;
    }
    return e.eval_array_arg(arg, src.data);
}

// FILTER's include argument as one flag per element, row by row; a reference is read cell by cell
// into the flags, with no array made of its values.
struct IncludeFlags {
    int32_t rows = 0, cols = 0;
    std::vector<uint8_t> flags;
};

bool read_include(Engine& e, const TokenVector& arg, IncludeFlags& out) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!e.refs && e.cell_getter && (is_single_reference(arg) || is_simple_range(arg)) &&
        ref_bounds(e, arg, c1, r1, c2, r2) && range_cell_count(c1, r1, c2, r2) <= kMaxRangeCells) {
        out.rows = r2 - r1 + 1;
        out.cols = c2 - c1 + 1;
        out.flags.reserve(static_cast<size_t>(range_cell_count(c1, r1, c2, r2)));
        const std::string& sheet = arg[0].sheet;
        for (int32_t r = r1; r <= r2; ++r)
            for (int32_t c = c1; c <= c2; ++c) out.flags.push_back(is_truthy(e.read_cell(sheet, c, r)) ? 1 : 0);
        return true;
    }
    ArrayData inc;
    if (!e.eval_array_arg(arg, inc)) return false;
    out.rows = inc.rows;
    out.cols = inc.cols;
    out.flags.reserve(inc.values.size());
    for (const Value& v : inc.values) out.flags.push_back(is_truthy(v) ? 1 : 0);
    return true;
}

Value fn_filter(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "FILTER needs >=2 args");
    FilterSource a;
    IncludeFlags inc;
    if (!read_filter_source(e, args[0], a) || !read_include(e, args[1], inc)) return Value::error("#REF!");
    const bool row_mode = inc.rows == a.rows() && inc.cols == 1;
    if (!row_mode && !(inc.cols == a.cols() && inc.rows == 1)) return Value::error("#VALUE!");
    std::vector<int32_t> keep;
    const int32_t n = row_mode ? a.rows() : a.cols();
    for (int32_t i = 0; i < n; ++i)
        if (inc.flags[static_cast<size_t>(i)]) keep.push_back(i);
    if (keep.empty()) return args.size() >= 3 ? e.arg_value(args, 2) : Value::error("#CALC!");
    const auto k = static_cast<int64_t>(keep.size());
    auto out = row_mode ? new_result(k, a.cols()) : new_result(a.rows(), k);
    if (row_mode) {
        for (int32_t r : keep)
            for (int32_t c = 0; c < a.cols(); ++c) out->values.push_back(a.take(e, r, c));
    } else {
        for (int32_t r = 0; r < a.rows(); ++r)
            for (int32_t c : keep) out->values.push_back(a.take(e, r, c));
    }
    return array_value(std::move(out));
}

}  // namespace

void register_dynamic_array_functions(FunctionTable& table) {
    table.add("SEQUENCE", fn_sequence);
    table.add("RANDARRAY", fn_randarray);
    table.add("TRANSPOSE", fn_transpose);
    table.add("UNIQUE", fn_unique);
    table.add("SORT", fn_sort);
    table.add("SORTBY", fn_sortby);
    table.add("FILTER", fn_filter);
}

}  // namespace kestova::compute::internal

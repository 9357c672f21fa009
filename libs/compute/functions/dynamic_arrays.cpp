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
    auto out = std::make_shared<ArrayData>(static_cast<int32_t>(r), static_cast<int32_t>(c));
    // A spill of a million numbers keeps eight bytes an element, not a value each.
    if (e.compact_result_wanted()) {
        out->numbers.resize(static_cast<size_t>(r * c));
        double x = start;
        for (double& v : out->numbers) {
            v = x;
            x += step;
        }
        return array_value(std::move(out));
    }
    // Made in place: a million elements are a legitimate result, and a moved temporary each
    // costs several times the two fields set here.
    out->values.resize(static_cast<size_t>(r * c));
    double x = start;
    for (Value& v : out->values) {
        v.kind = Value::Number;
        v.num = x;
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
    const auto draw = [&] {
        const double u = xorshift_random();
        return integers ? std::floor(wlo + u * (whi - wlo + 1)) : lo + u * (hi - lo);
    };
    if (e.compact_result_wanted()) {
        auto out = std::make_shared<ArrayData>(static_cast<int32_t>(r), static_cast<int32_t>(c));
        out->numbers.resize(static_cast<size_t>(r * c));
        for (double& v : out->numbers) v = draw();
        return array_value(std::move(out));
    }
    auto out = new_result(r, c);
    for (int64_t i = 0; i < r * c; ++i) out->values.push_back(Value::number(draw()));
    return array_value(std::move(out));
}

Value fn_transpose(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "TRANSPOSE needs a range");
    ArrayData a;
    Value err;
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
    // A tail of rows would be one of columns: each column's tail rows become a run at the end of
    // its row.
    if (a.has_tail()) {
        const int64_t stored = a.stored_rows();
        auto out = std::make_shared<ArrayData>(a.cols, a.rows);
        out->values.reserve(static_cast<size_t>(stored * a.cols));
        for (int32_t r = 0; r < a.cols; ++r) {
            for (int64_t c = 0; c < stored; ++c) out->values.push_back(std::move(movable_element(a, c, r)));
            out->add_run(static_cast<int64_t>(r) * a.rows + stored, a.rows - stored, {a.tail[static_cast<size_t>(r)]});
        }
        return array_value(std::move(out));
    }
    auto out = new_result(a.cols, a.rows);
    for (int32_t r = 0; r < a.cols; ++r)
        for (int32_t c = 0; c < a.rows; ++c)
            out->values.push_back(std::move(movable_element(a, c, r)));
    return array_value(std::move(out));
}

// UNIQUE of an array with a uniform tail. Its rows are equal to each other, so as keys they add
// one row at most (the first), and "exactly once" only needs to know there are two; as parts of
// columns, one tail row compares as all of them do. The keys are read with one or two tail rows.
Value unique_with_tail(ArrayData& a, bool columns, bool once) {
    const int64_t stored = a.stored_rows();
    const int64_t copies = columns ? 1 : std::min<int64_t>(a.rows - stored, 2);
    ArrayData keys(static_cast<int32_t>(stored + copies), a.cols, std::move(a.values));
    for (int64_t i = 0; i < copies; ++i) keys.values.insert(keys.values.end(), a.tail.begin(), a.tail.end());
    const std::vector<int32_t> kept = distinct_keys(keys, columns, once);
    if (kept.empty()) return Value::error("#CALC!");
    const auto k = static_cast<int64_t>(kept.size());
    if (!columns) {
        auto out = new_result(k, a.cols);
        for (int32_t r : kept)
            for (int32_t c = 0; c < a.cols; ++c) out->values.push_back(element(keys, r, c));
        return array_value(std::move(out));
    }
    auto out = new_result(stored, k);
    out->rows = a.rows;
    for (int64_t r = 0; r < stored; ++r)
        for (int32_t c : kept) out->values.push_back(std::move(movable_element(keys, r, c)));
    for (int32_t c : kept) out->tail.push_back(a.tail[static_cast<size_t>(c)]);
    return array_value(std::move(out));
}

Value fn_unique(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "UNIQUE needs an array");
    ArrayData a;
    Value err;
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
    double by_col = 0, once = 0;
    if (!e.arg_number(args, 1, 0, by_col, err) || !e.arg_number(args, 2, 0, once, err)) return err;
    const bool columns = number_flag(by_col);
    if (a.has_tail()) return unique_with_tail(a, columns, number_flag(once));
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
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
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
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
    std::vector<ArrayData> by((args.size()) / 2);
    std::vector<bool> descending;
    for (size_t i = 1, j = 0; i < args.size(); i += 2, ++j) {
        if (!read_array_with_tail(e, args, i, by[j], err)) return err;
        if (std::max(by[j].rows, by[j].cols) != a.rows) return Value::error("#VALUE!");
        double order = 1;
        if (i + 1 < args.size() && !e.arg_number(args, i + 1, 1, order, err)) return err;
        descending.push_back(order < 0);
    }
    // Rows from `stored` on read alike in the array and in every by-column when all have tails:
    // they sort as one block (see sort_array_by_key), so one of them stands for all.
    int64_t stored = a.has_tail() ? a.stored_rows() : a.rows;
    bool block = a.has_tail();
    for (const ArrayData& b : by) {
        block = block && b.has_tail() && b.rows >= b.cols;
        if (block) stored = std::max(stored, b.stored_rows());
    }
    std::vector<ArrayData> columns;
    for (size_t j = 0; j < by.size() && block; ++j) {
        ArrayData column(static_cast<int32_t>(stored + 1), 1);
        for (int64_t r = 0; r <= stored; ++r) column.values.push_back(by[j].at(r, 0));
        std::vector<const Value*> values;
        for (const Value& v : column.values) values.push_back(&v);
        block = keys_sort_as_blocks(values);
        columns.push_back(std::move(column));
    }
    if (block) {
        by = std::move(columns);
    } else {
        a.expand_tail();
        for (ArrayData& b : by) b.expand_tail();
    }
    std::vector<SortByKey> keys;
    for (size_t j = 0; j < by.size(); ++j) keys.push_back(SortByKey{&by[j], descending[j]});
    const int64_t items = block ? stored + 1 : a.rows;
    std::vector<int32_t> pos(static_cast<size_t>(items));
    std::iota(pos.begin(), pos.end(), 0);
    std::stable_sort(pos.begin(), pos.end(), SortByKeyLess{keys});
    const bool tail = block && pos.back() == stored;
    auto out = new_result(tail ? stored : a.rows, a.cols);
    out->rows = a.rows;
    for (int32_t r : pos) {
        const int64_t copies = block && r == stored ? (tail ? 0 : a.rows - stored) : 1;
        for (int64_t k = 0; k < copies; ++k)
            for (int32_t c = 0; c < a.cols; ++c) out->values.push_back(a.at(r, c));
    }
    if (tail) out->tail = a.tail;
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
        if (r >= data.stored_rows() && data.has_tail()) return data.tail[static_cast<size_t>(c)];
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
    return e.eval_array_arg_with_tail(arg, src.data);
}

// FILTER's include argument as one flag per element, row by row; a reference is read cell by cell
// into the flags, with no array made of its values, unless the host can tell its occupied rows
// (then the rows past them are one tail of flags).
struct IncludeFlags {
    int32_t rows = 0, cols = 0;
    Value problem;  // the first error of the include, or "#VALUE!" for its first text
    std::vector<uint8_t> flags;
    std::vector<uint8_t> tail;  // one a column for the rows past the flags, or empty
    bool has_tail() const { return !tail.empty(); }
    int64_t stored_rows() const { return static_cast<int64_t>(flags.size()) / cols; }
    bool at(size_t i) const { return i < flags.size() ? flags[i] != 0 : tail[i % static_cast<size_t>(cols)] != 0; }
};

// An include value as a flag; an error or a text is no flag, and the first of them is kept.
uint8_t include_flag(const Value& v, IncludeFlags& out) {
    if ((v.is_error() || v.is_text()) && !out.problem.is_error())
        out.problem = v.is_error() ? v : Value::error("#VALUE!");
    return is_truthy(v) ? 1 : 0;
}

bool read_include(Engine& e, const TokenVector& arg, IncludeFlags& out) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!e.refs && e.cell_getter && (is_single_reference(arg) || is_simple_range(arg)) &&
        ref_bounds(e, arg, c1, r1, c2, r2) && range_cell_count(c1, r1, c2, r2) <= kMaxRangeCells &&
        !(e.block_extent && range_cell_count(c1, r1, c2, r2) > kSparseReadCells)) {
        out.rows = r2 - r1 + 1;
        out.cols = c2 - c1 + 1;
        out.flags.reserve(static_cast<size_t>(range_cell_count(c1, r1, c2, r2)));
        const std::string& sheet = arg[0].sheet;
        for (int32_t r = r1; r <= r2; ++r)
            for (int32_t c = c1; c <= c2; ++c) out.flags.push_back(include_flag(e.read_cell(sheet, c, r), out));
        return true;
    }
    ArrayData inc;
    if (!e.eval_array_arg_with_tail(arg, inc)) return false;
    out.rows = inc.rows;
    out.cols = inc.cols;
    out.flags.reserve(inc.values.size());
    for (const Value& v : inc.values) out.flags.push_back(include_flag(v, out));
    for (const Value& v : inc.tail) out.tail.push_back(include_flag(v, out));
    return true;
}

// FILTER by rows whose include tail keeps every row past its flags: the source is read with its
// own tail, and the rows past both stored parts are the result's tail.
Value filter_with_kept_tail(Engine& e, FilterSource& a, const IncludeFlags& inc) {
    ArrayData src;
    if (a.by_reference) {
        FormulaRefs* const saved = e.refs;  // recorded when the source was read
        e.refs = nullptr;
        Value v = e.range_value_with_tail(a.sheet, a.c1, a.r1, a.c1 + a.cols() - 1, a.r1 + a.rows() - 1);
        e.refs = saved;
        if (!v.is_array() || !v.arr) return Value::error("#VALUE!");
        src = *v.arr;
    } else {
        src = std::move(a.data);
    }
    const int64_t src_stored = src.has_tail() ? src.stored_rows() : src.rows;
    const int64_t stored = std::max(inc.stored_rows(), src_stored);
    auto out = std::make_shared<ArrayData>();
    out->cols = src.cols;
    for (int64_t r = 0; r < stored; ++r)
        if (inc.at(static_cast<size_t>(r)))
            for (int32_t c = 0; c < src.cols; ++c) out->values.push_back(src.at(r, c));
    out->rows = static_cast<int32_t>(out->stored_rows() + (src.rows - stored));
    if (stored < src.rows) out->tail = src.tail;
    return array_value(std::move(out));
}

Value fn_filter(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "FILTER needs >=2 args");
    FilterSource a;
    IncludeFlags inc;
    if (!read_filter_source(e, args[0], a) || !read_include(e, args[1], inc)) return Value::error("#REF!");
    // A text in include is "#VALUE!" and an error that error: no row is dropped unseen.
    if (inc.problem.is_error()) return inc.problem;
    const bool row_mode = inc.rows == a.rows() && inc.cols == 1;
    if (!row_mode && !(inc.cols == a.cols() && inc.rows == 1)) return Value::error("#VALUE!");
    // Rows past the include's flags are kept or dropped all together.
    if (row_mode && inc.has_tail() && inc.tail.front()) return filter_with_kept_tail(e, a, inc);
    std::vector<int32_t> keep;
    const int32_t n = row_mode ? a.rows() : a.cols();
    const int64_t flagged = row_mode && inc.has_tail() ? inc.stored_rows() : n;
    for (int32_t i = 0; i < flagged; ++i)
        if (inc.at(static_cast<size_t>(i))) keep.push_back(i);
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

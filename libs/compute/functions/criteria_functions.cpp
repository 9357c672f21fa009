// COUNTIF, SUMIF, AVERAGEIF, COUNTIFS, SUMIFS, AVERAGEIFS, MAXIFS, MINIFS and SUMPRODUCT.
// Each criterion is read once per call; ranges are read on the sheet written on the reference.
#include <algorithm>
#include <cmath>

#include "functions/dispatcher.hpp"
#include "kernels/cell_list.hpp"
#include "kernels/criteria.hpp"
#include "kernels/database_criteria.hpp"

namespace kestova::compute::internal {

namespace {

// COUNTIF, SUMIF and AVERAGEIF visit the range column by column; the sum range takes the
// range's shape from its own first cell.
Value single_criterion_result(const std::string& name, double count, double sum) {
    if (name == "COUNTIF") return Value::number(count);
    if (name == "SUMIF") return Value::number(sum);
    if (count == 0) return Value::error("#DIV/0!");
    return Value::number(sum / count);
}

// COUNTIF, SUMIF and AVERAGEIF over what stands for cells (a name, a structured reference, a
// spill): the values evaluated, the sum range's by the same position.
Value single_criterion_over_values(Engine& e, const std::string& name, const Args& args) {
    Value err;
    CellList range, target;
    if (!open_cell_list(e, args[0], range, err, false)) return err;
    const Value k = e.eval_arg_with_tail(args[1]);
    if (k.is_error()) return k;
    const bool sums = name != "COUNTIF";
    const bool own_target = sums && args.size() >= 3;
    if (own_target && !open_cell_list(e, args[2], target, err, false)) return err;
    const Criterion criterion = Criterion::parse(k);
    double count = 0, sum = 0;
    for (int64_t i = 0; i < range.size; ++i) {
        if (!criterion.matches(range.at(e, i))) continue;
        ++count;
        if (!sums) continue;
        const int64_t row = i / range.width, col = i % range.width;
        if (own_target && (row >= target.rows() || col >= target.width)) continue;
        const Value s = own_target ? target.at(e, row, col) : range.at(e, i);
        if (s.is_error()) return s;
        if (s.is_number()) sum += s.num;
    }
    return single_criterion_result(name, count, sum);
}

Value fn_single_criterion(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, name + " needs args");
    SheetRect range;
    if (!reference_rect(e, args[0], range)) {
        if (stands_for_cells(args[0])) return single_criterion_over_values(e, name, args);
        return Value::error("#REF!");
    }
    if (range_cell_count(range.c1, range.r1, range.c2, range.r2) > kMaxRangeCells) return Value::error("#NUM!");
    const Value k = e.eval_arg_with_tail(args[1]);
    if (k.is_error()) return k;
    const bool sums = name != "COUNTIF";
    SheetRect target = range;
    if (sums && args.size() >= 3) {
        if (!reference_rect(e, args[2], target)) {
            if (stands_for_cells(args[2])) return single_criterion_over_values(e, name, args);
            return Value::error("#REF!");
        }
        // Widen so the corresponding corner never overflows; beyond the grid reads as blank.
        const int64_t last_col = static_cast<int64_t>(target.c1) + (range.c2 - range.c1);
        const int64_t last_row = static_cast<int64_t>(target.r1) + (range.r2 - range.r1);
        target.c2 = static_cast<int32_t>(std::min<int64_t>(last_col, kMaxColumns - 1));
        target.r2 = static_cast<int32_t>(std::min<int64_t>(last_row, kMaxRows - 1));
    }
    if (e.refs) {
        e.refs->ranges.push_back(RangeRef{range.c1, range.r1, range.c2, range.r2, range.sheet});
        if (sums && args.size() >= 3)
            e.refs->ranges.push_back(RangeRef{target.c1, target.r1, target.c2, target.r2, target.sheet});
    }
    const Criterion criterion = Criterion::parse(k);
    double count = 0, sum = 0;
    for (int32_t c = range.c1; c <= range.c2; ++c) {
        for (int32_t r = range.r1; r <= range.r2; ++r) {
            if (!criterion.matches(e.read_cell(range.sheet, c, r))) continue;
            ++count;
            if (!sums) continue;
            const int64_t sc = static_cast<int64_t>(target.c1) + (c - range.c1);
            const int64_t sr = static_cast<int64_t>(target.r1) + (r - range.r1);
            if (sc >= kMaxColumns || sr >= kMaxRows) continue;
            const Value s = e.read_cell(target.sheet, static_cast<int32_t>(sc), static_cast<int32_t>(sr));
            if (s.is_error()) return s;
            if (s.is_number()) sum += s.num;
        }
    }
    return single_criterion_result(name, count, sum);
}

// Reads a list argument; "#REF!" (in err) when it is no reference, "#NUM!" when oversized.
bool read_list(Engine& e, const TokenVector& arg, std::vector<Value>& out, Value& err) {
    if (e.range_values(arg, out)) return true;
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    err = ref_bounds(e, arg, c1, r1, c2, r2) ? Value::error("#NUM!") : Value::error("#REF!");
    return false;
}

// COUNTIFS, SUMIFS, AVERAGEIFS, MAXIFS and MINIFS: lists pair by position, lengths only. The
// cells of a position are read only as far as its tests go.
Value fn_multi_criteria(Engine& e, const std::string& name, const Args& args) {
    const bool counts = name == "COUNTIFS";
    const bool extremes = name == "MAXIFS" || name == "MINIFS";
    const size_t n_args = args.size();
    if (counts ? (n_args < 2 || n_args % 2 != 0) : (n_args < 3 || n_args % 2 != 1))
        return arity_error(e, name + (extremes ? " needs target + criteria pairs" : " needs criteria pairs"));
    Value err;
    CellList target;
    const size_t first_pair = counts ? 0 : 1;
    if (!counts && !open_cell_list(e, args[0], target, err, false)) return err;
    std::vector<CellList> lists;
    std::vector<Criterion> criteria;
    for (size_t i = first_pair; i + 1 < n_args; i += 2) {
        lists.emplace_back();
        if (!open_cell_list(e, args[i], lists.back(), err, false)) return err;
        const Value k = e.eval_arg_with_tail(args[i + 1]);
        if (k.is_error()) return k;
        criteria.push_back(Criterion::parse(k));
    }
    const int64_t n = counts ? lists.front().size : target.size;
    for (const CellList& list : lists)
        if (list.size != n) return Value::error("#VALUE!");
    double count = 0, sum = 0, best = 0;
    bool have_best = false;
    for (int64_t i = 0; i < n; ++i) {
        bool all = true;
        for (size_t p = 0; p < lists.size() && all; ++p) all = criteria[p].matches(lists[p].at(e, i));
        if (!all) continue;
        ++count;
        if (counts) continue;
        const Value v = target.at(e, i);
        if (v.is_error()) return v;
        if (!v.is_number()) continue;
        if (!extremes) {
            sum += v.num;
        } else if (!have_best || (name == "MAXIFS" ? v.num > best : v.num < best)) {
            best = v.num;
            have_best = true;
        }
    }
    if (counts) return Value::number(count);
    if (name == "SUMIFS") return Value::number(sum);
    if (extremes) return Value::number(have_best ? best : 0);
    if (count == 0) return Value::error("#DIV/0!");
    return Value::number(sum / count);
}

// SUMPRODUCT: references as row-major lists, computed arrays expanded row-major, scalars as
// lists of one.
Value fn_sumproduct(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "SUMPRODUCT needs args");
    // Each list row-major; a computed array keeps its uniform tail (read through ArrayData::at).
    std::vector<ArrayData> lists;
    for (const TokenVector& arg : args) {
        lists.emplace_back();
        ArrayData& list = lists.back();
        list.rows = 1;
        list.cols = 1;
        if (is_single_reference(arg) || is_simple_range(arg)) {
            // A large reference keeps the rows past the host's occupied ones as a tail.
            int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            if (e.block_extent && ref_bounds(e, arg, c1, r1, c2, r2) && range_cell_count(c1, r1, c2, r2) > kSparseReadCells &&
                range_cell_count(c1, r1, c2, r2) <= kMaxRangeCells && e.eval_array_arg_with_tail(arg, list))
                continue;
            Value err;
            if (!read_list(e, arg, list.values, err)) return err;
            continue;
        }
        Value v = e.eval_arg_with_tail(arg);
        if (v.is_error()) return v;
        if (v.is_array() && v.arr) list = *v.arr;
        else list.values.push_back(std::move(v));
    }
    const size_t n = lists.front().element_count();
    for (const auto& list : lists)
        if (list.element_count() != n) return Value::error("#VALUE!");
    // When every list has a tail of one width, the rows past the last stored one repeat the
    // products of the first: those are added again without reading the elements, and a row of
    // products that are all +0 adds nothing after its first time (x + 0 is x once x is not -0).
    size_t width = lists.front().has_tail() ? static_cast<size_t>(lists.front().cols) : 0;
    size_t stored = 0;
    for (const auto& list : lists) {
        if (!list.has_tail() || static_cast<size_t>(list.cols) != width) width = 0;
        stored = std::max(stored, list.values.size());
    }
    const size_t plain = width > 0 && stored + width <= n ? stored + width : n;
    double total = 0;
    std::vector<double> products;
    for (size_t i = 0; i < plain; ++i) {
        double product = 1;
        for (const auto& list : lists) {
            const Value& v = list.at(i);
            if (v.is_error()) return v;
            double x = 0;
            to_number(v, x);
            product *= x;
        }
        total += product;
        if (i >= stored) products.push_back(product);
    }
    if (plain < n) {
        bool zeros = true;
        for (double p : products) zeros = zeros && p == 0 && !std::signbit(p);
        for (size_t i = plain; i < n && !zeros; i += width)
            for (double p : products) total += p;
    }
    return Value::number(total);
}

}  // namespace

void register_criteria_functions(FunctionTable& table) {
    for (const char* name : {"COUNTIF", "SUMIF", "AVERAGEIF"}) table.add(name, fn_single_criterion);
    for (const char* name : {"COUNTIFS", "SUMIFS", "AVERAGEIFS", "MAXIFS", "MINIFS"})
        table.add(name, fn_multi_criteria);
    table.add("SUMPRODUCT", fn_sumproduct);
}

}  // namespace kestova::compute::internal

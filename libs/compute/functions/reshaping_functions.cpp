// HSTACK, VSTACK, TOROW, TOCOL, CHOOSEROWS, CHOOSECOLS, TAKE, DROP, TRIMRANGE, EXPAND, WRAPROWS,
// WRAPCOLS, ARRAYTOTEXT and VALUETOTEXT. Cells no input supplies hold "#N/A" or the pad; results
// that would pass the cell limit are "#NUM!" before anything is allocated.
#include <algorithm>
#include <utility>

#include "functions/array_support.hpp"
#include "functions/dispatcher.hpp"
#include "kernels/text_limit.hpp"

namespace kestova::compute::internal {

namespace {

// The rows at the bottom of a stack that read alike: VSTACK's last part's tail; for HSTACK, the
// rows past every part's stored ones when each part either has a tail reaching the last row or
// ends above them (padded with "#N/A"). 0 when there are none.
int64_t stack_tail_rows(const std::vector<ArrayData>& parts, bool horizontal, int64_t rows) {
    if (!horizontal) return parts.back().has_tail() ? parts.back().rows - parts.back().stored_rows() : 0;
    int64_t from = 0;
    bool any = false;
    for (const ArrayData& p : parts) {
        const bool reaches = p.has_tail() && p.rows == rows;
        any = any || reaches;
        from = std::max(from, reaches ? p.stored_rows() : static_cast<int64_t>(p.rows));
    }
    return any ? rows - from : 0;
}

// One of those rows, when there are some.
std::vector<Value> stack_tail(const std::vector<ArrayData>& parts, bool horizontal, int64_t rows, int64_t cols) {
    std::vector<Value> tail;
    const Value pad = Value::error("#N/A");
    if (!horizontal) {
        tail = parts.back().tail;
    } else {
        for (const ArrayData& p : parts) {
            if (p.has_tail() && p.rows == rows) tail.insert(tail.end(), p.tail.begin(), p.tail.end());
            else tail.insert(tail.end(), static_cast<size_t>(p.cols), pad);
        }
    }
    tail.resize(static_cast<size_t>(cols), pad);
    return tail;
}

// VSTACK with one part above the last holding a tail: that part's tail rows (padded to the
// stack's width) are a run where they sit; the last part's tail, if any, stays the tail.
Value stack_with_run(const std::vector<ArrayData>& parts, int64_t rows, int64_t cols) {
    const Value pad = Value::error("#N/A");
    auto out = std::make_shared<ArrayData>(static_cast<int32_t>(rows), static_cast<int32_t>(cols));
    int64_t run_row = 0, run_rows = 0;
    std::vector<Value> lap;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const ArrayData& p = parts[i];
        if (p.has_tail()) {
            run_row += p.stored_rows();
            run_rows = p.rows - p.stored_rows();
            lap = p.tail;
            lap.resize(static_cast<size_t>(cols), pad);
            break;
        }
        run_row += p.rows;
    }
    const ArrayData& last = parts.back();
    const int64_t tail_rows = last.has_tail() ? last.rows - last.stored_rows() : 0;
    if (tail_rows > 0) {
        out->tail = last.tail;
        out->tail.resize(static_cast<size_t>(cols), pad);
    }
    out->values.assign(static_cast<size_t>((rows - run_rows - tail_rows) * cols), pad);
    int64_t at = 0;
    for (const ArrayData& p : parts) {
        const int64_t stored = p.has_tail() ? p.stored_rows() : p.rows;
        for (int64_t r = 0; r < stored; ++r) {
            const int64_t dr = at + r < run_row ? at + r : at + r - run_rows;
            for (int64_t c = 0; c < p.cols; ++c) out->values[static_cast<size_t>(dr * cols + c)] = p.at(r, c);
        }
        at += p.rows;
    }
    out->add_run(run_row * cols, run_rows * cols, std::move(lap));
    return array_value(std::move(out));
}

Value fn_stack(Engine& e, const std::string& name, const Args& args) {
    if (args.empty()) return arity_error(e, name + " needs >=1 array");
    const bool horizontal = name == "HSTACK";
    std::vector<ArrayData> parts(args.size());
    Value err;
    int64_t rows = 0, cols = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (!read_array_with_tail(e, args, i, parts[i], err)) return err;
        if (horizontal) {
            rows = std::max<int64_t>(rows, parts[i].rows);
            cols += parts[i].cols;
        } else {
            rows += parts[i].rows;
            cols = std::max<int64_t>(cols, parts[i].cols);
        }
    }
    const Value bad = check_result_shape(rows, cols);
    if (bad.is_error()) return bad.is_error("#NUM!") ? bad : Value::error("#CALC!");
    if (!horizontal) {
        const auto tailed = std::count_if(parts.begin(), parts.end() - 1, [](const ArrayData& p) { return p.has_tail(); });
        if (tailed == 1) return stack_with_run(parts, rows, cols);
    }
    const int64_t stored = rows - stack_tail_rows(parts, horizontal, rows);
    auto out = new_result(stored, cols);
    out->rows = static_cast<int32_t>(rows);
    out->values.assign(static_cast<size_t>(stored * cols), Value::error("#N/A"));
    int64_t at = 0;
    for (const ArrayData& p : parts) {
        for (int64_t r = 0; r < p.rows && (horizontal ? r : at + r) < stored; ++r)
            for (int64_t c = 0; c < p.cols; ++c) {
                const int64_t dr = horizontal ? r : at + r, dc = horizontal ? at + c : c;
                out->values[static_cast<size_t>(dr * cols + dc)] = p.at(r, c);
            }
        at += horizontal ? p.cols : p.rows;
    }
    if (stored < rows) out->tail = stack_tail(parts, horizontal, rows, cols);
    return array_value(std::move(out));
}

// TOROW and TOCOL read by columns from an array with a tail: each column's tail rows, unless
// ignored, are a run after its stored elements.
Value columns_with_runs(const ArrayData& a, double ignore, bool row) {
    auto data = std::make_shared<ArrayData>();
    const int64_t stored = a.stored_rows(), tail_rows = a.rows - stored;
    for (int32_t c = 0; c < a.cols; ++c) {
        for (int64_t r = 0; r < stored; ++r) push_unless_ignored(ignore, data->values, element(a, r, c));
        std::vector<Value> lap;
        push_unless_ignored(ignore, lap, a.tail[static_cast<size_t>(c)]);
        if (!lap.empty()) data->add_run(static_cast<int64_t>(data->values.size()) + data->run_cells(), tail_rows, std::move(lap));
    }
    const auto count = static_cast<int32_t>(static_cast<int64_t>(data->values.size()) + data->run_cells());
    if (count == 0) return Value::error("#CALC!");
    data->rows = row ? 1 : count;
    data->cols = row ? count : 1;
    return array_value(std::move(data));
}

Value fn_torow_tocol(Engine& e, const std::string& name, const Args& args) {
    if (args.empty()) return arity_error(e, name + " needs an array");
    ArrayData a;
    Value err;
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
    double ignore = 0, by_col = 0;
    if (!e.arg_number(args, 1, 0, ignore, err) || !e.arg_number(args, 2, 0, by_col, err)) return err;
    if (a.has_tail() && number_flag(by_col) && a.cols > 1) return columns_with_runs(a, ignore, name == "TOROW");
    // Tail rows that give nothing (all ignored) are dropped in either order. Read row by row, each
    // tail row gives the same elements after the stored ones: a run of them, or for TOCOL a tail
    // when they are copies of one value.
    std::vector<Value> tail_row;
    int64_t tail_rows = 0;
    if (a.has_tail()) {
        for (const Value& v : a.tail) push_unless_ignored(ignore, tail_row, v);
        if (!number_flag(by_col) || a.cols == 1 || tail_row.empty()) {
            tail_rows = a.rows - a.stored_rows();
            a.rows = static_cast<int32_t>(a.stored_rows());
            a.tail.clear();
        }
    }
    a.expand_tail();
    const int64_t tail_count = tail_rows * static_cast<int64_t>(tail_row.size());
    std::vector<Value> out;
    out.reserve(a.values.size());
    if (number_flag(by_col)) {
        for (int32_t c = 0; c < a.cols; ++c)
            for (int32_t r = 0; r < a.rows; ++r) push_unless_ignored(ignore, out, element(a, r, c));
    } else {
        for (const Value& v : a.values) push_unless_ignored(ignore, out, v);
    }
    if (out.empty() && tail_count == 0) return Value::error("#CALC!");
    auto data = std::make_shared<ArrayData>();
    const auto count = static_cast<int32_t>(static_cast<int64_t>(out.size()) + tail_count);
    data->rows = name == "TOROW" ? 1 : count;
    data->cols = name == "TOROW" ? count : 1;
    data->values = std::move(out);
    if (tail_count > 0) {
        bool uniform = name == "TOCOL";
        for (const Value& v : tail_row) uniform = uniform && same_value(v, tail_row.front());
        if (uniform) {
            data->tail.assign(1, tail_row.front());
        } else {
            data->add_run(static_cast<int64_t>(data->values.size()), tail_count, std::move(tail_row));
        }
    }
    return array_value(std::move(data));
}

Value fn_choose_rows_cols(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, name + " needs array+index(es)");
    const bool rows = name == "CHOOSEROWS";
    ArrayData a;
    Value err;
    // Chosen rows are read element by element, a run in place; chosen columns are not.
    if (!read_array_with_runs(e, args, 0, a, err)) return err;
    if (!rows) a.expand_run();
    const int64_t n = rows ? a.rows : a.cols, other = rows ? a.cols : a.rows;
    // Repeated indexes can multiply the input: beyond the input's own size, the cell limit holds.
    const int64_t limit = std::max<int64_t>(kMaxResultCells, static_cast<int64_t>(a.element_count()));
    std::vector<int32_t> chosen;
    for (size_t i = 1; i < args.size(); ++i) {
        ArrayData idx;
        if (!read_array(e, args, i, idx, err)) return err;
        for (const Value& v : idx.values) {
            double x = 0;
            if (!to_number(v, x)) return Value::error("#VALUE!");
            int64_t k = truncate_to_int32(x);
            if (k < 0) k += n + 1;
            if (k < 1 || k > n) return Value::error("#VALUE!");
            if ((static_cast<int64_t>(chosen.size()) + 1) * other > limit) return Value::error("#NUM!");
            chosen.push_back(static_cast<int32_t>(k - 1));
        }
    }
    const auto k = static_cast<int64_t>(chosen.size());
    if (rows) {
        auto out = new_result(k, a.cols);
        for (int32_t r : chosen)
            for (int32_t c = 0; c < a.cols; ++c) out->values.push_back(a.at(r, c));
        return array_value(std::move(out));
    }
    // Chosen columns keep the rows' tail.
    const int64_t stored = a.has_tail() ? a.stored_rows() : a.rows;
    auto out = new_result(stored, k);
    out->rows = a.rows;
    for (int64_t r = 0; r < stored; ++r)
        for (int32_t c : chosen) out->values.push_back(element(a, r, c));
    for (int32_t c : chosen)
        if (a.has_tail()) out->tail.push_back(a.tail[static_cast<size_t>(c)]);
    return array_value(std::move(out));
}

// block() of an array with runs. One run of whole rows keeps the rows of it the block meets (a
// tail when they end the block); one run in a single row keeps its whole laps the block meets.
// Other runs are written out first.
Value block_of_run(ArrayData& a, int32_t r0, int32_t r1, int32_t c0, int32_t c1);

// The block of rows [r0, r1) and columns [c0, c1), moved out of `a`; "#CALC!" when empty. Rows of
// a uniform tail stay a tail.
Value block(ArrayData& a, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    if (r0 >= r1 || c0 >= c1) return Value::error("#CALC!");
    if (a.has_run()) return block_of_run(a, r0, r1, c0, c1);
    const int32_t stored = a.has_tail() ? static_cast<int32_t>(a.stored_rows()) : a.rows;
    const int32_t stored_end = std::min(r1, std::max(r0, stored));
    auto out = new_result(std::max(stored_end - r0, 1), c1 - c0);
    out->rows = r1 - r0;
    for (int32_t r = r0; r < stored_end; ++r)
        for (int32_t c = c0; c < c1; ++c) out->values.push_back(std::move(movable_element(a, r, c)));
    if (stored_end < r1) out->tail.assign(a.tail.begin() + c0, a.tail.begin() + c1);
    return array_value(std::move(out));
}

Value block_of_run(ArrayData& a, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    const int64_t cols = a.cols;
    const ArrayData::Run& run = a.runs.front();
    const int64_t lap = static_cast<int64_t>(run.lap.size());
    const bool whole_rows = run.start % cols == 0 && lap == cols;
    if ((!whole_rows && a.rows != 1) || !a.tail.empty() || a.runs.size() > 1) {
        a.expand_run();
        return block(a, r0, r1, c0, c1);
    }
    auto out = std::make_shared<ArrayData>(r1 - r0, c1 - c0);
    if (whole_rows) {
        const int64_t first = run.start / cols, end = first + run.length / cols;
        const int64_t m0 = std::max<int64_t>(r0, first), m1 = std::min<int64_t>(r1, end);
        for (int64_t r = r0; r < r1; ++r)
            if (r < m0 || r >= m1)
                for (int64_t c = c0; c < c1; ++c) out->values.push_back(a.at(r, c));
        if (m0 < m1) {
            std::vector<Value> row(run.lap.begin() + c0, run.lap.begin() + c1);
            if (m1 < r1) out->add_run((m0 - r0) * (c1 - c0), (m1 - m0) * (c1 - c0), std::move(row));
            else out->tail = std::move(row);
        }
        return array_value(std::move(out));
    }
    const int64_t m0 = std::max<int64_t>(c0, run.start), m1 = std::min<int64_t>(c1, run.start + run.length);
    const int64_t laps = m0 < m1 ? (m1 - m0) / lap * lap : 0;
    for (int64_t c = c0; c < c1; ++c)
        if (c < m0 || c >= m0 + laps) out->values.push_back(a.at(0, c));
    if (laps > 0) {
        const int64_t phase = (m0 - run.start) % lap;
        std::vector<Value> turned(run.lap.begin() + phase, run.lap.end());
        turned.insert(turned.end(), run.lap.begin(), run.lap.begin() + phase);
        out->add_run(m0 - c0, laps, std::move(turned));
    }
    return array_value(std::move(out));
}

Value fn_take_drop(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, name + " needs array+count");
    ArrayData a;
    Value err;
    if (!read_array_with_runs(e, args, 0, a, err)) return err;
    double rows = 0, cols = 0;
    const bool has_rows = has_tokens(args, 1), has_cols = has_tokens(args, 2);
    if ((has_rows && !e.arg_number(args, 1, 0, rows, err)) || (has_cols && !e.arg_number(args, 2, 0, cols, err)))
        return err;
    const bool drop = name == "DROP";
    const Span rs = take_drop_span(drop, a.rows, rows, has_rows);
    const Span cs = take_drop_span(drop, a.cols, cols, has_cols);
    return block(a, rs.start, rs.end, cs.start, cs.end);
}

Value fn_trimrange(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "TRIMRANGE needs a range");
    ArrayData a;
    Value err;
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
    double row_mode = 1, col_mode = 1;
    if ((has_tokens(args, 1) && !e.arg_number(args, 1, 1, row_mode, err)) ||
        (has_tokens(args, 2) && !e.arg_number(args, 2, 1, col_mode, err)))
        return err;
    const int32_t rm = truncate_to_int32(row_mode), cm = truncate_to_int32(col_mode);
    if (rm < 0 || rm > 3 || cm < 0 || cm > 3) return Value::error("#VALUE!");
    // A blank tail is trimmed off with the trailing rows before anything is written out.
    if (a.has_tail() && (rm == 1 || rm == 3) && std::all_of(a.tail.begin(), a.tail.end(), is_blank_value)) {
        a.rows = static_cast<int32_t>(a.stored_rows());
        a.tail.clear();
    }
    a.expand_tail();
    int32_t r0 = 0, r1 = a.rows, c0 = 0, c1 = a.cols;
    if (rm == 1 || rm == 2)
        while (r0 < r1 && row_is_blank(a, r0)) ++r0;
    if (rm == 1 || rm == 3)
        while (r1 > r0 && row_is_blank(a, r1 - 1)) --r1;
    if (cm == 1 || cm == 2)
        while (c0 < c1 && column_is_blank(a, c0)) ++c0;
    if (cm == 1 || cm == 3)
        while (c1 > c0 && column_is_blank(a, c1 - 1)) --c1;
    return block(a, r0, r1, c0, c1);
}

Value fn_expand(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "EXPAND needs array+rows");
    ArrayData a;
    Value err;
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
    double rows = 0, cols = a.cols;
    if (!e.arg_number(args, 1, 0, rows, err)) return err;
    if (has_tokens(args, 2) && !e.arg_number(args, 2, cols, cols, err)) return err;
    const Value pad = args.size() >= 4 ? e.arg_value(args, 3) : Value::error("#N/A");
    const int64_t r = truncate_to_int32(rows), c = truncate_to_int32(cols);
    if (r < a.rows || c < a.cols) return Value::error("#VALUE!");
    const Value bad = check_result_shape(r, c);
    if (bad.is_error()) return bad;
    // The added rows are a tail of the pad; a tail reaching the last row stays one, padded.
    if (a.has_tail() && r > a.rows) a.expand_tail();
    const int64_t stored = a.has_tail() ? a.stored_rows() : a.rows;
    auto out = new_result(stored, c);
    out->rows = static_cast<int32_t>(r);
    out->values.assign(static_cast<size_t>(stored * c), pad);
    for (int64_t i = 0; i < stored; ++i)
        for (int64_t j = 0; j < a.cols; ++j) out->values[static_cast<size_t>(i * c + j)] = element(a, i, j);
    if (stored < r) {
        out->tail.assign(static_cast<size_t>(c), pad);
        if (a.has_tail()) std::copy(a.tail.begin(), a.tail.end(), out->tail.begin());
    }
    return array_value(std::move(out));
}

Value fn_wrap(Engine& e, const std::string& name, const Args& args) {
    if (args.size() < 2) return arity_error(e, name + " needs vector+wrap");
    ArrayData a;
    Value err;
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
    if (a.rows != 1 && a.cols != 1) return Value::error("#VALUE!");
    double wrap = 1;
    if (!e.arg_number(args, 1, 1, wrap, err)) return err;
    const int64_t w = truncate_to_int32(wrap);
    if (w < 1) return Value::error("#NUM!");
    const Value pad = args.size() >= 3 ? e.arg_value(args, 2) : Value::error("#N/A");
    const auto n = static_cast<int64_t>(a.element_count());
    const int64_t k = (n + w - 1) / w;
    const bool by_rows = name == "WRAPROWS";
    const int64_t rows = by_rows ? k : w, cols = by_rows ? w : k;
    const Value bad = check_result_shape(rows, cols);
    if (bad.is_error()) return bad.is_error("#NUM!") ? bad : Value::error("#CALC!");
    // A column's tail that fills whole rows of WRAPROWS stays a tail.
    const bool tail = by_rows && a.has_tail() && a.cols == 1 && n % w == 0;
    const int64_t stored = tail ? (a.stored_rows() + w - 1) / w : rows;
    auto out = new_result(stored, cols);
    out->rows = static_cast<int32_t>(rows);
    out->values.assign(static_cast<size_t>(stored * cols), pad);
    for (int64_t i = 0; i < std::min(n, stored * cols); ++i) {
        const int64_t r = by_rows ? i / w : i % w, c = by_rows ? i % w : i / w;
        out->values[static_cast<size_t>(r * cols + c)] = a.at(static_cast<size_t>(i));
    }
    if (tail && stored < rows) out->tail.assign(static_cast<size_t>(w), a.tail.front());
    return array_value(std::move(out));
}

// Adds a text in strict form: quoted, inner quotation marks doubled, so that it reads back as a
// constant. False past the text limit.
bool append_quoted(CappedText& out, const std::string& s) {
    if (!out.append("\"")) return false;
    size_t from = 0;
    for (size_t q = s.find('"'); q != std::string::npos; q = s.find('"', q + 1)) {
        if (!out.append(std::string_view(s).substr(from, q + 1 - from)) || !out.append("\"")) return false;
        from = q + 1;
    }
    return out.append(std::string_view(s).substr(from)) && out.append("\"");
}

// Adds the elements of `a`; false past the text limit, so a huge array stops at the limit.
bool append_array_text(CappedText& out, const ArrayData& a, bool strict) {
    if (!strict) {
        for (size_t i = 0; i < a.element_count(); ++i)
            if ((i > 0 && !out.append(", ")) || !out.append(a.at(i).to_text())) return false;
        return true;
    }
    if (!out.append("{")) return false;
    for (int32_t r = 0; r < a.rows; ++r) {
        if (r > 0 && !out.append(";")) return false;
        for (int32_t c = 0; c < a.cols; ++c) {
            if (c > 0 && !out.append(",")) return false;
            const Value& v = a.at(r, c);
            if (!(v.is_text() ? append_quoted(out, v.str) : out.append(v.to_text()))) return false;
        }
    }
    return out.append("}");
}

Value fn_arraytotext(Engine& e, const std::string&, const Args& args) {
    if (args.empty()) return arity_error(e, "ARRAYTOTEXT needs an array");
    ArrayData a;
    Value err;
    if (!read_array_with_tail(e, args, 0, a, err)) return err;
    double format = 0;
    if (!e.arg_number(args, 1, 0, format, err)) return err;
    CappedText out;
    if (!append_array_text(out, a, number_flag(format))) return Value::error("#VALUE!");
    return Value::text(out.take());
}

Value fn_valuetotext(Engine& e, const std::string&, const Args& args) {
    const Value v = e.arg_value(args, 0);
    if (v.is_error()) return v;
    double format = 0;
    Value err;
    if (!e.arg_number(args, 1, 0, format, err)) return err;
    CappedText out;
    if (!(number_flag(format) && v.is_text() ? append_quoted(out, v.str) : out.append(v.to_text())))
        return Value::error("#VALUE!");
    return Value::text(out.take());
}

}  // namespace

void register_reshaping_functions(FunctionTable& table) {
    table.add("HSTACK", fn_stack);
    table.add("VSTACK", fn_stack);
    table.add("TOROW", fn_torow_tocol);
    table.add("TOCOL", fn_torow_tocol);
    table.add("CHOOSEROWS", fn_choose_rows_cols);
    table.add("CHOOSECOLS", fn_choose_rows_cols);
    table.add("TAKE", fn_take_drop);
    table.add("DROP", fn_take_drop);
    table.add("TRIMRANGE", fn_trimrange);
    table.add("EXPAND", fn_expand);
    table.add("WRAPROWS", fn_wrap);
    table.add("WRAPCOLS", fn_wrap);
    table.add("ARRAYTOTEXT", fn_arraytotext);
    table.add("VALUETOTEXT", fn_valuetotext);
}

}  // namespace kestova::compute::internal

// Shared pieces of the array families: reading array arguments, whole-number counts, flags, the
// cell limit of computed results and the building of results.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine.hpp"
#include "kernels/array_keys.hpp"

namespace kestova::compute::internal {

// Results generated, stacked, wrapped or multiplied above this many cells are "#NUM!": a whole
// column of the grid fits (SEQUENCE(1048576) spills down it), and so does a whole row.
inline constexpr int64_t kMaxResultCells = kMaxRows;

// Truncation toward zero into 64 bits; NaN and values outside the range become INT64_MIN.
inline int64_t truncate_to_int64(double x) {
    if (std::isnan(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(x);
}

// A flag read from a number: true when it is not 0 (NaN is not 0).
inline bool number_flag(double x) { return x != 0.0; }

// Argument i read as an array: false with "#REF!" in err when a reference text is no cell.
inline bool read_array(Engine& e, const Args& args, size_t i, ArrayData& out, Value& err) {
    if (i >= args.size() || e.eval_array_arg(args[i], out)) return true;
    err = Value::error("#REF!");
    return false;
}

// The same keeping a uniform tail (ArrayData::tail), for functions that read tails.
inline bool read_array_with_tail(Engine& e, const Args& args, size_t i, ArrayData& out, Value& err) {
    if (i >= args.size() || e.eval_array_arg_with_tail(args[i], out)) return true;
    err = Value::error("#REF!");
    return false;
}

// The same keeping a run too (ArrayData::runs), for functions that read runs.
inline bool read_array_with_runs(Engine& e, const Args& args, size_t i, ArrayData& out, Value& err) {
    if (i >= args.size() || e.eval_array_arg_with_runs(args[i], out)) return true;
    err = Value::error("#REF!");
    return false;
}

// Rows and columns of a result that is about to be allocated: "#VALUE!" when either is below 1,
// "#NUM!" when either alone or their product is above the cell limit; empty when it fits.
inline Value check_result_shape(int64_t rows, int64_t cols) {
    if (rows < 1 || cols < 1) return Value::error("#VALUE!");
    if (rows > kMaxResultCells || cols > kMaxResultCells || rows * cols > kMaxResultCells)
        return Value::error("#NUM!");
    return Value();
}

// An empty result of the given shape, its values reserved.
inline std::shared_ptr<ArrayData> new_result(int64_t rows, int64_t cols) {
    auto out = std::make_shared<ArrayData>();
    out->rows = static_cast<int32_t>(rows);
    out->cols = static_cast<int32_t>(cols);
    out->values.reserve(static_cast<size_t>(rows * cols));
    return out;
}

inline const Value& element(const ArrayData& a, int64_t r, int64_t c) {
    return a.values[static_cast<size_t>(r * a.cols + c)];
}
// The same, for moving a value out of an array the caller owns.
inline Value& movable_element(ArrayData& a, int64_t r, int64_t c) { return a.values[static_cast<size_t>(r * a.cols + c)]; }

// An optional argument that is present and written with tokens.
inline bool has_tokens(const Args& args, size_t i) { return i < args.size() && !args[i].empty(); }

}  // namespace kestova::compute::internal

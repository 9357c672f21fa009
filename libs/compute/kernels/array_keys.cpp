// Rows as keys, equality, truth, ignore codes, take and drop spans and blank tests.
#include "kernels/array_keys.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::compute::internal {

bool is_blank_value(const Value& v) { return v.kind == Value::Empty || (v.kind == Value::Text && v.str.empty()); }

std::vector<Value> array_row(int32_t cols, const ArrayData& data, int32_t row) {
    // Rows lie data.cols apart even when fewer columns are copied: row 2 of a 5-column array
    // starts at element 10. The factors are widened first so that the product cannot overflow 32
    // bits.
    const auto first = static_cast<size_t>(row) * static_cast<size_t>(data.cols);
    return std::vector<Value>(data.values.begin() + static_cast<std::ptrdiff_t>(first),
                              data.values.begin() + static_cast<std::ptrdiff_t>(first + static_cast<size_t>(cols)));
}

bool keys_equal(const std::vector<Value>& candidate, const std::vector<Value>& stored) {
    // A longer stored key is accepted, because only as many elements as the candidate has are
    // compared. rows_equal adds the length test.
    if (stored.size() < candidate.size()) return false;
    for (size_t i = 0; i < candidate.size(); ++i)
        if (compare_values(candidate[i], stored[i]) != 0) return false;
    return true;
}

bool rows_equal(const std::vector<Value>& x, const std::vector<Value>& y) {
    return x.size() == y.size() && keys_equal(x, y);
}

bool is_truthy(const Value& v) {
    double x = 0;
    if (!to_number(v, x)) return false;
    return x != 0.0;  // NaN is not 0
}

int32_t truncate_to_int32(double x) {
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined. A value such as -2147483648.5 passes, since it truncates to the smallest
    // integer.
    if (std::isnan(x) || x >= 2147483648.0 || x <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

void push_unless_ignored(double code, std::vector<Value>& out, const Value& v) {
    // A code of 3 skips both blanks and errors. A code outside the range becomes INT32_MIN, whose
    // two low bits are clear, so nothing is skipped.
    const int32_t i = truncate_to_int32(code);
    if ((i & 1) && v.kind == Value::Empty) return;
    if ((i & 2) && v.kind == Value::Error) return;
    out.push_back(v);
}

Span take_drop_span(bool drop, int32_t n, double count, bool present) {
    Span s{0, n};
    if (!present) return s;
    // The sums are done in 64 bits, so adding even the most negative count to the length cannot
    // overflow.
    const int64_t c = truncate_to_int32(count);
    const int64_t len = n;
    if (!drop) {
        // With n = 5, a count of 2 keeps [0, 2) and -2 keeps [3, 5).
        if (c >= 0) s.end = static_cast<int32_t>(std::min(c, len));
        else s.start = static_cast<int32_t>(std::max<int64_t>(0, len + c));
    } else {
        // With n = 5, a count of 2 keeps [2, 5) and -2 keeps [0, 3); a count of 9 is held to 5 and
        // leaves nothing.
        if (c >= 0) s.start = static_cast<int32_t>(std::min(c, len));
        else s.end = static_cast<int32_t>(std::max<int64_t>(0, len + c));
    }
    return s;
}

bool row_is_blank(const ArrayData& data, int32_t row) {
    const auto base = static_cast<size_t>(row) * static_cast<size_t>(data.cols);
    for (int32_t c = 0; c < data.cols; ++c)
        if (!is_blank_value(data.values[base + static_cast<size_t>(c)])) return false;
    return true;
}

bool column_is_blank(const ArrayData& data, int32_t col) {
    for (int32_t r = 0; r < data.rows; ++r)
        if (!is_blank_value(data.values[static_cast<size_t>(r) * static_cast<size_t>(data.cols) + static_cast<size_t>(col)]))
            return false;
    return true;
}

}  // namespace kestova::compute::internal

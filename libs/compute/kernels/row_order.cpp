// Ordering of rows of values.
#include "kernels/row_order.hpp"

#include "unicode_text.hpp"

namespace kestova::compute::internal {

// Strict "comes before" tests for sorting and grouping rows of values. Each turns a three-way
// comparison into a bool that is false on a tie, as a standard sort requires. The two functors are
// handed positions, not values: they look both values up in arrays they only refer to, so those
// arrays must outlive the sort.
bool row_less(const std::vector<Value>& a, const std::vector<Value>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int c = compare_values(a[i], b[i]);
        if (c != 0) return c < 0;
    }
    return false;
}

bool ordered_row_less(double order, const std::vector<Value>& a, const std::vector<Value>& b) {
    return order < 0 ? row_less(b, a) : row_less(a, b);
}

namespace {

// compare_values, with the two common cases (two numbers, two texts) answered without copies.
int order_values(const Value& x, const Value& y) {
    if (x.kind == Value::Number && y.kind == Value::Number) return x.num < y.num ? -1 : (y.num < x.num ? 1 : 0);
    if (x.kind == Value::Text && y.kind == Value::Text) return compare_case_blind(x.str, y.str);
    return compare_values(x, y);
}

}  // namespace

bool SortKeyLess::operator()(int32_t a, int32_t b) const {
    const auto cols = static_cast<size_t>(data.cols);
    const auto k = static_cast<size_t>(key);
    // Values lie row by row: with cols = 4, key = 1 and a = 2, by_column reads index 1 * 4 + 2 =
    // 6, otherwise 2 * 4 + 1 = 9.
    const Value& x = by_column ? data.values[k * cols + static_cast<size_t>(a)] : data.values[static_cast<size_t>(a) * cols + k];
    const Value& y = by_column ? data.values[k * cols + static_cast<size_t>(b)] : data.values[static_cast<size_t>(b) * cols + k];
    const int c = order_values(x, y);
    // Testing c > 0 rather than negating c < 0 keeps ties false, so a stable sort leaves equal
    // rows in their original order.
    return descending ? c > 0 : c < 0;
}

bool SortByKeyLess::operator()(int32_t a, int32_t b) const {
    for (const SortByKey& k : keys) {
        const int c = order_values(k.values[static_cast<size_t>(a) * k.step], k.values[static_cast<size_t>(b) * k.step]);
        if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    return false;
}

}  // namespace kestova::compute::internal

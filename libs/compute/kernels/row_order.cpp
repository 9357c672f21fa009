// Ordering of rows of values.
#include "kernels/row_order.hpp"

namespace kestova::compute::internal {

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

bool SortKeyLess::operator()(int32_t a, int32_t b) const {
    const auto cols = static_cast<size_t>(data.cols);
    const auto k = static_cast<size_t>(key);
    const Value& x = by_column ? data.values[k * cols + static_cast<size_t>(a)] : data.values[static_cast<size_t>(a) * cols + k];
    const Value& y = by_column ? data.values[k * cols + static_cast<size_t>(b)] : data.values[static_cast<size_t>(b) * cols + k];
    const int c = compare_values(x, y);
    return descending ? c > 0 : c < 0;
}

bool SortByKeyLess::operator()(int32_t a, int32_t b) const {
    for (const SortByKey& k : keys) {
        const auto step = k.data->rows < k.data->cols ? size_t{1} : static_cast<size_t>(k.data->cols);
        const int c = compare_values(k.data->values[static_cast<size_t>(a) * step], k.data->values[static_cast<size_t>(b) * step]);
        if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    return false;
}

}  // namespace kestova::compute::internal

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

}  // namespace kestova::compute::internal

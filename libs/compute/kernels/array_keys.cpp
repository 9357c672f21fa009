// Rows of an array as keys, and key equality.
#include "kernels/array_keys.hpp"

namespace kestova::compute::internal {

std::vector<Value> array_row(const ArrayData& data, int32_t cols, int32_t row) {
    const auto first = static_cast<size_t>(row) * static_cast<size_t>(cols);
    return std::vector<Value>(data.values.begin() + static_cast<std::ptrdiff_t>(first),
                              data.values.begin() + static_cast<std::ptrdiff_t>(first + cols));
}

bool keys_equal(const std::vector<Value>& a, const std::vector<Value>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (compare_values(a[i], b[i]) != 0) return false;
    return true;
}

}  // namespace kestova::compute::internal

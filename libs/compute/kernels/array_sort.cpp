// SORT's copy: a stable sort of positions, then one pass of copies.
#include "kernels/array_sort.hpp"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "kernels/row_order.hpp"

namespace kestova::compute::internal {

ArrayData sort_array_by_key(ArrayData input, int32_t key, bool descending, bool by_column) {
    const int32_t key_length = by_column ? input.rows : input.cols;
    if (key < 1 || key > key_length) return ArrayData{};
    const int32_t items = by_column ? input.cols : input.rows;
    std::vector<int32_t> order(static_cast<size_t>(std::max(items, 0)));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), SortKeyLess{input, key - 1, descending, by_column});

    ArrayData out;
    out.rows = input.rows;
    out.cols = input.cols;
    out.values.reserve(input.values.size());
    const auto cols = static_cast<size_t>(input.cols);
    for (int32_t r = 0; r < input.rows; ++r)
        for (int32_t c = 0; c < input.cols; ++c) {
            const size_t src = by_column ? static_cast<size_t>(r) * cols + static_cast<size_t>(order[static_cast<size_t>(c)])
                                         : static_cast<size_t>(order[static_cast<size_t>(r)]) * cols + static_cast<size_t>(c);
            out.values.push_back(std::move(input.values[src]));
        }
    return out;
}

}  // namespace kestova::compute::internal

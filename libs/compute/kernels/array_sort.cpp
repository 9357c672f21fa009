// SORT's copy: a stable sort of positions, then one pass of copies.
#include "kernels/array_sort.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "kernels/row_order.hpp"

namespace kestova::compute::internal {

namespace {

std::vector<int32_t> sorted_positions(const ArrayData& input, int32_t key, bool descending, bool by_column) {
    const int32_t items = by_column ? input.cols : input.rows;
    std::vector<int32_t> order(static_cast<size_t>(std::max(items, 0)));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), SortKeyLess{input, key, descending, by_column});
    return order;
}

// Moves row `r` of `input` to the end of `out`.
void append_row(ArrayData& input, size_t r, std::vector<Value>& out) {
    const auto cols = static_cast<size_t>(input.cols);
    for (size_t c = 0; c < cols; ++c) out.push_back(std::move(input.values[r * cols + c]));
}

// Columns in the order of one row; stored rows and the tail are permuted alike.
ArrayData sort_columns_with_tail(ArrayData input, int32_t key, bool descending) {
    ArrayData key_row(1, input.cols);
    for (int32_t c = 0; c < input.cols; ++c) key_row.values.push_back(input.at(key, c));
    const std::vector<int32_t> order = sorted_positions(key_row, 0, descending, true);
    ArrayData out(input.rows, input.cols);
    out.values.reserve(input.values.size());
    const auto cols = static_cast<size_t>(input.cols);
    for (size_t r = 0; r < static_cast<size_t>(input.stored_rows()); ++r)
        for (int32_t c : order) out.values.push_back(std::move(input.values[r * cols + static_cast<size_t>(c)]));
    for (int32_t c : order) out.tail.push_back(input.tail[static_cast<size_t>(c)]);
    return out;
}

}  // namespace

bool keys_sort_as_blocks(const std::vector<const Value*>& keys) {
    bool blank = false, empty_text = false, error = false, positive = false, text_to_zero = false;
    for (const Value* v : keys) {
        switch (v->kind) {
            case Value::Empty: blank = true; break;
            case Value::Number:
                if (std::isnan(v->num)) return false;
                positive = positive || v->num > 0;
                break;
            case Value::Text:
                empty_text = empty_text || v->str.empty();
                text_to_zero = text_to_zero || compare_values(*v, Value::text("0")) <= 0;
                break;
            case Value::Error: error = true; break;
            default: return false;  // lambdas and nested arrays tie with values that differ
        }
    }
    if (blank && empty_text) return false;  // a blank equals both 0 and "", which differ
    // An error sorts as the text "0" does against texts but after 0 and before the positive
    // numbers against numbers, which all sort before texts: a cycle once there are all three.
    return !(error && positive && text_to_zero);
}

ArrayData sort_array_by_key(ArrayData input, int32_t key, bool descending, bool by_column) {
    const int32_t key_length = by_column ? input.rows : input.cols;
    if (key < 1 || key > key_length) return ArrayData{};
    if (input.has_tail() && by_column) return sort_columns_with_tail(std::move(input), key - 1, descending);
    const auto cols = static_cast<size_t>(input.cols);
    if (input.has_tail()) {
        const auto stored = static_cast<size_t>(input.stored_rows());
        std::vector<const Value*> keys;
        keys.reserve(stored + 1);
        for (size_t r = 0; r < stored; ++r) keys.push_back(&input.values[r * cols + static_cast<size_t>(key - 1)]);
        keys.push_back(&input.tail[static_cast<size_t>(key - 1)]);
        if (keys_sort_as_blocks(keys)) {
            // The stored rows and one tail row, which stands for the whole block.
            const int32_t rows = input.rows;
            std::vector<Value> tail = std::move(input.tail);
            input.tail.clear();
            input.values.insert(input.values.end(), tail.begin(), tail.end());
            input.rows = static_cast<int32_t>(stored + 1);
            const std::vector<int32_t> order = sorted_positions(input, key - 1, descending, false);
            ArrayData out(rows, input.cols);
            if (static_cast<size_t>(order.back()) == stored) {
                out.values.reserve(stored * cols);
                for (size_t i = 0; i + 1 < order.size(); ++i) append_row(input, static_cast<size_t>(order[i]), out.values);
                out.tail = std::move(tail);
                return out;
            }
            // The block lands among the stored rows: a run where it lands.
            out.values.reserve(stored * cols);
            for (int32_t r : order) {
                if (static_cast<size_t>(r) != stored) {
                    append_row(input, static_cast<size_t>(r), out.values);
                    continue;
                }
                out.add_run(static_cast<int64_t>(out.values.size()),
                            (rows - static_cast<int64_t>(stored)) * static_cast<int64_t>(cols), tail);
            }
            return out;
        }
        input.expand_tail();
    }
    const std::vector<int32_t> order = sorted_positions(input, key - 1, descending, by_column);
    ArrayData out;
    out.rows = input.rows;
    out.cols = input.cols;
    out.values.reserve(input.values.size());
    for (int32_t r = 0; r < input.rows; ++r)
        for (int32_t c = 0; c < input.cols; ++c) {
            const size_t src = by_column ? static_cast<size_t>(r) * cols + static_cast<size_t>(order[static_cast<size_t>(c)])
                                         : static_cast<size_t>(order[static_cast<size_t>(r)]) * cols + static_cast<size_t>(c);
            out.values.push_back(std::move(input.values[src]));
        }
    return out;
}

}  // namespace kestova::compute::internal

// Dense copies of whole columns' numbers.
#include "column_numbers.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// The column's numbers in row order; false (and the lists left partial) when it holds anything
// but numbers and blanks.
bool gather(Sheet& sheet, int32_t col, std::vector<int32_t>& rows, std::vector<double>& numbers) {
    // The two lists run in parallel: a key's index in keys is also the index of its cell in cells.
    const std::vector<CellKey>& keys = sheet.keys_in_order();
    const std::vector<const Cell*>& cells = sheet.sorted_cells;
    // Relies on keys sorting by column first, so that one column is a single contiguous run.
    auto k = std::lower_bound(keys.begin(), keys.end(), cell_key(col, 0));
    const auto end = std::upper_bound(k, keys.end(), cell_key(col, kMaxRows - 1));
    for (; k != end; ++k) {
        const Cell& c = *cells[static_cast<size_t>(k - keys.begin())];
        if (c.is_blank()) continue;
        // A spill member is judged by its spill flag alone; kind and the result flags count only
        // for other cells.
        const bool number = !c.has_error && (c.is_spill_member ? !c.spill_is_text
                                                               : (c.kind == 1 || c.kind == 3) && !c.result_is_text &&
                                                                     !c.result_is_bool);
        if (!number) return false;
        rows.push_back(key_row(*k));
        numbers.push_back(c.number);
    }
    return true;
}

}  // namespace

bool ColumnNumbers::span(Sheet& sheet, int32_t col, int32_t r1, int32_t r2, NumberSpan& out) {
    if (col < 0 || col >= kMaxColumns) return false;
    // Must come before the lookup, which would otherwise find a copy made under an earlier
    // generation.
    if (generation_ != sheet.cells_generation) {
        drop_all();
        generation_ = sheet.cells_generation;
    }
    auto it = columns_.find(col);
    if (it == columns_.end()) {
        Column made;
        made.numbers_only = gather(sheet, col, made.rows, made.numbers);
        // The entry stays, with its partial lists freed, so later reads of this column get their
        // false without another walk over the cells.
        if (!made.numbers_only) {
            made.rows = {};
            made.numbers = {};
        }
        // has_ and count_ must change together with columns_: drop() returns early on either of
        // them and would leave a stale copy behind.
        if (has_.size() <= static_cast<size_t>(col)) has_.resize(static_cast<size_t>(col) + 1, 0);
        has_[static_cast<size_t>(col)] = 1;
        ++count_;
        it = columns_.emplace(col, std::move(made)).first;
    }
    const Column& c = it->second;
#ifndef NDEBUG
    // Debug builds prove the kept copy against the cells on every read: a change that did not
    // drop it shows here.
    {
        std::vector<int32_t> rows;
        std::vector<double> numbers;
        const bool numbers_only = gather(sheet, col, rows, numbers);
        assert(numbers_only == c.numbers_only);
        if (numbers_only) {
            assert(rows == c.rows);
            assert(numbers.size() == c.numbers.size());
            // Compares bytes because == would fail on equal NaNs and miss 0.0 turning into -0.0.
            for (size_t i = 0; i < numbers.size(); ++i)
                assert(std::memcmp(&numbers[i], &c.numbers[i], sizeof(double)) == 0);
        }
    }
#endif
    if (!c.numbers_only) return false;
    // Blanks have no entry, so count can be below r2 - r1 + 1, or zero. With rows {2, 5, 9},
    // asking for 3..9 gives at = 1 and count = 2.
    const auto first = std::lower_bound(c.rows.begin(), c.rows.end(), r1);
    const auto last = std::upper_bound(first, c.rows.end(), r2);
    const size_t at = static_cast<size_t>(first - c.rows.begin());
    // Points into the kept copy, so it dangles once the column is dropped.
    out.first = c.numbers.data() + at;
    out.count = static_cast<size_t>(last - first);
    return true;
}

}  // namespace kestova::compute::internal

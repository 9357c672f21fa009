// The row-order index of a sheet's cells: building, sorting in new cells, seeking.
#include "row_order_index.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "sheet.hpp"

namespace kestova::compute::internal {

namespace {

// Finds cells by row-major key through two sorted lists and an unsorted log of new entries. A call
// to prepare has to come before the seeks: it rebuilds the lists from the cell map or sorts the
// log in, and seek reads just the two lists, so an entry still in the log is not found. Both paths
// of prepare that change the lists also reset the hints, which seek then carries from call to
// call.
bool key_less(const RowOrderIndex::Entry& a, const RowOrderIndex::Entry& b) { return a.key < b.key; }
bool key_below(const RowOrderIndex::Entry& e, uint64_t key) { return e.key < key; }

}  // namespace

void RowOrderIndex::forget() {
    built_ = false;
    // Swapping with an empty temporary releases the memory, which clear() would keep as capacity.
    std::vector<Entry>().swap(main_);
    std::vector<Entry>().swap(recent_);
    std::vector<Entry>().swap(log_);
    main_hint_ = recent_hint_ = 0;
}

void RowOrderIndex::rebuild(Sheet& sheet) {
    forget();
    main_.reserve(sheet.cells.size());
    for (auto& [k, c] : sheet.cells) main_.push_back(Entry{row_key(key_col(k), key_row(k)), &c});
    std::sort(main_.begin(), main_.end(), key_less);
    // Entries hold addresses of cells inside the map, so the lists are good only for the
    // generation they were built from.
    generation_ = sheet.cells_generation;
    built_ = true;
}

void RowOrderIndex::absorb_log() {
    std::sort(log_.begin(), log_.end(), key_less);
    // With 1,000,000 main entries the limit is 1000; with 10,000 the root is 100, so kRecentMin
    // applies.
    const size_t limit = std::max(kRecentMin, static_cast<size_t>(std::sqrt(static_cast<double>(main_.size()))));
    std::vector<Entry> recent;
    recent.reserve(recent_.size() + log_.size());
    std::merge(recent_.begin(), recent_.end(), log_.begin(), log_.end(), std::back_inserter(recent), key_less);
    log_.clear();
    if (recent.size() <= limit) {
        recent_.swap(recent);
    } else {
        std::vector<Entry> merged;
        merged.reserve(main_.size() + recent.size());
        std::merge(main_.begin(), main_.end(), recent.begin(), recent.end(), std::back_inserter(merged), key_less);
        main_.swap(merged);
        recent_.clear();
    }
    main_hint_ = recent_hint_ = 0;
}

void RowOrderIndex::prepare(Sheet& sheet) {
    // The generation is tested before the log, because logged entries would point into a replaced
    // map too; rebuild drops them through forget.
    if (!built_ || generation_ != sheet.cells_generation) rebuild(sheet);
    else if (!log_.empty()) absorb_log();
}

size_t RowOrderIndex::seek_in(const std::vector<Entry>& list, size_t hint, uint64_t from) {
    const size_t n = list.size();
    hint = std::min(hint, n);
    if (hint < n && list[hint].key < from) {
        // Forward from the hint in growing steps, then a binary search within the last step.
        size_t below = hint, step = 1, above = hint + 1;
        // From hint 10 the probes are 11, 13, 17, 25; the answer lies after `below` and no later
        // than `above`.
        while (above < n && list[above].key < from) {
            below = above;
            step *= 2;
            above = below + step;
        }
        above = std::min(above, n);
        return static_cast<size_t>(
            std::lower_bound(list.begin() + static_cast<std::ptrdiff_t>(below) + 1,
                             list.begin() + static_cast<std::ptrdiff_t>(above), from, key_below) -
            list.begin());
    }
    // The entry at the hint is not below `from` here, so if the one before it is, the hint is the
    // answer. Otherwise the seek went backwards and the part before the hint is searched.
    if (hint == 0 || list[hint - 1].key < from) return hint;
    return static_cast<size_t>(
        std::lower_bound(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(hint), from, key_below) -
        list.begin());
}

const RowOrderIndex::Entry* RowOrderIndex::seek(uint64_t from) {
    main_hint_ = seek_in(main_, main_hint_, from);
    // A walk reads the cells in this order, a call at a time: ask for a cell a few calls ahead,
    // so that reading it does not wait for memory then.
    if (main_hint_ + kPrefetchAhead < main_.size()) __builtin_prefetch(main_[main_hint_ + kPrefetchAhead].cell);
    const Entry* a = main_hint_ < main_.size() ? &main_[main_hint_] : nullptr;
    if (recent_.empty()) return a;
    recent_hint_ = seek_in(recent_, recent_hint_, from);
    const Entry* b = recent_hint_ < recent_.size() ? &recent_[recent_hint_] : nullptr;
    // The smaller key of the two lists wins, which makes them read as one ordered list.
    if (!a || (b && b->key < a->key)) return b;
    return a;
}

}  // namespace kestova::compute::internal

/*
 * Stores a set of line numbers as a map from each run's first line to its last, and answers
 * lookups by stepping back from upper_bound to the one run that can begin at or before a line.
 * insert and erase keep two invariants that the lookups and size() rely on: runs neither overlap
 * nor touch, and lines_ equals the sum of the run sizes. shift rebuilds the set through insert, so
 * its result keeps both.
 */
#include "line_runs.hpp"

#include <algorithm>
#include <iterator>

namespace kestova::calc {

namespace {

// Widened before subtracting: a run from 0 to INT32_MAX holds 2^31 lines, one more than int32_t
// can count.
int64_t run_size(const LineRuns::Runs::value_type& run) { return static_cast<int64_t>(run.second) - run.first + 1; }

}  // namespace

bool LineRuns::contains(int32_t line) const {
    auto it = runs_.upper_bound(line);
    if (it == runs_.begin()) return false;
    return line <= std::prev(it)->second;
}

int64_t LineRuns::count_in(int32_t first, int32_t last) const {
    if (first > last || runs_.empty()) return 0;
    auto it = runs_.upper_bound(first);
    if (it != runs_.begin()) --it;
    int64_t n = 0;
    for (; it != runs_.end() && it->first <= last; ++it) {
        const int32_t lo = std::max(first, it->first), hi = std::min(last, it->second);
        if (lo <= hi) n += static_cast<int64_t>(hi) - lo + 1;
    }
    return n;
}

// One run is enough to check, because runs never touch and the line after a run's end is therefore
// free. A run ending at INT32_MAX answers 2^31, hence the 64-bit result.
int64_t LineRuns::next_absent(int32_t line) const {
    auto it = runs_.upper_bound(line);
    if (it == runs_.begin()) return line;
    --it;
    return line <= it->second ? static_cast<int64_t>(it->second) + 1 : line;
}

void LineRuns::insert(int32_t first, int32_t last) {
    if (first > last) return;
    auto it = runs_.upper_bound(first);
    if (it != runs_.begin()) {
        auto before = std::prev(it);
        // A run ending at first - 1 or later joins the new one.
        if (static_cast<int64_t>(before->second) + 1 >= first) {
            first = before->first;
            last = std::max(last, before->second);
            lines_ -= run_size(*before);
            runs_.erase(before);
        }
    }
    // With runs 1-3 and 7-9, inserting 4-6 has already absorbed 1-3 above to make 1-6; here 7 <= 6
    // + 1 absorbs 7-9 too. One run 1-9 results, and lines_ goes 6, 3, 0, 9.
    while (it != runs_.end() && static_cast<int64_t>(it->first) <= static_cast<int64_t>(last) + 1) {
        last = std::max(last, it->second);
        lines_ -= run_size(*it);
        it = runs_.erase(it);
    }
    runs_.emplace_hint(it, first, last);
    lines_ += static_cast<int64_t>(last) - first + 1;
}

void LineRuns::erase(int32_t first, int32_t last) {
    if (first > last || runs_.empty()) return;
    auto it = runs_.upper_bound(first);
    if (it != runs_.begin()) --it;
    while (it != runs_.end() && it->first <= last) {
        // Copied out because the erase below invalidates the iterator. Erasing 4-5 from 1-9 takes
        // off 9 lines, then puts back 1-3 and 6-9, leaving 7.
        const int32_t lo = it->first, hi = it->second;
        if (hi < first) {
            ++it;
            continue;
        }
        lines_ -= run_size(*it);
        it = runs_.erase(it);
        if (lo < first) {
            runs_.emplace(lo, first - 1);
            lines_ += static_cast<int64_t>(first) - lo;
        }
        if (hi > last) {
            it = runs_.emplace(last + 1, hi).first;
            lines_ += static_cast<int64_t>(hi) - last;
            break;
        }
    }
}

void LineRuns::shift(int32_t index, int32_t count, int32_t limit) {
    if (runs_.empty() || count == 0) return;
    // Lines before index stay; lines from `moved_from` on move by count; a deletion drops the
    // lines between.
    const int64_t moved_from = count > 0 ? index : static_cast<int64_t>(index) - count;
    LineRuns out;
    const auto keep = [&](int64_t lo, int64_t hi) {
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, static_cast<int64_t>(limit) - 1);
        if (lo <= hi) out.insert(static_cast<int32_t>(lo), static_cast<int32_t>(hi));
    };
    for (const auto& [first, last] : runs_) {
        // For a run 3-10, inserting 2 lines at 5 gives 3-4 and 7-12. Deleting 3 lines at 5 keeps
        // 3-4 and moves 8-10 to 5-7, which insert joins into 3-7.
        keep(first, std::min<int64_t>(last, static_cast<int64_t>(index) - 1));
        const int64_t lo = std::max<int64_t>(first, moved_from);
        if (lo <= last) keep(lo + count, static_cast<int64_t>(last) + count);
    }
    *this = std::move(out);
}

}  // namespace kestova::calc

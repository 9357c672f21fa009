// A set of row or column indexes kept as runs (sorted, disjoint, non-adjacent intervals), so that
// a filter hiding a million rows of a whole-column table, or rows hidden a band at a time, costs
// an entry per run instead of a tree node per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>

namespace kestova::calc {

class LineRuns {
public:
    using Runs = std::map<int32_t, int32_t>;  // first line -> last line

    LineRuns() = default;
    LineRuns(std::initializer_list<int32_t> lines) {
        for (int32_t line : lines) insert(line);
    }

    bool empty() const { return runs_.empty(); }
    // The number of lines held.
    int64_t size() const { return lines_; }
    void clear() {
        runs_.clear();
        lines_ = 0;
    }
    // 1 when the line is held, else 0 (a set's count).
    size_t count(int32_t line) const { return contains(line) ? 1 : 0; }
    bool contains(int32_t line) const;
    // Lines first..last held (0 when first > last).
    int64_t count_in(int32_t first, int32_t last) const;
    // The first line at or after `line` that is not held.
    int64_t next_absent(int32_t line) const;

    void insert(int32_t line) { insert(line, line); }
    // Adds first..last, joining the runs it meets or touches.
    void insert(int32_t first, int32_t last);
    // Removes first..last, splitting a run that straddles either end.
    void erase(int32_t first, int32_t last);

    // Moves the lines as an insertion (count > 0) or deletion (count < 0) at `index` moves each
    // line: lines at or past index move by count, deleted lines go, lines that leave 0..limit-1
    // go. Inserted lines are not held.
    void shift(int32_t index, int32_t count, int32_t limit);

    const Runs& runs() const { return runs_; }
    bool operator==(const LineRuns& other) const { return runs_ == other.runs_; }
    bool operator!=(const LineRuns& other) const { return !(*this == other); }

private:
    Runs runs_;
    int64_t lines_ = 0;
};

}  // namespace kestova::calc

// The keys of a sheet's cells in row order (row, then column), each with its cell, so that a walk
// over a rectangle costs by the cells present rather than by the area it crosses.
//
// The index is built by the first walk of a sheet. From then on every new cell is logged as it is
// made and sorted in at the next walk: a few new cells go into a short sorted list beside the main
// one, many at once are merged into the main list. Before the first walk nothing is logged, so
// loading a sheet pays one test per new cell. Cells are never erased one by one, so an entry stays
// valid until the whole cell map is replaced, which raises the sheet's `cells_generation`.
// Used under the sheet's mutex only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestova::compute::internal {

struct Cell;
struct Sheet;

class RowOrderIndex {
public:
    struct Entry {
        uint64_t key;  // row << 32 | column
        Cell* cell;
    };

    static uint64_t row_key(int32_t col, int32_t row) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
    }
    static int32_t entry_col(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }
    static int32_t entry_row(uint64_t key) { return static_cast<int32_t>(key >> 32); }

    // A cell the map has just made, at `cell_key` (column << 32 | row).
    void note_new_cell(int64_t cell_key, Cell* cell) {
        if (!built_) return;
        const auto k = static_cast<uint64_t>(cell_key);
        log_.push_back(Entry{row_key(static_cast<int32_t>(k >> 32), static_cast<int32_t>(static_cast<uint32_t>(k))),
                             cell});
        // Nobody walks any more while the sheet grows: building again later costs no more.
        if (log_.size() > main_.size() + recent_.size() + kLogSlack) forget();
    }

    // Brings the index up to date with the sheet's cells.
    void prepare(Sheet& sheet);

    // The first entry whose key is at least `from`, or null. Valid until the next prepare.
    const Entry* seek(uint64_t from);

private:
    static constexpr size_t kLogSlack = 4096;
    // The short list is merged into the main one once it holds more than the square root of the
    // main list's size (at least this many): a cell made between the steps of a walk then costs
    // a move of the short list, and the merges about as much again.
    static constexpr size_t kRecentMin = 256;
    static constexpr size_t kPrefetchAhead = 8;

    void forget();
    void rebuild(Sheet& sheet);
    void absorb_log();
    static size_t seek_in(const std::vector<Entry>& list, size_t hint, uint64_t from);

    bool built_ = false;
    uint64_t generation_ = 0;     // the sheet's cells_generation when built
    std::vector<Entry> main_;     // sorted by key
    std::vector<Entry> recent_;   // sorted by key, short
    std::vector<Entry> log_;      // cells made since the last prepare, unsorted
    // Where the last seek ended in each list: a walk asks for the key after the one it was given,
    // which usually lies right there.
    size_t main_hint_ = 0, recent_hint_ = 0;
};

}  // namespace kestova::compute::internal

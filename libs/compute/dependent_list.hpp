// The formula cells reading one cell, kept contiguous so that the recalculation walk reads them
// without chasing a node per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kestova::compute::internal {

struct Cell;

struct Dependent {
    int64_t key = 0;
    // The dependent's cell. Cells are never erased one by one and a row or column edit drops
    // every list before it replaces the cell map, so the pointer lives as long as the entry.
    Cell* cell = nullptr;
};

class DependentList {
public:
    // False when the key is already listed (the list is left as it was).
    bool insert(int64_t key, Cell* cell);
    // For a key the caller knows is not listed: no search. A long list made this way gets its
    // index of places at the first search (a formula's reads are registered once each, so a cell
    // that many formulas read is filled without one).
    void append_unlisted(int64_t key, Cell* cell);
    void erase(int64_t key);
    const Dependent* begin() const { return heap_.empty() ? inline_ : heap_.data(); }
    const Dependent* end() const { return begin() + size(); }
    size_t size() const { return heap_.empty() ? inline_count_ : heap_.size(); }
    bool empty() const { return size() == 0; }

private:
    // Most cells are read by one or two formulas: those stay inside the list itself.
    static constexpr size_t kInline = 2;
    // Short lists are searched; longer ones (a cell many formulas read) keep each key's place,
    // made at the first search of a long list and kept up to date from then on.
    static constexpr size_t kSearchLimit = 16;
    Dependent inline_[kInline];
    uint32_t inline_count_ = 0;
    std::vector<Dependent> heap_;  // the entries once there are more than kInline
    mutable std::unique_ptr<std::unordered_map<int64_t, uint32_t>> position_;

    size_t find(int64_t key) const;
    Dependent* data() { return heap_.empty() ? inline_ : heap_.data(); }
};

}  // namespace kestova::compute::internal

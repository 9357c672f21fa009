// The formula cells reading one cell, kept in that cell: no map from keys to lists, so that
// registering a reader and walking a cell's readers cost no lookup beyond the cell itself.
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

// In the order the readers came, except that a reader taken out leaves its place to the last.
class DependentList {
public:
    DependentList() = default;
    DependentList(DependentList&&) noexcept = default;
    DependentList& operator=(DependentList&&) noexcept = default;

    // False when the key is already listed (the list is left as it was).
    bool insert(int64_t key, Cell* cell);
    // For a key the caller knows is not listed: no search. A long list made this way gets its
    // index of places at the first search (a formula's reads are registered once each, so a cell
    // that many formulas read is filled without one).
    void append_unlisted(int64_t key, Cell* cell);
    void erase(int64_t key);
    void clear() {
        count_ = 0;
        more_.reset();
    }
    const Dependent* begin() const { return more_ ? more_->items.data() : &one_; }
    const Dependent* end() const { return begin() + size(); }
    size_t size() const { return count_; }
    bool empty() const { return size() == 0; }

private:
    // Short lists are searched; longer ones (a cell many formulas read) keep each key's place,
    // made at the first search of a long list and kept up to date from then on.
    static constexpr size_t kSearchLimit = 16;
    // Most cells are read by one formula: it stays inside the list. Two or more live in `more_`.
    struct More {
        std::vector<Dependent> items;
        std::unique_ptr<std::unordered_map<int64_t, uint32_t>> position;
    };
    uint32_t count_ = 0;
    Dependent one_;
    std::unique_ptr<More> more_;

    size_t find(int64_t key) const;
};

}  // namespace kestova::compute::internal

// The formula cells reading one cell, kept in that cell: no map from keys to lists, so that
// registering a reader and walking a cell's readers cost no lookup beyond the cell itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    DependentList(const DependentList&) = delete;
    DependentList& operator=(const DependentList&) = delete;
    DependentList(DependentList&& other) noexcept : one_(other.one_), more_(other.more_) { other.more_ = 0; }
    DependentList& operator=(DependentList&& other) noexcept {
        if (this != &other) {
            drop_more();
            one_ = other.one_;
            more_ = other.more_;
            other.more_ = 0;
        }
        return *this;
    }
    ~DependentList() { drop_more(); }

    // False when the key is already listed (the list is left as it was).
    bool insert(int64_t key, Cell* cell);
    // For a key the caller knows is not listed: no search. A long list made this way gets its
    // index of places at the first search (a formula's reads are registered once each, so a cell
    // that many formulas read is filled without one).
    void append_unlisted(int64_t key, Cell* cell);
    void erase(int64_t key);
    void clear() { drop_more(); }
    const Dependent* begin() const { return more() ? more()->items.data() : &one_; }
    const Dependent* end() const { return begin() + size(); }
    size_t size() const { return more() ? more()->items.size() : more_; }
    bool empty() const { return size() == 0; }

private:
    // Short lists are searched; longer ones (a cell many formulas read) keep each key's place,
    // made at the first search of a long list and kept up to date from then on.
    static constexpr size_t kSearchLimit = 16;
    // Each key's place in a flat table: open addressing with linear probing, at most half full.
    class Places {
    public:
        static constexpr uint32_t kNone = UINT32_MAX;
        explicit Places(size_t count);
        uint32_t find(int64_t key) const;
        void set(int64_t key, uint32_t place);  // adds the key or moves it
        void erase(int64_t key);

    private:
        struct Slot {
            int64_t key = 0;
            uint32_t place = kNone;  // kNone: empty
        };
        std::vector<Slot> slots_;
        size_t used_ = 0;
        size_t home(int64_t key) const {
            return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
        }
        void grow();
    };
    // Most cells are read by one formula: it stays inside the list. Two or more live in a More,
    // which then holds them all.
    struct More {
        std::vector<Dependent> items;
        std::unique_ptr<Places> position;
    };
    Dependent one_;
    // 0: empty; 1: `one_` is the one entry; else the More (aligned, so never 0 or 1), owned.
    uintptr_t more_ = 0;
    More* more() const { return more_ > 1 ? reinterpret_cast<More*>(more_) : nullptr; }
    void drop_more() {
        delete more();
        more_ = 0;
    }

    size_t find(int64_t key) const;
};

static_assert(sizeof(DependentList) == 24, "a cell's list of readers takes three words");

}  // namespace kestova::compute::internal

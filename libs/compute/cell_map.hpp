// The map from a packed (column, row) key to a sheet's cell, with the part of std::unordered_map's
// interface the sheet uses (find, try_emplace, emplace, operator[], size, iteration).
//
// Cells are made in blocks in creation order and never move, so a pointer to one stays valid
// while the map lives, and iterating walks them in that order, streaming through memory. Cells
// are never erased one by one: the map is replaced whole. A key is found through its span of 16
// rows of one column, the spans found by open addressing on the span's key: cells set one after
// another down a column or across a row reach the same few entries, so a large load pays neither
// a rehash of its cells nor a scattered bucket write for each. A span holding one cell points
// at it directly; its second cell gives it a page of 16 slots, so cells spread thin over the
// grid cost one entry each.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "cell_arena.hpp"

namespace kestova::compute::internal {

template <typename T>
class CellPageMap {
public:
    using key_type = int64_t;
    using mapped_type = T;
    using value_type = std::pair<const int64_t, T>;

    template <bool Const>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CellPageMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;

        Iter() = default;
        template <bool C = Const, typename = std::enable_if_t<C>>
        Iter(const Iter<false>& other) : map_(other.map_), block_(other.block_), index_(other.index_), node_(other.node_) {}

        reference operator*() const { return *node_; }
        pointer operator->() const { return node_; }
        // Only iterators of a walk (begin) move on; one from a lookup points at its cell only.
        Iter& operator++() {
            assert(block_ != kLookedUp);
            const auto& blocks = map_->blocks_;
            if (++index_ == blocks[block_].used) {
                ++block_;
                index_ = 0;
            }
            node_ = block_ < blocks.size() ? blocks[block_].nodes + index_ : nullptr;
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        template <bool C>
        bool operator==(const Iter<C>& o) const { return node_ == o.node_; }
        template <bool C>
        bool operator!=(const Iter<C>& o) const { return node_ != o.node_; }

    private:
        friend class CellPageMap;
        template <bool>
        friend class Iter;
        static constexpr size_t kLookedUp = SIZE_MAX;
        Iter(const CellPageMap* map, size_t block, size_t index, value_type* node)
            : map_(map), block_(block), index_(index), node_(node) {}
        const CellPageMap* map_ = nullptr;
        size_t block_ = kLookedUp, index_ = 0;
        value_type* node_ = nullptr;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    CellPageMap() = default;
    CellPageMap(const CellPageMap&) = delete;
    CellPageMap& operator=(const CellPageMap&) = delete;
    CellPageMap(CellPageMap&& other) noexcept { steal(other); }
    CellPageMap& operator=(CellPageMap&& other) noexcept {
        if (this != &other) {
            release();
            steal(other);
        }
        return *this;
    }
    ~CellPageMap() { release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    iterator begin() { return size_ ? iterator(this, 0, 0, blocks_[0].nodes) : end(); }
    iterator end() { return iterator(this, iterator::kLookedUp, 0, nullptr); }
    const_iterator begin() const { return size_ ? const_iterator(this, 0, 0, blocks_[0].nodes) : end(); }
    const_iterator end() const { return const_iterator(this, const_iterator::kLookedUp, 0, nullptr); }

    iterator find(int64_t key) { return looked_up(lookup(key)); }
    const_iterator find(int64_t key) const { return const_iterator(this, const_iterator::kLookedUp, 0, lookup(key)); }
    size_t count(int64_t key) const { return lookup(key) ? 1 : 0; }
    bool contains(int64_t key) const { return lookup(key) != nullptr; }

    template <typename... Args>
    std::pair<iterator, bool> try_emplace(int64_t key, Args&&... args) {
        Entry& e = entry_for(key);
        value_type** slot = nullptr;
        if (e.ref == 0) {
            // A new span: its first cell hangs from the entry itself.
        } else if (!(e.ref & kPageTag)) {
            value_type* lone = as_node(e.ref);
            if (lone->first == key) return {looked_up(lone), false};
            Page* page = new_page();
            page->slot[slot_of(lone->first)] = lone;
            e.ref = reinterpret_cast<uintptr_t>(page) | kPageTag;
            slot = &page->slot[slot_of(key)];
        } else {
            slot = &as_page(e.ref)->slot[slot_of(key)];
            if (*slot) return {looked_up(*slot), false};
        }
        value_type* node = new_node();
        ::new (node) value_type(std::piecewise_construct, std::forward_as_tuple(key),
                                std::forward_as_tuple(std::forward<Args>(args)...));
        ++blocks_.back().used;
        ++size_;
        if (slot) *slot = node;
        else e.ref = reinterpret_cast<uintptr_t>(node);
        return {looked_up(node), true};
    }
    template <typename V>
    std::pair<iterator, bool> emplace(int64_t key, V&& value) {
        return try_emplace(key, std::forward<V>(value));
    }
    T& operator[](int64_t key) { return try_emplace(key).first->second; }

    // Makes room in the index for about n cells in whole spans.
    void reserve(size_t n) {
        const size_t spans = n / kPageRows + 1;
        if (spans * 2 > table_.size()) grow(spans * 2);
    }

private:
    static constexpr uint32_t kPageRows = 16;
    static constexpr uint64_t kNoSpan = ~0ull;  // a span key keeps its low bits clear
    static constexpr uintptr_t kPageTag = 1;    // nodes and pages are aligned: the low bit is free
    static constexpr size_t kFirstBlockBytes = 2048;
    static constexpr size_t kBlockBytes = CellArenaBlockPool::kBlockBytes;
    static constexpr size_t kPagesPerChunkMax = 512;

    struct Page {
        value_type* slot[kPageRows];
    };
    struct Entry {
        uint64_t key;   // the span's key, or kNoSpan
        uintptr_t ref;  // its lone cell, or its page with kPageTag
    };
    static value_type* as_node(uintptr_t ref) { return reinterpret_cast<value_type*>(ref); }
    static Page* as_page(uintptr_t ref) { return reinterpret_cast<Page*>(ref & ~kPageTag); }
    struct Block {
        value_type* nodes;
        size_t capacity, used;
        bool pooled;
    };
    struct PageChunk {
        Page* pages;
        size_t capacity;
    };

    static uint64_t page_key(int64_t key) { return static_cast<uint64_t>(key) & ~static_cast<uint64_t>(kPageRows - 1); }
    static size_t slot_of(int64_t key) { return static_cast<size_t>(static_cast<uint64_t>(key) & (kPageRows - 1)); }
    size_t home(uint64_t pk) const { return static_cast<size_t>((pk * 0x9E3779B97F4A7C15ull) >> shift_); }

    iterator looked_up(value_type* node) { return iterator(this, iterator::kLookedUp, 0, node); }

    value_type* lookup(int64_t key) const {
        if (table_.empty()) return nullptr;
        const uint64_t pk = page_key(key);
        const size_t mask = table_.size() - 1;
        for (size_t i = home(pk);; i = (i + 1) & mask) {
            const Entry& e = table_[i];
            if (e.key == pk) {
                if (e.ref & kPageTag) return as_page(e.ref)->slot[slot_of(key)];
                value_type* lone = as_node(e.ref);  // null while its first cell was being made
                return lone && lone->first == key ? lone : nullptr;
            }
            if (e.key == kNoSpan) return nullptr;
        }
    }

    // The span's entry, made empty (ref 0) when new. A fill down a column or across a row meets
    // each span 16 times in a row: the last span met in each of a few columns is kept, so that
    // those meetings go to the table once.
    Entry& entry_for(int64_t key) {
        const uint64_t pk = page_key(key);
        Entry*& recent = recent_[static_cast<size_t>(static_cast<uint64_t>(key) >> 32) & (kRecentSpans - 1)];
        if (recent && recent->key == pk) return *recent;
        if ((spans_ + 1) * 2 > table_.size()) grow(std::max<size_t>(64, table_.size() * 2));
        const size_t mask = table_.size() - 1;
        size_t i = home(pk);
        for (; table_[i].key != kNoSpan; i = (i + 1) & mask)
            if (table_[i].key == pk) return *(recent = &table_[i]);
        table_[i] = Entry{pk, 0};
        ++spans_;
        return *(recent = &table_[i]);
    }

    // A table of at least `slots` entries (a power of two), the spans placed again.
    void grow(size_t slots) {
        size_t n = 64;
        unsigned bits = 6;
        while (n < slots) n *= 2, ++bits;
        if (n <= table_.size()) return;
        std::vector<Entry> old(n, Entry{kNoSpan, 0});
        old.swap(table_);
        forget_recent();
        shift_ = 64 - bits;
        const size_t mask = n - 1;
        for (const Entry& e : old) {
            if (e.key == kNoSpan) continue;
            size_t i = home(e.key);
            while (table_[i].key != kNoSpan) i = (i + 1) & mask;
            table_[i] = e;
        }
    }

    Page* new_page() {
        if (chunks_.empty() || chunk_used_ == chunks_.back().capacity) {
            const size_t capacity = chunks_.empty() ? 4 : std::min(kPagesPerChunkMax, chunks_.back().capacity * 2);
            chunks_.push_back(PageChunk{static_cast<Page*>(std::calloc(capacity, sizeof(Page))), capacity});
            if (!chunks_.back().pages) {
                chunks_.pop_back();
                throw std::bad_alloc();
            }
            chunk_used_ = 0;
        }
        return chunks_.back().pages + chunk_used_++;
    }

    // Room for one more cell at the end of the last block (uninitialised).
    value_type* new_node() {
        if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
            // Blocks grow from a few cells' worth, so that a small sheet stays small; full-size
            // ones come from and go back to the pool.
            const size_t bytes = blocks_.empty() ? kFirstBlockBytes : std::min(kBlockBytes, block_bytes_ * 2);
            static_assert(sizeof(value_type) <= kFirstBlockBytes && alignof(value_type) <= alignof(std::max_align_t));
            const bool pooled = bytes == kBlockBytes;
            void* p = pooled ? CellArenaBlockPool::instance().take() : std::malloc(bytes);
            if (!p) throw std::bad_alloc();
            blocks_.push_back(Block{static_cast<value_type*>(p), bytes / sizeof(value_type), 0, pooled});
            block_bytes_ = bytes;
        }
        Block& b = blocks_.back();
        return b.nodes + b.used;
    }

    void release() {
        for (Block& b : blocks_) {
            for (size_t i = 0; i < b.used; ++i) b.nodes[i].~value_type();
            if (b.pooled) CellArenaBlockPool::instance().give_back(b.nodes);
            else std::free(b.nodes);
        }
        for (PageChunk& c : chunks_) std::free(c.pages);
        blocks_.clear();
        chunks_.clear();
        table_.clear();
        forget_recent();
        size_ = spans_ = chunk_used_ = 0;
        block_bytes_ = 0;
        shift_ = 58;
    }
    void forget_recent() {
        for (Entry*& e : recent_) e = nullptr;
    }
    void steal(CellPageMap& o) {
        blocks_ = std::move(o.blocks_);
        chunks_ = std::move(o.chunks_);
        table_ = std::move(o.table_);
        size_ = o.size_;
        spans_ = o.spans_;
        chunk_used_ = o.chunk_used_;
        block_bytes_ = o.block_bytes_;
        shift_ = o.shift_;
        o.blocks_.clear();
        o.chunks_.clear();
        std::copy(std::begin(o.recent_), std::end(o.recent_), recent_);
        o.table_.clear();
        o.forget_recent();
        o.size_ = o.spans_ = o.chunk_used_ = 0;
        o.block_bytes_ = 0;
        o.shift_ = 58;
    }

    std::vector<Block> blocks_;      // cells in creation order
    std::vector<PageChunk> chunks_;  // page memory, zeroed
    std::vector<Entry> table_;       // span key -> lone cell or page, a power of two of entries
    static constexpr size_t kRecentSpans = 16;
    Entry* recent_[kRecentSpans] = {};  // by the low bits of the column; null or into table_
    size_t size_ = 0, spans_ = 0, chunk_used_ = 0, block_bytes_ = 0;
    unsigned shift_ = 58;  // 64 - log2(table size)
};

}  // namespace kestova::compute::internal

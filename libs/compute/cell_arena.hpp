// Memory for the nodes of a sheet's map of cell readers, handed out in creation order from large
// blocks, so that entries made one after another lie side by side and a recalculation walking
// them streams through memory instead of jumping between the formula states, texts and lists
// allocated in between. A node is given back only with the whole arena: the map never erases one
// entry (replacing the map starts a new arena). The map's other allocations (its bucket arrays)
// use the heap. The block pool also serves the cell map's blocks (cell_map.hpp).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace kestova::compute::internal {

// Full-size blocks of arenas that have gone, kept (up to a bound) for the arenas made next, so
// that the memory of a sheet destroyed serves the next one instead of going back to the system
// and faulting in again, whatever else the heap holds meanwhile.
class CellArenaBlockPool {
public:
    static constexpr size_t kBlockBytes = 64 * 1024;
    static constexpr size_t kKeptBlocks = 4096;  // 256 MiB

    static CellArenaBlockPool& instance() {
        static CellArenaBlockPool* pool = new CellArenaBlockPool();  // never destroyed
        return *pool;
    }
    // A block of kBlockBytes, uninitialised.
    void* take() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!kept_.empty()) {
                void* b = kept_.back();
                kept_.pop_back();
                return b;
            }
        }
        void* p = std::malloc(kBlockBytes);
        if (!p) throw std::bad_alloc();
        return p;
    }
    void give_back(void* block) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (kept_.size() < kKeptBlocks) {
                kept_.push_back(block);
                return;
            }
        }
        std::free(block);
    }

private:
    CellArenaBlockPool() { kept_.reserve(kKeptBlocks); }
    std::mutex mutex_;
    std::vector<void*> kept_;
};

class CellArena {
public:
    CellArena() = default;
    CellArena(const CellArena&) = delete;
    CellArena& operator=(const CellArena&) = delete;
    ~CellArena() {
        for (size_t i = 0; i < blocks_.size(); ++i) {
            if (sizes_[i] == kMaxBlock) CellArenaBlockPool::instance().give_back(blocks_[i]);
            else std::free(blocks_[i]);
        }
    }

    void* allocate(size_t bytes, size_t align) {
        used_ = (used_ + align - 1) / align * align;
        if (blocks_.empty() || used_ + bytes > block_) {
            // Blocks grow from a few cells' worth, so that a small sheet stays small.
            if (!blocks_.empty() && block_ < kMaxBlock) block_ *= 2;
            if (block_ < bytes) block_ = bytes;
            blocks_.push_back(block_ == kMaxBlock ? CellArenaBlockPool::instance().take() : new_block(block_));
            sizes_.push_back(block_);
            used_ = 0;
        }
        void* p = static_cast<char*>(blocks_.back()) + used_;
        used_ += bytes;
        return p;
    }

private:
    // Blocks stay below the allocator's mapping threshold. Block memory is left uninitialised:
    // every node is constructed in place.
    static constexpr size_t kMaxBlock = CellArenaBlockPool::kBlockBytes;
    static void* new_block(size_t bytes) {
        void* p = std::malloc(bytes);
        if (!p) throw std::bad_alloc();
        return p;
    }
    std::vector<void*> blocks_;
    std::vector<size_t> sizes_;
    size_t block_ = 2048;  // the size of the last block
    size_t used_ = 0;
};

template <typename T>
class CellArenaAllocator {
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    CellArenaAllocator() : arena_(std::make_shared<CellArena>()) {}
    template <typename U>
    CellArenaAllocator(const CellArenaAllocator<U>& other) : arena_(other.arena()) {}

    T* allocate(size_t n) {
        if (is_node(n)) return static_cast<T*>(arena_->allocate(sizeof(T), alignof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) {
        if (is_node(n)) return;  // given back with the arena
        std::allocator<T>().deallocate(p, n);
    }
    const std::shared_ptr<CellArena>& arena() const { return arena_; }
    template <typename U>
    bool operator==(const CellArenaAllocator<U>& other) const { return arena_ == other.arena(); }

private:
    // Single objects this large are map nodes holding a cell; bucket arrays are arrays of
    // pointers.
    static bool is_node(size_t n) { return n == 1 && sizeof(T) >= 64; }
    std::shared_ptr<CellArena> arena_;
};

}  // namespace kestova::compute::internal

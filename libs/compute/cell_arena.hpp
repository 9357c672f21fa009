// Memory for a sheet's cells and formula states, in blocks of one size handed out by a
// process-wide pool.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KSTV_SLOTS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KSTV_SLOTS_POISONED 1
#endif
#endif
#ifdef KSTV_SLOTS_POISONED
#include <sanitizer/asan_interface.h>
#endif

namespace kestova::compute::internal {

// Full-size blocks, each aligned to its own size, so that a block is found from any address
// inside it. They are cut from regions of 2 MiB that the kernel may back with huge pages: a first
// load in a fresh process then takes one page fault for 32 blocks instead of 16 for each. Blocks
// of sheets that have gone are kept for the next ones, so that their memory serves again instead
// of faulting in afresh; past a bound, a block given back returns its memory to the system and
// keeps only its addresses. Regions are never freed.
class CellArenaBlockPool {
public:
    static constexpr size_t kBlockBytes = 64 * 1024;
    static constexpr size_t kKeptBlocks = 4096;  // 256 MiB held after use

    static CellArenaBlockPool& instance() {
        static CellArenaBlockPool* pool = new CellArenaBlockPool();  // never destroyed
        return *pool;
    }
    // A block of kBlockBytes aligned to kBlockBytes, uninitialised.
    void* take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!warm_.empty()) {
            void* b = warm_.back();
            warm_.pop_back();
            return b;
        }
        if (!cold_.empty()) {
            void* b = cold_.back();
            cold_.pop_back();
            return b;
        }
        if (region_left_ == 0) new_region();
        void* b = region_next_;
        region_next_ += kBlockBytes;
        --region_left_;
        return b;
    }
    void give_back(void* block) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (warm_.size() < kKeptBlocks) {
            warm_.push_back(block);
            return;
        }
        madvise(block, kBlockBytes, MADV_DONTNEED);
        cold_.push_back(block);
    }

private:
    static constexpr size_t kRegionBytes = 2 * 1024 * 1024;
    CellArenaBlockPool() { warm_.reserve(kKeptBlocks); }

    void new_region() {
        // From the heap rather than a mapping of its own, so that leak checkers see what the
        // cells point to.
        void* p = std::aligned_alloc(kRegionBytes, kRegionBytes);
        if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(p, kRegionBytes, MADV_HUGEPAGE);
#endif
        regions_.push_back(p);
        region_next_ = static_cast<char*>(p);
        region_left_ = kRegionBytes / kBlockBytes;
    }

    std::mutex mutex_;
    std::vector<void*> warm_;  // memory still in place
    std::vector<void*> cold_;  // addresses whose memory went back to the system
    std::vector<void*> regions_;
    char* region_next_ = nullptr;
    size_t region_left_ = 0;
};

// Objects of one type made in pool blocks owned by one store (a sheet's), each place reused once
// its object is destroyed. An object goes back through Delete alone, which finds its store from
// the block, so a pointer to one costs no more than a plain unique_ptr. The caller serialises
// make and release for one store (a sheet's mutex), and destroys every object before the store.
template <typename T>
class SlotStore {
public:
    struct Delete {
        void operator()(T* p) const {
            if (p) SlotStore::release(p);
        }
    };

    SlotStore() = default;
    SlotStore(const SlotStore&) = delete;
    SlotStore& operator=(const SlotStore&) = delete;
    ~SlotStore() {
        for (void* b : blocks_) {
#ifdef KSTV_SLOTS_POISONED
            ASAN_UNPOISON_MEMORY_REGION(b, CellArenaBlockPool::kBlockBytes);
#endif
            CellArenaBlockPool::instance().give_back(b);
        }
    }

    // Default-initialised: T's member initialisers set it up without zero-filling it first.
    T* make() { return ::new (place()) T; }

private:
    void* place() {
        void* slot = free_;
        if (slot) {
#ifdef KSTV_SLOTS_POISONED
            ASAN_UNPOISON_MEMORY_REGION(slot, kSlotBytes);
#endif
            free_ = *static_cast<void**>(slot);
            return slot;
        }
        if (next_ == end_) new_block();
        slot = next_;
        next_ += kSlotBytes;
        return slot;
    }

    struct Header {
        SlotStore* owner;
    };
    static constexpr size_t kSlotBytes = (sizeof(T) + alignof(T) - 1) / alignof(T) * alignof(T);
    static constexpr size_t kFirstSlot = (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);
    static_assert(sizeof(T) >= sizeof(void*) && alignof(T) <= 64);
    static_assert(kFirstSlot + kSlotBytes <= CellArenaBlockPool::kBlockBytes);

    static void release(T* p) {
        const auto block = reinterpret_cast<uintptr_t>(p) & ~(CellArenaBlockPool::kBlockBytes - 1);
        SlotStore* owner = reinterpret_cast<Header*>(block)->owner;
        p->~T();
        *reinterpret_cast<void**>(p) = owner->free_;
        owner->free_ = p;
#ifdef KSTV_SLOTS_POISONED
        // A use of a destroyed object shows as a use after free.
        ASAN_POISON_MEMORY_REGION(p, kSlotBytes);
#endif
    }
    void new_block() {
        void* b = CellArenaBlockPool::instance().take();
        blocks_.push_back(b);
        static_cast<Header*>(b)->owner = this;
        next_ = static_cast<char*>(b) + kFirstSlot;
        end_ = next_ + (CellArenaBlockPool::kBlockBytes - kFirstSlot) / kSlotBytes * kSlotBytes;
    }

    std::vector<void*> blocks_;
    void* free_ = nullptr;  // places of destroyed objects, each holding the next
    char* next_ = nullptr;
    char* end_ = nullptr;
};

}  // namespace kestova::compute::internal

// An allocator for the large record arrays of saves and opens: blocks of 4 MiB and more come in
// transparent huge pages. A million cells make some 300 MB of save records, and touching them a
// 4 KiB page at a time costs more than writing or reading the file.
//
// Fresh pages still cost their clearing, and on a virtual machine memory that has been free a
// while costs far more to touch the first time. So the last large block freed of each record type
// is kept for the next large block that fits in it: the kernel may take its pages back under
// memory pressure (they are handed to it as lazily free), and until it does the next save or open
// writes into pages it already has.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace kestova::calc {

template <class T>
struct HugePageAllocator {
    using value_type = T;
    static constexpr size_t kHuge = size_t{2} << 20;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) {}
    static bool large(size_t n) { return n * sizeof(T) >= 2 * kHuge; }
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        if (!large(n)) return static_cast<T*>(::operator new(n * sizeof(T)));
        const size_t bytes = (n * sizeof(T) + kHuge - 1) & ~(kHuge - 1);
        Blocks& b = blocks();
        {
            std::lock_guard lock(b.mutex);
            if (b.kept != nullptr && b.kept_bytes >= bytes) {
                b.live.emplace_back(b.kept, std::exchange(b.kept_bytes, 0));
                return static_cast<T*>(std::exchange(b.kept, nullptr));
            }
        }
        void* p = std::aligned_alloc(kHuge, bytes);
        if (p == nullptr) throw std::bad_alloc();
        ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint; without it the block still works
        std::lock_guard lock(b.mutex);
        b.live.emplace_back(p, bytes);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) {
        if (!large(n)) {
            ::operator delete(p);
            return;
        }
        Blocks& b = blocks();
        void* spare = p;
        {
            std::lock_guard lock(b.mutex);
            size_t bytes = 0;
            for (size_t i = 0; i < b.live.size(); ++i)
                if (b.live[i].first == p) {
                    bytes = b.live[i].second;
                    b.live[i] = b.live.back();
                    b.live.pop_back();
                    break;
                }
            // The larger of the two is kept; the kernel may reclaim its pages, never its mapping.
            if (bytes > b.kept_bytes) {
                ::madvise(p, bytes, MADV_FREE);
                spare = std::exchange(b.kept, p);
                b.kept_bytes = bytes;
            }
        }
        std::free(spare);
    }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }

private:
    // The large blocks in use with their sizes, and the one kept.
    struct Blocks {
        std::mutex mutex;
        std::vector<std::pair<void*, size_t>> live;
        void* kept = nullptr;
        size_t kept_bytes = 0;
    };
    static Blocks& blocks() {
        static Blocks* b = new Blocks();  // never destroyed: blocks may be freed at exit
        return *b;
    }
};

}  // namespace kestova::calc

// An allocator for the large record arrays of saves and opens: blocks of 4 MiB and more come in
// transparent huge pages. A million cells make some 140 MB of fresh records, and touching them a
// 4 KiB page at a time costs more than writing or reading the file.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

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
        void* p = std::aligned_alloc(kHuge, bytes);
        if (p == nullptr) throw std::bad_alloc();
        ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint; without it the block still works
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) {
        if (large(n)) std::free(p);
        else ::operator delete(p);
    }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const {
        return true;
    }
};

}  // namespace kestova::calc

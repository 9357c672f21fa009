// A short list of cell keys that keeps its first two entries inside itself: most formulas read
// one or two cells of their sheet, and a load of a hundred thousand of them then makes no heap
// block for their lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace kestova::compute::internal {

class CellKeyList {
public:
    CellKeyList() = default;
    CellKeyList(const CellKeyList&) = delete;
    CellKeyList& operator=(const CellKeyList&) = delete;
    ~CellKeyList() { release(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const int64_t* begin() const { return data(); }
    const int64_t* end() const { return data() + size_; }
    const int64_t* data() const { return capacity_ > kInline ? heap_ : inline_; }

    void push_back(int64_t key) {
        if (size_ == capacity_) grow();
        (capacity_ > kInline ? heap_ : inline_)[size_++] = key;
    }
    // Empties the list and gives back its block.
    void clear() {
        release();
        size_ = 0;
    }

private:
    static constexpr uint32_t kInline = 2;
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
    union {
        int64_t inline_[kInline];
        int64_t* heap_;
    };

    void grow() {
        const uint32_t capacity = capacity_ * 2;
        auto* block = static_cast<int64_t*>(::operator new(sizeof(int64_t) * capacity));
        std::memcpy(block, data(), sizeof(int64_t) * size_);
        release();
        heap_ = block;
        capacity_ = capacity;
    }
    void release() {
        if (capacity_ > kInline) ::operator delete(heap_);
        capacity_ = kInline;
    }
};

}  // namespace kestova::compute::internal

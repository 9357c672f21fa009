// A cell's input text in the space of a std::string, holding up to 30 bytes inside itself: every
// number text a file holds (the longest shortest round-trip double takes 24) is stored without
// an allocation of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace kestova::compute::internal {

class CellText {
public:
    CellText() { small_[0] = '\0'; }
    CellText(const CellText&) = delete;
    CellText& operator=(const CellText&) = delete;
    CellText(CellText&& other) noexcept {
        std::memcpy(small_, other.small_, sizeof small_);
        tag_ = other.tag_;
        other.tag_ = 0;
        other.small_[0] = '\0';
    }
    CellText& operator=(CellText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(small_, other.small_, sizeof small_);
            tag_ = other.tag_;
            other.tag_ = 0;
            other.small_[0] = '\0';
        }
        return *this;
    }
    ~CellText() { release(); }

    CellText& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    void assign(std::string_view s) {
        if (s.size() <= kSmall) {
            assign_small(s.data(), s.size());
            return;
        }
        char* block = static_cast<char*>(::operator new(s.size() + 1));
        std::memcpy(block, s.data(), s.size());
        block[s.size()] = '\0';
        release();
        Heap h{block, s.size()};
        std::memcpy(small_, &h, sizeof h);
        tag_ = kHeapTag;
    }
    void clear() { assign(std::string_view()); }

    bool empty() const { return size() == 0; }
    size_t size() const { return tag_ == kHeapTag ? heap().size : tag_; }
    const char* data() const { return tag_ == kHeapTag ? heap().data : small_; }
    std::string_view view() const { return std::string_view(data(), size()); }
    operator std::string() const { return std::string(view()); }
    bool operator==(std::string_view s) const { return view() == s; }

private:
    struct Heap {
        char* data;
        size_t size;
    };
    static constexpr size_t kSmall = 30;
    static constexpr uint8_t kHeapTag = 0xFF;
    Heap heap() const {
        Heap h;
        std::memcpy(&h, small_, sizeof h);
        return h;
    }
    // Copies of a fixed size, which the compiler makes a few moves instead of a call: the two
    // ends of the text, overlapping in the middle. Everything is read before the old text goes,
    // since s may lie inside it.
    template <size_t W>
    void copy_ends(const char* s, size_t n) {
        char head[W], tail[W];
        std::memcpy(head, s, W);
        std::memcpy(tail, s + n - W, W);
        release();
        std::memcpy(small_, head, W);
        std::memcpy(small_ + n - W, tail, W);
    }
    void assign_small(const char* s, size_t n) {
        if (n >= 16) copy_ends<16>(s, n);
        else if (n >= 8) copy_ends<8>(s, n);
        else if (n >= 4) copy_ends<4>(s, n);
        else if (n > 0) {
            const char a = s[0], b = s[n / 2], c = s[n - 1];
            release();
            small_[0] = a;
            small_[n / 2] = b;
            small_[n - 1] = c;
        } else {
            release();
        }
        small_[n] = '\0';
        tag_ = static_cast<uint8_t>(n);
    }
    void release() {
        if (tag_ == kHeapTag) ::operator delete(heap().data);
        tag_ = 0;
    }

    char small_[kSmall + 1];
    uint8_t tag_ = 0;  // the length of a text held inside, or kHeapTag
};

static_assert(sizeof(CellText) == 32, "a cell's input takes the space of a std::string");

}  // namespace kestova::compute::internal

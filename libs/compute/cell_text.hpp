// Texts of a cell that keep short contents inside themselves. CellText, a cell's input, takes
// the space of a std::string and holds up to 30 bytes inside: every number text a file holds
// (the longest shortest round-trip double takes 24) is stored without an allocation of its own.
// ValueText, the text of a cell's value, takes half that and holds up to 14 bytes inside: every
// error text, and most texts a formula gives, while the many cells whose value is a number pay
// for an empty one only. A longer text lives in a heap block that starts with its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace kestova::compute::internal {

template <size_t kSmall>
class InlineText {
    static_assert(kSmall >= sizeof(char*) && kSmall < 0xFF);

public:
    InlineText() { small_[0] = '\0'; }
    InlineText(const InlineText&) = delete;
    InlineText& operator=(const InlineText&) = delete;
    InlineText(InlineText&& other) noexcept {
        std::memcpy(small_, other.small_, sizeof small_);
        tag_ = other.tag_;
        other.tag_ = 0;
        other.small_[0] = '\0';
    }
    InlineText& operator=(InlineText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(small_, other.small_, sizeof small_);
            tag_ = other.tag_;
            other.tag_ = 0;
            other.small_[0] = '\0';
        }
        return *this;
    }
    ~InlineText() { release(); }

    InlineText& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    void assign(std::string_view s) {
        if (s.size() <= kSmall) {
            assign_small(s.data(), s.size());
            return;
        }
        // The length, then the text and a NUL.
        char* block = static_cast<char*>(::operator new(sizeof(size_t) + s.size() + 1));
        const size_t n = s.size();
        std::memcpy(block, &n, sizeof n);
        std::memcpy(block + sizeof(size_t), s.data(), n);
        block[sizeof(size_t) + n] = '\0';
        release();
        std::memcpy(small_, &block, sizeof block);
        tag_ = kHeapTag;
    }
    void clear() { assign(std::string_view()); }

    bool empty() const { return size() == 0; }
    size_t size() const {
        if (tag_ != kHeapTag) return tag_;
        size_t n;
        std::memcpy(&n, heap(), sizeof n);
        return n;
    }
    const char* data() const { return tag_ == kHeapTag ? heap() + sizeof(size_t) : small_; }
    std::string_view view() const { return std::string_view(data(), size()); }
    operator std::string() const { return std::string(view()); }
    bool operator==(std::string_view s) const { return view() == s; }

private:
    static constexpr uint8_t kHeapTag = 0xFF;
    char* heap() const {
        char* block;
        std::memcpy(&block, small_, sizeof block);
        return block;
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
        if constexpr (kSmall >= 16) {
            if (n >= 16) {
                copy_ends<16>(s, n);
                small_[n] = '\0';
                tag_ = static_cast<uint8_t>(n);
                return;
            }
        }
        if (n >= 8) copy_ends<8>(s, n);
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
        if (tag_ == kHeapTag) ::operator delete(heap());
        tag_ = 0;
    }

    char small_[kSmall + 1];
    uint8_t tag_ = 0;  // the length of a text held inside, or kHeapTag
};

using CellText = InlineText<30>;
using ValueText = InlineText<14>;

static_assert(sizeof(CellText) == 32, "a cell's input takes the space of a std::string");
static_assert(sizeof(ValueText) == 16, "a cell's value text takes half of it");

}  // namespace kestova::compute::internal

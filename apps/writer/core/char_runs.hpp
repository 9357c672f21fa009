// CharRuns: the character formats of one paragraph as runs: each run is a start offset and the
// format of its bytes up to the next run's start. Neighbouring runs always differ (equal ones are
// merged), so a paragraph of one format holds one run whatever its length, and two rows with the
// same formats compare equal run by run. Reads by byte offset search the runs; writes split runs
// at the edges of the range and merge what became equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "char_fmt.hpp"

namespace kestova::writer {

class CharRuns {
public:
    using CharFmt = records::CharFmt;
    struct Run {
        uint32_t start = 0;  // byte offset in the paragraph
        CharFmt fmt;
        bool operator==(const Run&) const = default;
    };

    CharRuns() = default;
    CharRuns(size_t count, const CharFmt& fmt) { insert(0, count, fmt); }
    CharRuns(const CharRuns&) = default;
    CharRuns& operator=(const CharRuns&) = default;
    // The moved-from row is left changed: it takes a stamp of its own.
    CharRuns(CharRuns&& other) noexcept
        : runs_(std::move(other.runs_)), size_(other.size_), stamp_(other.stamp_) {
        other.touch();
    }
    CharRuns& operator=(CharRuns&& other) noexcept {
        if (this != &other) {
            runs_ = std::move(other.runs_);
            size_ = other.size_;
            stamp_ = other.stamp_;
            other.touch();
        }
        return *this;
    }
    // From one format per byte.
    explicit CharRuns(const std::vector<CharFmt>& bytes);

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The format of byte `offset` (below size()).
    const CharFmt& operator[](size_t offset) const { return runs_[run_at(offset)].fmt; }
    const std::vector<Run>& runs() const { return runs_; }
    // The index of the run holding byte `offset` (below size()), and where run `index` ends.
    size_t run_at(size_t offset) const;
    size_t run_end(size_t index) const { return index + 1 < runs_.size() ? runs_[index + 1].start : size_; }

    void clear();
    // Cuts to `count` bytes, or adds default formats up to it.
    void resize(size_t count);
    void insert(size_t at, size_t count, const CharFmt& fmt);
    void insert(size_t at, const CharRuns& piece);
    void append(const CharRuns& tail) { insert(size_, tail); }
    void erase(size_t from, size_t to);
    // Bytes [from, to) as a row of their own.
    CharRuns slice(size_t from, size_t to) const;
    // Keeps [0, at) and hands back the rest.
    CharRuns split_off(size_t at);
    void assign(size_t from, size_t to, const CharFmt& fmt);
    // Calls fn(CharFmt&) once for each run piece of [from, to) and merges what became equal.
    template <typename Fn>
    void update(size_t from, size_t to, Fn fn) {
        to = to < size_ ? to : size_;
        if (from >= to) return;
        touch();
        const size_t first = split_at(from), last = split_at(to);
        for (size_t i = first; i < last; ++i) fn(runs_[i].fmt);
        merge_around(first, last);
    }
    // Calls fn(fmt, from, to) for each run piece of [from, to).
    template <typename Fn>
    void for_each(size_t from, size_t to, Fn fn) const {
        to = to < size_ ? to : size_;
        if (from >= to) return;
        for (size_t i = run_at(from); i < runs_.size() && runs_[i].start < to; ++i) {
            const size_t a = runs_[i].start > from ? runs_[i].start : from;
            const size_t end = run_end(i);
            fn(runs_[i].fmt, a, end < to ? end : to);
        }
    }
    std::vector<CharFmt> to_vector() const;
    // Heap memory held by the runs.
    size_t heap_bytes() const { return runs_.capacity() * sizeof(Run); }
    void shrink_to_fit() { runs_.shrink_to_fit(); }

    bool operator==(const CharRuns& other) const { return size_ == other.size_ && runs_ == other.runs_; }

    // Equal stamps mean equal runs: every change takes a new one, copies keep it. A row made
    // empty by the default constructor has stamp 0. Lets a reader holding a stamp skip comparing
    // the runs themselves.
    uint64_t stamp() const { return stamp_; }

private:
    // Makes a run start at `offset` (at most size()) and returns its index (runs_.size() at the end).
    size_t split_at(size_t offset);
    // Merges equal neighbours among runs [first - 1, last].
    void merge_around(size_t first, size_t last);
    void shift_from(size_t index, int64_t delta);
    void touch();

    std::vector<Run> runs_;
    size_t size_ = 0;
    uint64_t stamp_ = 0;
};

}  // namespace kestova::writer

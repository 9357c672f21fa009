/*
 * Edits a row of format runs in place, so the cost follows the number of runs and not of bytes. An
 * edit takes a new stamp, splits runs so that its edges fall on run starts, changes whole runs and
 * then merges equal neighbours. A run stores only its start, so edits that change the length also
 * shift the later starts and size_.
 */
#include "char_runs.hpp"

#include <algorithm>
#include <atomic>

namespace kestova::writer {

namespace {
std::atomic<uint64_t> last_stamp{0};
}  // namespace

// fetch_add returns the old value, so the first stamp is 1 and 0 stays with default-constructed
// rows. The counter is shared by all rows; relaxed order is enough because only uniqueness
// matters.
void CharRuns::touch() { stamp_ = last_stamp.fetch_add(1, std::memory_order_relaxed) + 1; }

CharRuns::CharRuns(const std::vector<CharFmt>& bytes) {
    touch();
    for (size_t i = 0; i < bytes.size(); ++i)
        if (runs_.empty() || !(runs_.back().fmt == bytes[i])) runs_.push_back({static_cast<uint32_t>(i), bytes[i]});
    size_ = bytes.size();
}

// Finds the first run starting after the offset and steps back one: with starts 0 and 5, offset 4
// gives 0 and offset 5 gives 1.
size_t CharRuns::run_at(size_t offset) const {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                        [](size_t value, const Run& run) { return value < run.start; });
    return after == runs_.begin() ? 0 : static_cast<size_t>(after - runs_.begin()) - 1;
}

void CharRuns::clear() {
    touch();
    runs_.clear();
    size_ = 0;
}

void CharRuns::resize(size_t count) {
    if (count < size_) erase(count, size_);
    else if (count > size_) insert(size_, count - size_, CharFmt{});
}

// Leaves two equal neighbours when it cuts a run, so callers must merge afterwards.
size_t CharRuns::split_at(size_t offset) {
    if (offset >= size_) return runs_.size();
    const size_t i = run_at(offset);
    if (runs_[i].start == offset) return i;
    Run copy = runs_[i];
    copy.start = static_cast<uint32_t>(offset);
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, copy);
    return i + 1;
}

void CharRuns::merge_around(size_t first, size_t last) {
    if (runs_.empty()) return;
    const size_t lo = first > 0 ? first - 1 : 0;
    const size_t hi = std::min(last, runs_.size() - 1);
    if (hi <= lo) return;
    size_t write = lo;
    // Keeps the first run of each equal stretch, whose start then covers the dropped ones: A A B
    // becomes A B.
    for (size_t read = lo + 1; read <= hi; ++read) {
        if (runs_[read].fmt == runs_[write].fmt) continue;
        if (++write != read) runs_[write] = runs_[read];
    }
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(write) + 1,
                runs_.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
}

void CharRuns::shift_from(size_t index, int64_t delta) {
    for (size_t i = index; i < runs_.size(); ++i)
        runs_[i].start = static_cast<uint32_t>(static_cast<int64_t>(runs_[i].start) + delta);
}

void CharRuns::insert(size_t at, size_t count, const CharFmt& fmt) {
    if (count == 0) return;
    touch();
    at = std::min(at, size_);
    const size_t index = split_at(at);
    // Shifting comes before the new run goes in, or its own start would move too. Inserting 3
    // bytes at 4 into one run of 10 gives starts 0, 4 and 7.
    shift_from(index, static_cast<int64_t>(count));
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(index), Run{static_cast<uint32_t>(at), fmt});
    size_ += count;
    merge_around(index, index + 1);
}

void CharRuns::insert(size_t at, const CharRuns& piece) {
    if (piece.empty()) return;
    touch();
    at = std::min(at, size_);
    const size_t index = split_at(at);
    shift_from(index, static_cast<int64_t>(piece.size_));
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(index), piece.runs_.begin(), piece.runs_.end());
    for (size_t i = 0; i < piece.runs_.size(); ++i) runs_[index + i].start += static_cast<uint32_t>(at);
    size_ += piece.size_;
    // The piece is merged inside: only its two edges can meet an equal neighbour.
    const size_t end = index + piece.runs_.size();
    // The far edge goes first, since a merge at the near edge would shift the index `end`.
    merge_around(end, end);
    merge_around(index, index);
}

void CharRuns::erase(size_t from, size_t to) {
    to = std::min(to, size_);
    if (from >= to) return;
    touch();
    // `from` must be split first: that split may add a run, which would make an earlier index for
    // `to` stale.
    const size_t a = split_at(from), b = split_at(to);
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(a), runs_.begin() + static_cast<std::ptrdiff_t>(b));
    shift_from(a, -static_cast<int64_t>(to - from));
    size_ -= to - from;
    merge_around(a, a);
}

CharRuns CharRuns::slice(size_t from, size_t to) const {
    CharRuns out;
    out.touch();
    for_each(from, to, [&](const CharFmt& fmt, size_t a, size_t b) {
        out.runs_.push_back({static_cast<uint32_t>(a - from), fmt});
        out.size_ += b - a;
    });
    return out;
}

CharRuns CharRuns::split_off(size_t at) {
    // Copied before the erase drops these bytes.
    CharRuns tail = slice(at, size_);
    erase(at, size_);
    return tail;
}

void CharRuns::assign(size_t from, size_t to, const CharFmt& fmt) {
    update(from, to, [&](CharFmt& f) { f = fmt; });
}

std::vector<CharRuns::CharFmt> CharRuns::to_vector() const {
    std::vector<CharFmt> out;
    out.reserve(size_);
    for (size_t i = 0; i < runs_.size(); ++i) out.insert(out.end(), run_end(i) - runs_[i].start, runs_[i].fmt);
    return out;
}

}  // namespace kestova::writer

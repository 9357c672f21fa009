// Pair merging shared by the merging encoders: symbols are adjacent spans of one working text;
// the pair with the lowest cost merges first, the leftmost among equal costs, until no pair has
// a cost. A priority queue over the adjacent pairs keeps a long run (a base64 block, an
// attachment without spaces) at n log n instead of a rescan after every merge.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kstv_llm {

class PairMerger {
public:
    struct Span {
        size_t start;
        size_t len;
    };

    // starts: the byte offset of each initial symbol in work, increasing, the first 0.
    // cost(left, right, c) gives false when the pair cannot merge, else true with its cost c.
    // The buffers are kept between calls, so one merger serves many words without allocating.
    template <typename Cost>
    const std::vector<Span>& run(std::string_view work, const std::vector<size_t>& starts, Cost& cost) {
        symbols_.clear();
        result_.clear();
        heap_.clear();
        const size_t n = starts.size();
        for (size_t k = 0; k < n; ++k) {
            const size_t end = k + 1 < n ? starts[k + 1] : work.size();
            symbols_.push_back({starts[k], end - starts[k], k == 0 ? kNone : static_cast<uint32_t>(k - 1),
                                k + 1 < n ? static_cast<uint32_t>(k + 1) : kNone});
        }
        // Indices are 32-bit; a text of four billion symbols stays unmerged rather than wrap.
        if (n >= kNone) {
            for (const Symbol& sym : symbols_) result_.push_back({sym.start, sym.len});
            return result_;
        }
        for (size_t k = 0; k + 1 < n; ++k) push_pair(work, static_cast<uint32_t>(k), static_cast<uint32_t>(k + 1), cost);
        while (!heap_.empty()) {
            std::pop_heap(heap_.begin(), heap_.end(), Later{});
            const Candidate c = heap_.back();
            heap_.pop_back();
            Symbol& left = symbols_[c.left];
            Symbol& right = symbols_[c.right];
            // Stale entries: a side merged away or grown since the pair was queued.
            if (left.len == 0 || right.len == 0 || left.next != c.right || left.len != c.left_len ||
                right.len != c.right_len)
                continue;
            left.len += right.len;
            right.len = 0;
            left.next = right.next;
            if (right.next != kNone) symbols_[right.next].prev = c.left;
            if (left.prev != kNone) push_pair(work, left.prev, c.left, cost);
            if (left.next != kNone) push_pair(work, c.left, left.next, cost);
        }
        for (const Symbol& s : symbols_)
            if (s.len != 0) result_.push_back({s.start, s.len});
        return result_;
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Symbol {
        size_t start;
        size_t len;  // 0 once merged into its left neighbour
        uint32_t prev;
        uint32_t next;
    };
    struct Candidate {
        double cost;
        // Symbols keep their index when they grow, so the left index orders pairs by position.
        uint32_t left, right;
        size_t left_len, right_len;
    };
    struct Later {
        bool operator()(const Candidate& a, const Candidate& b) const {
            if (a.cost != b.cost) return a.cost > b.cost;
            return a.left > b.left;
        }
    };

    template <typename Cost>
    void push_pair(std::string_view work, uint32_t l, uint32_t r, Cost& cost) {
        const Symbol& a = symbols_[l];
        const Symbol& b = symbols_[r];
        double c = 0.0;
        if (cost(work.substr(a.start, a.len), work.substr(b.start, b.len), c)) {
            heap_.push_back({c, l, r, a.len, b.len});
            std::push_heap(heap_.begin(), heap_.end(), Later{});
        }
    }

    std::vector<Symbol> symbols_;
    std::vector<Span> result_;
    std::vector<Candidate> heap_;
};

}  // namespace kstv_llm

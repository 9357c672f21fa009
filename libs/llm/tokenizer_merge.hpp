// Pair merging shared by the merging encoders: symbols are adjacent spans of one working text;
// the pair with the lowest cost merges first, the leftmost among equal costs, until no pair has
// a cost. A priority queue over the adjacent pairs keeps a long run (a base64 block, an
// attachment without spaces) at n log n instead of a rescan after every merge.
#pragma once

#include <cstdint>
#include <queue>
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
    // cost(left, right) gives false when the pair cannot merge, else true with its cost.
    template <typename Cost>
    const std::vector<Span>& run(std::string_view work, const std::vector<size_t>& starts, Cost cost) {
        symbols_.clear();
        result_.clear();
        queue_ = {};
        for (size_t k = 0; k < starts.size(); ++k) {
            const size_t end = k + 1 < starts.size() ? starts[k + 1] : work.size();
            symbols_.push_back({starts[k], end - starts[k], static_cast<int64_t>(k) - 1,
                                k + 1 < starts.size() ? static_cast<int64_t>(k + 1) : -1, true});
        }
        for (size_t k = 0; k + 1 < symbols_.size(); ++k) push_pair(work, k, k + 1, cost);
        while (!queue_.empty()) {
            const Candidate c = queue_.top();
            queue_.pop();
            Symbol& left = symbols_[c.left];
            Symbol& right = symbols_[c.right];
            // Stale entries: a side merged away or grown since the pair was queued.
            if (!left.alive || !right.alive || left.next != static_cast<int64_t>(c.right) || left.len != c.left_len ||
                right.len != c.right_len)
                continue;
            left.len += right.len;
            right.alive = false;
            left.next = right.next;
            if (right.next >= 0) symbols_[static_cast<size_t>(right.next)].prev = static_cast<int64_t>(c.left);
            if (left.prev >= 0) push_pair(work, static_cast<size_t>(left.prev), c.left, cost);
            if (left.next >= 0) push_pair(work, c.left, static_cast<size_t>(left.next), cost);
        }
        for (const Symbol& s : symbols_)
            if (s.alive) result_.push_back({s.start, s.len});
        return result_;
    }

private:
    struct Symbol {
        size_t start;
        size_t len;
        int64_t prev;
        int64_t next;
        bool alive;
    };
    struct Candidate {
        double cost;
        size_t start;  // of the left symbol: the tie-break, leftmost first
        size_t left, right;
        size_t left_len, right_len;
    };
    struct Later {
        bool operator()(const Candidate& a, const Candidate& b) const {
            if (a.cost != b.cost) return a.cost > b.cost;
            return a.start > b.start;
        }
    };

    template <typename Cost>
    void push_pair(std::string_view work, size_t l, size_t r, Cost& cost) {
        const Symbol& a = symbols_[l];
        const Symbol& b = symbols_[r];
        double c = 0.0;
        if (cost(work.substr(a.start, a.len), work.substr(b.start, b.len), c))
            queue_.push({c, a.start, l, r, a.len, b.len});
    }

    std::vector<Symbol> symbols_;
    std::vector<Span> result_;
    std::priority_queue<Candidate, std::vector<Candidate>, Later> queue_;
};

}  // namespace kstv_llm

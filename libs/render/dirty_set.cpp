// Dirty-rectangle sets and their coalescing.
#include <new>
#include <vector>

#include "rect_math.hpp"

using namespace kestova::render::internal;

// Rectangles are stored as added and may overlap until kstv_dirty_coalesce runs.
struct kstv_dirty_set {
    std::vector<kstv_rect> rects;  // never holds an empty rectangle
};

namespace {

// One pass: each rectangle absorbs every later one it overlaps, growing in place. Returns
// whether anything merged; a rectangle that grew may now overlap an earlier one, hence passes.
bool merge_pass(std::vector<kstv_rect>& rects) {
    bool merged = false;
    for (std::size_t p = 0; p < rects.size(); ++p) {
        std::size_t q = p + 1;
        while (q < rects.size()) {
            if (intersects(rects[p], rects[q])) {
                rects[p] = unite(rects[p], rects[q]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(q));
                merged = true;  // the rectangle now at q is examined against the grown one
            } else {
                ++q;
            }
        }
    }
    return merged;
}

}  // namespace

KSTV_API kstv_dirty_set* kstv_dirty_create(void) { return new (std::nothrow) kstv_dirty_set(); }

KSTV_API void kstv_dirty_destroy(kstv_dirty_set* set) { delete set; }

KSTV_API void kstv_dirty_add(kstv_dirty_set* set, kstv_rect r) {
    // Dropping empty rectangles here keeps the set's rule, so an empty set is the only one with
    // empty bounds.
    if (set == nullptr || empty(r)) return;
    try {
        set->rects.push_back(r);
    } catch (const std::bad_alloc&) {
    }
}

KSTV_API void kstv_dirty_clear(kstv_dirty_set* set) {
    if (set != nullptr) set->rects.clear();
}

KSTV_API int32_t kstv_dirty_count(const kstv_dirty_set* set) {
    if (set == nullptr) return 0;
    // The count is capped at INT32_MAX, so the cast cannot turn a larger size negative.
    return static_cast<int32_t>(std::min<std::size_t>(set->rects.size(), INT32_MAX));
}

KSTV_API int32_t kstv_dirty_is_empty(const kstv_dirty_set* set) {
    return set == nullptr || set->rects.empty() ? 1 : 0;
}

KSTV_API kstv_rect kstv_dirty_rect(const kstv_dirty_set* set, int32_t i) {
    // An index out of range gives an empty rectangle, which no stored entry can be. Indexes are
    // good only until the next coalesce or clear.
    if (set == nullptr || i < 0 || static_cast<std::size_t>(i) >= set->rects.size()) return kstv_rect{0, 0, 0, 0};
    return set->rects[static_cast<std::size_t>(i)];
}

KSTV_API kstv_rect kstv_dirty_bounds(const kstv_dirty_set* set) {
    kstv_rect bounds{0, 0, 0, 0};
    if (set == nullptr) return bounds;
    // Starting from an empty rectangle works because unite returns the other operand when one is
    // empty.
    for (const kstv_rect& r : set->rects) bounds = unite(bounds, r);
    return bounds;
}

KSTV_API int32_t kstv_dirty_hits(const kstv_dirty_set* set, kstv_rect r) {
    if (set == nullptr || empty(r)) return 0;
    for (const kstv_rect& d : set->rects)
        if (intersects(d, r)) return 1;
    return 0;
}

KSTV_API int32_t kstv_dirty_coalesce(kstv_dirty_set* set, int32_t max_rects) {
    if (set == nullptr) return 0;
    std::vector<kstv_rect>& rects = set->rects;
    // Ends because a pass that merges also removes at least one rectangle.
    while (rects.size() >= 2 && merge_pass(rects)) {
    }
    // Over the limit, everything collapses into one box rather than down to max_rects: 5
    // rectangles left with a limit of 4 become 1. A limit of 0 or less means no limit.
    if (max_rects > 0 && rects.size() > static_cast<std::size_t>(max_rects)) {
        const kstv_rect bounds = kstv_dirty_bounds(set);
        rects.assign(1, bounds);
    }
    return kstv_dirty_count(set);
}

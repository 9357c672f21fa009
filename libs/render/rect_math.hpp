// Rectangle edges in 64 bits, so x + w never overflows and results clamp into int32.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kstv_render.h"

namespace kestova::render::internal {

inline bool empty(const kstv_rect& r) { return r.w <= 0 || r.h <= 0; }
inline int64_t right(const kstv_rect& r) { return int64_t{r.x} + std::max<int32_t>(r.w, 0); }
inline int64_t bottom(const kstv_rect& r) { return int64_t{r.y} + std::max<int32_t>(r.h, 0); }

inline int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The rectangle from its four edges, with a width or height beyond int32 clamped.
inline kstv_rect from_edges(int64_t left, int64_t top, int64_t right_edge, int64_t bottom_edge) {
    return kstv_rect{clamp32(left), clamp32(top), clamp32(right_edge - left), clamp32(bottom_edge - top)};
}

inline bool intersects(const kstv_rect& a, const kstv_rect& b) {
    return !empty(a) && !empty(b) && a.x < right(b) && b.x < right(a) && a.y < bottom(b) && b.y < bottom(a);
}

inline kstv_rect unite(const kstv_rect& a, const kstv_rect& b) {
    if (empty(a)) return b;
    if (empty(b)) return a;
    return from_edges(std::min(a.x, b.x), std::min(a.y, b.y), std::max(right(a), right(b)),
                      std::max(bottom(a), bottom(b)));
}

}  // namespace kestova::render::internal

// Rectangle arithmetic.
#include "rect_math.hpp"

using namespace kestova::render::internal;

KSTV_API int32_t kstv_render_abi_version(void) { return KSTV_RENDER_ABI_VERSION; }

KSTV_API int32_t kstv_rect_is_empty(kstv_rect r) { return empty(r) ? 1 : 0; }

KSTV_API int32_t kstv_rect_intersects(kstv_rect a, kstv_rect b) { return intersects(a, b) ? 1 : 0; }

KSTV_API kstv_rect kstv_rect_intersection(kstv_rect a, kstv_rect b) {
    const int64_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int64_t right_edge = std::min(right(a), right(b)), bottom_edge = std::min(bottom(a), bottom(b));
    // Example: {0, 0, 10, 10} and {5, 5, 10, 10} give {5, 5, 5, 5}. An empty input has its right
    // edge at x or its bottom at y, so it fails this test and needs no check of its own.
    if (left < right_edge && top < bottom_edge) return from_edges(left, top, right_edge, bottom_edge);
    return kstv_rect{0, 0, 0, 0};
}

KSTV_API kstv_rect kstv_rect_union(kstv_rect a, kstv_rect b) { return unite(a, b); }

KSTV_API int32_t kstv_rect_contains(kstv_rect outer, kstv_rect inner) {
    // This test comes first, so an empty rectangle counts as contained even in an empty outer one.
    if (empty(inner)) return 1;
    if (empty(outer)) return 0;
    return inner.x >= outer.x && right(inner) <= right(outer) && inner.y >= outer.y &&
                   bottom(inner) <= bottom(outer)
               ? 1
               : 0;
}

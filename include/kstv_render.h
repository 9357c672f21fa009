/*
 * kstv_render.h: helpers for incremental repainting.
 *
 * Three independent pieces: integer rectangle arithmetic, dirty-rectangle sets that can be
 * merged into fewer, larger rectangles, and a per-frame time budget. The library keeps no
 * process-wide state and takes no locks: a set or a budget is used by one thread at a time.
 */
#ifndef KSTV_RENDER_H
#define KSTV_RENDER_H

#include "kstv_common.h"

#define KSTV_RENDER_ABI_VERSION 1

/* Returns KSTV_RENDER_ABI_VERSION. */
KSTV_API int32_t kstv_render_abi_version(void);

/* ---- Rectangles ----------------------------------------------------------------------------
 * Left, top, width and height in pixels, passed by value. A rectangle is empty when w <= 0 or
 * h <= 0. Its right edge is x + max(w, 0) and its bottom edge y + max(h, 0); both are exclusive,
 * so rectangles that only touch do not overlap. Edges are computed in 64 bits: rectangles near
 * the int32 limits give correct answers, and results too wide for int32 are clamped to it.
 */
typedef struct kstv_rect {
    int32_t x, y, w, h;
} kstv_rect;

/* 1 when r is empty, else 0. */
KSTV_API int32_t kstv_rect_is_empty(kstv_rect r);

/* 1 when both are non-empty and overlap (strictly: touching is not overlapping), else 0. */
KSTV_API int32_t kstv_rect_intersects(kstv_rect a, kstv_rect b);

/* The overlap of a and b, or the all-zero rectangle when they do not overlap. */
KSTV_API kstv_rect kstv_rect_intersection(kstv_rect a, kstv_rect b);

/* The bounding rectangle of both. An empty a gives b unchanged (even an empty b); an empty b
 * gives a. */
KSTV_API kstv_rect kstv_rect_union(kstv_rect a, kstv_rect b);

/* 1 when inner lies wholly inside outer; an empty inner is inside everything, and nothing
 * non-empty is inside an empty outer. */
KSTV_API int32_t kstv_rect_contains(kstv_rect outer, kstv_rect inner);

/* ---- Dirty sets ----------------------------------------------------------------------------
 * An ordered list of non-empty rectangles waiting to be repainted. Every function accepts a
 * null set and then gives the neutral answer (0, or the all-zero rectangle).
 */
typedef struct kstv_dirty_set kstv_dirty_set; /* opaque, a plain pointer */

/* A new empty set, freed with kstv_dirty_destroy; null when memory is exhausted. */
KSTV_API kstv_dirty_set* kstv_dirty_create(void);
KSTV_API void kstv_dirty_destroy(kstv_dirty_set* set);

/* Appends r; an empty r is ignored (as is an r that cannot be stored for lack of memory). */
KSTV_API void kstv_dirty_add(kstv_dirty_set* set, kstv_rect r);

/* Removes every rectangle. */
KSTV_API void kstv_dirty_clear(kstv_dirty_set* set);

/* Number of rectangles (saturating at INT32_MAX). */
KSTV_API int32_t kstv_dirty_count(const kstv_dirty_set* set);

/* 1 for a null or empty set, else 0. */
KSTV_API int32_t kstv_dirty_is_empty(const kstv_dirty_set* set);

/* The i-th rectangle, or the all-zero rectangle when i is outside 0..count-1. */
KSTV_API kstv_rect kstv_dirty_rect(const kstv_dirty_set* set, int32_t i);

/* The union of all rectangles; the all-zero rectangle for an empty set. */
KSTV_API kstv_rect kstv_dirty_bounds(const kstv_dirty_set* set);

/* 1 when r is non-empty and overlaps at least one rectangle of the set, else 0. */
KSTV_API int32_t kstv_dirty_hits(const kstv_dirty_set* set, kstv_rect r);

/* Merges overlapping rectangles until no two of them overlap (they may touch): a rectangle that
 * overlaps an earlier one is replaced by their union at the earlier place, and passes repeat
 * until one merges nothing. Then, when max_rects > 0 and more than max_rects remain, the whole
 * list becomes its single bounding rectangle. Returns the resulting count. */
KSTV_API int32_t kstv_dirty_coalesce(kstv_dirty_set* set, int32_t max_rects);

/* ---- Frame budget --------------------------------------------------------------------------
 * A caller-owned record of the time allowed for one frame and the time spent so far, in
 * milliseconds. Every function accepts a null record and then does nothing and returns 0.
 */
typedef struct kstv_frame_budget {
    double budget_ms;
    double spent_ms;
} kstv_frame_budget;

/* Starts a frame: budget_ms = ms when ms > 0, else 16 (also for NaN); spent_ms = 0. */
KSTV_API void kstv_frame_budget_begin(kstv_frame_budget* b, double ms);

/* Adds ms to spent_ms; amounts <= 0 and NaN are ignored (an infinite amount exhausts it). */
KSTV_API void kstv_frame_budget_add(kstv_frame_budget* b, double ms);

/* 1 when spent_ms >= budget_ms, else 0. */
KSTV_API int32_t kstv_frame_budget_exceeded(const kstv_frame_budget* b);

/* max(0, budget_ms - spent_ms); 0 when that is not a number. */
KSTV_API double kstv_frame_budget_remaining(const kstv_frame_budget* b);

#endif /* KSTV_RENDER_H */

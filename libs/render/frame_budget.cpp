// The per-frame time budget.
#include <cmath>

#include "kstv_render.h"

KSTV_API void kstv_frame_budget_begin(kstv_frame_budget* b, double ms) {
    if (b == nullptr) return;
    b->budget_ms = ms > 0 ? ms : 16.0;  // "> 0" is false for NaN
    b->spent_ms = 0;
}

KSTV_API void kstv_frame_budget_add(kstv_frame_budget* b, double ms) {
    // NaN would pass "ms <= 0" and poison spent_ms, so the budget could never be exceeded again.
    if (b == nullptr || std::isnan(ms) || ms <= 0) return;
    b->spent_ms += ms;
}

KSTV_API int32_t kstv_frame_budget_exceeded(const kstv_frame_budget* b) {
    return b != nullptr && b->spent_ms >= b->budget_ms ? 1 : 0;
}

KSTV_API double kstv_frame_budget_remaining(const kstv_frame_budget* b) {
    if (b == nullptr) return 0.0;
    const double left = b->budget_ms - b->spent_ms;
    return left > 0 ? left : 0.0;  // also 0 for NaN (an infinite budget with infinite time spent)
}

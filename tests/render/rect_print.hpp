// Comparing and printing rectangles in test expectations.
#pragma once

#include <ostream>

#include "kstv_render.h"

// Global, next to kstv_rect, so that GoogleTest finds them by argument lookup.
inline bool operator==(const kstv_rect& a, const kstv_rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

inline std::ostream& operator<<(std::ostream& os, const kstv_rect& r) {
    return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// Tiling a program's windows over a work area.
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::app {

struct ScreenRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// The tiles of n windows over the area: columns = ceil(sqrt(n)), rows = ceil(n / columns), window
// i at column i mod columns and row i / columns, each area / columns by area / rows (integer).
// With `remainder_to_last` the last column and the last row also take what the divisions left,
// so the tiles cover the area exactly. No tiles for n of 0 or less.
std::vector<ScreenRect> tile_windows(int32_t n, const ScreenRect& area, bool remainder_to_last);

}  // namespace kestova::app

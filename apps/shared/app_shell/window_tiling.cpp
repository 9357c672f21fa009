/*
 * Splits an area into a near-square grid and fills it row by row.
 */
#include "app_shell/window_tiling.hpp"

#include <cstddef>

namespace kestova::app {

std::vector<ScreenRect> tile_windows(int32_t n, const ScreenRect& area, bool remainder_to_last) {
    std::vector<ScreenRect> tiles;
    if (n <= 0) return tiles;
    int32_t columns = 1;
    while (int64_t{columns} * columns < n) ++columns;  // ceil(sqrt(n)) without floating point
    // Rounds up: n = 5 gives 3 columns and (5 + 2) / 3 = 2 rows, the sixth cell staying empty.
    const int32_t rows = (n + columns - 1) / columns;
    const int32_t w = area.width / columns, h = area.height / rows;
    tiles.reserve(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t column = i % columns, row = i / columns;
        ScreenRect tile{area.x + column * w, area.y + row * h, w, h};
        // A width of 100 in 3 columns gives w = 33, and the last column gets 100 - 66 = 34.
        if (remainder_to_last && column == columns - 1) tile.width = area.width - column * w;
        if (remainder_to_last && row == rows - 1) tile.height = area.height - row * h;
        tiles.push_back(tile);
    }
    return tiles;
}

}  // namespace kestova::app

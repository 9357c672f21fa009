// The tiling grid: columns first, rows after; remainders dropped or given to the last column and row.
#include <gtest/gtest.h>

#include "app_shell/window_tiling.hpp"

namespace kestova::app {
namespace {

TEST(TileWindows, RemainderToTheLastColumnAndRow) {
    const ScreenRect area{0, 0, 1922, 1041};
    const struct {
        bool remainder;
        ScreenRect last_in_row0, last;  // the third tile and the fifth
    } cases[] = {
        {true, {1280, 0, 642, 520}, {640, 520, 640, 521}},
        {false, {1280, 0, 640, 520}, {640, 520, 640, 520}},
    };
    for (const auto& c : cases) {
        const std::vector<ScreenRect> tiles = tile_windows(5, area, c.remainder);
        ASSERT_EQ(tiles.size(), 5u);
        EXPECT_EQ(tiles[0], (ScreenRect{0, 0, 640, 520})) << c.remainder;
        EXPECT_EQ(tiles[2], c.last_in_row0) << c.remainder;
        EXPECT_EQ(tiles[4], c.last) << c.remainder;
    }
}

TEST(TileWindows, GridShapes) {
    const ScreenRect area{10, 20, 1200, 800};
    const struct {
        int32_t n;
        size_t index;
        ScreenRect tile;
    } cases[] = {
        {1, 0, {10, 20, 1200, 800}},
        {2, 1, {610, 20, 600, 800}},   // one row of two halves
        {3, 2, {10, 420, 600, 400}},   // two by two, the fourth cell empty
        {4, 3, {610, 420, 600, 400}},
        {10, 9, {310, 552, 300, 268}},  // four columns, three rows; the last row takes 800 - 2 * 266
    };
    for (const auto& c : cases) {
        const std::vector<ScreenRect> tiles = tile_windows(c.n, area, true);
        ASSERT_EQ(tiles.size(), static_cast<size_t>(c.n));
        EXPECT_EQ(tiles[c.index], c.tile) << c.n;
    }
    EXPECT_TRUE(tile_windows(0, area, true).empty());
    EXPECT_TRUE(tile_windows(-3, area, false).empty());
}

TEST(TileWindows, WithTheRemainderTheTilesCoverTheArea) {
    const ScreenRect area{-5, 7, 1001, 703};
    for (int32_t n = 1; n <= 12; ++n) {
        int64_t covered = 0;
        for (const ScreenRect& t : tile_windows(n, area, true)) {
            EXPECT_GE(t.x, area.x);
            EXPECT_LE(t.x + t.width, area.x + area.width);
            EXPECT_LE(t.y + t.height, area.y + area.height);
            covered += int64_t{t.width} * t.height;
        }
        // The empty cells at the end of the last row are the only gap.
        int32_t columns = 1;
        while (columns * columns < n) ++columns;
        const int32_t rows = (n + columns - 1) / columns, empty = rows * columns - n;
        const int32_t last_row_height = area.height - (rows - 1) * (area.height / rows);
        const int64_t gap = empty == 0 ? 0 : int64_t{area.width - (columns - empty) * (area.width / columns)} * last_row_height;
        EXPECT_EQ(covered + gap, int64_t{area.width} * area.height) << n;
    }
}

}  // namespace
}  // namespace kestova::app

// Fixtures of the spreadsheet's tests: a grid over fresh engine sheets without a window, and a
// runtime with an initialised toolkit (SDL's offscreen driver) for window tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "support/build_paths.hpp"
#include "support/runtime_env.hpp"
#include "support/temp_dir.hpp"

namespace kestova::calc::test {

// Parses "B2" into column and row; fails the test for a bad reference.
inline void ref(const char* a1, int32_t* col, int32_t* row) {
    ASSERT_EQ(kstv_compute_parse_ref(a1, col, row), KSTV_OK) << a1;
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(grid.init(false)); }

    void set(const char* a1, const char* text) {
        int32_t c = 0, r = 0;
        ref(a1, &c, &r);
        kstv_sheet_set_cell(grid.sheet, c, r, text, nullptr);
    }
    void go(const char* a1) {
        int32_t c = 0, r = 0;
        ref(a1, &c, &r);
        grid.set_active_cell(c, r);
    }
    std::string at() const { return a1(grid.cursor_col, grid.cursor_row); }
    static std::string a1(int32_t c, int32_t r);

    CellGrid grid;
};

// The grid's paint as a toolkit paint callback over a CellGrid.
inline void paint_grid_frame(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* grid) {
    static_cast<CellGrid*>(grid)->paint(canvas, x, y, w, h, s);
}

// A grid in English painted off-screen at 1280 x 720 and scale 1 (cells from x 42 and y 48,
// columns 84 and rows 22 wide), with mouse events at window points.
class PaintedGridTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        grid.spanish = false;
        render();
    }
    void render() {
        std::vector<uint32_t> pixels(1280u * 720u);
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_grid_frame, 1280, 720, 1, &grid, pixels.data()), KSTV_OK);
    }
    void mouse(int32_t kind, float x, float y, uint32_t flags = 0) {
        grid.on_mouse(kind, static_cast<int32_t>(x), static_cast<int32_t>(y), flags);
    }
};

// A drawing object with a 2 x 2 picture of one colour, anchored at (col, row).
inline DrawObject solid_object(int32_t col, int32_t row, float x, float y, float w, float h, uint32_t colour,
                               const char* uri) {
    DrawObject o;
    o.col = col;
    o.row = row;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.pixel_width = 2;
    o.pixel_height = 2;
    o.pixels = std::make_shared<const std::vector<uint32_t>>(4, colour);
    o.uri = uri;
    o.framed = true;
    return o;
}

// A log folder, a home folder, the runtime and the toolkit, shut down after the test.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", home.str().c_str(), 1);
        setenv("USERPROFILE", home.str().c_str(), 1);
        kstv_init_options options{"calc", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
        // The toolkit's shutdown at the end of an earlier test leaves one quit message per window
        // queued, which would stop every pump of this one; the event loop takes each at once.
        while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
    }
    void TearDown() override {
        kstv_ui_shutdown();
        kstv_shutdown();
    }

    kstv::test::LogRoot logs;
    kstv::test::TempDir home;
};

using kstv::test::source_resources;

}  // namespace kestova::calc::test

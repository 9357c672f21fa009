// Fixtures of the spreadsheet's tests: a grid over fresh engine sheets without a window, and a
// runtime with an initialised toolkit (SDL's offscreen driver) for window tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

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

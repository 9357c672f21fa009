// View commands: zoom and the wheel, frozen panes and split, manual calculation through bulk
// updates, the AutoFilter switch, a new window started with an argument vector (checked with a
// stand-in executable), tiling of windows, and full screen.
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "calc_support.hpp"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "window_system.hpp"

namespace kestova::calc::test {
namespace {

using ViewCommands = GridTest;

TEST_F(ViewCommands, ZoomIsKeptInRangeAndShown) {
    const struct {
        float factor, zoom;
        const char* status;
    } cases[] = {
        {1.5f, 1.5f, "Zoom: 150%"},
        {0.05f, 0.1f, "Zoom: 10%"},
        {9.0f, 4.0f, "Zoom: 400%"},
        {1.234f, 1.234f, "Zoom: 123%"},
    };
    for (const auto& c : cases) {
        grid.set_zoom(c.factor);
        EXPECT_FLOAT_EQ(grid.zoom, c.zoom);
        EXPECT_EQ(grid.status_text, c.status);
    }
}

TEST_F(ViewCommands, CtrlWheelZoomsOneStepPerEvent) {
    for (int i = 0; i < 4; ++i) grid.scroll_or_zoom(0, 1, true);
    EXPECT_EQ(grid.status_text, "Zoom: 146%");
    grid.set_status("unchanged");
    grid.scroll_or_zoom(0, 0, true);  // a horizontal step or a partial notch: no zoom at all
    grid.scroll_or_zoom(3, 0, true);
    EXPECT_EQ(grid.status_text, "unchanged");
    EXPECT_NEAR(grid.zoom, 1.4641f, 1e-4);
    grid.scroll_or_zoom(0, -1, true);
    EXPECT_NEAR(grid.zoom, 1.331f, 1e-4);
    EXPECT_EQ(grid.scroll_row, 0);  // zooming never scrolls
}

TEST_F(ViewCommands, WheelScrollsThreePerNotchWithinTheSheet) {
    grid.visible_rows = 20;
    grid.visible_cols = 10;
    const struct {
        int32_t frozen_rows, start_row, dy, row;
    } cases[] = {
        {0, 0, 1, 0},                 // up at the top stays at row 1
        {0, 0, -1, 3},                // one notch toward the user: three rows down
        {0, 10, 2, 4},
        {2, 4, 5, 2},                 // never above the frozen rows
        {0, 1048570, -10, 1048556},   // short of the end by what the frame shows
    };
    for (const auto& c : cases) {
        grid.frozen_rows = c.frozen_rows;
        grid.scroll_row = c.start_row;
        grid.scroll_or_zoom(0, c.dy, false);
        EXPECT_EQ(grid.scroll_row, c.row) << c.start_row << " " << c.dy;
    }
    grid.scroll_col = 0;
    grid.scroll_or_zoom(2, 0, false);
    EXPECT_EQ(grid.scroll_col, 6);
    EXPECT_EQ(at(), "A1");  // the active cell does not move
}

TEST_F(ViewCommands, FreezeAtTheActiveCellAndToggleOff) {
    go("C5");
    grid.dispatch("view.freeze");
    EXPECT_EQ(grid.frozen_cols, 2);
    EXPECT_EQ(grid.frozen_rows, 4);
    EXPECT_GE(grid.scroll_col, 2);
    EXPECT_GE(grid.scroll_row, 4);
    grid.dispatch("view.freeze");
    EXPECT_FALSE(grid.has_frozen_panes());
    go("A1");
    grid.dispatch("view.freeze");  // at A1 nothing is frozen
    EXPECT_FALSE(grid.has_frozen_panes());

    grid.dispatch("view.freeze.col");
    grid.dispatch("view.freeze.row");
    EXPECT_EQ(grid.frozen_cols, 1);
    EXPECT_EQ(grid.frozen_rows, 1);
    grid.dispatch("view.unfreeze");
    grid.dispatch("view.freeze.row");
    grid.dispatch("view.freeze");  // one frozen row and no column: removed
    EXPECT_FALSE(grid.has_frozen_panes());
}

TEST_F(ViewCommands, FreezeReplacesASplit) {
    grid.spanish = false;
    go("B3");
    grid.dispatch("view.split");
    EXPECT_TRUE(grid.split_view);
    EXPECT_EQ(grid.status_text, "Split active");
    EXPECT_EQ(grid.frozen_cols, 1);
    EXPECT_EQ(grid.frozen_rows, 2);
    EXPECT_EQ(grid.split_col, 1);
    EXPECT_EQ(grid.split_row, 2);
    grid.dispatch("view.freeze.row");
    EXPECT_EQ(grid.status_text, "Split removed (Freeze replaces it)");
    EXPECT_FALSE(grid.split_view);
    EXPECT_EQ(grid.frozen_cols, 1);
    EXPECT_EQ(grid.frozen_rows, 1);

    grid.dispatch("view.split");
    grid.dispatch("view.split");
    EXPECT_EQ(grid.status_text, "Split removed");
    EXPECT_FALSE(grid.has_frozen_panes());
    grid.dispatch("view.split");
    grid.dispatch("view.unfreeze");
    EXPECT_EQ(grid.status_text, "Split removed");
    EXPECT_FALSE(grid.split_view);
}

TEST_F(ViewCommands, ManualCalculationHoldsEverySheet) {
    set("A1", "1");
    set("B1", "=A1*2");
    grid.dispatch("fx.autocalc");
    EXPECT_FALSE(grid.auto_calc);
    EXPECT_TRUE(grid.recalc_pending);
    EXPECT_EQ(grid.status_text, "Cálculo manual (pulsa F9 para calcular)");
    set("A1", "5");
    EXPECT_EQ(grid.cell_display_text(1, 0), "2");  // held: not recalculated
    grid.on_key(120, false, false);               // F9
    EXPECT_EQ(grid.cell_display_text(1, 0), "10");
    set("A1", "6");
    EXPECT_EQ(grid.cell_display_text(1, 0), "10");  // still manual after F9
    grid.dispatch("fx.autocalc");
    EXPECT_TRUE(grid.auto_calc);
    EXPECT_FALSE(grid.recalc_pending);
    EXPECT_EQ(grid.cell_display_text(1, 0), "12");
    set("A1", "7");  // every bulk update was closed: edits recalculate at once
    EXPECT_EQ(grid.cell_display_text(1, 0), "14");
}

TEST_F(ViewCommands, AutoFilterTakesTheCurrentRegion) {
    // A header row over a table whose first column has a blank below row 3.
    for (const auto& [ref, text] : std::vector<std::pair<const char*, const char*>>{
             {"B2", "Name"}, {"C2", "Qty"}, {"D2", "Price"}, {"B3", "a"}, {"B4", "b"}, {"B6", "c"}, {"C3", "1"}})
        set(ref, text);
    go("B3");
    grid.dispatch("dat.filter");
    EXPECT_TRUE(grid.autofilter_on);
    EXPECT_EQ(grid.autofilter_range.first_col, 1);
    EXPECT_EQ(grid.autofilter_range.last_col, 3);
    EXPECT_EQ(grid.autofilter_range.header_row, 1);
    EXPECT_EQ(grid.autofilter_range.last_row, 3);  // stops at the blank B5
    grid.autofilter_criteria[1].kind = 1;
    grid.dispatch("dat.filter");
    EXPECT_FALSE(grid.autofilter_on);
    EXPECT_TRUE(grid.autofilter_criteria.empty());

    go("C2");
    grid.extend_selection_to(4, 9);  // a selection of several cells is taken as it is
    grid.dispatch("ins.slicer");
    EXPECT_EQ(grid.autofilter_range.first_col, 2);
    EXPECT_EQ(grid.autofilter_range.last_col, 4);
    EXPECT_EQ(grid.autofilter_range.last_row, 9);

    grid.dispatch("dat.filter");
    grid.filter_active = true;  // rows hidden by a standard filter are shown again
    grid.filtered_rows = {4, 5};
    grid.dispatch("dat.filter");
    EXPECT_FALSE(grid.filter_active);
    EXPECT_TRUE(grid.filtered_rows.empty());
    EXPECT_FALSE(grid.autofilter_on);
}

// A stand-in for the program: a script that writes each argument it got on a line of its own.
class NewWindow : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        saved = window_system();
        script = (dir / "calc-standin").string();
        out = (dir / "argv.txt").string();
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out
                              << "'\n";
        chmod(script.c_str(), 0755);
        own_path = script;
        window_system().own_executable = [] { return own_path; };
    }
    void TearDown() override { window_system() = saved; }

    // Runs view.newwindow and answers the stand-in's arguments, one per line.
    std::vector<std::string> run_new_window() {
        std::remove(out.c_str());
        grid.dispatch("view.newwindow");
        // The child is ours; wait for it so the file is complete.
        int status = 0;
        while (waitpid(-1, &status, 0) > 0) {
        }
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static inline std::string own_path;
    WindowSystem saved;
    kstv::test::TempDir dir;
    std::string script, out;
};

TEST_F(NewWindow, StartsTheProgramWithTheExternalDataPath) {
    grid.spanish = false;
    grid.file_path = "/d/book.xlsx";  // the workbook's own path is never passed
    EXPECT_EQ(run_new_window(), (std::vector<std::string>{script}));
    EXPECT_EQ(grid.status_text, "New window opened");

    grid.ext_data_path = "/data/my \"sales\" $HOME; rm -rf x.csv";
    EXPECT_EQ(run_new_window(), (std::vector<std::string>{script, grid.ext_data_path}));
}

TEST_F(NewWindow, TheProgramsOwnPathByDefault) {
    const std::string own = saved.own_executable();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.substr(own.find_last_of('/') + 1), "test_calc");
}

TEST_F(NewWindow, FailureIsReportedInTheStatus) {
    grid.spanish = false;
    own_path.clear();  // the program's own path could not be read
    EXPECT_TRUE(run_new_window().empty());
    EXPECT_EQ(grid.status_text, "Could not open a new window");
    own_path = (dir / "missing").string();
    EXPECT_TRUE(run_new_window().empty());
    EXPECT_EQ(grid.status_text, "Could not open a new window");
}

TEST(TileWindows, ColumnsFirstThenRows) {
    const ScreenRect area{10, 20, 1200, 800};
    EXPECT_EQ(tile_windows(2, area), (std::vector<ScreenRect>{{10, 20, 600, 800}, {610, 20, 600, 800}}));
    const std::vector<ScreenRect> five = tile_windows(5, area);  // three columns, two rows
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[2], (ScreenRect{810, 20, 400, 400}));
    EXPECT_EQ(five[4], (ScreenRect{410, 420, 400, 400}));
    EXPECT_TRUE(tile_windows(0, area).empty());
}

struct Placements {
    static inline std::vector<ScreenRect> moved;
    static std::vector<kstv_ui_window*> five(const CellGrid&) {
        return std::vector<kstv_ui_window*>(5, reinterpret_cast<kstv_ui_window*>(1));
    }
    static bool area(ScreenRect* a) {
        *a = ScreenRect{0, 0, 900, 600};
        return true;
    }
    static void place(kstv_ui_window*, const ScreenRect& r) { moved.push_back(r); }
};

TEST_F(ViewCommands, ArrangeTilesTheProcessWindows) {
    grid.spanish = false;
    grid.dispatch("view.arrange");  // no window at all
    EXPECT_EQ(grid.status_text, "Only one window is open");
    const WindowSystem saved = window_system();
    window_system().top_windows = &Placements::five;
    window_system().work_area = &Placements::area;
    window_system().place_window = &Placements::place;
    Placements::moved.clear();
    grid.dispatch("view.arrange");
    window_system() = saved;
    EXPECT_EQ(grid.status_text, "Windows arranged");
    ASSERT_EQ(Placements::moved.size(), 5u);
    EXPECT_EQ(Placements::moved[3], (ScreenRect{0, 300, 300, 300}));
}

class ViewWindow : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(main.create("en", false, source_resources()));
        kstv_ui_test_pump(20);
    }
    MainWindow main;
};

TEST_F(ViewWindow, OneWindowIsNotArranged) {
    main.on_ribbon_command("view.arrange");
    EXPECT_EQ(main.grid->status_text, "Only one window is open");
}

TEST_F(ViewWindow, ArrangeTilesTheShownToolkitWindowsOnThePrimaryWorkArea) {
    // A bar along the primary monitor's top and a second monitor beside it, which is not used.
    const kstv_ui_test_monitor monitors[] = {{0, 0, 1600, 1000, 0, 40, 1600, 960, 1},
                                             {1600, 0, 1280, 1024, 1600, 0, 1280, 1024, 0}};
    kstv_ui_test_set_monitors(monitors, 2);
    const kstv_ui_window_options options{"second", 400, 300, 1, 0};
    kstv_ui_window* second = nullptr;
    kstv_ui_window* hidden = nullptr;
    ASSERT_EQ(kstv_ui_create_window(&options, &second, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_ui_create_window(&options, &hidden, nullptr), KSTV_OK);  // never shown: not tiled
    kstv_ui_show_window(second);
    main.grid->spanish = false;
    main.on_ribbon_command("view.arrange");
    kstv_ui_test_pump(20);
    kstv_ui_test_window_state first{}, other{}, left{};
    kstv_ui_test_window_info(main.window, &first);
    kstv_ui_test_window_info(second, &other);
    kstv_ui_test_window_info(hidden, &left);
    kstv_ui_test_set_monitors(nullptr, 0);
    EXPECT_EQ(main.grid->status_text, "Windows arranged");
    EXPECT_EQ((ScreenRect{first.x, first.y, first.width, first.height}), (ScreenRect{0, 40, 800, 960}));
    EXPECT_EQ((ScreenRect{other.x, other.y, other.width, other.height}), (ScreenRect{800, 40, 800, 960}));
    EXPECT_EQ(first.client_height, 960);
    EXPECT_EQ(left.width, 400);
    EXPECT_EQ(left.visible, 0);
}

TEST_F(ViewWindow, FullScreenAndTheRibbon) {
    CellGrid& g = *main.grid;
    main.on_ribbon_command("view.fullscreen");
    kstv_ui_test_pump(20);
    EXPECT_TRUE(g.full_screen);
    EXPECT_EQ(g.status_text, "Full screen (F11 or Esc to exit)");
    kstv_ui_test_window_state info{};
    kstv_ui_test_window_info(main.window, &info);
    EXPECT_EQ(info.borderless, 1);
    main.on_ribbon_command("view.fullscreen");
    kstv_ui_test_pump(20);
    kstv_ui_test_window_info(main.window, &info);
    EXPECT_EQ(info.borderless, 0);
    EXPECT_FALSE(g.full_screen);

    // An older toolkit: only the flag and the message change.
    const WindowSystem saved = window_system();
    window_system().toolkit_abi = [] { return 3; };
    main.on_ribbon_command("view.fullscreen");
    kstv_ui_test_pump(20);
    window_system() = saved;
    kstv_ui_test_window_info(main.window, &info);
    EXPECT_TRUE(g.full_screen);
    EXPECT_EQ(info.borderless, 0);
}

TEST_F(ViewWindow, CtrlWheelOverTheGridZooms) {
    CellGrid& g = *main.grid;
    const int32_t x = static_cast<int32_t>(g.view_x + g.view_w / 2), y = static_cast<int32_t>(g.view_y + g.view_h / 2);
    for (int i = 0; i < 4; ++i) kstv_ui_test_wheel(main.window, 0, 120, 0, x, y, 0x40 /* KMOD_LCTRL */);
    kstv_ui_test_pump(30);
    EXPECT_EQ(g.status_text, "Zoom: 146%");
    kstv_ui_test_wheel(main.window, 0, -120, 0, x, y, 0);  // without Ctrl: scrolls
    kstv_ui_test_pump(30);
    EXPECT_EQ(g.scroll_row, 3);
    EXPECT_NEAR(g.zoom, 1.4641f, 1e-4);
}

}  // namespace
}  // namespace kestova::calc::test

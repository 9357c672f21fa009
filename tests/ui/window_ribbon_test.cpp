// The ribbon inside a real window: the band's height at a fractional scale, a click on a tab
// switching tabs, and a click on a button reaching the command callback.
#include <stdlib.h>

#include <string>
#include <vector>

#include "window_support.hpp"

namespace kstv::test {
namespace {

using WindowRibbon = WindowTest;

struct Commands {
    std::vector<std::string> seen;
    static void on_command(const char* command, void* user) {
        static_cast<Commands*>(user)->seen.emplace_back(command);
    }
};

// A left click at (x, y), far apart in time from the previous one so it is never a double click.
void click(kstv_ui_window* w, int32_t x, int32_t y, uint32_t& clock) {
    clock += 1000;
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, x, y, 0, clock);
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 0, x, y, 0, clock + 10);
    kstv_ui_test_pump(0);
}

TEST_F(WindowRibbon, BandHeightFollowsAFractionalScale) {
    setenv("KESTOVA_UI_SCALE", "1.2", 1);
    kstv_ui_window* w = make_window("r", 800, 600);
    Recorder rec;
    kstv_ui_set_paint_callback(w, Recorder::on_paint, &rec);
    kstv_ui_show_window(w);
    ASSERT_FALSE(rec.paints.empty());
    EXPECT_EQ(rec.paints.back().y, 141);  // 118 × 1.2, truncated
    int32_t width = 0;
    const std::vector<uint32_t> px = frame(w, &width);
    EXPECT_EQ(px[static_cast<size_t>(140) * width + 400], 0xFF1E1E1Eu) << "row 140 is window background";
    EXPECT_NE(px[static_cast<size_t>(138) * width + 400], 0xFF1E1E1Eu) << "row 138 is still the band";
}

TEST_F(WindowRibbon, ClicksSwitchTabsAndRunCommands) {
    kstv_ui_window* w = make_window("r", 900, 400);
    const char* tabs[] = {"Home", "Insert"};
    ASSERT_EQ(kstv_ui_attach_ribbon(w, tabs, 2, 0, nullptr), 0);
    const int32_t group = kstv_ui_ribbon_add_group(w, 0, "Font");
    ASSERT_EQ(group, 0);
    ASSERT_EQ(kstv_ui_ribbon_add_big_button(w, 0, group, "font.bold", 12, "Bold", 0, 0), 0);
    Commands commands;
    ASSERT_EQ(kstv_ui_set_command_callback(w, Commands::on_command, &commands), 0);
    ASSERT_EQ(kstv_ui_show_window(w), 0);
    kstv_ui_test_pump(0);

    // Somewhere along the body row lies the button; nothing else there runs a command.
    uint32_t clock = 0;
    for (int32_t x = 4; x < 300 && commands.seen.empty(); x += 8) click(w, x, 70, clock);
    ASSERT_EQ(commands.seen, std::vector<std::string>{"font.bold"});
    EXPECT_EQ(kstv_ui_get_active_tab(w), 0);

    // Somewhere along the tab strip lies "Insert"; a tab click tells the program nothing.
    for (int32_t x = 4; x < 400 && kstv_ui_get_active_tab(w) == 0; x += 6) click(w, x, 15, clock);
    EXPECT_EQ(kstv_ui_get_active_tab(w), 1);
    EXPECT_EQ(commands.seen.size(), 1u);
}

}  // namespace
}  // namespace kstv::test

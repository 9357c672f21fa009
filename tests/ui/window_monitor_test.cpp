// Monitors, placement and full screen, and the popup menu with its own loop.
#include <SDL.h>

#include "window_support.hpp"

namespace kstv::test {
namespace {

using WindowMonitors = WindowTest;

struct Geometry {
    int32_t x, y, w, h;
    bool operator==(const Geometry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Geometry's namespace;
// without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& o, const Geometry& g) {
    return o << g.x << "," << g.y << " " << g.w << "x" << g.h;
}

Geometry geometry(const kstv_ui_test_window_state& s) { return {s.x, s.y, s.width, s.height}; }

// Enumeration order: a secondary left of the primary, the primary, a secondary right of it and
// one above that.
const kstv_ui_test_monitor kFour[] = {
    {-1920, 0, 1920, 1080, -1920, 0, 1920, 1040, 0},
    {0, 0, 2560, 1440, 0, 0, 2560, 1400, 1},
    {2560, 0, 1920, 1080, 2560, 0, 1920, 1080, 0},
    {2560, -1080, 1920, 1080, 2560, -1080, 1920, 1050, 0},
};

TEST_F(WindowMonitors, PrimaryFirstThenTopThenLeft) {
    kstv_ui_test_set_monitors(kFour, 4);
    ASSERT_EQ(kstv_ui_monitor_count(), 4);
    // The primary comes first whatever its position. The rest go by top edge, then left edge: y
    // -1080 leads, and the two at y 0 follow as x -1920 and x 2560. From kFour that is the order
    // 1, 3, 0, 2, and the monitor indexes passed to the calls in these tests refer to this sorted
    // list.
    const Geometry expected[] = {{0, 0, 2560, 1440}, {2560, -1080, 1920, 1080}, {-1920, 0, 1920, 1080},
                                 {2560, 0, 1920, 1080}};
    for (int32_t i = 0; i < 4; ++i) {
        Geometry g{};
        int32_t primary = -1;
        ASSERT_EQ(kstv_ui_monitor_rect(i, &g.x, &g.y, &g.w, &g.h, &primary), 0);
        EXPECT_EQ(g, expected[i]) << i;
        EXPECT_EQ(primary, i == 0 ? 1 : 0);
    }
    EXPECT_EQ(kstv_ui_monitor_rect(-1, nullptr, nullptr, nullptr, nullptr, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_monitor_rect(4, nullptr, nullptr, nullptr, nullptr, nullptr), KSTV_ERR_NOT_FOUND);
    // The window is null in both calls, yet the results differ, so the index decides here: below
    // zero is a bad argument, past the end is not found.
    EXPECT_EQ(kstv_ui_window_place(nullptr, -1, 0), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_window_place(nullptr, 9, 0), KSTV_ERR_NOT_FOUND);

    // Back to the offscreen driver's one display.
    kstv_ui_test_set_monitors(nullptr, 0);
    EXPECT_EQ(kstv_ui_monitor_count(), 1);
    Geometry g{};
    int32_t primary = 0;
    ASSERT_EQ(kstv_ui_monitor_rect(0, &g.x, &g.y, &g.w, &g.h, &primary), 0);
    EXPECT_EQ(g, (Geometry{0, 0, 1024, 768}));
    EXPECT_EQ(primary, 1);
}

TEST_F(WindowMonitors, FullScreenOnOnOffRestoresTheFrame) {
    kstv_ui_test_set_monitors(kFour, 4);
    const kstv_ui_window_options o{"f", 800, 600, 1, 1};
    kstv_ui_window* w = nullptr;
    ASSERT_EQ(kstv_ui_create_window(&o, &w, nullptr), 0);
    kstv_ui_show_window(w);
    const Geometry before = geometry(info(w));
    // Centred in the primary's work area of 2560 x 1400: (2560 - 800) / 2 = 880 and (1400 - 600) /
    // 2 = 400.
    EXPECT_EQ(before, (Geometry{880, 400, 800, 600}));

    ASSERT_EQ(kstv_ui_set_fullscreen(w, 1), 0);
    EXPECT_EQ(geometry(info(w)), (Geometry{0, 0, 2560, 1440}));
    EXPECT_EQ(info(w).borderless, 1);
    EXPECT_EQ(info(w).client_width, 2560);
    // The second call must leave the saved frame alone. If it saved again it would store 2560 x
    // 1440, and turning full screen off would restore that.
    ASSERT_EQ(kstv_ui_set_fullscreen(w, 1), 0);
    EXPECT_EQ(geometry(info(w)), (Geometry{0, 0, 2560, 1440}));
    ASSERT_EQ(kstv_ui_set_fullscreen(w, 0), 0);
    EXPECT_EQ(geometry(info(w)), before);
    EXPECT_EQ(info(w).borderless, 0);
    EXPECT_EQ(info(w).client_height, 600);
    ASSERT_EQ(kstv_ui_set_fullscreen(w, 0), 0);
    EXPECT_EQ(geometry(info(w)), before);
}

TEST_F(WindowMonitors, PlacementOnMonitorsAndBackFromFullPlacement) {
    kstv_ui_test_set_monitors(kFour, 4);
    kstv_ui_window* w = make_window("p", 640, 480);
    kstv_ui_show_window(w);
    const Geometry before = geometry(info(w));

    // Work area, frame kept.
    ASSERT_EQ(kstv_ui_window_place(w, 2, 0), 0);
    EXPECT_EQ(geometry(info(w)), (Geometry{-1920, 0, 1920, 1040}));
    EXPECT_EQ(info(w).borderless, 0);
    const Geometry placed = geometry(info(w));

    // Over the whole monitor, borderless; full screen off goes back to where it was.
    ASSERT_EQ(kstv_ui_window_place(w, 1, 1), 0);
    EXPECT_EQ(geometry(info(w)), (Geometry{2560, -1080, 1920, 1080}));
    EXPECT_EQ(info(w).borderless, 1);
    ASSERT_EQ(kstv_ui_set_fullscreen(w, 0), 0);
    // The frame restored is the last one before going borderless, that of monitor 2, not the one
    // from creation.
    EXPECT_EQ(geometry(info(w)), placed);
    EXPECT_EQ(info(w).borderless, 0);

    // A plain placement after full screen brings the frame back at the given rectangle.
    ASSERT_EQ(kstv_ui_set_fullscreen(w, 1), 0);
    EXPECT_EQ(geometry(info(w)), (Geometry{-1920, 0, 1920, 1080}));
    ASSERT_EQ(kstv_ui_window_place(w, 0, 0), 0);
    EXPECT_EQ(geometry(info(w)), (Geometry{0, 0, 2560, 1400}));
    EXPECT_EQ(info(w).borderless, 0);
    // The placement ended full screen and must have dropped the saved frame too; a leftover would
    // send the window back to x -1920 here.
    ASSERT_EQ(kstv_ui_set_fullscreen(w, 0), 0);  // already off: nothing
    EXPECT_EQ(geometry(info(w)), (Geometry{0, 0, 2560, 1400}));
    (void)before;
}

using PopupMenu = WindowTest;

// The middle number is the id that the menu call returns. 0 means nothing was chosen, so a real
// entry needs another id.
const kstv_ui_menu_item kThree[] = {{"Cortar", 11, 0}, {"Copiar", 12, KSTV_MENU_CHECKED}, {"Pegar", 13, 0}};

TEST_F(PopupMenu, KeysChooseFromNoSelection) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    struct Case {
        const char* name;
        // With no selection Down starts at the first entry and Up at the last. Four Downs over
        // three entries go 11, 12, 13 and back to 11.
        std::vector<int32_t> keys;
        int32_t chosen;
    } cases[] = {
        {"Down Down Return", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, 12},
        {"Down Return", {SDLK_DOWN, SDLK_RETURN}, 11},
        {"Up wraps to the last", {SDLK_UP, SDLK_RETURN}, 13},
        {"Down past the end wraps", {SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, 11},
        {"Return with nothing selected, then Escape", {SDLK_RETURN, SDLK_ESCAPE}, 0},
        {"Escape", {SDLK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        // The keys are queued first because the menu call blocks in its own loop. Each list ends
        // with a key that closes the menu; without one the call would go on waiting.
        for (int32_t k : c.keys) kstv_ui_test_key(nullptr, k, 1, 0, 0);
        EXPECT_EQ(kstv_ui_show_context_menu(w, kThree, 3, 40, 160), c.chosen) << c.name;
    }
    // The keys went to the menu, not to the window.
    EXPECT_TRUE(rec.keys.empty());
}

TEST_F(PopupMenu, SeparatorsAreSkippedAndDisabledEntriesCannotBeChosen) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    const kstv_ui_menu_item items[] = {
        {"Uno", 1, 0}, {nullptr, 0, KSTV_MENU_SEPARATOR}, {"Dos", 2, 6}, {"Tres", 3, 0}};
    kstv_ui_test_key(nullptr, SDLK_DOWN, 1, 0, 0);
    // Steps over the separator to "Dos". A disabled entry can be highlighted, but Return on it
    // leaves the menu open, so the next Down reaches "Tres" with id 3.
    kstv_ui_test_key(nullptr, SDLK_DOWN, 1, 0, 0);
    kstv_ui_test_key(nullptr, SDLK_RETURN, 1, 0, 0);  // on "Dos", disabled: nothing
    kstv_ui_test_key(nullptr, SDLK_DOWN, 1, 0, 0);
    kstv_ui_test_key(nullptr, SDLK_RETURN, 1, 0, 0);
    EXPECT_EQ(kstv_ui_show_context_menu(w, items, 4, 10, 150), 3);

    // With no entries or a null list the call has to return 0 by itself; no input is queued that
    // could end a loop.
    EXPECT_EQ(kstv_ui_show_context_menu(w, items, 0, 10, 150), 0);
    EXPECT_EQ(kstv_ui_show_context_menu(w, nullptr, 3, 10, 150), 0);
}

TEST_F(PopupMenu, MouseChoosesOnReleaseAndAPressOutsideDismisses) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    // Entries are 24 pixels high at scale 1: y 30 is on the second.
    kstv_ui_test_mouse_move(nullptr, 20, 30, 0, 0);
    kstv_ui_test_mouse_button(nullptr, KSTV_TEST_BUTTON_LEFT, 1, 20, 30, 0, 100);
    kstv_ui_test_mouse_button(nullptr, KSTV_TEST_BUTTON_LEFT, 0, 20, 30, 0, 150);
    EXPECT_EQ(kstv_ui_show_context_menu(w, kThree, 3, 40, 160), 12);

    // Sent to the window itself, so it lands outside the menu and closes it.
    kstv_ui_test_mouse_button(w, KSTV_TEST_BUTTON_LEFT, 1, 300, 250, 0, 1000);
    EXPECT_EQ(kstv_ui_show_context_menu(w, kThree, 3, 40, 160), 0);
    EXPECT_TRUE(rec.mouse.empty());  // the dismissing press is not passed on
}

TEST_F(PopupMenu, LongLabelsAndOtherWindowsPaintingMeanwhile) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    kstv_ui_window* other = make_window("other", 200, 200);
    kstv_ui_show_window(other);
    // Gets the first paint out of the way, so that the count read next should rise only through
    // the request below.
    kstv_ui_test_pump(0);
    const int32_t before = info(other).paint_count;
    // Has to outlive the menu call, because items holds only the pointer from c_str().
    std::string label(200, 'x');
    const kstv_ui_menu_item items[] = {{label.c_str(), 7, 0}, {"\xC3\xA9t\xC3\xA9 &Fichier", 8, 0}};
    kstv_ui_request_repaint(other);
    kstv_ui_test_key(nullptr, SDLK_DOWN, 1, 0, 0);
    kstv_ui_test_key(nullptr, SDLK_RETURN, 1, 0, 0);
    EXPECT_EQ(kstv_ui_show_context_menu(w, items, 2, 5, 130), 7);
    // The menu's own loop has to serve other windows: one request, one paint, with no pump in
    // between.
    EXPECT_EQ(info(other).paint_count, before + 1);
}

struct Doomed {
    kstv_ui_window* window;
};

void destroy_on_close(void* user) { kstv_ui_destroy_window(static_cast<Doomed*>(user)->window); }

TEST_F(PopupMenu, WindowDestroyedDuringItsMenu) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    Doomed doomed{w};
    kstv_ui_set_close_callback(w, destroy_on_close, &doomed);
    kstv_ui_test_key(nullptr, SDLK_DOWN, 1, 0, 0);
    kstv_ui_test_close(w);  // the close request arrives while the menu runs
    kstv_ui_test_key(nullptr, SDLK_RETURN, 1, 0, 0);
    // Down had highlighted an entry and Return is waiting, but the close comes between them, so
    // the menu gives 0 and not 11.
    EXPECT_EQ(kstv_ui_show_context_menu(w, kThree, 3, 40, 160), 0);
    EXPECT_EQ(kstv_ui_show_window(w), KSTV_ERR_NOT_FOUND);
    // The window went when the menu returned, posting its quit message.
    EXPECT_EQ(kstv_ui_test_pump(0), 1);
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);
}

TEST_F(PopupMenu, QuitDuringTheMenuReachesTheOuterLoop) {
    Recorder rec;
    kstv_ui_window* w = shown_window(rec);
    kstv_ui_window* other = make_window("other", 200, 200);
    kstv_ui_destroy_window(other);  // posts the quit message
    // The menu's loop meets the quit message, stops with 0 and has to leave it for the outer loop.
    // If it were used up here, the next line would go on waiting, since w is still open.
    EXPECT_EQ(kstv_ui_show_context_menu(w, kThree, 3, 40, 160), 0);
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);
}

}  // namespace
}  // namespace kstv::test

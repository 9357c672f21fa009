// The program's own windows: listing in creation order, finding by title, hiding, work areas and
// moves across monitors, as window arrangement and a presenter window use them.
#include <SDL.h>

#include "dialog_support.hpp"

namespace kstv::test {
namespace {

// A primary monitor with a bar along its bottom and a second one to its right with a bar along
// its top.
const kstv_ui_test_monitor kTwo[] = {
    {0, 0, 1920, 1080, 0, 0, 1920, 1040, 1},
    {1920, 0, 1600, 900, 1920, 30, 1600, 870, 0},
};

struct Rect {
    int32_t x, y, w, h;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Rect& r) { return o << r.x << "," << r.y << " " << r.w << "x" << r.h; }

class WindowArrange : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        kstv_ui_test_set_monitors(kTwo, 2);
    }

    static std::vector<kstv_ui_window*> listed() {
        std::vector<kstv_ui_window*> out(16);
        out.resize(static_cast<size_t>(kstv_ui_list_windows(out.data(), static_cast<int32_t>(out.size()))));
        return out;
    }

    static Rect frame_of(kstv_ui_window* w) {
        const kstv_ui_test_window_state s = info(w);
        return {s.x, s.y, s.width, s.height};
    }

    static Rect work_area(int32_t monitor) {
        Rect r{};
        EXPECT_EQ(kstv_ui_monitor_work_area(monitor, &r.x, &r.y, &r.w, &r.h), KSTV_OK);
        return r;
    }

    static kstv_result move(kstv_ui_window* w, const Rect& r) { return kstv_ui_window_move(w, r.x, r.y, r.w, r.h); }
};

using Windows = std::vector<kstv_ui_window*>;

TEST_F(WindowArrange, ShownWindowsAreListedInCreationOrder) {
    kstv_ui_window* a = make_window("a");
    kstv_ui_window* b = make_window("b");
    kstv_ui_window* hidden = make_window("hidden");
    kstv_ui_window* c = make_window("c");
    make_window("never shown");
    // Shown in another order than created: the list follows creation.
    for (kstv_ui_window* w : {c, a, hidden, b}) ASSERT_EQ(kstv_ui_show_window(w), KSTV_OK);
    ASSERT_EQ(kstv_ui_hide_window(hidden), KSTV_OK);
    EXPECT_EQ(info(hidden).visible, 0);
    EXPECT_EQ(listed(), (Windows{a, b, c}));

    // The count is answered whatever the capacity.
    kstv_ui_window* first[2] = {};
    EXPECT_EQ(kstv_ui_list_windows(first, 2), 3);
    EXPECT_EQ(first[0], a);
    EXPECT_EQ(first[1], b);
    EXPECT_EQ(kstv_ui_list_windows(nullptr, 5), 3);
    EXPECT_EQ(kstv_ui_list_windows(first, -1), 3);

    // An open dialog is no top-level window of the program: not listed, found, hidden or moved.
    Windows during;
    DialogScript script([&](kstv_ui_window* d) {
        during = listed();
        EXPECT_EQ(kstv_ui_find_window("Note"), nullptr);
        EXPECT_EQ(kstv_ui_hide_window(d), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_window_move(d, 0, 0, 50, 50), KSTV_ERR_NOT_FOUND);
        press_key(d, SDLK_RETURN);
    });
    EXPECT_EQ(kstv_ui_message_box(a, "Note", "Saved."), 1);
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(during, (Windows{a, b, c}));

    // Shown again, the hidden window is back at its place; a destroyed one is gone.
    ASSERT_EQ(kstv_ui_show_window(hidden), KSTV_OK);
    EXPECT_EQ(info(hidden).visible, 1);
    EXPECT_EQ(listed(), (Windows{a, b, hidden, c}));
    kstv_ui_destroy_window(b);
    EXPECT_EQ(listed(), (Windows{a, hidden, c}));
}

TEST_F(WindowArrange, FindWindowByItsExactTitle) {
    const char* presenter = "Presenter View \xE2\x80\x94 Kestova Slides";
    kstv_ui_window* hidden = make_window(presenter);  // created hidden, never shown
    kstv_ui_window* twin = make_window(presenter);
    kstv_ui_window* other = make_window("Presenter View");
    kstv_ui_show_window(twin);
    kstv_ui_show_window(other);
    struct Case {
        const char* title;
        kstv_ui_window* found;
    } cases[] = {
        {presenter, hidden},  // the first in creation order, shown or not
        {"Presenter View", other},
        {"presenter view", nullptr},
        {"Presenter", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(kstv_ui_find_window(c.title), c.found) << (c.title ? c.title : "NULL");

    kstv_ui_destroy_window(hidden);
    EXPECT_EQ(kstv_ui_find_window(presenter), twin);
    drain_quits();  // the one the destroyed window posted
    // Closed by the window system without a close callback: the native window is gone.
    kstv_ui_test_close(twin);
    drain_quits();
    EXPECT_EQ(kstv_ui_window_should_close(twin), 1);
    EXPECT_EQ(kstv_ui_find_window(presenter), nullptr);
    EXPECT_EQ(kstv_ui_hide_window(twin), KSTV_ERR_FAILURE);
    EXPECT_EQ(kstv_ui_window_move(twin, 0, 0, 10, 10), KSTV_ERR_FAILURE);
}

TEST_F(WindowArrange, WorkAreasAndMovesReadBack) {
    EXPECT_EQ(work_area(0), (Rect{0, 0, 1920, 1040}));
    EXPECT_EQ(work_area(1), (Rect{1920, 30, 1600, 870}));
    EXPECT_EQ(kstv_ui_monitor_work_area(1, nullptr, nullptr, nullptr, nullptr), KSTV_OK);
    EXPECT_EQ(kstv_ui_monitor_work_area(-1, nullptr, nullptr, nullptr, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_monitor_work_area(2, nullptr, nullptr, nullptr, nullptr), KSTV_ERR_NOT_FOUND);

    kstv_ui_window* w = make_window("m", 640, 480);
    kstv_ui_show_window(w);
    ASSERT_EQ(move(w, work_area(1)), KSTV_OK);
    EXPECT_EQ(frame_of(w), work_area(1));
    EXPECT_EQ(info(w).client_width, 1600);
    EXPECT_EQ(info(w).client_height, 870);

    // The monitor is the one under the window's centre.
    struct Case {
        Rect to;
        int32_t monitor;
    } cases[] = {
        {{1920, 30, 1600, 870}, 1},
        {{1900, 0, 100, 100}, 1},    // centre at x 1950
        {{1850, 0, 100, 100}, 0},    // centre at x 1900
        {{1870, 500, 100, 60}, 1},   // centre on the first column of monitor 1
        {{100, 1000, 300, 300}, 0},  // centre below monitor 1's bottom, on the primary
        {{-3000, -3000, 200, 200}, 0},  // on no monitor
    };
    for (const Case& c : cases) {
        ASSERT_EQ(move(w, c.to), KSTV_OK);
        EXPECT_EQ(frame_of(w), c.to);
        EXPECT_EQ(kstv_ui_window_monitor(w), c.monitor) << c.to;
    }

    // A side below 1 moves nothing.
    const Rect before = frame_of(w);
    EXPECT_EQ(kstv_ui_window_move(w, 5, 5, 0, 100), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_window_move(w, 5, 5, 100, -1), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(frame_of(w), before);
}

TEST_F(WindowArrange, MovingDoesNotActivateAndHiddenWindowsGetNoInput) {
    Recorder ra, rb;
    kstv_ui_window* a = shown_window(ra);
    kstv_ui_window* b = shown_window(rb);  // shown last: it has the keyboard
    ASSERT_EQ(move(a, {0, 0, 500, 400}), KSTV_OK);
    ASSERT_EQ(move(b, {500, 0, 500, 400}), KSTV_OK);
    kstv_ui_test_key(nullptr, SDLK_x, 1, 0, 0);
    kstv_ui_test_pump(0);
    EXPECT_TRUE(ra.keys.empty());
    EXPECT_EQ(rb.keys.size(), 1u);

    ASSERT_EQ(kstv_ui_hide_window(b), KSTV_OK);
    kstv_ui_test_key(nullptr, SDLK_x, 1, 0, 0);
    kstv_ui_test_pump(0);
    EXPECT_TRUE(ra.keys.empty());
    EXPECT_EQ(rb.keys.size(), 1u);

    // Shown again where it was, painted and with the keyboard back.
    const int32_t paints = info(b).paint_count;
    ASSERT_EQ(kstv_ui_show_window(b), KSTV_OK);
    EXPECT_EQ(frame_of(b), (Rect{500, 0, 500, 400}));
    EXPECT_GT(info(b).paint_count, paints);
    kstv_ui_test_key(nullptr, SDLK_x, 1, 0, 0);
    kstv_ui_test_pump(0);
    EXPECT_EQ(rb.keys.size(), 2u);
}

TEST_F(WindowArrange, AFullScreenWindowMovesAndStillRestoresItsFrame) {
    const kstv_ui_window_options o{"f", 800, 600, 1, 1};
    kstv_ui_window* w = nullptr;
    ASSERT_EQ(kstv_ui_create_window(&o, &w, nullptr), KSTV_OK);
    kstv_ui_show_window(w);
    const Rect before = frame_of(w);
    EXPECT_EQ(before, (Rect{560, 220, 800, 600}));  // centred on the primary work area
    ASSERT_EQ(kstv_ui_set_fullscreen(w, 1), KSTV_OK);
    ASSERT_EQ(move(w, {100, 100, 500, 400}), KSTV_OK);
    EXPECT_EQ(frame_of(w), (Rect{100, 100, 500, 400}));
    EXPECT_EQ(info(w).borderless, 1);
    ASSERT_EQ(kstv_ui_set_fullscreen(w, 0), KSTV_OK);
    EXPECT_EQ(frame_of(w), before);
    EXPECT_EQ(info(w).borderless, 0);
}

}  // namespace
}  // namespace kstv::test

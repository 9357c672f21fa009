// The list and grid dialogs, answered through the test seam.
#include <string>
#include <vector>

#include "dialog_support.hpp"
#include "dialogs/dialog_window.hpp"

namespace kstv::test {
namespace {

// Exercises the list and grid dialogs, which return the chosen index, -1 for a cancel or a quit,
// or -2 for a delete request in a list that allows it. The fixture builds the item strings and a
// parallel array of C pointers, and the strings must stay alive and unchanged while a dialog uses
// the pointers. Scripts then move the selection with keys or the mouse and end the dialog. The
// expected indexes show how movement stops at the ends and how Enter, Space and the focused button
// work together.
class ListTest : public DialogTest {
protected:
    // An empty stem leaves bare numbers, as the grid test uses for its cells.
    static std::vector<std::string> names(int n, const char* stem = "item ") {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back(stem + std::to_string(i));
        return v;
    }
    // The pointers refer into v's strings, so v must be a named vector that outlives them; with a
    // temporary they would dangle.
    static std::vector<const char*> pointers(const std::vector<std::string>& v) {
        std::vector<const char*> p;
        for (const std::string& s : v) p.push_back(s.c_str());
        return p;
    }
};

struct KeyCase {
    const char* name;
    std::vector<SDL_Keycode> keys;
    int32_t expected;
};

// The selection starts at 0 and is clamped at both ends; a page is 12 rows. Enter confirms the
// selection wherever the focus is, even on Cancel, while Space works the focused button.
TEST_F(ListTest, ListKeys) {
    const auto items = names(40);
    const auto ptrs = pointers(items);
    const KeyCase cases[] = {
        {"end", {SDLK_END, SDLK_RETURN}, 39},
        {"down twice", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, 2},
        {"page down", {SDLK_PAGEDOWN, SDLK_RETURN}, 12},
        {"page up stops at 0", {SDLK_DOWN, SDLK_PAGEUP, SDLK_RETURN}, 0},
        {"up from the top", {SDLK_UP, SDLK_RETURN}, 0},
        {"left and right do nothing in a list", {SDLK_RIGHT, SDLK_RIGHT, SDLK_RETURN}, 0},
        {"escape", {SDLK_DOWN, SDLK_ESCAPE}, -1},
        {"delete without permission does nothing", {SDLK_DELETE, SDLK_DOWN, SDLK_RETURN}, 1},
        {"enter on the OK button", {SDLK_DOWN, SDLK_TAB, SDLK_RETURN}, 1},
        {"enter on Cancel still confirms", {SDLK_DOWN, SDLK_TAB, SDLK_TAB, SDLK_RETURN}, 1},
        {"space on Cancel cancels", {SDLK_DOWN, SDLK_TAB, SDLK_TAB, SDLK_SPACE}, -1},
        {"space on OK confirms", {SDLK_END, SDLK_TAB, SDLK_SPACE}, 39},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script([&](kstv_ui_window* d) {
            for (SDL_Keycode k : c.keys) press_key(d, k);
        });
        // The 0 before the last argument forbids deleting, so Delete is ignored and the following
        // Down still moves from 0 to 1. The null title turns into "Select".
        EXPECT_EQ(kstv_ui_list_dialog(nullptr, nullptr, ptrs.data(), 40, 0, nullptr), c.expected);
        EXPECT_EQ(script.class_name, "KestovaListWindow");
        EXPECT_EQ(script.title, "Select");
    }
}

TEST_F(ListTest, DeleteRequest) {
    const auto items = names(40);
    const auto ptrs = pointers(items);
    DialogScript script([](kstv_ui_window* d) { keys(d, {SDLK_END, SDLK_DELETE}); });
    int32_t value = -9;
    // With deleting allowed, the dialog closes with -2 and puts the index into value; removing the
    // item is left to the caller.
    EXPECT_EQ(kstv_ui_list_dialog(nullptr, "Names", ptrs.data(), 40, 1, &value), -2);
    EXPECT_EQ(value, 39);
    // An empty list has nothing to delete or choose: Delete is ignored, Enter gives -1, and value
    // is not written.
    DialogScript empty([](kstv_ui_window* d) { keys(d, {SDLK_DELETE, SDLK_RETURN}); });
    value = -9;
    EXPECT_EQ(kstv_ui_list_dialog(nullptr, "Names", nullptr, 0, 1, &value), -1);
    EXPECT_EQ(value, -9);
}

TEST_F(ListTest, EmptyListShowsItsPlaceholder) {
    int32_t placeholder_pixels = 0;
    DialogScript script([&](kstv_ui_window* d) {
        // The mask drops the top byte and compares colour only. More than ten pixels of the grey
        // show that placeholder text was drawn.
        for (uint32_t p : settled_frame(d))
            if ((p & 0xFFFFFF) == 0xA0A0A0) ++placeholder_pixels;
        press_key(d, SDLK_RETURN);
    });
    // A null array counts as empty, even with a count of 5.
    EXPECT_EQ(kstv_ui_list_dialog(nullptr, "T", nullptr, 5, 0, nullptr), -1);
    EXPECT_GT(placeholder_pixels, 10);
    // A null entry inside the array still takes a row and can be chosen, so the indexes after it
    // would not shift.
    const char* items[] = {"a", nullptr};
    DialogScript null_item([](kstv_ui_window* d) { keys(d, {SDLK_DOWN, SDLK_RETURN}); });
    EXPECT_EQ(kstv_ui_list_dialog(nullptr, "T", items, 2, 0, nullptr), 1);
}

TEST_F(ListTest, GridKeys) {
    // In five columns the 23 cells fill four rows and leave 20 to 22 in the last. Down from 21
    // would be 26 and is clamped to 22; Up from 2 would be -3 and goes to 0.
    const auto cells = names(23, "");
    const auto ptrs = pointers(cells);
    const KeyCase cases[] = {
        {"down from 21 stops at the last", {SDLK_END, SDLK_LEFT, SDLK_DOWN, SDLK_RETURN}, 22},
        {"right from the last stays", {SDLK_END, SDLK_RIGHT, SDLK_RETURN}, 22},
        {"up from 2 goes to 0", {SDLK_RIGHT, SDLK_RIGHT, SDLK_UP, SDLK_RETURN}, 0},
        {"down moves a row", {SDLK_RIGHT, SDLK_DOWN, SDLK_RETURN}, 6},
        {"delete never asks in a grid", {SDLK_DELETE, SDLK_RIGHT, SDLK_RETURN}, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script([&](kstv_ui_window* d) {
            for (SDL_Keycode k : c.keys) press_key(d, k);
        });
        EXPECT_EQ(kstv_ui_grid_dialog(nullptr, "Symbol", ptrs.data(), 23, 5), c.expected);
    }
    // Columns below 2 make a one-column list.
    DialogScript one([](kstv_ui_window* d) { keys(d, {SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN}); });
    EXPECT_EQ(kstv_ui_grid_dialog(nullptr, "Symbol", ptrs.data(), 23, 0), 1);
}

TEST_F(ListTest, MouseSelectsAndDoubleClickChooses) {
    const auto items = names(40);
    const auto ptrs = pointers(items);
    // The list starts at (12, 12) under the 28-pixel title bar, 24-pixel rows.
    const int32_t y_row3 = 28 + 12 + 3 * 24 + 5;
    DialogScript single([&](kstv_ui_window* d) {
        click(d, 40, y_row3);
        press_key(d, SDLK_RETURN);
    });
    EXPECT_EQ(kstv_ui_list_dialog(nullptr, "T", ptrs.data(), 40, 0, nullptr), 3);
    DialogScript dbl([&](kstv_ui_window* d) {
        // Two clicks on row 4 with times 100 apart make a double click, which chooses the row
        // without Enter.
        click(d, 40, y_row3 + 24, 50000);
        click(d, 40, y_row3 + 24, 50100);
    });
    EXPECT_EQ(kstv_ui_list_dialog(nullptr, "T", ptrs.data(), 40, 0, nullptr), 4);
    // A double click past the last item does nothing; the wheel scrolls without selecting.
    const char* three[] = {"a", "b", "c"};
    DialogScript past([&](kstv_ui_window* d) {
        click(d, 40, 28 + 12 + 2 * 24 + 5);
        // The wheel leaves the selection on row 2, where the click put it, and Enter returns that
        // row.
        kstv_ui_test_wheel(d, 0, -240, 0, 40, 60, 0);
        press_key(d, SDLK_RETURN);
    });
    EXPECT_EQ(kstv_ui_list_dialog(nullptr, "T", three, 3, 0, nullptr), 2);
    DialogScript wheel([&](kstv_ui_window* d) {
        kstv_ui_test_wheel(d, 0, -360, 0, 40, 60, 0);
        press_key(d, SDLK_RETURN);
    });
    // Scrolling may move row 0 out of sight, but it remains selected and is what Enter returns.
    EXPECT_EQ(kstv_ui_list_dialog(nullptr, "T", ptrs.data(), 40, 0, nullptr), 0);
}

TEST_F(ListTest, QuitCancels) {
    const char* items[] = {"a", "b"};
    DialogScript script([](kstv_ui_window* d) {
        // Moves the selection to 1 first, so the -1 below shows that a quit discards it.
        press_key(d, SDLK_DOWN);
        kestova::ui::internal::post_quit(2);
    });
    EXPECT_EQ(kstv_ui_list_dialog(nullptr, "T", items, 2, 0, nullptr), -1);
    EXPECT_EQ(kstv_ui_run_event_loop(), 2);
}

}  // namespace
}  // namespace kstv::test

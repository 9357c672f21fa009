// The sheet-tab menu's items and target, and dropped files attached to the assistant.
#include "calc_support.hpp"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "window_events.hpp"

namespace kestova::calc::test {
namespace {

class TabMenu : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        grid.spanish = false;
        // What a paint would publish: a strip at y 700..724 with tabs at 40..120 and 120..200.
        grid.tab_strip_y = 700;
        grid.tab_strip_h = 24;
        grid.tab_rects = {{40, 120}, {120, 200}};
        grid.new_tab_x0 = 204;
        grid.new_tab_x1 = 228;
        grid.sheets.push_back(grid.make_sheet("Sheet2", false));
    }
    std::vector<bool> enabled(float x, float y, int32_t* target) {
        std::vector<bool> out;
        for (const TabMenuItem& item : sheet_tab_menu(grid, x, y, target)) out.push_back(item.enabled);
        return out;
    }
};

TEST_F(TabMenu, ItemsAndTheirTarget) {
    int32_t target = -2;
    const std::vector<TabMenuItem> items = sheet_tab_menu(grid, 150, 710, &target);
    EXPECT_EQ(target, 1);
    ASSERT_EQ(items.size(), 6u);
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"Insert sheet", 1}, {"Rename\xE2\x80\xA6", 2}, {"Tab color\xE2\x80\xA6", 4},
        {"Move or Copy\xE2\x80\xA6", 5}, {"Duplicate Sheet", 6}, {"Delete", 3}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, expected[i].first);
        EXPECT_EQ(items[i].id, expected[i].second);
        EXPECT_TRUE(items[i].enabled);
    }
}

TEST_F(TabMenu, TargetsByPlace) {
    int32_t target = -2;
    // The new-sheet button: only "Insert sheet".
    EXPECT_EQ(enabled(210, 710, &target), (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(target, -1);
    // The strip's empty part: the active sheet.
    EXPECT_EQ(enabled(400, 710, &target), (std::vector<bool>(6, true)));
    EXPECT_EQ(target, 0);
    // Outside the strip: no menu.
    EXPECT_TRUE(sheet_tab_menu(grid, 150, 699, &target).empty());
    EXPECT_TRUE(sheet_tab_menu(grid, 150, 724, &target).empty());
    // The only sheet cannot be deleted.
    grid.sheets.pop_back();
    EXPECT_EQ(enabled(60, 710, &target), (std::vector<bool>{true, true, true, true, true, false}));
}

TEST_F(TabMenu, SpanishLabels) {
    grid.spanish = true;
    const std::vector<TabMenuItem> items = sheet_tab_menu(grid, 60, 710, nullptr);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[2].label, "Color de pesta\xC3\xB1" "a\xE2\x80\xA6");
    EXPECT_EQ(items[5].label, "Eliminar");
}

class TabMenuWindow : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(main.create("en", false, source_resources()));
        kstv_ui_test_pump(20);
    }
    // A right click at the point, then the menu answered with Down `downs` times; `dismiss` also
    // queues an Escape for a menu left open (left out when a dialog follows the choice).
    void right_click(float x, float y, int32_t downs, bool dismiss = true) {
        const auto ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
        kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_RIGHT, 1, ix, iy, 0, 1000);
        kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_RIGHT, 0, ix, iy, 0, 1010);
        for (int32_t i = 0; i < downs; ++i) {
            kstv_ui_test_key(nullptr, 0x40000051 /* SDLK_DOWN */, 1, 0, 0);
            kstv_ui_test_key(nullptr, 0x40000051, 0, 0, 0);
        }
        // Return chooses; on a disabled item the menu stays open and Escape dismisses it (when the
        // menu has closed, Escape reaches the grid, which has nothing to cancel).
        for (int32_t key : {13, 27}) {
            if (key == 27 && !dismiss) break;
            kstv_ui_test_key(nullptr, key, 1, 0, 0);
            kstv_ui_test_key(nullptr, key, 0, 0, 0);
        }
        kstv_ui_test_pump(100);
    }
    MainWindow main;
};

TEST_F(TabMenuWindow, ChosenItemRunsForTheTarget) {
    CellGrid& g = *main.grid;
    g.sheets.push_back(g.make_sheet("Sheet2", false));  // the strip shows from two sheets on
    kstv_ui_invalidate(main.window);
    kstv_ui_test_pump(50);
    ASSERT_GT(g.tab_strip_h, 0);
    ASSERT_EQ(g.tab_rects.size(), 2u);
    const float y = g.tab_strip_y + g.tab_strip_h / 2;
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* prompt, const char*, const char* title, void*) {
            EXPECT_STREQ(title, "Rename sheet");
            kstv_ui_test_text(prompt, "Data", 0);
            kstv_ui_test_key(prompt, 13, 1, 0, 0);
            kstv_ui_test_key(prompt, 13, 0, 0, 0);
        },
        nullptr);
    right_click(g.tab_rects[1].first + 4, y, 2, false);  // "Rename…"
    EXPECT_EQ(g.sheets[1]->name, "Data");
    right_click(g.tab_rects[0].first + 4, y, 6);  // "Delete"
    ASSERT_EQ(g.sheets.size(), 1u);
    EXPECT_EQ(g.sheets[0]->name, "Data");
    g.sheets.push_back(g.make_sheet("Sheet2", false));
    kstv_ui_invalidate(main.window);
    kstv_ui_test_pump(50);
    right_click(g.new_tab_x0 + 2, y, 2);  // on the new-sheet button "Rename…" is disabled
    EXPECT_EQ(g.sheets.size(), 2u);
    right_click(g.new_tab_x0 + 2, y, 1);  // "Insert sheet"
    ASSERT_EQ(g.sheets.size(), 3u);
    EXPECT_EQ(g.sheets[2]->name, "Sheet1");
    EXPECT_EQ(g.active_sheet, 2);
    right_click(g.tab_rects[0].first + 4, g.tab_strip_y - 40, 1);  // above the strip: no menu
    EXPECT_EQ(g.sheets.size(), 3u);
    kstv_ui_test_on_next_dialog(nullptr, nullptr);
}

using DroppedFiles = GridTest;

TEST_F(DroppedFiles, AttachUpToSixAndOpenThePanel) {
    const char* three[] = {"/d/a.docx", "/d/b.png", "/d/c.txt"};
    grid.on_drop_files(three, 3);
    ASSERT_EQ(grid.attachments.size(), 3u);
    EXPECT_EQ(grid.attachments[1].path, "/d/b.png");
    EXPECT_EQ(grid.attachments[1].name, "b.png");
    EXPECT_TRUE(grid.assist_panel_visible);

    grid.attachments.clear();
    const char* eight[] = {"1", "2", nullptr, "3", "4", "5", "6", "7", "8"};
    grid.on_drop_files(eight, 9);
    ASSERT_EQ(grid.attachments.size(), kMaxAttachments);
    EXPECT_EQ(grid.attachments.back().path, "6");

    grid.attachments.clear();
    grid.assist_panel_visible = false;
    grid.on_drop_files(nullptr, 4);  // nothing attached, the panel still opens
    EXPECT_TRUE(grid.attachments.empty());
    EXPECT_TRUE(grid.assist_panel_visible);
}

TEST_F(DroppedFiles, GoThroughTheAssistant) {
    static std::vector<std::string> attached;
    attached.clear();
    AssistantServices& services = assistant_services();
    const AssistantServices saved = services;
    services.add_attachment = [](CellGrid&, const std::string& path) { attached.push_back(path); };
    const char* files[] = {"/x/one.pdf", "/x/two.md"};
    grid.on_drop_files(files, 2);
    services = saved;
    EXPECT_EQ(attached, (std::vector<std::string>{"/x/one.pdf", "/x/two.md"}));
    EXPECT_TRUE(grid.attachments.empty());  // the assistant keeps its own list
}

}  // namespace
}  // namespace kestova::calc::test

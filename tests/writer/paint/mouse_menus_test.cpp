// Where a press goes (panel zones, comment markers, images, table cells, the text), the wheel over
// the conversation and the document, and the image, table and text menus, shown through a
// stand-in that records the entries and answers with a chosen id.
#include <map>

#include "editor_support.hpp"

namespace kestova::writer::test {
namespace {

struct MenuCall {
    std::vector<std::pair<std::string, uint32_t>> items;  // label, flags (ids below)
    std::vector<int32_t> ids;
    int32_t x = 0, y = 0;
};
std::vector<MenuCall> g_menus;
int32_t g_answer = 0;

int32_t stand_in_menu(kstv_ui_window*, const kstv_ui_menu_item* items, int32_t count, int32_t x, int32_t y) {
    MenuCall call;
    for (int32_t i = 0; i < count; ++i) {
        call.items.push_back({items[i].label != nullptr ? items[i].label : "", items[i].flags});
        call.ids.push_back(items[i].id);
    }
    call.x = x;
    call.y = y;
    g_menus.push_back(call);
    return g_answer;
}

class MouseMenusTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        g_menus.clear();
        g_answer = 0;
        editor.show_context_menu = &stand_in_menu;
        editor.window = reinterpret_cast<kstv_ui_window*>(&fake_window);  // menus need one; repaints to it are ignored
        set_text({"alpha beta", "gamma", "delta"});
        editor.line_boxes = {{0, 0, 10, 100, 0, 20, 10, 0}, {1, 0, 5, 100, 20, 20, 10, 0}, {2, 0, 5, 100, 40, 20, 10, 0}};
    }
    void TearDown() override { editor.window = nullptr; }
    void press(float x, float y, uint32_t flags = 0) {
        editor.on_mouse(KSTV_MOUSE_PRESS, static_cast<int32_t>(x), static_cast<int32_t>(y), flags);
    }
    void add_image(float inches) {
        TextEditor::ImageObject image;
        image.pixels = static_cast<uint32_t*>(std::calloc(4, 4));
        image.px_width = image.px_height = 2;
        image.width_in = inches;
        editor.images.push_back(image);
        editor.image_rects = {{300, 100, 50, 50, static_cast<int32_t>(editor.images.size()) - 1}};
    }
    int fake_window = 0;
};

TEST_F(MouseMenusTest, APressGoesToTheFirstThingUnderIt) {
    // Panel zones come first and keep the composer's focus unless they take it away.
    editor.ai_panel_visible = true;
    editor.composer_focused = true;
    editor.ai_hit_areas = {{90, 0, 200, 30, -4}};
    press(95, 5);
    ASSERT_EQ(editor.ai_messages.size(), 1u);
    EXPECT_EQ(editor.ai_messages[0].text, "El dictado por voz llega en una fase posterior.");
    EXPECT_TRUE(editor.composer_focused);
    EXPECT_EQ(editor.anchor_para, -1);  // the text under it was not touched
    editor.ai_hit_areas.clear();
    // A comment marker: that comment, caret at its paragraph's start, no selection.
    editor.comments = {{2, "Ana", "c", false, {}, {}}};
    editor.comment_rects = {{400, 40, 16, 11, 0}};
    press(405, 45);
    EXPECT_FALSE(editor.composer_focused);  // any other press takes the focus away
    EXPECT_EQ(editor.current_comment, 0);
    int32_t p = 0, o = 0;
    editor.caret(&p, &o);
    EXPECT_EQ(std::make_pair(p, o), std::make_pair(2, 0));
    // An image: selected; the next press elsewhere deselects it and goes on into the text.
    add_image(2);
    press(310, 110);
    EXPECT_EQ(editor.selected_image, 0);
    press(103, 25);
    EXPECT_EQ(editor.selected_image, -1);
    editor.caret(&p, &o);
    EXPECT_EQ(std::make_pair(p, o), std::make_pair(1, 3));
    // A table cell: that table and cell become current (clamped to the table).
    editor.tables.push_back({});
    editor.tables[0].rows = 2;
    editor.tables[0].cols = 2;
    editor.tables[0].cells = {"a", "bb", "c", "dddd"};
    editor.cell_boxes = {{500, 0, 40, 20, 0, 1, 1}};
    press(510, 5);
    EXPECT_EQ(editor.current_table, 0);
    EXPECT_EQ(std::make_pair(editor.current_row, editor.current_col), std::make_pair(1, 1));
    EXPECT_EQ(editor.cell_caret, 4);  // at the end of the cell's text
    press(103, 5);
    EXPECT_EQ(editor.current_table, -1);
}

TEST_F(MouseMenusTest, PanelZonesRunTheirActions) {
    editor.ai_panel_visible = true;
    editor.ai_menu_anchors[0] = 11;
    editor.ai_menu_anchors[1] = 22;
    editor.ai_menu_anchors[2] = 33;
    editor.ai_menu_anchors[3] = 44;
    const auto zone = [&](int32_t id) {
        editor.ai_hit_areas = {{0, 0, 10, 10, id}};
        press(5, 5);
    };
    g_answer = 2;
    zone(-3);
    EXPECT_EQ(editor.ai_mode, "Preguntar");
    ASSERT_EQ(g_menus.size(), 1u);
    EXPECT_EQ(std::make_pair(g_menus[0].x, g_menus[0].y), std::make_pair(11, 22));
    editor.ai_model_choice = "Otro";
    g_answer = 1;
    zone(-2);
    EXPECT_EQ(editor.ai_model_choice, "Nube (auto)");
    EXPECT_EQ(g_menus[1].items[1].second, KSTV_MENU_DISABLED);
    EXPECT_EQ(std::make_pair(g_menus[1].x, g_menus[1].y), std::make_pair(33, 44));
    zone(-5);
    EXPECT_TRUE(editor.composer_focused);
    editor.attachments = {{"/a", "a", "", false}, {"/b", "b", "", false}};
    zone(-101);
    ASSERT_EQ(editor.attachments.size(), 1u);
    EXPECT_EQ(editor.attachments[0].name, "a");
    zone(-105);  // no such attachment
    EXPECT_EQ(editor.attachments.size(), 1u);
    editor.ai_messages = {{true, "q"}, {false, "the answer"}};
    editor.set_caret(2, 5);
    zone(-7);
    EXPECT_EQ(editor.read_paragraph(2), "deltathe answer");
    std::vector<int32_t> ops;
    editor.services.run_text_op = [&](int32_t code) { ops.push_back(code); };
    zone(12);
    EXPECT_EQ(ops, (std::vector<int32_t>{12}));
    zone(-1);
    EXPECT_FALSE(editor.ai_panel_visible);
    EXPECT_FALSE(editor.composer_focused);
}

TEST_F(MouseMenusTest, TheWheelScrollsTheConversationOverThePanel) {
    editor.ai_panel_visible = true;
    editor.ai_panel_left = 900;
    editor.ai_scroll_max = 200;
    editor.ai_scroll = 200;
    editor.ui_scale = 2;
    editor.on_scroll(0, 1, 950, 300);
    EXPECT_FLOAT_EQ(editor.ai_scroll, 200 - 96);
    EXPECT_FALSE(editor.ai_follow);
    editor.on_scroll(0, -5, 950, 300);
    EXPECT_FLOAT_EQ(editor.ai_scroll, 200);
    EXPECT_TRUE(editor.ai_follow);
    EXPECT_EQ(editor.scroll_y, 0);
    // Left of the panel the document scrolls: one notch toward the user at 12 pt, scale 1.
    editor.ui_scale = 1;
    editor.content_height = 5000;
    editor.viewport_height = 800;
    editor.on_scroll(0, -1, 100, 300);
    EXPECT_NEAR(editor.scroll_y, 70.56, 1e-3);
    editor.on_scroll(0, 0, 100, 300);  // no vertical notches: nothing
    EXPECT_NEAR(editor.scroll_y, 70.56, 1e-3);
}

TEST_F(MouseMenusTest, TheImageMenuResizesWithinItsLimitsAndRemoves) {
    const struct {
        float inches;
        int32_t choice;
        float after;
    } cases[] = {{6, 101, 6.5f}, {4, 101, 5}, {0.55f, 102, 0.5f}, {2, 102, 1.6f}, {3, 0, 3}};
    for (const auto& c : cases) {
        editor.free_images();
        add_image(c.inches);
        g_answer = c.choice;
        editor.on_context_menu(310, 110);
        EXPECT_EQ(editor.selected_image, 0);
        EXPECT_NEAR(editor.images[0].width_in, c.after, 1e-5) << c.inches << " " << c.choice;
    }
    const auto& labels = g_menus.back().items;
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].first, "Mas grande");
    EXPECT_EQ(labels[2].second, KSTV_MENU_SEPARATOR);
    editor.language_mode = 2;
    g_answer = 100;
    editor.on_context_menu(310, 110);
    EXPECT_EQ(g_menus.back().items[3].first, "Remove image");
    EXPECT_TRUE(editor.images.empty());
    EXPECT_EQ(editor.selected_image, -1);
}

TEST_F(MouseMenusTest, TheTableMenuActsAtTheClickedCell) {
    editor.tables.push_back({});
    editor.tables[0].rows = 3;
    editor.tables[0].cols = 3;
    editor.tables[0].cells.assign(9, "");
    editor.tables[0].cells[7] = "x";  // row 2, column 1
    editor.cell_boxes = {{500, 0, 40, 20, 0, 2, 1}};
    editor.mark_saved();
    g_answer = 204;  // insert column right
    editor.on_context_menu(510, 5);
    EXPECT_EQ(editor.current_table, 0);
    EXPECT_EQ(editor.tables[0].cols, 4);
    EXPECT_EQ(editor.tables[0].text(2, 1), "x");
    EXPECT_EQ(editor.tables[0].text(2, 2), "");  // the new column right of the clicked cell
    EXPECT_TRUE(editor.is_modified());           // a table edit is unsaved work
    ASSERT_EQ(g_menus.back().items.size(), 19u);
    EXPECT_EQ(g_menus.back().items[0].first, "Insertar fila arriba");
    EXPECT_EQ(g_menus.back().ids[18], 216);
    g_answer = 0;  // closed without a choice
    editor.on_context_menu(510, 5);
    EXPECT_EQ(editor.tables[0].cols, 4);
}

TEST_F(MouseMenusTest, TheTextMenuSelectsTheWordUnderTheClickAndTakesItsLabels) {
    editor.ui_strings = {{"copy", "Copy"}, {"bold", ""}};
    g_answer = 10;
    editor.on_context_menu(107, 5);  // in "beta", no selection yet
    EXPECT_EQ(editor.selection_text(), "beta");
    const MenuCall& menu = g_menus.back();
    ASSERT_EQ(menu.items.size(), 12u);
    EXPECT_EQ(menu.items[1].first, "Copy");        // from the UI-string file
    EXPECT_EQ(menu.items[0].first, "Cortar");      // missing: the built-in label
    EXPECT_EQ(menu.items[4].first, "Negrita");     // empty: the built-in label
    EXPECT_EQ(menu.items[0].second, 0u);           // enabled: a word was selected
    EXPECT_EQ(flags_at(0, 6), records::kBold);     // the choice made it bold
    EXPECT_EQ(flags_at(0, 0), 0u);
    // Over a blank line end with nothing to select, Cut and Copy are disabled.
    editor.anchor_para = -1;
    g_answer = 0;
    editor.line_boxes = {{0, 0, 0, 100, 0, 20, 10, 0}};
    editor.do_erase(0, 0, 10);
    editor.on_context_menu(140, 5);
    EXPECT_EQ(g_menus.back().items[0].second, KSTV_MENU_DISABLED);
    EXPECT_EQ(g_menus.back().items[1].second, KSTV_MENU_DISABLED);
    // Select All from the menu.
    g_answer = 20;
    editor.on_context_menu(140, 5);
    EXPECT_EQ(editor.selection_text(), "\ngamma\ndelta");
    // Without a window there is no menu.
    editor.window = nullptr;
    const size_t shown = g_menus.size();
    editor.on_context_menu(140, 5);
    EXPECT_EQ(g_menus.size(), shown);
}

}  // namespace
}  // namespace kestova::writer::test

// The ribbon's side of the window's mouse handling: moves, leaves and presses.
#include <gtest/gtest.h>

#include "ribbon/ribbon_input.hpp"
#include "ribbon_support.hpp"

namespace {

using namespace kstv::test;
using Outcome = ui::RibbonPress::Outcome;

struct Point {
    int32_t x, y;
};
// Hit tests leave out the right and bottom edges, so the rounded-down midpoint still lies inside a
// rectangle of at least one pixel. The rectangles are filled in by painting, so take a centre only
// after paint().
Point centre(const ui::RibbonRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Each case paints first and presses afterwards, because a press is answered from the tab spans
// and rectangles that the last paint recorded in the ribbon.
class RibbonInput : public ::testing::Test {
protected:
    // The word-processor sample painted as a window of the given width would paint it.
    void paint(int32_t width) {
        // Kept so that press() passes the same width the layout was made for. A case that changes
        // it afterwards imitates a resize that has not been painted.
        width_ = width;
        paint_ribbon(ribbon, ui::light_theme(), width, 130);
    }
    // With callback false the press behaves as in a window that has no command callback.
    ui::RibbonPress press(Point p, bool callback = true) { return ui::ribbon_press(ribbon, p.x, p.y, width_, 1.0f, callback); }
    // Four pixels inside the tab's left edge, at a height within the 34-pixel tab strip of scale
    // 1.
    Point tab(int i) const { return {ribbon.tab_spans[static_cast<std::size_t>(i)].first + 4, 12}; }

    ui::Ribbon ribbon = sample(ui::SampleVariant::word_processor);
    int32_t width_ = 0;
};

TEST_F(RibbonInput, PressOnATabSwitchesWithoutACommand) {
    paint(1600);
    // The sample must start on tab 1, or the press on tab 2 would not be a change.
    ASSERT_EQ(ribbon.active_tab, 1);
    const ui::RibbonPress other = press(tab(2));
    EXPECT_EQ(other.outcome, Outcome::handled);
    EXPECT_TRUE(other.repaint);
    EXPECT_TRUE(other.command.empty());
    EXPECT_EQ(ribbon.active_tab, 2);
    // The tab is already active, so the press is consumed but asks for no repaint.
    const ui::RibbonPress same = press(tab(2));
    EXPECT_EQ(same.outcome, Outcome::handled);
    EXPECT_FALSE(same.repaint);
    EXPECT_EQ(ribbon.active_tab, 2);
    // A tab is the ribbon's own business: no command callback needed.
    EXPECT_EQ(press(tab(0), false).outcome, Outcome::handled);
    EXPECT_EQ(ribbon.active_tab, 0);
}

TEST_F(RibbonInput, PressOnItemsNeedsACommandCallback) {
    paint(1600);
    const Point paste = centre(item_of(ribbon, 0, 0).rect);
    const ui::RibbonPress hit = press(paste);
    EXPECT_EQ(hit.outcome, Outcome::command);
    EXPECT_EQ(hit.command, "edit.paste");
    EXPECT_EQ(press(paste, false).outcome, Outcome::not_handled);
    const ui::RibbonRect launcher = ribbon.tab_groups[1][1].launcher_rect;
    EXPECT_EQ(press(centre(launcher)).command, "font.dialog");
    // Groups start 11 pixels in, or about 6 when compressed, so x = 5 falls in the padding before
    // the first one.
    EXPECT_EQ(press({5, 60}).outcome, Outcome::not_handled);     // band, nothing clickable
    EXPECT_EQ(press({800, 300}).outcome, Outcome::not_handled);  // content area
}

TEST_F(RibbonInput, CornerButtonComesFirst) {
    // Set before painting, since the paint records corner_rect.
    ribbon.corner_label = "IA";
    ribbon.corner_command = "ai.panel";
    paint(520);  // the tabs reach under the corner button
    const Point corner = centre(ribbon.corner_rect);
    // Proves that a tab really lies under this point; otherwise the next check would say nothing
    // about which one comes first.
    ASSERT_GE(ribbon.hit_tab(corner.x, corner.y, 520, 1.0f), 0);
    EXPECT_EQ(press(corner).command, "ai.panel");
    // Without a command callback the press reaches the tab below it.
    EXPECT_EQ(press(corner, false).outcome, Outcome::handled);
}

TEST_F(RibbonInput, CollapsedGroupOpensItsMenuAtItsAnchor) {
    paint(600);
    // Searched by group number because the list holds collapsed groups only: at this width they
    // are 1 to 4, so group 3 sits at index 2.
    const auto button = std::find_if(ribbon.collapsed_buttons.begin(), ribbon.collapsed_buttons.end(),
                                     [](const ui::CollapsedButton& b) { return b.group == 3; });
    ASSERT_NE(button, ribbon.collapsed_buttons.end());
    const ui::RibbonPress menu = press(centre(button->rect));
    ASSERT_EQ(menu.outcome, Outcome::menu);
    EXPECT_EQ(menu.group, 3);
    std::vector<std::string> labels;
    for (const auto& e : menu.menu) labels.push_back(e.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Normal", "Sin espaciado", "Titulo 1", "Titulo 2"}));
    EXPECT_EQ(menu.menu_x, button->rect.left);
    EXPECT_EQ(menu.menu_y, button->rect.bottom);
    // Down, Down, Return in the popup answers id 2.
    EXPECT_EQ(ui::menu_command(menu, 2), "style.nospacing");
    // Ids count from 1, so id 2 is the second entry. With four entries, 0 and 5 are both out of
    // range and give an empty command.
    EXPECT_EQ(ui::menu_command(menu, 0), "");
    EXPECT_EQ(ui::menu_command(menu, 5), "");
    EXPECT_EQ(press(centre(button->rect), false).outcome, Outcome::not_handled);
}

TEST_F(RibbonInput, CollapsedGroupWithoutCommandsIsHandledSilently) {
    ribbon.set_tabs({"A"}, 0);
    ribbon.add_group(0, "Blind group with a long caption");
    // Eight 22-pixel buttons make the content wider than a collapsed button, which is at most 118
    // pixels; a narrower group would not collapse. Having neither command nor label, they add
    // nothing to the menu.
    for (int i = 0; i < 8; ++i) ribbon.add_item(0, 0, item().icon(5));
    paint(60);
    ASSERT_EQ(ribbon.collapsed_buttons.size(), 1u);
    const ui::RibbonPress p = press(centre(ribbon.collapsed_buttons[0].rect));
    EXPECT_EQ(p.outcome, Outcome::handled);
    EXPECT_TRUE(p.menu.empty());
}

TEST_F(RibbonInput, StaleLayoutOnlyAnswersFromTheBody) {
    paint(1600);
    const Point paste = centre(item_of(ribbon, 0, 0).rect);
    // Tab hits compare this width with the painted 1600 and fail, while body hits use the recorded
    // rectangles without checking the size.
    width_ = 1500;  // resized, not painted yet
    EXPECT_EQ(press(tab(2)).outcome, Outcome::not_handled);
    EXPECT_EQ(ribbon.active_tab, 1);
    EXPECT_EQ(press(paste).command, "edit.paste");
}

TEST_F(RibbonInput, MovesAndLeavesAskForRepaintsOnlyOnChange) {
    paint(1600);
    const Point bold = centre(item_of(ribbon, 1, 6).rect);
    // The steps run in order and each starts from the hover state the previous one left. Moving
    // from tab 3 to the button clears one hover and sets the other, in a single repaint.
    struct Step { const char* what; Point at; bool repaint; int32_t hover_tab; bool item; } steps[] = {
        {"onto tab 3", tab(3), true, 3, false},
        {"within tab 3", {tab(3).x + 2, 14}, false, 3, false},
        {"onto a button", bold, true, -1, true},
        {"within the button", {bold.x + 1, bold.y}, false, -1, true},
        {"off the band", {800, 400}, true, -1, false},
        {"still off", {810, 400}, false, -1, false},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(ui::ribbon_mouse_move(ribbon, s.at.x, s.at.y, 1600, 1.0f), s.repaint) << s.what;
        EXPECT_EQ(ribbon.hover_tab, s.hover_tab) << s.what;
        EXPECT_EQ(ribbon.has_hovered_item, s.item) << s.what;
    }
    // The last step left nothing hovered, so leaving changes nothing. The two leaves below start
    // from a hovered tab and from a hovered item, which are separate states.
    EXPECT_FALSE(ui::ribbon_mouse_leave(ribbon));
    ui::ribbon_mouse_move(ribbon, tab(2).x, tab(2).y, 1600, 1.0f);
    EXPECT_TRUE(ui::ribbon_mouse_leave(ribbon));
    ui::ribbon_mouse_move(ribbon, bold.x, bold.y, 1600, 1.0f);
    EXPECT_TRUE(ui::ribbon_mouse_leave(ribbon));
    EXPECT_EQ(ribbon.hover_tab, -1);
    EXPECT_FALSE(ribbon.has_hovered_item);
}

}  // namespace

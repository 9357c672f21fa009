// The ribbon record: tabs, active tab, groups, items, hover state and band height.
#include <gtest/gtest.h>

#include "ribbon_support.hpp"

namespace {

using namespace kstv::test;
using ui::Ribbon;
using ui::RibbonItem;

// An n of 0 gives an empty list, which the clamping cases use to build a ribbon without tabs.
std::vector<std::string> captions(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("Tab " + std::to_string(i));
    return out;
}

TEST(RibbonRecord, SetTabsClampsTheInitialTab) {
    // Too large an index falls back to the last tab (12 of 8 gives 7) and a negative one to 0.
    // With no tabs the result is 0 as well, so active_tab alone does not prove that a tab exists.
    struct Case { int tabs, initial, active; } cases[] = {
        {8, 1, 1}, {8, 12, 7}, {8, -1, 0}, {0, 5, 0}, {1, 0, 0}, {3, 2, 2},
    };
    for (const auto& c : cases) {
        Ribbon r;
        r.set_tabs(captions(c.tabs), c.initial);
        EXPECT_EQ(r.active_tab, c.active) << c.tabs << " tabs, initial " << c.initial;
        EXPECT_EQ(r.tab_groups.size(), static_cast<std::size_t>(c.tabs));
        EXPECT_EQ(r.layout_width, -1);
    }
}

TEST(RibbonRecord, SetTabsEmptiesEveryGroupAndResetsHover) {
    Ribbon r;
    r.set_tabs(captions(3), 1);
    ASSERT_EQ(r.add_group(1, "G"), 0);
    ASSERT_TRUE(r.add_item(1, 0, ui::RibbonItem(item().command("a.b"))));
    // State is written straight into the fields, with values other than those a reset leaves, so
    // that each check after the second set_tabs can fail. The hovered identity is tab 1, group 0,
    // item 0, the item added above, stamped with the current generation.
    r.hover_tab = 2;
    r.has_hovered_item = true;
    r.hovered_item = {1, 0, 0, r.generation()};
    r.collapsed_buttons.push_back({0, {1, 2, 3, 4}});
    r.layout_width = 500;
    r.corner_label = "IA";

    // Same captions and same initial tab: the reset must not depend on the tabs having changed.
    r.set_tabs(captions(3), 1);
    for (const auto& groups : r.tab_groups) EXPECT_TRUE(groups.empty());
    EXPECT_EQ(r.hover_tab, -1);
    // The result tells whether there was a hover to drop; false means set_tabs had already dropped
    // it.
    EXPECT_FALSE(r.clear_hovered_item());
    EXPECT_TRUE(r.collapsed_buttons.empty());
    EXPECT_EQ(r.layout_width, -1);
    EXPECT_EQ(r.corner_label, "IA");  // the corner button is not touched
}

TEST(RibbonRecord, SetActiveTabClampsAndKeepsTheHover) {
    struct Case { int tabs, requested, active; } cases[] = {{7, 99, 6}, {7, -3, 0}, {7, 4, 4}, {0, 3, 0}};
    for (const auto& c : cases) {
        Ribbon r;
        r.set_tabs(captions(c.tabs), 0);
        if (c.tabs > 0) {
            r.add_group(0, "G");
            r.add_item(0, 0, ui::RibbonItem(item().command("x")));
            r.set_hover_tab(0);
            r.has_hovered_item = true;
            r.hovered_item = {0, 0, 0, r.generation()};
        }
        // For -3 and for the ribbon without tabs the active tab is 0 before and after the call, so
        // this entry must go even when the tab does not change.
        r.collapsed_buttons.push_back({0, {}});
        r.set_active_tab(c.requested);
        EXPECT_EQ(r.active_tab, c.active) << c.requested;
        EXPECT_TRUE(r.collapsed_buttons.empty());
        if (c.tabs > 0) {
            EXPECT_EQ(r.hover_tab, 0);
            EXPECT_TRUE(r.has_hovered_item);
        }
    }
}

TEST(RibbonRecord, ItemsAndGroupsOnlyLandAtValidIndices) {
    Ribbon r;
    r.set_tabs(captions(2), 0);
    EXPECT_EQ(r.add_group(0, "A"), 0);
    EXPECT_EQ(r.add_group(0, "B"), 1);
    EXPECT_EQ(r.add_group(2, "C"), -1);
    EXPECT_EQ(r.add_group(-1, "C"), -1);
    const RibbonItem cut = item().command("edit.cut");
    // Tab 1 exists but has no group, so {1, 0} is refused just like an index out of range.
    struct Case { int tab, group; bool added; } cases[] = {
        {0, 0, true}, {0, 1, true}, {0, 2, false}, {0, -1, false}, {1, 0, false}, {2, 0, false}, {-1, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.add_item(c.tab, c.group, cut), c.added) << c.tab << "/" << c.group;
    // Exactly one item in each group shows that the refused calls did not land in a neighbouring
    // group.
    EXPECT_EQ(r.tab_groups[0][0].items.size(), 1u);
    EXPECT_EQ(r.tab_groups[0][1].items.size(), 1u);
    EXPECT_TRUE(r.set_group_launcher(0, 1, "x.dialog"));
    EXPECT_FALSE(r.set_group_launcher(1, 0, "x.dialog"));
    // An empty command is accepted and removes the launcher; the result only says whether the
    // group was found.
    EXPECT_TRUE(r.set_group_launcher(0, 1, ""));
    EXPECT_TRUE(r.tab_groups[0][1].launcher_command.empty());
}

TEST(RibbonRecord, HoverTabTakesMinusOneOrAValidTab) {
    Ribbon r;
    r.set_tabs(captions(3), 0);
    // The cases share one ribbon, so their order matters: a refused value leaves the previous one
    // in place. 100 keeps the 0 stored just before it, where clamping as in set_active_tab would
    // give 2, and -2 does not count as "no tab".
    struct Case { int in, stored; } cases[] = {{2, 2}, {3, 2}, {-2, 2}, {-1, -1}, {0, 0}, {100, 0}};
    for (const auto& c : cases) {
        r.set_hover_tab(c.in);
        EXPECT_EQ(r.hover_tab, c.stored) << c.in;
    }
}

TEST(RibbonRecord, HoveredItemSurvivesItemsAddedLater) {
    // The identity is positional, so growing the item list (which moves the items) keeps it
    // pointing at the same item without touching freed memory.
    Ribbon r;
    r.set_tabs(captions(1), 0);
    r.add_group(0, "G");
    r.add_item(0, 0, ui::RibbonItem(item().command("first")));
    // No layout runs here, so the item gets its rectangle by hand; the point (5, 5) lies inside
    // it.
    r.tab_groups[0][0].items[0].rect = {0, 0, 10, 10};
    EXPECT_TRUE(r.update_hovered_item(5, 5));
    for (int i = 0; i < 100; ++i) r.add_item(0, 0, ui::RibbonItem(item().command("more")));
    EXPECT_TRUE(r.is_hovered(0, 0));
    EXPECT_FALSE(r.is_hovered(0, 1));
    // False means that the hover did not change: the same point still finds the first item.
    EXPECT_FALSE(r.update_hovered_item(5, 5));
    EXPECT_TRUE(r.clear_hovered_item());
    EXPECT_FALSE(r.clear_hovered_item());
}

TEST(RibbonRecord, BandHeightIsTruncated) {
    // The height is 118 times the scale with the fraction cut off: 1.2 gives 141.6 and so 141, 0.6
    // gives 70.8 and so 70. Rounding to nearest would give 142 and 71.
    struct Case { float scale; int height; } cases[] = {{1.0f, 118}, {1.2f, 141}, {1.25f, 147}, {1.5f, 177}, {0.6f, 70}};
    for (const auto& c : cases) EXPECT_EQ(Ribbon::height(c.scale), c.height) << c.scale;
}

TEST(RibbonTheme, RecordsHoldTheirValues) {
    const ui::Theme& dark = ui::dark_theme();
    const ui::Theme& light = ui::light_theme();
    EXPECT_EQ(dark.window_background, 0xFF1E1E1Eu);
    EXPECT_EQ(dark.tab_strip_background, 0xFF252526u);
    EXPECT_EQ(light.window_background, 0xFFFAFAFAu);
    EXPECT_EQ(light.tab_strip_background, 0xFFF3F3F3u);
    EXPECT_EQ(dark.accent, 0xFF0E76FFu);
    EXPECT_EQ(light.accent, 0xFF0E76FFu);
    EXPECT_EQ(dark.accent_translucent, 0x4D0E76FFu);
    EXPECT_EQ(light.border, 0xFFE1E1E1u);
    EXPECT_EQ(dark.tab_padding_x, 14);
    EXPECT_EQ(dark.tab_padding_top, 8);
    EXPECT_EQ(dark.tab_indicator_height, 2);
    EXPECT_FLOAT_EQ(light.font_size, 12.0f);
    EXPECT_FLOAT_EQ(light.large_font_size, 13.0f);
    // Addresses are compared, so theme_for has to return the shared record itself and not an equal
    // copy.
    EXPECT_EQ(&ui::theme_for(true), &dark);
    EXPECT_EQ(&ui::theme_for(false), &light);
}

}  // namespace

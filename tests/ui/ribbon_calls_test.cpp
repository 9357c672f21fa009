// The kstv_ui_ribbon_* calls on stand-in windows: results, effects, repaints, unknown windows.
#include <gtest/gtest.h>

#include <cstring>

#include "ribbon_support.hpp"

namespace {

using namespace kstv::test;
using ui::RibbonItemKind;

// Tests pass a smaller count to use just the first few captions.
const char* const kEight[] = {"Archivo", "Inicio", "Insertar", "Diseno", "Disposicion", "Referencias", "Revisar", "Vista"};

// A handle with no window behind it. Calls must look it up by value and not read through it, or
// they would fault instead of reporting KSTV_ERR_NOT_FOUND.
kstv_ui_window* unknown() { return reinterpret_cast<kstv_ui_window*>(static_cast<uintptr_t>(0x1234)); }

TEST(RibbonCalls, AttachSetsTabsAndClampsTheInitialTab) {
    // The initial tab is clamped into 0..count-1 and is no error: with 8 tabs, 12 becomes 7 and -1
    // becomes 0.
    struct Case { int32_t count, initial, active; } cases[] = {{8, 1, 1}, {8, 12, 7}, {8, -1, 0}, {1, 0, 0}};
    for (const auto& c : cases) {
        FakeRibbonWindow w;
        EXPECT_EQ(kstv_ui_attach_ribbon(w.handle(), kEight, c.count, c.initial, nullptr), KSTV_OK);
        EXPECT_EQ(kstv_ui_get_active_tab(w.handle()), c.active) << c.initial;
        EXPECT_EQ(w.ribbon.tab_captions.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(w.invalidations, 1);
    }
    FakeRibbonWindow w;
    // Null captions are accepted when the count is 0. The initial tab 3 has nothing to point at
    // and the active tab reads 0, not the -1 that stands for an unknown window.
    EXPECT_EQ(kstv_ui_attach_ribbon(w.handle(), nullptr, 0, 3, nullptr), KSTV_OK);
    EXPECT_TRUE(w.ribbon.tab_captions.empty());
    EXPECT_EQ(kstv_ui_get_active_tab(w.handle()), 0);
}

TEST(RibbonCalls, AttachRejectsBadArgumentsIntoAGivenRecordOnly) {
    FakeRibbonWindow w;
    // One bad argument per row: a null window, a negative count, and null captions with a positive
    // count.
    struct Case { kstv_ui_window* window; const char* const* captions; int32_t count; } cases[] = {
        {nullptr, kEight, 8}, {w.handle(), kEight, -1}, {w.handle(), nullptr, 3},
    };
    for (const auto& c : cases) {
        kstv_error err{};
        EXPECT_EQ(kstv_ui_attach_ribbon(c.window, c.captions, c.count, 0, &err), KSTV_ERR_INVALID_ARG);
        EXPECT_EQ(err.code, KSTV_ERR_INVALID_ARG);
        EXPECT_STREQ(err.message, "invalid ribbon args");
        // The record is optional; without one the same code is returned and nothing is written.
        EXPECT_EQ(kstv_ui_attach_ribbon(c.window, c.captions, c.count, 0, nullptr), KSTV_ERR_INVALID_ARG);
    }
    // A rejected attach must not cause a repaint.
    EXPECT_EQ(w.invalidations, 0);

    // Success and an unknown window leave the record as the caller passed it.
    kstv_error err{};
    // Marker values, so that any write to the record shows up. A caller can't rely on the record
    // after KSTV_ERR_NOT_FOUND and has to look at the returned code.
    err.code = 77;
    std::strcpy(err.message, "untouched");
    EXPECT_EQ(kstv_ui_attach_ribbon(w.handle(), kEight, 8, 0, &err), KSTV_OK);
    EXPECT_EQ(kstv_ui_attach_ribbon(unknown(), kEight, 8, 0, &err), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(err.code, 77);
    EXPECT_STREQ(err.message, "untouched");
}

TEST(RibbonCalls, NullCaptionsAreEmptyAndAttachingAgainEmptiesGroups) {
    FakeRibbonWindow w;
    const char* const caps[] = {"A", nullptr, "C"};
    ASSERT_EQ(kstv_ui_attach_ribbon(w.handle(), caps, 3, 1, nullptr), KSTV_OK);
    // A null caption keeps its place as an empty tab, so later tabs keep their indices and "C" is
    // still tab 2.
    EXPECT_EQ(w.ribbon.tab_captions[1], "");
    EXPECT_EQ(kstv_ui_ribbon_add_group(w.handle(), 1, "G"), 0);
    // Group indices count from 0 within each tab, so the first group of tab 2 is 0 although tab 1
    // already has one.
    EXPECT_EQ(kstv_ui_ribbon_add_group(w.handle(), 2, "G"), 0);
    // Attaching replaces the whole ribbon content: even with identical captions, groups have to be
    // added again.
    ASSERT_EQ(kstv_ui_attach_ribbon(w.handle(), caps, 3, 1, nullptr), KSTV_OK);
    for (const auto& groups : w.ribbon.tab_groups) EXPECT_TRUE(groups.empty());
}

TEST(RibbonCalls, GroupsAndActiveTab) {
    FakeRibbonWindow w;
    ASSERT_EQ(kstv_ui_attach_ribbon(w.handle(), kEight, 8, 1, nullptr), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_add_group(w.handle(), 1, "A"), 0);
    // The result is the new group's index in its tab, which later calls pass back. A null caption
    // is stored as empty and still takes an index.
    EXPECT_EQ(kstv_ui_ribbon_add_group(w.handle(), 1, nullptr), 1);
    EXPECT_EQ(kstv_ui_ribbon_add_group(w.handle(), 1, "C"), 2);
    // Tab 8 is one past the last of 0..7. Adding a group reports a bad tab as -1, where setting
    // the active tab clamps.
    EXPECT_EQ(kstv_ui_ribbon_add_group(w.handle(), 8, "X"), -1);
    EXPECT_EQ(kstv_ui_ribbon_add_group(w.handle(), -1, "X"), -1);
    EXPECT_EQ(w.ribbon.tab_groups[1][1].caption, "");

    FakeRibbonWindow seven;
    ASSERT_EQ(kstv_ui_attach_ribbon(seven.handle(), kEight, 7, 0, nullptr), KSTV_OK);
    // With seven tabs the last index is 6, so 99 ends up there and -3 ends up at 0; both calls
    // report success.
    EXPECT_EQ(kstv_ui_set_active_tab(seven.handle(), 99), KSTV_OK);
    EXPECT_EQ(kstv_ui_get_active_tab(seven.handle()), 6);
    EXPECT_EQ(kstv_ui_set_active_tab(seven.handle(), -3), KSTV_OK);
    EXPECT_EQ(kstv_ui_get_active_tab(seven.handle()), 0);
    EXPECT_EQ(seven.invalidations, 3);  // attach and both tab changes
}

TEST(RibbonCalls, EachAddCallBuildsItsItem) {
    FakeRibbonWindow w;
    ASSERT_EQ(kstv_ui_attach_ribbon(w.handle(), kEight, 2, 0, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_ui_ribbon_add_group(w.handle(), 0, "G"), 0);
    kstv_ui_window* h = w.handle();
    // The icon is kept in 16 bits, so 65537 is stored as 65537 - 65536 = 1. The dropdown flag 5 is
    // stored as 1.
    EXPECT_EQ(kstv_ui_ribbon_add_big_button(h, 0, 0, "edit.paste", 65537, "Pegar", 54, 5), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_add_big_button_named(h, 0, 0, "x.big", "bold", nullptr, 0, 0), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_add_icon_button(h, 0, 0, "font.bold", 5, 1, 0), KSTV_OK);
    // A null command is stored as empty, and row 7 is kept as given without clamping.
    EXPECT_EQ(kstv_ui_ribbon_add_icon_button_named(h, 0, 0, nullptr, "italic", 7, 1), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_add_button(h, 0, 0, "text.only", "Only text"), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_add_combo(h, 0, 0, "font.family", "Aptos", 96, 1), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_add_stylebox(h, 0, 0, "style.normal", "Normal", 86), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_add_separator(h, 0, 0), KSTV_OK);
    const auto& items = w.ribbon.tab_groups[0][0].items;
    // Must stop the test on a mismatch, because the loop below indexes the expected table by the
    // number of items.
    ASSERT_EQ(items.size(), 8u);

    struct Expect {
        // Holds the stored form, not the arguments: nulls have become empty strings and numbers
        // are already narrowed. A combo keeps its caption in text, while a style box keeps it in
        // label.
        RibbonItemKind kind; uint16_t icon; const char* icon_name; const char* command; const char* label;
        const char* text; int32_t row, width; uint8_t dropdown;
    } expected[] = {
        {RibbonItemKind::big_button, 1, "", "edit.paste", "Pegar", "", 0, 54, 1},
        {RibbonItemKind::big_button, 0, "bold", "x.big", "", "", 0, 0, 0},
        {RibbonItemKind::small_button, 5, "", "font.bold", "", "", 1, 0, 0},
        {RibbonItemKind::small_button, 0, "italic", "", "", "", 7, 0, 1},
        {RibbonItemKind::small_button, 0, "", "text.only", "Only text", "", 0, 0, 0},
        {RibbonItemKind::combo, 0, "", "font.family", "", "Aptos", 1, 96, 1},
        {RibbonItemKind::style_box, 0, "", "style.normal", "Normal", "", 0, 86, 0},
        {RibbonItemKind::separator, 0, "", "", "", "", 0, 0, 0},
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& e = expected[i];
        const auto& it = items[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(it.kind, e.kind);
        EXPECT_EQ(it.icon, e.icon);
        EXPECT_EQ(it.icon_name, e.icon_name);
        EXPECT_EQ(it.command, e.command);
        EXPECT_EQ(it.label, e.label);
        EXPECT_EQ(it.text, e.text);
        EXPECT_EQ(it.row, e.row);
        EXPECT_EQ(it.width, e.width);
        EXPECT_EQ(it.dropdown, e.dropdown);
        // Adding an item does not position it; its rectangle keeps the default value.
        EXPECT_EQ(it.rect, ui::RibbonRect{});
    }
    // Only attach, set active tab and add button repaint.
    EXPECT_EQ(w.invalidations, 2);
}

TEST(RibbonCalls, OutOfRangeIndicesChangeNothingAndAnswerZero) {
    FakeRibbonWindow w;
    ASSERT_EQ(kstv_ui_attach_ribbon(w.handle(), kEight, 2, 0, nullptr), KSTV_OK);
    kstv_ui_ribbon_add_group(w.handle(), 0, "A");
    kstv_ui_ribbon_add_group(w.handle(), 0, "B");
    kstv_ui_window* h = w.handle();
    // Tab 0 has groups 0 and 1, and tab 1 has none. The rows cover a group far past the end, one
    // past the end and negative, a valid tab without groups, and a tab on either side of the
    // range.
    struct Case { int32_t tab, group; } cases[] = {{0, 5}, {0, 2}, {0, -1}, {1, 0}, {2, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // KSTV_OK does not prove that an item was added. A caller has to check the index it got
        // from kstv_ui_ribbon_add_group, because a stale or -1 index is ignored silently here.
        EXPECT_EQ(kstv_ui_ribbon_add_icon_button(h, c.tab, c.group, "a", 1, 0, 0), KSTV_OK);
        EXPECT_EQ(kstv_ui_ribbon_add_big_button(h, c.tab, c.group, "a", 1, "A", 0, 0), KSTV_OK);
        EXPECT_EQ(kstv_ui_ribbon_add_combo(h, c.tab, c.group, "a", "t", 0, 0), KSTV_OK);
        EXPECT_EQ(kstv_ui_ribbon_add_stylebox(h, c.tab, c.group, "a", "A", 0), KSTV_OK);
        EXPECT_EQ(kstv_ui_ribbon_add_separator(h, c.tab, c.group), KSTV_OK);
        EXPECT_EQ(kstv_ui_ribbon_add_button(h, c.tab, c.group, "a", "A"), KSTV_OK);
        EXPECT_EQ(kstv_ui_ribbon_set_group_launcher(h, c.tab, c.group, "x"), KSTV_OK);
    }
    // Both real groups must stay empty, which shows that a bad index is dropped and not clamped to
    // a neighbouring group.
    for (const auto& g : w.ribbon.tab_groups[0]) {
        EXPECT_TRUE(g.items.empty());
        EXPECT_TRUE(g.launcher_command.empty());
    }
}

TEST(RibbonCalls, LauncherAndCornerButton) {
    FakeRibbonWindow w;
    ASSERT_EQ(kstv_ui_attach_ribbon(w.handle(), kEight, 2, 0, nullptr), KSTV_OK);
    kstv_ui_ribbon_add_group(w.handle(), 0, "A");
    EXPECT_EQ(kstv_ui_ribbon_set_group_launcher(w.handle(), 0, 0, "font.dialog"), KSTV_OK);
    EXPECT_EQ(w.ribbon.tab_groups[0][0].launcher_command, "font.dialog");
    // A second call replaces the command, as a group holds just one.
    EXPECT_EQ(kstv_ui_ribbon_set_group_launcher(w.handle(), 0, 0, "par.dialog"), KSTV_OK);
    EXPECT_EQ(w.ribbon.tab_groups[0][0].launcher_command, "par.dialog");
    EXPECT_EQ(kstv_ui_ribbon_set_group_launcher(w.handle(), 0, 0, ""), KSTV_OK);
    EXPECT_TRUE(w.ribbon.tab_groups[0][0].launcher_command.empty());
    // Sets a command again so that the null in the next call has something to clear; null and the
    // empty string both remove the launcher.
    EXPECT_EQ(kstv_ui_ribbon_set_group_launcher(w.handle(), 0, 0, "x"), KSTV_OK);
    EXPECT_EQ(kstv_ui_ribbon_set_group_launcher(w.handle(), 0, 0, nullptr), KSTV_OK);
    EXPECT_TRUE(w.ribbon.tab_groups[0][0].launcher_command.empty());

    EXPECT_EQ(kstv_ui_ribbon_set_corner_button(w.handle(), "IA", "ai.panel"), KSTV_OK);
    EXPECT_EQ(w.ribbon.corner_label, "IA");
    EXPECT_EQ(w.ribbon.corner_command, "ai.panel");
    EXPECT_EQ(kstv_ui_ribbon_set_corner_button(w.handle(), nullptr, nullptr), KSTV_OK);
    EXPECT_TRUE(w.ribbon.corner_label.empty());
    // The single repaint is from attach. Launcher and corner button changes do not repaint by
    // themselves.
    EXPECT_EQ(w.invalidations, 1);
}

TEST(RibbonCalls, UnknownWindowsAndNullButtonTexts) {
    kstv_ui_window* h = unknown();
    EXPECT_EQ(kstv_ui_attach_ribbon(h, kEight, 8, 0, nullptr), KSTV_ERR_NOT_FOUND);
    // Calls that return an index answer -1 for an unknown window, while those that return a status
    // answer KSTV_ERR_NOT_FOUND.
    EXPECT_EQ(kstv_ui_get_active_tab(h), -1);
    EXPECT_EQ(kstv_ui_get_active_tab(nullptr), -1);
    EXPECT_EQ(kstv_ui_set_active_tab(h, 0), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_add_group(h, 0, "G"), -1);
    EXPECT_EQ(kstv_ui_ribbon_add_big_button(h, 0, 0, "a", 1, "A", 0, 0), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_add_big_button_named(h, 0, 0, "a", "n", "A", 0, 0), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_add_icon_button(h, 0, 0, "a", 1, 0, 0), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_add_icon_button_named(h, 0, 0, "a", "n", 0, 0), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_add_button(h, 0, 0, "a", "A"), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_add_combo(h, 0, 0, "a", "t", 0, 0), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_add_stylebox(h, 0, 0, "a", "A", 0), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_add_separator(h, 0, 0), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_set_group_launcher(h, 0, 0, "x"), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_ribbon_set_corner_button(h, "IA", "ai.panel"), KSTV_ERR_NOT_FOUND);
    // Here a null window counts as unknown, whereas kstv_ui_attach_ribbon treats it as an invalid
    // argument.
    EXPECT_EQ(kstv_ui_set_active_tab(nullptr, 0), KSTV_ERR_NOT_FOUND);

    // add_button checks its texts before looking the window up.
    EXPECT_EQ(kstv_ui_ribbon_add_button(h, 0, 0, "a", nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_ribbon_add_button(h, 0, 0, nullptr, "A"), KSTV_ERR_INVALID_ARG);
    FakeRibbonWindow w;
    ASSERT_EQ(kstv_ui_attach_ribbon(w.handle(), kEight, 1, 0, nullptr), KSTV_OK);
    kstv_ui_ribbon_add_group(w.handle(), 0, "G");
    // Unlike the big and icon buttons, which store a null text as empty, this call refuses it,
    // adds nothing and does not repaint.
    EXPECT_EQ(kstv_ui_ribbon_add_button(w.handle(), 0, 0, "a", nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_TRUE(w.ribbon.tab_groups[0][0].items.empty());
    EXPECT_EQ(w.invalidations, 1);
}

TEST(RibbonCalls, AWindowRemovedFromTheRegistryIsUnknown) {
    // Held by pointer so that the window can be destroyed mid-test while its handle value lives
    // on.
    auto w = std::make_unique<FakeRibbonWindow>();
    kstv_ui_window* h = w->handle();
    ASSERT_EQ(kstv_ui_attach_ribbon(h, kEight, 3, 0, nullptr), KSTV_OK);
    w.reset();
    // The handle now dangles, so these calls may only compare it with the registered windows.
    EXPECT_EQ(kstv_ui_get_active_tab(h), -1);
    EXPECT_EQ(kstv_ui_attach_ribbon(h, kEight, 3, 0, nullptr), KSTV_ERR_NOT_FOUND);
}

}  // namespace

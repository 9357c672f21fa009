// The character format dialogs on the real window: the Font form's fields (sizes confirmed
// unchanged keep their exact value, typed numbers of every kind end finite and in range),
// spacing presets and the custom prompt, the colour menus with their ticks and "More colors...",
// the family and size lists, and Text Shadow; with text selected the runs change, else the box.
#include <cmath>

#include "content_support.hpp"

namespace kestova::slides::test {
namespace {

// Tests drive the real dialogs through run, which takes a command id and the answers for the
// dialogs it opens and returns a record of what each one showed. The results are then read from
// the edited box.
class Characters : public ContentWindow {
protected:
    // A box "abcdef" as runs "ab", "cd", "ef", edited with the caret at 0 (or "cd" selected).
    TextBox& three_runs(bool select_middle) {
        TextBox b;
        for (const char* t : {"ab", "cd", "ef"}) {
            TextRun r;
            r.text = t;
            b.runs.push_back(r);
        }
        // The box text has to match its runs before editing starts, since the caret and selection
        // count characters of "abcdef".
        b.sync_text_from_runs();
        slide().boxes = {b};
        // Positions 2 to 4 enclose "cd", exactly the middle run.
        return select_middle ? edit(0, 4, 2) : edit(0, 0);
    }
};

TEST_F(Characters, FontSizeFieldReadsEveryAnswer) {
    struct Case {
        const char* typed;
        float size;
    };
    // Numbers are limited to 6 to 96, so 200 gives 96 and 3 gives 6. Text without a number keeps
    // the old 18. "nan", "inf" and the overflowing "1e999" do parse but are not finite, and end at
    // 6. Hexadecimal is read too: 0x10 is 16.
    const std::vector<Case> cases = {
        {"200", 96},   {"3", 6},     {"abc", 18},  {"", 18},   {"nan", 6},  {"inf", 6},
        {"1e999", 6},  {"-1", 6},    {"0x10", 16}, {"10.5", 10.5f},
        {"12345678901234567890", 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts with a fresh box at 18, so no size carries over from the previous
        // answer.
        slide().boxes.clear();
        edit(add_box("text")).font_size = 18;
        w.undo_stack.clear();
        const std::vector<Shown>& seen = run("font.dialog", {form({typed(c.typed)})});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Font");
        // The number after # is the selected choice, counted from 0. The rows are size, bold,
        // italic, underline, strike, small caps and colour, and the answers of a form follow the
        // same order.
        EXPECT_EQ(seen[0].rows, (std::vector<std::string>{"18", "0", "0", "None;Single;Double#0", "0", "0", ""}));
        EXPECT_EQ(seen[0].flags, (std::vector<uint32_t>{32, 0, 0, 0, 0, 0, 16}));
        EXPECT_TRUE(std::isfinite(box().font_size));
        EXPECT_EQ(box().font_size, c.size);
        // Confirming the form makes one undo entry even when the size stays at 18, as with "abc".
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
}

TEST_F(Characters, FontFormConfirmedUnchangedKeepsItsValues) {
    TextBox& b = edit(add_box("text"));
    b.font_size = 10.5f;
    b.has_color = true;
    b.color = 0x80112233;  // not opaque: still kept
    b.bold = true;
    const std::vector<Shown>& seen = run("FontDialog", {enter()});
    ASSERT_EQ(seen.size(), 1u);
    // The field shows 10 for 10.5, and the colour field has no room for alpha 0x80. Writing the
    // shown text back would lose both, so an unchanged field must leave the stored value alone.
    EXPECT_EQ(seen[0].rows[0], "10");
    EXPECT_EQ(seen[0].rows[6], "112233");
    EXPECT_EQ(box().font_size, 10.5f);
    EXPECT_EQ(box().color, 0x80112233u);
    EXPECT_TRUE(box().bold);
    // Automatic sizes show 34 for a title and 20 otherwise and stay automatic.
    for (bool title : {true, false}) {
        box().font_size = 0;
        box().is_title = title;
        EXPECT_EQ(run("font.character", {enter()})[0].rows[0], title ? "34" : "20");
        // Size 0 stands for automatic; storing the displayed 34 or 20 would turn it into a fixed
        // size.
        EXPECT_EQ(box().font_size, 0);
    }
}

TEST_F(Characters, FontFormChecksChoicesAndColours) {
    edit(add_box("text"));
    run("font.dialog", {form({keep(), toggled(), toggled(), chosen(2), toggled(), toggled(), typed("ff0000")})});
    EXPECT_TRUE(box().bold);
    EXPECT_TRUE(box().italic);
    EXPECT_TRUE(box().underline);
    EXPECT_TRUE(box().double_underline);
    EXPECT_TRUE(box().strike);
    EXPECT_TRUE(box().small_caps);
    EXPECT_TRUE(box().has_color);
    // Six typed digits give an opaque colour: the alpha byte becomes FF.
    EXPECT_EQ(box().color, 0xFFFF0000u);
    EXPECT_EQ(shown()[0].rows, (std::vector<std::string>{"20", "0", "0", "None;Single;Double#0", "0", "0", ""}));
    // Double is stored as two flags, underline and double_underline. Choosing Single clears only
    // the second, and None later clears underline as well.
    run("font.dialog", {form({keep(), keep(), keep(), chosen(1), keep(), keep(), typed("zz")})});
    EXPECT_EQ(shown()[0].rows[3], "None;Single;Double#2");
    EXPECT_TRUE(box().underline);
    EXPECT_FALSE(box().double_underline);
    EXPECT_EQ(box().color, 0xFFFF0000u);  // letters outside 0-9 and A-F keep the colour
    EXPECT_TRUE(box().has_color);
    run("font.dialog", {form({keep(), keep(), keep(), chosen(0), keep(), keep(), typed("")})});
    EXPECT_FALSE(box().underline);
    EXPECT_FALSE(box().has_color);      // automatic
    EXPECT_EQ(box().color, 0xFFFF0000u);  // the value stays
    const size_t entries = w.undo_stack.size();
    run("font.dialog", {escape()});
    EXPECT_EQ(w.undo_stack.size(), entries);
    // With no box selected the command opens no dialog at all.
    w.selected_box = -1;
    EXPECT_TRUE(run("font.dialog").empty());
}

TEST_F(Characters, SpacingPresetsAndCustomValues) {
    edit(add_box("text"));
    const std::vector<std::pair<int, float>> presets = {{1, -0.75f}, {3, 1.5f}, {0, 0.0f}, {2, 0.0f}};
    for (const auto& [row, points] : presets) {
        // 9 matches no preset, so rows 0 and 2 must really write their 0 to pass.
        box().spacing = 9;
        run("font.spacing", {pick(row)});
        EXPECT_EQ(box().spacing, points) << row;
    }
    EXPECT_EQ(shown()[0].title, "Character Spacing");
    EXPECT_EQ(shown()[0].rows, (std::vector<std::string>{"Auto (0)", "Tight (-0.75pt)", "Normal (0)", "Loose (+1.5pt)",
                                                         "Custom..."}));
    struct Case {
        const char* typed;
        float points;
    };
    // Reading stops at the first character that does not fit, so "1,5" gives 1. Values that are
    // not finite become 0, negative spacing is allowed, and a huge number is cut to 1584.
    const std::vector<Case> custom = {{"-2", -2},       {"1,5", 1},   {"nan", 0}, {"inf", 0},
                                      {"1e999", 0},     {"-1", -1},   {"0x10", 16},
                                      {"12345678901234567890", 1584}};
    for (const Case& c : custom) {
        SCOPED_TRACE(c.typed);
        box().spacing = 0.5f;
        const std::vector<Shown>& seen = run("font.spacing", {pick(4), type_and_enter(c.typed)});
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].title, "Custom Spacing");
        // After the bar comes the prefilled value with two decimals.
        EXPECT_EQ(seen[1].text, "Tracking in points (+ wider, - tighter)|0.50");
        EXPECT_EQ(box().spacing, c.points);
    }
    // Not a number, empty, cancelled: nothing, no undo entry.
    box().spacing = 0.125f;
    w.undo_stack.clear();
    for (auto answers : std::vector<std::vector<Answer>>{{pick(4), type_and_enter("abc")},
                                                         {pick(4), cleared()},
                                                         {pick(4), escape()},
                                                         {escape()}}) {
        run("font.spacing", answers);
        EXPECT_EQ(box().spacing, 0.125f);
        EXPECT_TRUE(w.undo_stack.empty());
    }
    run("font.spacing", {pick(4), enter()});  // confirmed as shown ("0.12"): the value stays
    EXPECT_EQ(box().spacing, 0.125f);
    // Confirming counts as a change and makes an undo entry even though the spacing is the same;
    // the answers above that did nothing made none.
    EXPECT_EQ(w.undo_stack.size(), 1u);
}

TEST_F(Characters, SelectionChangesOnlyItsRuns) {
    three_runs(true);
    run("font.spacing", {pick(3)});
    run("font.size", {pick(3)});
    // The menu answer must be queued before the command runs, since the menu opens and closes
    // within that call.
    queue_menu(4);  // Red
    run("font.color");
    ASSERT_EQ(box().runs.size(), 3u);
    EXPECT_EQ(box().runs[1].spacing, 1.5f);
    EXPECT_EQ(box().runs[1].font_size, 14);
    EXPECT_TRUE(box().runs[1].has_color);
    EXPECT_EQ(box().runs[1].color, 0xFFC0392Bu);
    // The runs around the selection keep 0 and no colour, and the box-level fields below stay
    // untouched too.
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(box().runs[i].spacing, 0);
        EXPECT_EQ(box().runs[i].font_size, 0);
        EXPECT_FALSE(box().runs[i].has_color);
    }
    EXPECT_EQ(box().spacing, 0);
    EXPECT_EQ(box().font_size, 0);
    EXPECT_FALSE(box().has_color);
    // The menu ticks the selection's colour; "Automatic" removes it from the runs.
    queue_menu(1);
    run("font.color");
    ASSERT_EQ(shown().size(), 1u);
    // Item ids start at 1 and rows at 0, so Red with id 4 is the row at index 3.
    EXPECT_EQ(shown()[0].flags[3], KSTV_MENU_CHECKED);
    EXPECT_FALSE(box().runs[1].has_color);
    // The caret alone: the box-level fields.
    three_runs(false);
    // Row 15 is the last of the 16 sizes, 80. Without a selection it goes to the box, and the runs
    // keep 0.
    run("font.size", {pick(15)});
    EXPECT_EQ(box().font_size, 80);
    EXPECT_EQ(box().runs[0].font_size, 0);
    EXPECT_EQ(shown()[0].title, "Font Size");
    EXPECT_EQ(shown()[0].rows.size(), 16u);
    EXPECT_EQ(shown()[0].rows[13], "54");
}

TEST_F(Characters, FontColourMenuAndPicker) {
    TextBox& b = edit(add_box("text"));
    b.has_color = true;
    b.color = 0xFF27AE60;  // Green
    // The menu's place is worked out from paint_x and paint_y, so the window is painted once
    // before they are used.
    w.request_repaint();
    kstv_ui_test_pump(10);
    queue_menu(9);  // Blue
    run("font.color");
    ASSERT_EQ(shown().size(), 1u);
    const Shown& menu = shown()[0];
    ASSERT_EQ(menu.rows.size(), 13u);
    EXPECT_EQ(menu.rows[0], "Automatic#1");
    EXPECT_EQ(menu.rows[10], "Gray#11");
    EXPECT_EQ(menu.flags[11], KSTV_MENU_SEPARATOR);
    EXPECT_EQ(menu.rows[12], "More colors...#100");
    // Only Green, at index 6, is ticked; the other colour rows carry no flags.
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(menu.flags[i], i == 6 ? KSTV_MENU_CHECKED : 0u) << i;
    const float scale = w.ui_scale > 0 ? w.ui_scale : 1.0f;
    // The menu opens 300 by 10 units from the paint origin, multiplied by the scale and cut to
    // whole pixels. A scale that is not positive counts as 1.
    EXPECT_EQ(menu.x, static_cast<int32_t>(w.paint_x + 300 * scale));
    EXPECT_EQ(menu.y, static_cast<int32_t>(w.paint_y + 10 * scale));
    EXPECT_EQ(box().color, 0xFF2E74B5u);
    // "Automatic" without a selection keeps the stored colour.
    queue_menu(1);
    run("font.color");
    EXPECT_FALSE(box().has_color);
    EXPECT_EQ(box().color, 0xFF2E74B5u);
    // "More colors..." opens the picker on black when the colour is automatic.
    queue_menu(-1);
    run("font.color", {type_and_enter("00FF00")});
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].title, "Font Color");
    // The picker starts on black although 0xFF2E74B5 is still stored, because has_color is off.
    // Its answer switches the colour on again.
    EXPECT_EQ(shown()[1].color, 0xFF000000u);
    EXPECT_TRUE(box().has_color);
    EXPECT_EQ(box().color, 0xFF00FF00u);
    // A dismissed menu or picker: nothing, no undo entry.
    const size_t entries = w.undo_stack.size();
    // A queued 0 closes the menu without a choice, while -1 leads on to "More colors..." and its
    // picker, which is then cancelled.
    queue_menu(0);
    run("font.color");
    queue_menu(-1);
    run("font.color", {escape()});
    EXPECT_EQ(w.undo_stack.size(), entries);
    EXPECT_EQ(box().color, 0xFF00FF00u);
}

TEST_F(Characters, HighlightMenuKeepsItsColour) {
    edit(add_box("text"));
    w.request_repaint();
    kstv_ui_test_pump(10);
    queue_menu(5);  // Magenta
    run("font.highlight");
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].rows.size(), 10u);
    EXPECT_EQ(shown()[0].rows[0], "None#1");
    EXPECT_EQ(shown()[0].flags[0], KSTV_MENU_CHECKED);  // no highlight: "None" is the current one
    const float scale = w.ui_scale > 0 ? w.ui_scale : 1.0f;
    EXPECT_EQ(shown()[0].x, static_cast<int32_t>(w.paint_x + 340 * scale));
    EXPECT_TRUE(box().highlight);
    EXPECT_EQ(box().highlight_color, 0xFFFF00FFu);
    queue_menu(1);
    run("font.highlight");
    EXPECT_FALSE(box().highlight);
    // "None" only switches the highlight off; its colour stays stored.
    EXPECT_EQ(box().highlight_color, 0xFFFF00FFu);
    box().highlight_color = 0xFFFFFF00;
    queue_menu(-1);
    run("font.highlight", {escape()});
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].title, "Highlight Color");
    // Unlike the font colour, the picker opens on the stored highlight colour even while the
    // highlight is off. Cancelling it must not switch the highlight on.
    EXPECT_EQ(shown()[1].color, 0xFFFFFF00u);
    EXPECT_FALSE(box().highlight);
}

TEST_F(Characters, FamilyList) {
    edit(add_box("text"));
    // Rows count from 0, so 2 is the third family in the list.
    run("font.family", {pick(2)});
    EXPECT_EQ(box().font, "Times New Roman");
    EXPECT_EQ(shown()[0].title, "Font");
    EXPECT_EQ(shown()[0].rows, (std::vector<std::string>{"Calibri", "Arial", "Times New Roman", "Georgia", "Verdana",
                                                         "Tahoma", "Segoe UI", "Cambria", "Consolas"}));
    const size_t entries = w.undo_stack.size();
    run("font.family", {escape()});
    EXPECT_EQ(w.undo_stack.size(), entries);
    EXPECT_EQ(box().font, "Times New Roman");
}

TEST_F(Characters, TextShadowFields) {
    struct Case {
        const char* typed;
        float dx;
    };
    // Offsets may be negative, so "-1" stays -1. Values that are not finite become 0 and a huge
    // one is cut to 1584. Letters or an empty field keep the stored 1.25.
    const std::vector<Case> cases = {{"nan", 0}, {"inf", 0},     {"1e999", 0}, {"-1", -1},
                                     {"0x10", 16}, {"12345678901234567890", 1584}, {"letters", 1.25f}, {"", 1.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        slide().boxes.clear();
        TextBox& b = edit(add_box("text"));
        b.shadow_dx = 1.25f;
        const std::vector<Shown>& seen =
            run("font.shadowfx", {form({typed(c.typed), keep(), typed("-3"), typed("FF0000")})});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Text Shadow");
        // One decimal is shown, so 1.25 appears as "1.2". This is why an untouched field must not
        // be read back.
        EXPECT_EQ(seen[0].rows, (std::vector<std::string>{"1.2", "1.5", "2.0", "000000"}));
        EXPECT_EQ(box().shadow_dx, c.dx);
        EXPECT_EQ(box().shadow_dy, 1.5f);
        // A blur cannot be negative: -3 becomes 0.
        EXPECT_EQ(box().shadow_blur, 0);
        // The six typed digits replace only the colour; the result is half transparent, with alpha
        // 0x80, not opaque as for the font colour.
        EXPECT_EQ(box().shadow_color, 0x80FF0000u);
        EXPECT_TRUE(box().shadow);
    }
    // Confirmed unchanged: the shadow goes on with the stored values, exactly.
    box().shadow = false;
    box().shadow_color = 0x40123456;
    box().shadow_blur = 2.25f;
    // Neither 2.25 nor the alpha 0x40 can be shown in full, so the checks below would fail if the
    // form wrote back its own text.
    run("font.shadowfx", {enter()});
    EXPECT_TRUE(box().shadow);
    EXPECT_EQ(box().shadow_dx, 1.25f);
    EXPECT_EQ(box().shadow_blur, 2.25f);
    EXPECT_EQ(box().shadow_color, 0x40123456u);
}

}  // namespace
}  // namespace kestova::slides::test

// The formatting dialogs and menus on the main window, answered through the toolkit's test seam:
// Custom Format, Format Cells, Text Orientation, the Cell Styles gallery, More Fonts, the rule
// form and manager, the list commands, and the colours a colour scale paints.
#include <cstdlib>

#include "format_support.hpp"
#include "kstv_ui_test.h"

namespace kestova::calc::test {
namespace {

using FormatDialogs = FormatWindow;

TEST_F(FormatDialogs, CustomFormatIsTrimmedAndAnEmptyCodeKeepsTheKind) {
    set("B2", "1234.5");
    select("B2", "B2");
    // The script types two leading blanks and one trailing blank before Enter. Those three are
    // dropped, but the blank between ] and # belongs to the code and is the one shown between the
    // euro sign and 1,234.50.
    DialogPlayer::queue({"  [$\xE2\x82\xAC-407] #,##0.00 \n"});
    g->dispatch("format.custom");
    EXPECT_EQ(last_title(), "Custom Format");
    EXPECT_EQ(g->cell_custom_format(1, 1), "[$\xE2\x82\xAC-407] #,##0.00");
    EXPECT_EQ(g->cell_format_kind(1, 1), kFormatNumber);
    EXPECT_EQ(shown("B2"), "\xE2\x82\xAC 1,234.50");
    // The field starts with the code; emptied, it removes the code and keeps the kind.
    DialogPlayer::queue({std::string(40, '\b') + "\n"});
    g->dispatch("format.custom");
    // The 40 backspaces outnumber the 17 characters of the code, so the field is empty when Enter
    // accepts it. The entry must leave the map altogether; an empty string stored under the cell's
    // key would fail here.
    EXPECT_TRUE(g->custom_formats.empty());
    EXPECT_EQ(g->cell_format_kind(1, 1), kFormatNumber);
    // Cancel changes nothing and records nothing.
    const size_t undo = g->undo_stack.size();
    // Text is typed before Escape, so a dialog that applied its field on closing would leave a
    // code and an undo step behind.
    DialogPlayer::queue({"0%\x1b"});
    g->dispatch("format.custom");
    EXPECT_EQ(g->undo_stack.size(), undo);
    EXPECT_TRUE(g->custom_formats.empty());
}

TEST_F(FormatDialogs, FormatCellsSetsKindAndDecimals) {
    set("A1", "0.5");
    select("A1", "A1");
    // Kind: open the choice, two down (Currency), choose; decimals: open, one up (1), choose.
    DialogPlayer::queue({"\x01\x02\x02\n\t\x01\x02\n\n"});
    g->dispatch("format.cells");
    EXPECT_EQ(last_title(), "Format Cells");
    EXPECT_EQ(g->cell_format_kind(0, 0), kFormatCurrency);
    // The decimals choice is moved by the same \x02 key as the kind and ends at 3, which is why
    // 0.5 shows three places.
    EXPECT_EQ(g->cell_decimals(0, 0), 3);
    EXPECT_EQ(shown("A1"), "$0.500");
    const size_t undo = g->undo_stack.size();
    DialogPlayer::queue({"\x1b"});
    g->dispatch("format.cells");
    EXPECT_EQ(g->undo_stack.size(), undo);
}

TEST_F(FormatDialogs, CustomDegreesAreClampedWithoutOverflow) {
    CellStyle turned;
    turned.rotation = 30;
    const struct {
        const char* typed;
        int16_t stored;
    } cases[] = {{"120", 90}, {"99999999999", 90}, {"-200", -90}, {"abc", 0}, {"-45", -45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The style is put back on each pass because the previous case stored its own angle. The
        // two backspaces below remove exactly the two digits of "30"; over another angle they
        // could leave characters in front of the typed text.
        g->cell_styles[cell_key(0, 0)] = turned;  // opens with Custom and "30"
        select("A1", "A1");
        DialogPlayer::queue({std::string("\t\b\b") + c.typed + "\n"});
        g->dispatch("format.rotation");
        EXPECT_EQ(last_title(), "Text Orientation");
        // The angle is kept as int16_t, so the limit has to apply before the value is narrowed:
        // 99999999999 does not even fit in 32 bits, yet must end at 90. Text without a number
        // gives 0, not the earlier 30.
        EXPECT_EQ(style("A1").rotation, c.stored);
    }
}

TEST_F(FormatDialogs, GalleryAppliesGoodAndNamedStyles) {
    CellStyle bold_italic;
    bold_italic.bold = bold_italic.italic = true;
    g->cell_styles[cell_key(0, 0)] = bold_italic;
    g->number_formats[cell_key(0, 0)] = kFormatPercent;
    select("A1", "A1");
    DialogPlayer::queue({"\x02\x02\n"});  // the header row, Normal, Good
    g->dispatch("cell.styles");
    EXPECT_EQ(last_title(), "Cell Styles");
    // A gallery style replaces the cell's whole style instead of merging into it, so attributes
    // that Good does not set, such as bold and italic, are gone afterwards.
    EXPECT_FALSE(style("A1").bold);
    EXPECT_FALSE(style("A1").italic);
    EXPECT_EQ(style("A1").font_color, 0xFF006100u);
    EXPECT_EQ(style("A1").fill_color, 0xFFC6EFCEu);
    EXPECT_EQ(g->cell_format_kind(0, 0), 0) << "a built-in sets its own kind";
    EXPECT_EQ(g->status_text, "Style applied");
    // A named style from the cell, then applied to B1 from the gallery's first rows.
    g->number_formats[cell_key(0, 0)] = kFormatPercent;
    DialogPlayer::queue({"Greenish\n"});
    g->new_style_from_cell();
    ASSERT_EQ(g->custom_styles.size(), 1u);
    EXPECT_EQ(g->custom_styles[0].name, "Greenish");
    g->number_formats[cell_key(1, 0)] = kFormatCurrency;
    select("B1", "B1");
    DialogPlayer::queue({"\x02\n"});  // "Custom", then the style
    g->dispatch("cell.styles");
    EXPECT_EQ(style("B1").fill_color, 0xFFC6EFCEu);
    EXPECT_EQ(g->cell_format_kind(1, 0), 0) << "a named style from the gallery resets the kind";
    // A plain active cell makes no style.
    select("C1", "C1");
    // No answer is queued for a name here: a cell without a style is turned down with a status
    // text.
    g->new_style_from_cell();
    EXPECT_EQ(g->status_text, "Active cell has no style");
}

TEST_F(FormatDialogs, MoreFontsListsTheFilteredFamilies) {
    // A fixed source keeps the result independent of the fonts installed on the machine. Of the
    // four names the one starting with @ is dropped, the repeated Zeta is listed once and the rest
    // is sorted, so one step down from Alpha reaches Zeta.
    g->font_families_source = [] { return std::vector<std::string>{"Zeta", "@Vertical", "Alpha", "Zeta"}; };
    select("A1", "B1");
    DialogPlayer::queue({"\x02\n"});  // Alpha, Zeta
    g->more_fonts();
    EXPECT_EQ(last_title(), "More Fonts");
    EXPECT_EQ(style("A1").font_name, "Zeta");
    EXPECT_EQ(style("B1").font_name, "Zeta");
}

// One typed text feeds both value and n. The value keeps the parsed number, while n is its whole
// part limited to the int32_t range: 2.9 gives 2 and 1e300 gives 2147483647. A NaN is stored as
// value 0, and both it and -3 give n the default of 10.
TEST_F(FormatDialogs, RuleFormReadsHostileNumbers) {
    const struct {
        int32_t kind;
        const char* typed;
        double value;
        int32_t n;
    } cases[] = {
        {5, "1e300", 1e300, 2147483647},
        {3, "1e300", 1e300, 2147483647},
        {5, "nan", 0, 10},
        {6, "2.9", 2.9, 2},
        {5, "-3", -3, 10},
        {5, "99999999999999999999999999999999999999999999999999", 1e50, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The rule starts with n at 1, a number that no case expects, so an n left over from
        // before the edit cannot pass for a converted one.
        g->cf_rules.assign(1, CfRule{c.kind, 2, 2, 4, 11, 0, 1, "", 0});
        DialogPlayer::queue({std::string("\t") + std::string(8, '\b') + c.typed + "\n"});
        ASSERT_TRUE(g->edit_cf_rule(0));
        EXPECT_EQ(last_title(), "Edit rule");
        ASSERT_EQ(g->cf_rules.size(), 1u);
        EXPECT_EQ(g->cf_rules[0].kind, c.kind);
        EXPECT_DOUBLE_EQ(g->cf_rules[0].value, c.value);
        EXPECT_EQ(g->cf_rules[0].n, c.n);
        EXPECT_EQ(g->cf_rules[0].first_col, 2) << "an edited rule keeps its range";
    }
    // A new rule over the selection widened to a merge: a 2-colour scale with n 10.
    g->cf_rules.clear();
    g->merges[cell_key(1, 1)] = MergeRange{1, 1, 3, 3};
    select("A1", "B2");
    DialogPlayer::queue({"\n"});
    ASSERT_TRUE(g->edit_cf_rule(-1));
    EXPECT_EQ(last_title(), "New conditional-format rule");
    ASSERT_EQ(g->cf_rules.size(), 1u);
    // The selection A1:B2 touches the merge B2:D4, so the range grows to A1:D4, that is columns 0
    // to 3 and rows 0 to 3.
    EXPECT_EQ(g->cf_rules[0], (CfRule{0, 0, 0, 3, 3, 0, 10, "", 0}));
    const size_t undo = g->undo_stack.size();
    DialogPlayer::queue({"\x1b"});
    EXPECT_FALSE(g->edit_cf_rule(-1));
    EXPECT_EQ(g->undo_stack.size(), undo);
}

TEST_F(FormatDialogs, ManagerDeletesARuleAsOneUndoStep) {
    g->cf_rules = {CfRule{3, 2, 2, 4, 11, 5, 0, "", 0}, CfRule{5, 0, 0, 0, 9, 0, 3, "", 0},
                   CfRule{7, 1, 1, 1, 5, 0, 0, "", 0}};
    // The callbacks are lambdas without captures and get a null user pointer, so they can reach
    // the list only because it is static. A static outlives the test, hence the clear before use.
    static std::vector<std::string> titles;
    titles.clear();
    kstv_ui_test_on_next_dialog(
        [](kstv_ui_window* list, const char*, const char* title, void*) {
            titles.push_back(title);
            // The hook for the reopened manager has to be in place before the delete key is
            // pressed, because the second dialog opens as a result of that key. Its Escape then
            // ends the command.
            kstv_ui_test_on_next_dialog(
                [](kstv_ui_window* again, const char*, const char* title, void*) {
                    titles.push_back(title);
                    press(again, 27);
                },
                nullptr);
            press(list, 0x40000051);
            press(list, 0x40000051);  // the second rule
            press(list, 127);
        },
        nullptr);
    g->dispatch("format.cf");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "Conditional Formatting");
    ASSERT_EQ(g->cf_rules.size(), 2u);
    EXPECT_EQ(g->cf_rules[1].kind, 7) << "the third rule moves up";
    g->undo();
    EXPECT_EQ(g->cf_rules.size(), 3u);
}

TEST_F(FormatDialogs, ListCommandsAddRules) {
    select("A1", "A5");
    DialogPlayer::queue({"\x02\n"});  // Green
    g->dispatch("fmt.databar");
    ASSERT_EQ(g->cf_rules.size(), 1u);
    EXPECT_EQ(g->cf_rules[0].color_index, 1);
    g->dispatch("fmt.databar");  // removed without a list
    EXPECT_TRUE(g->cf_rules.empty());
    DialogPlayer::queue({"\x02\x02\x02\n"});  // 2-colour of the second preset
    g->dispatch("fmt.colorscale");
    ASSERT_EQ(g->cf_rules.size(), 1u);
    EXPECT_EQ(g->cf_rules[0].kind, 0);
    EXPECT_EQ(g->cf_rules[0].color_index, 1);
    DialogPlayer::queue({"\x1b"});
    // The range must carry no rule at this point, because a command may remove an existing rule
    // without opening its list, as fmt.databar did above. The cleared status then shows that
    // cancelling reports nothing.
    g->cf_rules.clear();
    g->status_text.clear();
    g->dispatch("fmt.colorscale");
    EXPECT_TRUE(g->cf_rules.empty());
    EXPECT_TRUE(g->status_text.empty());
    // Traffic lights beside arrows, then arrows again removes the arrows rule.
    DialogPlayer::queue({"\n"});
    g->dispatch("fmt.iconset");
    DialogPlayer::queue({"\x02\n"});
    g->dispatch("fmt.iconset");
    ASSERT_EQ(g->cf_rules.size(), 2u);
    DialogPlayer::queue({"\n"});
    g->dispatch("fmt.iconset");
    ASSERT_EQ(g->cf_rules.size(), 1u);
    // For an icon set n tells which set is used. The remaining 1 is the set picked one step down,
    // so the removal matched the chosen set and not just the kind.
    EXPECT_EQ(g->cf_rules[0].n, 1);
    EXPECT_EQ(g->status_text, "Icon set removed");
}

TEST_F(FormatDialogs, ArmedPainterPaintsThePointerSelection) {
    CellStyle red;
    red.fill_color = 0xFFFFC7CE;
    g->cell_styles[cell_key(0, 0)] = red;
    select("A1", "A1");
    g->dispatch("edit.brush");
    ASSERT_TRUE(g->painter_active);
    kstv_ui_request_repaint(g->window);
    // The window has to paint once so that the cell origins and the scale read below belong to its
    // real layout.
    kstv_ui_test_pump(30);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_TRUE(g->cell_origin(2, 1, &x0, &y0));
    ASSERT_TRUE(g->cell_origin(2, 3, &x1, &y1));
    const int32_t dx = static_cast<int32_t>(6 * g->scale), dy = static_cast<int32_t>(6 * g->scale);
    g->on_mouse(0, static_cast<int32_t>(x0) + dx, static_cast<int32_t>(y0) + dy, 1);
    g->on_mouse(1, static_cast<int32_t>(x1) + dx, static_cast<int32_t>(y1) + dy, 1);
    g->on_mouse(2, static_cast<int32_t>(x1) + dx, static_cast<int32_t>(y1) + dy, 0);
    EXPECT_FALSE(g->painter_active);
    for (const char* cell : {"C2", "C3", "C4"}) EXPECT_EQ(style(cell).fill_color, 0xFFFFC7CEu) << cell;
    // The drag ends in row index 3, which is C4, so C5 proves that painting stops at the edge of
    // the selection.
    EXPECT_TRUE(style("C5").is_default());
    EXPECT_EQ(g->status_text, "Format painted");
}

TEST_F(FormatDialogs, ThreeColourScalePaintsTheMiddleColour) {
    set("B2", "1");
    set("B3", "2");
    set("B4", "3");
    g->cf_rules.push_back(CfRule{4, 1, 1, 1, 3, 0, 0, "", 0});
    kstv_ui_request_repaint(g->window);
    kstv_ui_test_pump(50);
    int32_t w = 0, h = 0;
    // The first call passes no buffer and just fetches the size; the second fills a buffer of w *
    // h pixels.
    ASSERT_EQ(kstv_ui_test_capture_pixels(g->window, nullptr, 0, &w, &h), 0);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    ASSERT_EQ(kstv_ui_test_capture_pixels(g->window, px.data(), px.size(), &w, &h), 0);
    if (const char* out = std::getenv("KSTV_FORMAT_PNG")) kstv_ui_test_capture_png(g->window, out);
    const struct {
        int32_t row;
        uint32_t rgb;
    } cells[] = {{1, 0xF8696B}, {2, 0xFFEB84}, {3, 0x63BE7B}};
    for (const auto& c : cells) {
        float x = 0, y = 0;
        ASSERT_TRUE(g->cell_origin(1, c.row, &x, &y));
        const int32_t sx = static_cast<int32_t>(x + 4 * g->scale);
        // The sample lies 4 units inside the left edge and halfway down the row, off the grid
        // lines.
        const int32_t sy = static_cast<int32_t>(y + g->row_height(c.row) * g->scale / 2);
        ASSERT_LT(sx, w);
        ASSERT_LT(sy, h);
        EXPECT_EQ(px[static_cast<size_t>(sy) * w + sx] & 0xFFFFFF, c.rgb) << "row " << c.row;
    }
}

}  // namespace
}  // namespace kestova::calc::test

// Paragraph-format operations, the iteration over the selected paragraphs with one snapshot, the
// level commands without one, the format painter and list numbers.
#include "fmt_edit.hpp"
#include "editor_support.hpp"
#include "para_ops.hpp"

namespace kestova::writer::test {
namespace {

// Checks paragraph formatting at two levels. A para_ops function builds an operation that is then
// applied to a bare ParaFmt, with no editor needed; the fixture's tests instead set a text and a
// selection, run an editor command and read the format lists and the count of format undo steps.
// Character formats are held for each byte and paragraph formats for each paragraph, so a partial
// selection affects the two differently. The last test checks list numbers, which depend on no
// document.
class ParagraphFormatsTest : public EditorTest {};

TEST(ParaOps, FontSizesStayWithinTheirBounds) {
    struct Case {
        float before;
        bool grow;
        float after;
    } cases[] = {{0, false, 10}, {7, false, 6}, {6, false, 6}, {95, true, 96}, {96, true, 96}, {0, true, 14}};
    for (const Case& c : cases) {
        TextEditor::ParaFmt f;
        // The argument 12 is the size used when the format holds 0, meaning none set: 12 shrinks
        // to 10 and grows to 14. Results are held between 6 and 96, so 7 gives 6 and 95 gives 96.
        f.font_size = c.before;
        (c.grow ? para_ops::grow_font(12) : para_ops::shrink_font(12))(f);
        EXPECT_EQ(f.font_size, c.after) << c.before;
    }
}

TEST(ParaOps, TabStopsStayUniqueAndSorted) {
    TextEditor::ParaFmt f;
    for (const float at : {144.0f, 36.0f, 72.0f}) para_ops::add_tab_stop({at, 0, 0})(f);
    ASSERT_EQ(f.tab_stops.size(), 3u);
    EXPECT_EQ(f.tab_stops[0].position, 36);
    EXPECT_EQ(f.tab_stops[2].position, 144);
    // 72.3 is close enough to the stop at 72 to replace it, so the count stays 3 and the new
    // position and alignment win.
    para_ops::add_tab_stop({72.3f, 2, 1})(f);
    ASSERT_EQ(f.tab_stops.size(), 3u);
    EXPECT_FLOAT_EQ(f.tab_stops[1].position, 72.3f);
    EXPECT_EQ(f.tab_stops[1].alignment, 2);
    para_ops::clear_tab_stops()(f);
    EXPECT_TRUE(f.tab_stops.empty());
}

TEST(ParaOps, DirectionAndStyle) {
    TextEditor::ParaFmt right;
    right.rtl = true;
    right.align = 2;
    // Only right alignment (2) is turned to left (0) with the direction; the centred paragraph
    // below keeps its 1.
    para_ops::set_ltr()(right);
    EXPECT_EQ(right.align, 0);
    EXPECT_FALSE(right.rtl);
    TextEditor::ParaFmt centred;
    centred.rtl = true;
    centred.align = 1;
    para_ops::set_ltr()(centred);
    EXPECT_EQ(centred.align, 1);
    TextEditor::ParaFmt quiet;
    quiet.no_spacing = true;
    para_ops::set_style(2)(quiet);
    EXPECT_FALSE(quiet.no_spacing);
    EXPECT_EQ(quiet.style, 2);
    para_ops::ParagraphDialogValues v;
    v.align = 3;
    // Above the highest level, so the dialog's operation cuts it to 8.
    v.indent_level = 12;
    para_ops::paragraph_dialog(v)(quiet);
    EXPECT_EQ(quiet.indent_level, 8);
    EXPECT_EQ(quiet.line_spacing, 1.0f);  // not given: kept
}

TEST_F(ParagraphFormatsTest, ASelectionOverThreeParagraphsTakesOneSnapshot) {
    set_text({"a", "b", "c", "d"});
    // The anchor is behind the caret's paragraph here, so the command has to order the two ends.
    // Paragraph 3 counts as selected although the selection touches it only at offset 0.
    select(3, 0, 1, 0);
    editor.decrease_font();
    EXPECT_EQ(editor.format_undo_steps(), 1u);
    EXPECT_TRUE(editor.last_change_was_format);
    EXPECT_EQ(editor.para_fmts[0].font_size, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(editor.para_fmts[static_cast<size_t>(i)].font_size, 10) << i;
}

TEST_F(ParagraphFormatsTest, DemoteTakesNoSnapshot) {
    set_text({"a", "b"});
    editor.sync_para_fmts();
    editor.para_fmts[0].indent_level = 3;
    // Paragraph 0 has room to go down in both lists, 3 to 2 and 4 to 3. Paragraph 1 is already at
    // the lowest values, 0 for the indent and 1 for the outline, and must stay there.
    editor.outline_levels = {4, 1};
    editor.para_fmts[1].indent_level = 0;
    select(0, 0, 1, 1);
    editor.demote();
    EXPECT_EQ(editor.para_fmts[0].indent_level, 2);
    EXPECT_EQ(editor.outline_levels, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(editor.para_fmts[1].indent_level, 0);
    EXPECT_TRUE(editor.format_undo_steps() == 0);
    EXPECT_FALSE(editor.last_change_was_format);
    TextEditor empty;
    empty.demote();  // no document: nothing
    EXPECT_TRUE(empty.para_fmts.empty());
}

TEST_F(ParagraphFormatsTest, ClearFormattingResetsSelectedBytesAndWholeParagraphs) {
    set_text({"aaaa", "bbbb", "cccc"});
    editor.sync_char_fmts();
    editor.sync_para_fmts();
    for (auto& row : editor.char_fmts) row.update(0, row.size(), [](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    for (auto& p : editor.para_fmts) p.align = 2;
    // The end is exclusive: byte 1 of the last paragraph is cleared while byte 2 stays bold.
    // Paragraph formats have no such cut, so all three lose their alignment.
    select(0, 2, 2, 2);
    editor.clear_formatting();
    EXPECT_EQ(flags_at(0, 1), records::kBold);
    EXPECT_EQ(flags_at(0, 2), 0u);
    EXPECT_EQ(flags_at(1, 3), 0u);
    EXPECT_EQ(flags_at(2, 1), 0u);
    EXPECT_EQ(flags_at(2, 2), records::kBold);
    for (const auto& p : editor.para_fmts) EXPECT_EQ(p.align, 0);
}

TEST_F(ParagraphFormatsTest, PainterTakesTheByteBeforeTheCaretOrTheFirst) {
    set_text({"ab"});
    editor.sync_char_fmts();
    edit_fmt(editor, 0, 0, [&](TextEditor::CharFmt& f) { f.flags = records::kItalic; });
    edit_fmt(editor, 0, 1, [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    // The byte before offset 2 is the bold b. At offset 0 there is none before the caret, so the
    // italic a after it is taken.
    editor.set_caret(0, 2);
    editor.format_painter();
    EXPECT_EQ(editor.painter_fmt.flags, records::kBold);
    editor.set_caret(0, 0);
    editor.format_painter();
    EXPECT_EQ(editor.painter_fmt.flags, records::kItalic);
    EXPECT_TRUE(editor.painter_armed);
}

// Kinds 1 and 2 are Roman, 3 and 4 are letters, in upper and lower case, and 0 is digits. Letters
// count without a zero digit: 28 = 1 * 26 + 2 is AB and 702 = 26 * 26 + 26 is zz. Roman numbers
// stop at 3999, and 0 is lettered as if it were 1.
TEST(ListNumbers, RomanLettersAndDigits) {
    struct Case {
        int32_t number, kind;
        const char* text;
    } cases[] = {{14, 1, "XIV"}, {14, 2, "xiv"}, {28, 3, "AB"},     {702, 4, "zz"}, {7, 0, "7"},
                 {5000, 1, "MMMCMXCIX"}, {0, 3, "A"}, {26, 3, "Z"}, {27, 3, "AA"}, {53, 3, "BA"}};
    for (const Case& c : cases) EXPECT_EQ(TextEditor::format_list_number(c.number, c.kind), c.text) << c.number;
}

}  // namespace
}  // namespace kestova::writer::test

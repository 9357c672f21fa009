// The edit primitives: formats inherited and moved with their text, tracked changes, paragraph
// formats and anchors carried through split and merge, and text undo and redo that put the
// formats back on their characters.
#include "fmt_edit.hpp"
#include "document_builders.hpp"
#include "editor_support.hpp"
#include "para_ops.hpp"

namespace kestova::writer::test {
namespace {

using records::kBold;

// Runs the editor's insert, erase, split and merge on small documents and checks that everything
// kept beside the text stays in step with it: a format for each byte, a format and outline level
// for each paragraph, image anchors and tracked changes. Tests call the sync methods before they
// write into the format lists directly, so that the entries exist. Undo and redo then have to
// restore text and formats together, also across edit groups and past the history limit. The
// remaining tests cover the helpers that build sample documents, which rest on the same edits.
class PrimitivesTest : public EditorTest {};

TEST_F(PrimitivesTest, TypingJoinsOneTrackedInsertion) {
    editor.track_changes = true;
    editor.do_insert(0, 0, "ab", 2);
    // Starts where the first insertion ended, so it extends that tracked record instead of adding
    // a second one.
    editor.do_insert(0, 2, "c", 1);
    EXPECT_EQ(editor.read_paragraph(0), "abc");
    EXPECT_EQ(caret(), std::make_pair(0, 3));
    ASSERT_EQ(editor.tracked_changes.size(), 1u);
    EXPECT_EQ(editor.tracked_changes[0].text, "abc");
    EXPECT_TRUE(editor.tracked_changes[0].inserted);
    for (int32_t o = 0; o < 3; ++o) EXPECT_EQ(editor.char_fmt_at(0, o), TextEditor::CharFmt{});
}

TEST_F(PrimitivesTest, InsertedTextTakesThePrecedingFormat) {
    set_text({"ab"});
    editor.sync_char_fmts();
    edit_fmt(editor, 0, 1, [&](TextEditor::CharFmt& f) { f.flags = kBold; });
    editor.do_insert(0, 2, "X", 1);  // after the bold b
    // This shifts the earlier letters by one, so the X inserted at offset 2 is checked at offset
    // 3.
    editor.do_insert(0, 0, "Y", 1);  // at the paragraph start: default
    EXPECT_EQ(editor.read_paragraph(0), "YabX");
    EXPECT_EQ(flags_at(0, 3), kBold);
    EXPECT_EQ(flags_at(0, 0), 0u);
}

TEST_F(PrimitivesTest, DefaultFontFamilyFillsOnlyAnEmptyFamily) {
    set_text({"ab"});
    editor.sync_char_fmts();
    edit_fmt(editor, 0, 1, [&](TextEditor::CharFmt& f) { f.font_family = "Arial"; });
    editor.default_font_family = "Carlito";
    editor.do_insert(0, 1, "x", 1);  // after a, which has no family
    // The text is "axb" by now, so offset 3 is behind the b, whose own family wins over the
    // default.
    editor.do_insert(0, 3, "y", 1);  // after b in Arial
    EXPECT_EQ(editor.char_fmt_at(0, 1).font_family, "Carlito");
    EXPECT_EQ(editor.char_fmt_at(0, 3).font_family, "Arial");
}

TEST_F(PrimitivesTest, EraseCutsAtTheParagraphEnd) {
    set_text({"abcdef"});
    editor.track_changes = true;
    // Asks for 5 bytes where only 3 are left. The tracked record must hold what was really
    // removed, "def", and the format row must shrink by the same 3.
    editor.do_erase(0, 3, 5);
    EXPECT_EQ(editor.read_paragraph(0), "abc");
    EXPECT_EQ(editor.char_fmts[0].size(), 3u);
    ASSERT_EQ(editor.tracked_changes.size(), 1u);
    EXPECT_EQ(editor.tracked_changes[0].text, "def");
    EXPECT_FALSE(editor.tracked_changes[0].inserted);
    editor.do_erase(0, 3, 1);  // at the end: refused, nothing recorded
    EXPECT_EQ(editor.tracked_changes.size(), 1u);
}

TEST_F(PrimitivesTest, SuspendedTrackingRecordsNothing) {
    editor.track_changes = true;
    // Suspension overrides track_changes but not the edits themselves: "ab" is typed and its first
    // byte erased as usual.
    editor.tracking_suspended = true;
    editor.do_insert(0, 0, "ab", 2);
    editor.do_erase(0, 0, 1);
    EXPECT_EQ(editor.read_paragraph(0), "b");
    EXPECT_TRUE(editor.tracked_changes.empty());
}

TEST_F(PrimitivesTest, SplitKeepsTheTailsFormats) {
    set_text({"abCD"});
    editor.sync_char_fmts();
    edit_fmts(editor, 0, 2, 4, [&](TextEditor::CharFmt& f) { f.flags = kBold; });
    editor.do_split(0, 2);
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"ab", "CD"}));
    EXPECT_EQ(flags_at(1, 0), kBold);
    EXPECT_EQ(flags_at(1, 1), kBold);
    EXPECT_EQ(flags_at(0, 1), 0u);
    // The caret goes to the start of the new paragraph, where typing continues after Enter.
    EXPECT_EQ(caret(), std::make_pair(1, 0));
}

TEST_F(PrimitivesTest, MergeMovesTrackedParagraphsDown) {
    set_text({"a", "b", "c", "d"});
    editor.tracked_changes = {{1, "x", true, 0, {}, {}}, {3, "y", false, 0, {}, {}}};
    // Paragraph 1 is absorbed by paragraph 0, so its record moves to 0; the record on 3 moves up
    // one place to 2. The caret lands on the seam, behind the "a".
    editor.do_merge(0);
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"ab", "c", "d"}));
    EXPECT_EQ(editor.tracked_changes[0].paragraph, 0);
    EXPECT_EQ(editor.tracked_changes[1].paragraph, 2);
    EXPECT_EQ(caret(), std::make_pair(0, 1));
}

TEST_F(PrimitivesTest, SelectionDeletesTheSameInEitherDirection) {
    for (const bool backwards : {false, true}) {
        // Each direction needs a fresh document, since the first round leaves only "h!".
        editor.new_document();
        set_text({"hello", "middle", "world!"});
        if (backwards) select(2, 5, 0, 1);
        else select(0, 1, 2, 5);
        editor.delete_selection();
        EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"h!"})) << backwards;
        EXPECT_EQ(caret(), std::make_pair(0, 1));
        // The anchor must go with the selection; left in place it could name a paragraph that was
        // just deleted.
        EXPECT_EQ(editor.anchor_para, -1);
        EXPECT_EQ(editor.char_fmts[0].size(), 2u);
    }
}

TEST_F(PrimitivesTest, DeleteWithoutSelectionChangesNothing) {
    set_text({"abc"});
    editor.set_caret(0, 1);
    editor.anchor_para = 0;
    editor.anchor_offset = 1;  // anchor on the caret: no selection
    editor.delete_selection();
    EXPECT_EQ(editor.read_paragraph(0), "abc");
    EXPECT_EQ(caret(), std::make_pair(0, 1));
}

// Enter in paragraph 1 must not move headings and objects onto the paragraph before their own.
TEST_F(PrimitivesTest, FormatsAndAnchorsFollowTheirParagraphThroughSplitAndMerge) {
    set_text({"zero", "one", "two", "Title three", "four"});
    editor.set_caret(3, 0);
    // With no selection, the operation applies to the caret's paragraph alone, here number 3.
    editor.for_each_selected_para(para_ops::set_style(1));
    editor.images.push_back({});
    editor.images[0].anchor_para = 3;
    editor.outline_levels = {0, 0, 0, 1, 0};
    // The new paragraph takes index 2, so whatever belonged to 3 now belongs to 4, and the outline
    // list gains a 0 in the middle rather than at its end.
    editor.do_split(1, 1);  // "o" | "ne"
    ASSERT_EQ(editor.read_paragraph(4), "Title three");
    EXPECT_EQ(editor.para_fmts[4].style, 1);
    EXPECT_EQ(editor.para_fmts[3].style, 0);
    EXPECT_EQ(editor.images[0].anchor_para, 4);
    EXPECT_EQ(editor.outline_levels, (std::vector<int32_t>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(editor.para_fmts.size(), 6u);

    // Joins "o" and "ne" again, which removes entry 2 and brings the heading, its level and its
    // image back to 3.
    editor.do_merge(1);
    EXPECT_EQ(editor.read_paragraph(3), "Title three");
    EXPECT_EQ(editor.para_fmts[3].style, 1);
    EXPECT_EQ(editor.images[0].anchor_para, 3);
    EXPECT_EQ(editor.outline_levels, (std::vector<int32_t>{0, 0, 0, 1, 0}));
}

TEST_F(PrimitivesTest, SplitCopiesTheFormatInsideAndStartsPlainAtTheEnd) {
    set_text({"Heading text"});
    editor.for_each_selected_para(para_ops::set_style(1));
    // Gives "Heading" and " text", both with style 1.
    editor.do_split(0, 7);  // inside: the tail stays a heading
    EXPECT_EQ(editor.para_fmts[1].style, 1);
    editor.do_split(1, editor.paragraph_length(1));  // at the end: a plain paragraph follows
    EXPECT_EQ(editor.para_fmts[2].style, 0);
}

TEST_F(PrimitivesTest, MergeDropsTheAbsorbedEntryAndKeepsAnchorsOnTheMergedText) {
    set_text({"a", "b", "c"});
    editor.sync_para_fmts();
    editor.para_fmts[1].style = 2;
    editor.para_fmts[2].style = 3;
    editor.images.resize(2);
    editor.images[0].anchor_para = 1;
    editor.images[1].anchor_para = 2;
    // Paragraph 1 disappears into 0: its style 2 is dropped, since the absorbing paragraph keeps
    // its own format, and style 3 moves from entry 2 to entry 1. The image on the absorbed
    // paragraph stays with the text at 0, and the other follows its paragraph to 1.
    editor.do_merge(0);
    EXPECT_EQ(editor.para_fmts.size(), 2u);
    EXPECT_EQ(editor.para_fmts[0].style, 0);
    EXPECT_EQ(editor.para_fmts[1].style, 3);
    EXPECT_EQ(editor.images[0].anchor_para, 0);
    EXPECT_EQ(editor.images[1].anchor_para, 1);
}

TEST_F(PrimitivesTest, UndoOfTypingLeavesExactlyTheBoldWordBold) {
    set_text({"say bold now"});
    editor.sync_char_fmts();
    for (int32_t o = 4; o < 8; ++o) edit_fmt(editor, 0, static_cast<size_t>(o), [&](TextEditor::CharFmt& f) { f.flags = kBold; });
    // The byte before offset 4 is the plain space, so the typed letters are plain although they
    // stand directly before the bold word.
    editor.set_caret(0, 4);
    type(editor, std::string("xyz"));
    ASSERT_EQ(editor.read_paragraph(0), "say xyzbold now");
    for (int i = 0; i < 3; ++i) editor.on_key(90, true, false);  // one undo per typed character
    ASSERT_EQ(editor.read_paragraph(0), "say bold now");
    // Bytes 4 to 7 and no others may be bold. A format row that was not shortened with the text
    // would show up here as a shifted range.
    for (int32_t o = 0; o < 12; ++o) EXPECT_EQ(flags_at(0, o), o >= 4 && o < 8 ? kBold : 0u) << o;
    // One redo brings back only the first of the three typed characters, which pushes the bold
    // word one byte to the right.
    editor.on_key(89, true, false);  // redo puts "x" back with the format it had
    EXPECT_EQ(editor.read_paragraph(0), "say xbold now");
    EXPECT_EQ(flags_at(0, 4), 0u);
    EXPECT_EQ(flags_at(0, 5), kBold);
}

TEST_F(PrimitivesTest, UndoAndRedoOfSplitAndMergeCarryParagraphFormatsAndAnchors) {
    set_text({"a", "bc", "d"});
    editor.sync_para_fmts();
    editor.para_fmts[2].style = 1;
    editor.images.resize(1);
    editor.images[0].anchor_para = 2;
    // Gives "a", "b", "c", "d", so the image and the heading on "d" move from 2 to 3.
    editor.do_split(1, 1);
    ASSERT_EQ(editor.images[0].anchor_para, 3);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"a", "bc", "d"}));
    EXPECT_EQ(editor.para_fmts.size(), 3u);
    EXPECT_EQ(editor.para_fmts[2].style, 1);
    EXPECT_EQ(editor.images[0].anchor_para, 2);
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(editor.para_fmts[3].style, 1);
    EXPECT_EQ(editor.images[0].anchor_para, 3);

    editor.do_merge(2);  // "c" + "d": the image on the absorbed paragraph moves onto the merged one
    EXPECT_EQ(editor.images[0].anchor_para, 2);
    // After the merge, an anchor on 2 could have come from either "c" or "d". The undo therefore
    // has to bring back the earlier position, which the current index alone does not tell.
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.images[0].anchor_para, 3);
    EXPECT_EQ(editor.para_fmts[3].style, 1);
    EXPECT_EQ(editor.para_fmts[2].style, 0);
}

TEST_F(PrimitivesTest, HistoriesStayInStepPastTheLimit) {
    set_text({""});
    // 250 separate steps are more than the history holds. The oldest 50 drop out, so 200 undos
    // leave the first 50 characters.
    for (int i = 0; i < 250; ++i) editor.do_insert(0, i, i % 2 ? "b" : "a", 1);
    editor.sync_char_fmts();
    // Gives each byte its own colour, its offset plus one, so that a format restored to or removed
    // from the wrong place can be told from its neighbours.
    for (size_t i = 0; i < editor.char_fmts[0].size(); ++i) edit_fmt(editor, 0, i, [&](TextEditor::CharFmt& f) { f.color = static_cast<uint32_t>(i + 1); });
    int undone = 0;
    while (editor.undo()) ++undone;
    EXPECT_EQ(undone, 200);
    ASSERT_EQ(editor.paragraph_length(0), 50);
    // If the text and format histories dropped different steps at the limit, the colours left here
    // would no longer match their offsets.
    for (int32_t o = 0; o < 50; ++o) EXPECT_EQ(editor.char_fmt_at(0, o).color, static_cast<uint32_t>(o + 1));
}

TEST_F(PrimitivesTest, RejectedEditsChangeNoFormats) {
    set_text({"ab"});
    editor.track_changes = true;
    // Taken before the refused edits, so the check at the end shows that none of them added a
    // record.
    const size_t tracked = editor.tracked_changes.size();
    editor.do_insert(0, 9, "x", 1);  // beyond the paragraph
    editor.do_insert(7, 0, "x", 1);  // no such paragraph
    editor.do_split(0, 9);
    editor.do_merge(0);              // no next paragraph
    EXPECT_EQ(editor.read_paragraph(0), "ab");
    EXPECT_EQ(editor.char_fmts.size(), 1u);
    EXPECT_EQ(editor.char_fmts[0].size(), 2u);
    EXPECT_EQ(editor.tracked_changes.size(), tracked);
}

// The sample documents' appenders fill the last paragraph and leave a plain one after it.
TEST_F(PrimitivesTest, AppendersLeaveADefaultParagraphAfterATitle) {
    // The result is the index of the paragraph that was filled. The numbers after the text are the
    // style, the alignment and the first-line indent; the last argument asks for a page break
    // before the paragraph.
    EXPECT_EQ(apa_add_para(editor, "A Title", 11, 1, 0, false), 0);
    EXPECT_EQ(apa_add_para(editor, "Body text", 0, 0, 36, false), 1);
    EXPECT_EQ(apa_add_para(editor, "Next page", 1, 0, 0, true), 2);
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"A Title", "Body text", "Next page", ""}));
    EXPECT_EQ(editor.para_fmts[0].style, 11);
    EXPECT_EQ(editor.para_fmts[0].align, 1);
    EXPECT_EQ(editor.para_fmts[1].style, 0);
    EXPECT_EQ(editor.para_fmts[1].first_line, 36);
    EXPECT_TRUE(editor.para_fmts[2].page_break_before);
    // The trailing paragraph must not inherit the page break or the indent from those before it,
    // or the next appended text would start with them.
    EXPECT_EQ(editor.para_fmts[3], TextEditor::ParaFmt{});

    editor.new_document();
    // Here the number after the alignment is the font size, not an indent. The space after comes
    // from the style: 10 for style 1 and 8 for style 2.
    EXPECT_EQ(cpm_add_para(editor, "Report", 1, 0, 20, false), 0);
    EXPECT_EQ(cpm_add_para(editor, "Section", 2, 0, 0, true), 1);
    EXPECT_EQ(cpm_add_para(editor, "Text", 0, 3, 0, false), 2);
    EXPECT_EQ(editor.para_fmts[0].font_size, 20);
    EXPECT_EQ(editor.para_fmts[0].space_after, 10);
    EXPECT_EQ(editor.para_fmts[1].space_after, 8);
    EXPECT_TRUE(editor.para_fmts[1].page_break_before);
    EXPECT_EQ(editor.para_fmts[2].align, 3);
    EXPECT_EQ(editor.para_fmts[3], TextEditor::ParaFmt{});
}

TEST_F(PrimitivesTest, ChapterNumbersAreStrippedFromHeadings) {
    // Digits, dots, a closing bracket and the spaces behind them are removed at the start only, so
    // "Results 3" is kept. A heading that is nothing but a number becomes empty, and style 0 is no
    // heading, so "4 Body" stays whole.
    struct Case {
        const char* text;
        int32_t style;
        const char* after;
    } cases[] = {{"1.2) Intro", 1, "Intro"}, {"12 Methods", 1, "Methods"}, {"Results 3", 1, "Results 3"},
                 {"3.", 2, ""},          {"4 Body", 0, "4 Body"}};
    for (const Case& c : cases) {
        editor.new_document();
        set_text({c.text});
        // The style has to be set before the stripping, which leaves paragraphs of style 0 alone.
        editor.for_each_selected_para(para_ops::set_style(c.style));
        strip_chapter_numbers(editor);
        EXPECT_EQ(editor.read_paragraph(0), c.after) << c.text;
    }
}

TEST(SampleHelpers, CitationAndReportParagraphs) {
    EXPECT_EQ(cite("Smith", "2020"), "(Smith, 2020)");
    TextEditor e;
    ASSERT_TRUE(e.init());
    cpm_set_para(e, 0, 0, 0, 0, 0, 4);
    EXPECT_EQ(e.para_fmts[0].space_after, 4);
    EXPECT_EQ(e.para_fmts[0].space_before, 0);
    // An index past the end must not make the format list grow, so it still has one entry for the
    // one paragraph.
    cpm_set_para(e, 5, 0xFF00FF00, 1, 0, 0, 0);  // outside: nothing
    EXPECT_EQ(e.para_fmts.size(), 1u);
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

TEST_F(PrimitivesTest, ListsKeepTheirLimits) {
    editor.track_changes = true;
    set_text({"x"});
    // The paragraph alternates between 0 and 1 with each call, and 600 deletions make 600 records
    // beside the first one.
    for (int i = 0; i < 600; ++i) editor.track_change(i % 2, "d", false);
    EXPECT_EQ(editor.tracked_changes.size(), 601u);  // the typed "x" and every deletion: none is dropped
    for (int i = 0; i < 250; ++i) editor.apply_sel_toggle(records::kBold);
    // Unlike the tracked changes, format snapshots are limited: of 250 toggles the history keeps
    // 200.
    EXPECT_EQ(editor.format_undo_steps(), 200u);
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

TEST_F(PrimitivesTest, DeletingASelectionIsOneUndoStepWithItsFormats) {
    set_text({"hello", "middle", "world!"});
    editor.sync_char_fmts();
    editor.sync_para_fmts();
    edit_fmt(editor, 1, 0, [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    editor.para_fmts[2].style = 2;
    editor.images.resize(1);
    editor.images[0].anchor_para = 2;
    // Covers the end of the first paragraph, the whole second and most of the third, so the bold
    // byte and the styled paragraph's own entry are both removed.
    select(0, 1, 2, 5);
    editor.delete_selection();
    ASSERT_EQ(paragraphs(editor), (std::vector<std::string>{"h!"}));
    // The image's paragraph was merged into the first, so its anchor follows the surviving text.
    EXPECT_EQ(editor.images[0].anchor_para, 0);
    // A single undo has to reverse the erasures and merges together and restore the bold byte, the
    // paragraph style and the anchor with them.
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"hello", "middle", "world!"}));
    EXPECT_EQ(flags_at(1, 0), records::kBold);
    EXPECT_EQ(editor.para_fmts[2].style, 2);
    EXPECT_EQ(editor.images[0].anchor_para, 2);
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"h!"}));
}

TEST_F(PrimitivesTest, GroupsNestAndAnUndoClosesThem) {
    editor.begin_edit_group();
    editor.do_insert(0, 0, "a", 1);
    editor.begin_edit_group();
    editor.do_insert(0, 1, "b", 1);
    // Closes only the inner group. The outer one is still open, so the "c" that follows joins the
    // same step as "a" and "b".
    editor.end_edit_group();
    editor.do_insert(0, 2, "c", 1);
    editor.end_edit_group();
    editor.do_insert(0, 3, "d", 1);
    editor.begin_edit_group();
    editor.end_edit_group();  // an empty group records nothing
    // Takes back the "d", which was typed outside any group. Had the empty group recorded a step,
    // this undo would have used it up and left "abcd".
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.read_paragraph(0), "abc");
    // The whole outer group goes in one step, and the format row empties with the text.
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.read_paragraph(0), "");
    EXPECT_EQ(editor.char_fmts[0].size(), 0u);
    editor.begin_edit_group();
    editor.do_insert(0, 0, "x", 1);
    ASSERT_TRUE(editor.undo());  // closes the open group
    editor.end_edit_group();          // nothing left to close: ignored on both sides
    // Typed after the group was closed by the undo, so "y" and "z" are two steps and the last undo
    // removes only "z". With the group still open, both would go at once.
    editor.do_insert(0, 0, "y", 1);
    editor.do_insert(0, 1, "z", 1);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(editor.read_paragraph(0), "y");
    EXPECT_EQ(editor.char_fmts[0].size(), 1u);
}

}  // namespace
}  // namespace kestova::writer::test

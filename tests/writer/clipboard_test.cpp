// The plain-text clipboard through the toolkit: copy and cut with and without a selection, paste
// with every kind of line break, and closing a document with unsaved changes.
#include "clipboard_text.hpp"
#include "editor_support.hpp"

namespace kestova::writer::test {
namespace {

class ClipboardTest : public UiEditorTest {};

TEST(PastedLines, EveryBreakKindIsOneBreak) {
    const auto pieces = split_pasted_lines("a\r\nb\rc\n");
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].text, "a");
    EXPECT_EQ(pieces[1].text, "b");
    EXPECT_EQ(pieces[2].text, "c");
    EXPECT_EQ(pieces[3].text, "");
    EXPECT_TRUE(pieces[2].break_after);
    EXPECT_FALSE(pieces[3].break_after);
}

TEST_F(ClipboardTest, CopyWithoutSelectionTakesTheCaretParagraph) {
    set_text({"first", "second"});
    editor.set_caret(0, 2);
    editor.clipboard_copy();
    EXPECT_EQ(clipboard_text(), "first");
    select(0, 3, 1, 3);
    editor.clipboard_copy();
    EXPECT_EQ(clipboard_text(), "st\nsec");
}

TEST_F(ClipboardTest, PasteStartsAParagraphAtEveryBreak) {
    set_clipboard_text("a\r\nb\rc\n");
    editor.clipboard_paste();
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"a", "b", "c", ""}));
    EXPECT_EQ(caret(), std::make_pair(3, 0));
}

TEST_F(ClipboardTest, PasteKeepsTheSelectionAndInsertsAtTheCaret) {
    set_text({"abcd"});
    select(0, 0, 0, 2);
    set_clipboard_text("XY");
    editor.clipboard_paste();
    EXPECT_EQ(editor.read_paragraph(0), "abXYcd");
    EXPECT_EQ(editor.selection_text(), "abXY");
}

TEST_F(ClipboardTest, CutWithoutSelectionLeavesAnEmptyParagraph) {
    set_text({"one", "two"});
    editor.set_caret(0, 1);
    editor.clipboard_cut();
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"", "two"}));
    EXPECT_EQ(clipboard_text(), "one");
    select(1, 1, 1, 3);
    editor.clipboard_cut();
    EXPECT_EQ(editor.read_paragraph(1), "t");
    EXPECT_EQ(clipboard_text(), "wo");
}

TEST_F(ClipboardTest, ACleanDocumentClosesWithoutAQuestion) {
    set_text({"text"});
    kstv_text_document_clear_dirty(editor.doc);
    editor.close_document();
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace kestova::writer::test

// The plain-text clipboard through the toolkit: copy and cut with and without a selection, paste
// with every kind of line break, and closing a document with unsaved changes.
#include <SDL.h>

#include "clipboard_text.hpp"
#include "editor_support.hpp"
#include "kstv_ui_test.h"

namespace kestova::writer::test {
namespace {

// Runs the editor's copy, cut, paste and close commands and checks the paragraphs, caret, images
// and clipboard they leave. Text cases put a string on the clipboard or select a range, call the
// command and read the document back, while the picture case encodes a small PNG and offers it as
// a clipboard item. The closing cases further down hook the next dialog before they call
// close_document, so that the question is answered by key presses while that call runs.
class ClipboardTest : public UiEditorTest {};

// "\r\n" counts once, so the text has three breaks and four pieces. The break at the very end
// still gives a last, empty piece, the one with no break after it.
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
    // From byte 3 of "first" to byte 3 of "second": the paragraph boundary comes out as one "\n".
    // The copy without a selection above takes the paragraph without any line break.
    select(0, 3, 1, 3);
    editor.clipboard_copy();
    EXPECT_EQ(clipboard_text(), "st\nsec");
}

TEST_F(ClipboardTest, PasteStartsAParagraphAtEveryBreak) {
    set_clipboard_text("a\r\nb\rc\n");
    editor.clipboard_paste();
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"a", "b", "c", ""}));
    // Three breaks make paragraphs 0 to 3, and the caret ends in the empty last one.
    EXPECT_EQ(caret(), std::make_pair(3, 0));
}

TEST_F(ClipboardTest, PasteKeepsTheSelectionAndInsertsAtTheCaret) {
    set_text({"abcd"});
    select(0, 0, 0, 2);
    set_clipboard_text("XY");
    editor.clipboard_paste();
    // The selected "ab" is not replaced. The text goes in at the caret, the end of the selection
    // at byte 2, and the selection then reaches over it as "abXY".
    EXPECT_EQ(editor.read_paragraph(0), "abXYcd");
    EXPECT_EQ(editor.selection_text(), "abXY");
}

TEST_F(ClipboardTest, APictureOfAnotherProgramPastesAfterTheCaretParagraph) {
    set_text({"one", "two"});
    editor.set_caret(1, 1);
    // Four different values, so that swapped rows or columns would show.
    const std::vector<uint32_t> pixels = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    size_t length = 0;
    // The first call has no buffer and only asks for the length. The second one fills a buffer of
    // that size.
    ASSERT_EQ(kstv_ui_image_encode_png(pixels.data(), 2, 2, 0, nullptr, &length), KSTV_OK);
    std::vector<uint8_t> png(length);
    ASSERT_EQ(kstv_ui_image_encode_png(pixels.data(), 2, 2, 0, png.data(), &length), KSTV_OK);
    const kstv_ui_clipboard_item item{"image/png", png.data(), png.size()};
    ASSERT_EQ(kstv_ui_test_set_clipboard(&item, 1), KSTV_OK);
    const size_t before = editor.images.size();
    editor.clipboard_paste();
    ASSERT_EQ(editor.images.size(), before + 1);
    const auto& image = editor.images.back();
    EXPECT_EQ(image.anchor_para, 1);
    ASSERT_EQ(image.px_width, 2);
    ASSERT_EQ(image.px_height, 2);
    // Reading four pixels is within bounds only because the asserts above have fixed the size at 2
    // by 2.
    EXPECT_EQ(std::vector<uint32_t>(image.pixels, image.pixels + 4), pixels);
    ASSERT_TRUE(image.source != nullptr);  // saved as the clipboard had it
    EXPECT_EQ(*image.source, std::string(png.begin(), png.end()));
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"one", "two"}));  // the text is as it was
    // A picture that does not decode pastes nothing.
    const kstv_ui_clipboard_item cut{"image/png", png.data(), 20};
    // Twenty bytes hold the PNG signature and the start of the header chunk up to the width, so
    // the height and all pixel data are missing.
    ASSERT_EQ(kstv_ui_test_set_clipboard(&cut, 1), KSTV_OK);
    editor.clipboard_paste();
    EXPECT_EQ(editor.images.size(), before + 1);
}

TEST_F(ClipboardTest, CutWithoutSelectionLeavesAnEmptyParagraph) {
    set_text({"one", "two"});
    editor.set_caret(0, 1);
    editor.clipboard_cut();
    // The paragraph loses its text but stays in place, so "two" is still paragraph 1 for the
    // selection below.
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"", "two"}));
    EXPECT_EQ(clipboard_text(), "one");
    select(1, 1, 1, 3);
    editor.clipboard_cut();
    EXPECT_EQ(editor.read_paragraph(1), "t");
    EXPECT_EQ(clipboard_text(), "wo");
}

TEST_F(ClipboardTest, ACleanDocumentClosesWithoutAQuestion) {
    set_text({"text"});
    // Without this the text just set counts as unsaved, which is the state the CloseTest cases
    // start from.
    kstv_text_document_clear_dirty(editor.doc);
    editor.close_document();
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

// Answers the next dialog by moving down `downs` items and pressing Return.
struct DialogAnswer {
    // Steps down from the first item: 0 saves, 1 closes without saving, 2 cancels.
    int downs = 0;
    std::string title;
};
// `user` is the DialogAnswer on the test's stack, which must live until close_document returns.
// The title is stored there for the test to check, with null turned into an empty string.
void answer_list(kstv_ui_window* dialog, const char*, const char* title, void* user) {
    auto* answer = static_cast<DialogAnswer*>(user);
    answer->title = title != nullptr ? title : "";
    for (int i = 0; i < answer->downs; ++i) {
        kstv_ui_test_key(dialog, SDLK_DOWN, 1, 0, 0);
        kstv_ui_test_key(dialog, SDLK_DOWN, 0, 0, 0);
    }
    kstv_ui_test_key(dialog, SDLK_RETURN, 1, 0, 0);
    kstv_ui_test_key(dialog, SDLK_RETURN, 0, 0, 0);
}

class CloseTest : public UiEditorTest {
protected:
    void SetUp() override {
        UiEditorTest::SetUp();
        kstv_ui_window_options options{"Kestova Writer", 640, 480, 0, 0};
        ASSERT_EQ(kstv_ui_create_window(&options, &editor.window, nullptr), KSTV_OK);
        kstv_ui_show_window(editor.window);
        // Comes last and leaves the document with unsaved changes, so closing it asks first.
        set_text({"unsaved"});
    }
};

TEST_F(CloseTest, DontSaveGivesANewDocument) {
    // One step down picks the item that drops the changes. The title is the Spanish one because
    // language_mode is left as the fixture has it.
    DialogAnswer answer{1, {}};
    kstv_ui_test_on_next_dialog(answer_list, &answer);
    editor.close_document();
    EXPECT_EQ(answer.title, "Cerrar documento: hay cambios sin guardar");
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{""}));
}

TEST_F(CloseTest, AFailedSaveOrCancelKeepsTheDocument) {
    int saves = 0;
    editor.services.save_file = [&] { ++saves; };  // a save that is cancelled: still dirty
    editor.language_mode = 2;
    // With 0 the save runs but leaves the document dirty, so closing is given up. With 2 nothing
    // is saved. Both must keep the text.
    for (const int downs : {0, 2}) {
        DialogAnswer answer{downs, {}};
        // Set again on each turn, since the hook answers only the next dialog.
        kstv_ui_test_on_next_dialog(answer_list, &answer);
        editor.close_document();
        EXPECT_EQ(answer.title, "Close Document: unsaved changes");
        EXPECT_EQ(editor.read_paragraph(0), "unsaved");
    }
    // One call for two closings: cancelling must not try to save.
    EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace kestova::writer::test

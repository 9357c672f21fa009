// Character and key input: UTF-16 units joined into code points, caret and selection keys,
// Backspace and Delete by whole characters, and the two undo histories.
#include "byte_hex.hpp"
#include "editor_support.hpp"

namespace kestova::writer::test {
namespace {

// Adds nothing to its base; it only gives these tests a name of their own.
class KeyboardTest : public EditorTest {};

TEST_F(KeyboardTest, ShiftLeftSelectsWholeCharacters) {
    // The accented letter takes two bytes, so byte offsets and character counts differ from here
    // on.
    type(editor, u"h\u00e9llo");
    // The second argument of on_key is Ctrl and the third Shift. Two steps to the left select
    // "lo", which the typed X then replaces.
    editor.on_key(kLeft, false, true);
    editor.on_key(kLeft, false, true);
    type(editor, u"X");
    EXPECT_EQ(editor.read_paragraph(0), "h\xC3\xA9lX");
}

// A character beyond U+FFFF arrives as two units; a unit without its partner is dropped.
TEST_F(KeyboardTest, SurrogatesBecomeOneCodePointOrNothing) {
    // A high half waits for the unit after it. A second high half replaces the first, so D83D D83D
    // DE00 is still one character, and a plain unit discards the waiting half but is itself kept.
    struct Case {
        std::u16string units;
        const char* bytes;
    } cases[] = {
        {u"\U0001F600", "F0 9F 98 80"},
        {std::u16string(1, char16_t(0xDC00)) + u"a", "61"},        // lone low half
        {std::u16string(1, char16_t(0xD83D)) + u"a", "61"},        // high half, then a plain unit
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "F0 9F 98 80"},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)} + u"b", "62"},
        {u"\u20ac", "E2 82 AC"},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty document, so that only its own bytes are read back.
        editor.new_document();
        type(editor, c.units);
        EXPECT_EQ(hex_of(editor.read_paragraph(0)), c.bytes);
    }
}

// With the find bar open the characters go to its text and not to the document, and the halves
// must be joined there too.
TEST_F(KeyboardTest, SurrogatesJoinInTheFindText) {
    editor.find_bar_open = true;
    type(editor, u"\U0001F600");
    EXPECT_EQ(hex_of(editor.find_text), "F0 9F 98 80");
    EXPECT_EQ(editor.read_paragraph(0), "");
}

TEST_F(KeyboardTest, BackspaceAndDeleteTakeWholeCharacters) {
    type(editor, u"a\u20ac");
    // One key press removes all three bytes of the euro sign.
    editor.on_key(kBack, false, false);
    EXPECT_EQ(editor.read_paragraph(0), "a");
    type(editor, u"\u20acb");
    editor.on_key(kHome, false, false);
    // Steps over "a", so Delete meets the euro sign and must take it whole.
    editor.on_key(kRight, false, false);
    editor.on_key(kDelete, false, false);
    EXPECT_EQ(editor.read_paragraph(0), "ab");
    editor.on_key(kEnd, false, false);
    editor.on_key(kDelete, false, false);  // end of the last paragraph: nothing
    EXPECT_EQ(editor.read_paragraph(0), "ab");
}

// Enter at offset 2 leaves the caret at the start of "cd". Backspace there joins the paragraphs
// again and puts the caret at the seam.
TEST_F(KeyboardTest, EnterSplitsAndBackspaceAtAParagraphStartMerges) {
    type(editor, std::string("abcd"));
    editor.on_key(kLeft, false, false);
    editor.on_key(kLeft, false, false);
    editor.on_key(kEnter, false, false);
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"ab", "cd"}));
    editor.on_key(kBack, false, false);
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(caret(), std::make_pair(0, 2));
}

TEST_F(KeyboardTest, ShiftRightTwiceThenLeftClearsTheAnchorFirst) {
    type(editor, std::string("abcd"));
    editor.on_key(kHome, false, false);
    editor.on_key(kRight, false, true);
    editor.on_key(kRight, false, true);
    EXPECT_EQ(editor.selection_text(), "ab");
    editor.on_key(kLeft, false, false);
    EXPECT_FALSE(editor.has_selection());
    // Left moves one step from the caret's end of the selection, 2 to 1; it doesn't jump to the
    // start at 0.
    EXPECT_EQ(caret(), std::make_pair(0, 1));
}

TEST_F(KeyboardTest, UpAndDownKeepTheOffsetOnACharacterStart) {
    // The second paragraph has two characters of two bytes each, so the offsets 1 and 3 are not
    // character starts.
    set_text({"abcdef", "\xC3\xA9\xC3\xA9", "x"});
    editor.set_caret(0, 3);
    editor.on_key(kDown, false, false);
    EXPECT_EQ(caret(), std::make_pair(1, 2));  // offset 3 lies inside the second é
    editor.on_key(kDown, false, false);
    // Offset 2 is past the end of "x" and is cut to its length.
    EXPECT_EQ(caret(), std::make_pair(2, 1));
    editor.on_key(kDown, false, false);  // past the last paragraph: ignored
    EXPECT_EQ(caret(), std::make_pair(2, 1));
}

TEST_F(KeyboardTest, TypingReplacesTheSelectionAndTabIsText) {
    type(editor, std::string("hello"));
    select(0, 1, 0, 4);
    // The tab replaces "ell" and clears the selection, so the X is simply added after it.
    type(editor, std::string("\tX"));
    EXPECT_EQ(editor.read_paragraph(0), "h\tXo");
}

// Formats and text have separate histories. The first Ctrl+Z takes back the bold and leaves the
// text alone; the second has no format left to restore and removes one typed character.
TEST_F(KeyboardTest, CtrlBThenCtrlZRestoresFormatsAndASecondUndoesTheLastCharacter) {
    type(editor, std::string("ab"));
    editor.on_key('B', true, false);
    EXPECT_EQ(flags_at(0, 0), records::kBold);
    editor.on_key('Z', true, false);
    EXPECT_EQ(flags_at(0, 0), 0u);
    EXPECT_EQ(editor.read_paragraph(0), "ab");
    editor.on_key('Z', true, false);
    EXPECT_EQ(editor.read_paragraph(0), "a");
    editor.on_key('Y', true, false);  // redo is always text
    EXPECT_EQ(editor.read_paragraph(0), "ab");
}

// While the bar is open, typing, Backspace and the Ctrl keys act on it and the document stays
// unchanged. Tab moves on from the find text to the replacement, which is focus 1.
TEST_F(KeyboardTest, FindBarTakesCharactersAndItsKeys) {
    type(editor, std::string("one two one"));
    editor.on_key('F', true, false);
    ASSERT_TRUE(editor.find_bar_open);
    type(editor, std::string("one"));
    EXPECT_EQ(editor.find_text, "one");
    EXPECT_EQ(editor.read_paragraph(0), "one two one");
    editor.on_key(kBack, false, false);
    EXPECT_EQ(editor.find_text, "on");
    editor.on_key(kTab, false, false);
    EXPECT_EQ(editor.find_focus, 1);
    type(editor, std::string("1"));
    EXPECT_EQ(editor.replace_text, "1");
    editor.on_key(kTab, false, false);
    editor.on_key('I', true, false);
    EXPECT_TRUE(editor.match_case);
    editor.on_key('W', true, false);
    EXPECT_TRUE(editor.whole_word);
    // "on" occurs only within "one", so with whole words on there is no match. The status is
    // Spanish because the language hasn't been set to 2.
    editor.on_key(kEnter, false, false);  // "on" as a whole word: none
    EXPECT_EQ(editor.find_status, "Sin coincidencias");
    editor.on_key(kEsc, false, false);
    EXPECT_FALSE(editor.find_bar_open);
}

TEST_F(KeyboardTest, F3SelectsTheNextMatchOrOpensTheBar) {
    type(editor, std::string("cat dog cat"));
    // The find text is still empty, so there is nothing to look for and the bar opens.
    editor.on_key(kF3, false, false);
    EXPECT_TRUE(editor.find_bar_open);
    editor.on_key(kEsc, false, false);
    editor.find_text = "cat";
    // The caret is inside the first "cat", so the next match is the one at 8 to 11, and the caret
    // ends up behind it.
    editor.set_caret(0, 1);
    editor.on_key(kF3, false, false);
    EXPECT_EQ(editor.selection_text(), "cat");
    EXPECT_EQ(caret(), std::make_pair(0, 11));
    editor.new_document();
    type(editor, std::string("only cat"));  // the caret after the only match
    editor.find_text = "cat";
    // Nothing follows the caret, so the search goes on from the start and finds the match at
    // offset 5.
    editor.on_key(kF3, false, false);
    EXPECT_EQ(editor.selection_text(), "cat");
    EXPECT_EQ(editor.anchor_offset, 5);
    editor.find_text = "cow";
    editor.language_mode = 2;
    editor.on_key(kF3, false, false);
    EXPECT_EQ(editor.find_status, "No matches");
}

// The tab is dropped and not stored, Backspace edits the composer's text, and Esc only gives up
// the focus. The document gets none of it.
TEST_F(KeyboardTest, ComposerSwallowsKeysAndTakesCharacters) {
    editor.composer_focused = true;
    type(editor, std::string("hi\t"));
    EXPECT_EQ(editor.composer_text, "hi");
    editor.on_key(kBack, false, false);
    EXPECT_EQ(editor.composer_text, "h");
    editor.on_key(kEsc, false, false);
    EXPECT_FALSE(editor.composer_focused);
    EXPECT_EQ(editor.read_paragraph(0), "");
}

// A hook that returns true has dealt with the input itself: the "!" is not inserted and Enter
// makes no new paragraph.
TEST_F(KeyboardTest, ServicesTakeCharactersAndEnterFirst) {
    editor.services.autocorrect_on_char = [](uint32_t cp) { return cp == '!'; };
    editor.services.autoformat_on_enter = [] { return true; };
    type(editor, std::string("a!b"));
    EXPECT_EQ(editor.read_paragraph(0), "ab");
    editor.on_key(kEnter, false, false);
    EXPECT_EQ(editor.paragraph_count(), 1);
    // With autocorrect off the character hook no longer holds anything back, so the same "!" is
    // typed as text.
    editor.autocorrect = false;
    type(editor, std::string("!"));
    EXPECT_EQ(editor.read_paragraph(0), "ab!");
}

}  // namespace
}  // namespace kestova::writer::test

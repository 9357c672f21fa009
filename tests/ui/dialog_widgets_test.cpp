// The widget kit's edit boxes and list on a stand-in dialog: editing, limits, masks, undo,
// scrolling and click placement.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "dialogs/dialog_text.hpp"
#include "dialogs/widgets.hpp"
#include "kstv_ui.h"

namespace kstv::test {
namespace {

using namespace kestova::ui::internal;

// Records the ids a widget reports, in order, so a test can compare them with a list. Redraw
// requests are dropped, since nothing here is drawn.
struct Host final : WidgetHost {
    Style s = make_style(1.0f, dark_palette());
    std::vector<int32_t> commands, changes;
    const Style& style() const override { return s; }
    void command(int32_t id) override { commands.push_back(id); }
    void changed(int32_t id) override { changes.push_back(id); }
    void invalidate_content(bool) override {}
};

// Shift comes before ctrl: key(SDLK_v, false, true) is Ctrl+V.
KeyInput key(SDL_Keycode k, bool shift = false, bool ctrl = false) { return {k, shift, ctrl}; }

class WidgetTest : public ::testing::Test {
protected:
    // SDL's clipboard calls need the video subsystem. The fatal assert keeps a test body from
    // running without it.
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    // Googletest builds a new fixture for each test, so the recorded lists start empty.
    Host host;
};

// The limit counts what is left once the selection is gone: "abcd" without "bc" is two characters,
// which leaves room for "xy" out of "xyz".
TEST_F(WidgetTest, LengthLimitCutsTypingAndPastes) {
    TextEdit::Options o;
    o.max_chars = 4;
    TextEdit e(host, 1, o);
    e.rect = {0, 0, 200, 24};
    e.text(U"abcdef");
    EXPECT_EQ(e.text(), U"abcd");
    e.set_selection(1, 3);  // "bc" replaced by a paste of three: only two fit
    SDL_SetClipboardText("xyz");
    e.key(key(SDLK_v, false, true));
    EXPECT_EQ(e.text(), U"axyd");
}

// The filter works character by character: a mixed string keeps its digits and is not refused as a
// whole.
TEST_F(WidgetTest, DigitsOnlyDropsOtherCharacters) {
    TextEdit::Options o;
    o.digits_only = true;
    TextEdit e(host, 1, o);
    e.rect = {0, 0, 200, 24};
    e.text(U"1a2-3 ");
    EXPECT_EQ(e.text(), U"123");
}

TEST_F(WidgetTest, PasswordRefusesCopyAndCut) {
    TextEdit::Options o;
    o.password = true;
    TextEdit e(host, 1, o);
    e.rect = {0, 0, 200, 24};
    e.text(U"secret");
    // A known clipboard value, so that a copy of the password would show up as a change.
    SDL_SetClipboardText("kept");
    e.select_all();
    e.key(key(SDLK_c, false, true));
    e.key(key(SDLK_x, false, true));
    // Shift+Delete is the older chord for cut. With everything selected, it must neither fill the
    // clipboard nor remove the text.
    e.key(key(SDLK_DELETE, true));
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "kept");
    // SDL hands out an allocated copy, which the caller frees with SDL_free.
    SDL_free(clip);
    EXPECT_EQ(e.text(), U"secret");
}

// Words start at 0, 4 and 8 and the text ends at 13, so Ctrl+Left goes 13, 8, 4. With shift the
// anchor stays at 8, and Delete takes characters 4 to 7, "two " with its space.
TEST_F(WidgetTest, OneLevelUndoAndWordMoves) {
    TextEdit e(host, 1, {});
    e.rect = {0, 0, 300, 24};
    e.text(U"one two three");
    e.key(key(SDLK_LEFT, false, true));
    EXPECT_EQ(e.caret(), 8u);
    e.key(key(SDLK_LEFT, true, true));
    EXPECT_EQ(e.anchor(), 8u);
    EXPECT_EQ(e.caret(), 4u);
    e.key(key(SDLK_DELETE));
    EXPECT_EQ(e.text(), U"one three");
    e.key(key(SDLK_z, false, true));
    EXPECT_EQ(e.text(), U"one two three");
    e.key(key(SDLK_z, false, true));  // undo of the undo
    EXPECT_EQ(e.text(), U"one three");
    // Consecutive typing is one step.
    e.key(key(SDLK_END));
    e.text(U"!");
    e.text(U"?");
    // A single undo has to take back both the "!" and the "?".
    e.key(key(SDLK_z, false, true));
    EXPECT_EQ(e.text(), U"one three");
}

TEST_F(WidgetTest, ClicksLandOnCharacterBoundaries) {
    TextEdit e(host, 1, {});
    e.rect = {0, 0, 300, 24};
    // Three characters, the middle one outside the 16-bit range: counted in UTF-16 units or UTF-8
    // bytes, the end would lie past 3.
    e.set_text(U"a\U0001F600b");
    // Walk across the box: every caret position is a whole character (0 to 3).
    for (int32_t x = 0; x < 120; x += 3) {
        e.press(x, 12, false, 1);
        e.release(x, 12);
        EXPECT_LE(e.caret(), 3u);
    }
    // A press far right of the text puts the caret at its end. Left then goes to 2, and Backspace
    // removes the whole emoji.
    e.press(299, 12, false, 1);
    EXPECT_EQ(e.caret(), 3u);
    e.key(key(SDLK_LEFT));
    e.key(key(SDLK_BACKSPACE));
    EXPECT_EQ(e.text(), U"ab");
}

TEST_F(WidgetTest, MultiLinePagesScrollsAndReplaces) {
    TextEdit::Options o;
    o.multiline = true;
    TextEdit e(host, 1, o);
    e.rect = {0, 0, 300, 120};
    std::u32string text;
    for (int i = 0; i < 100; ++i) text += U"line\n";
    e.set_text(text);
    e.key(key(SDLK_PAGEDOWN));
    const std::size_t after_page = e.caret();
    // Each line is 5 characters with its feed, so this asks for a move of more than three lines.
    EXPECT_GT(after_page, 5u * 3);
    EXPECT_EQ(after_page % 5, 0u);  // still at the start of a line
    EXPECT_GT(e.first_line(), 0);
    e.key(key(SDLK_HOME, false, true));
    EXPECT_EQ(e.caret(), 0u);
    EXPECT_EQ(e.first_line(), 0);
    e.wheel(-2);
    // Three lines a notch: -2 scrolls down by 6.
    EXPECT_EQ(e.first_line(), 6);
    EXPECT_EQ(e.caret(), 0u);  // the wheel scrolls without moving the caret
    // The selection is empty with the caret at 0, so this inserts.
    e.replace_selection(U"  ");
    EXPECT_EQ(e.text().substr(0, 6), U"  line");
    e.undo();
    EXPECT_EQ(e.text(), text);
    e.key(key(SDLK_END, false, true));
    e.key(key(SDLK_RETURN));
    EXPECT_EQ(e.text().size(), text.size() + 1);
    // Pasted line ends of every kind become line feeds.
    SDL_SetClipboardText("x\r\ny\rz");
    e.key(key(SDLK_v, false, true));
    // The paste starts after the 500 original characters and the Return, at 501. "\r\n" gives one
    // feed, not two.
    EXPECT_EQ(e.text().substr(text.size() + 1), U"x\ny\nz");
}

// The button covers x 10 to 90 and y 10 to 36. Letting go at (200, 200) cancels the click, while
// moving within the button from 20 to 30 keeps it.
TEST_F(WidgetTest, ButtonsClickOnReleaseOverThemAndOnSpace) {
    Button b(host, 1, U"OK", Button::Kind::primary);
    b.rect = {10, 10, 80, 26};
    b.press(20, 20, false, 1);
    b.drag(200, 200);
    b.release(200, 200);
    EXPECT_TRUE(host.commands.empty());
    b.press(20, 20, false, 1);
    b.release(30, 20);
    b.key(key(SDLK_SPACE));
    EXPECT_EQ(host.commands, (std::vector<int32_t>{1, 1}));
}

TEST_F(WidgetTest, ListScrollsTheSelectionIntoView) {
    std::vector<std::string> items;
    for (int i = 0; i < 40; ++i) items.push_back(std::to_string(i));
    // One column with rows 24 high, 12 of them in view.
    ScrollList list(host, 1, items, 1, 0, 24, 12);
    list.rect = {12, 12, 336, 12 * 24};
    list.key(key(SDLK_END));
    EXPECT_EQ(list.current(), 39);
    EXPECT_EQ(list.first_row(), 28);  // rows 28 to 39 show
    list.wheel(2);
    // Two notches up are six rows, 28 - 6 = 22. Rows 22 to 33 show, so the selected 39 is out of
    // view.
    EXPECT_EQ(list.first_row(), 22);
    EXPECT_EQ(list.current(), 39);
    list.key(key(SDLK_UP));  // the selection comes back into view
    // Up selects 38, and the list scrolls only until that is the bottom row: 38 - 11 = 27.
    EXPECT_EQ(list.first_row(), 27);
    EXPECT_EQ(list.item_at(20, 12 + 5), 27);
    EXPECT_EQ(list.item_at(20, 12 + 12 * 24 + 1), -1);
    // A grid of 5 x 23: cells by column, nothing past the last.
    std::vector<std::string> cells(23, "x");
    ScrollList grid(host, 2, cells, 5, 34, 24, 5);
    grid.rect = {0, 0, 170, 120};
    EXPECT_EQ(grid.rows(), 5);
    // Row 4, column 2 is 4 * 5 + 2 = 22, the last of the 23 cells. One column further would be 23,
    // which does not exist.
    EXPECT_EQ(grid.item_at(34 * 2 + 3, 24 * 4 + 3), 22);
    EXPECT_EQ(grid.item_at(34 * 3 + 3, 24 * 4 + 3), -1);
}

TEST(DialogText, ConversionsAndMnemonics) {
    // The literal is split because "b" would otherwise be read as another digit of the hex escape.
    // The invalid byte becomes one replacement character.
    EXPECT_EQ(to_chars("a\xFF" "b"), U"a\uFFFDb");
    EXPECT_EQ(to_utf8(U"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
    // The limit is in UTF-8 bytes: 1 + 2 fill the three, and the next character needs 3 more.
    EXPECT_EQ(chars_fitting(U"a\u00E9\u6F22", 3), 2u);
    // A single ampersand is dropped, even at the end, and a doubled one becomes a literal one.
    EXPECT_EQ(without_mnemonics(U"&Name && more&"), U"Name & more");
    EXPECT_EQ(Label::wrap_lines(U"one\ntwo", 1000, 12).size(), 2u);
    EXPECT_GT(Label::wrap_lines(U"word word word word word word", 60, 12).size(), 2u);
}

}  // namespace
}  // namespace kstv::test

// Whole-deck undo on a main window without a toolkit window: the 50-entry limit, the picture
// pixel limit, redo, the current slide clamped against the restored deck, the slide size kind
// that follows the restored deck, and the window's slide commands that take entries.
#include <gtest/gtest.h>

#include "main_window.hpp"

namespace kestova::slides::test {
namespace {

// Each test gets a fresh MainWindow with a one-slide deck. The helpers change the deck directly
// rather than through window commands, so history grows only where a test or a command under test
// pushes an entry.
class UndoTest : public ::testing::Test {
protected:
    void SetUp() override { w.deck.insert_slide(0, 0); }
    void edit(int32_t n) {
        // The entry must be taken before the text changes, since undo returns to the state held in
        // it.
        w.push_undo();
        w.deck.slides[0].boxes[0].text = std::to_string(n);
    }
    std::string text() const { return w.deck.slides[0].boxes[0].text; }
    // Takes no undo entry, so the stack sizes in PixelLimit count only the edit() calls.
    void add_pixels(size_t count) {
        Picture p;
        p.pixels.assign(count, 0xFF000000);
        w.deck.add_picture(0, p);
    }
    MainWindow w;
};

// The 51 pushes hold the original text, then "1" to "50"; the limit drops the original. Fifty
// undos reach "1" and the other ten find an empty stack.
TEST_F(UndoTest, FiftyOneEditsKeepFifty) {
    for (int32_t n = 1; n <= 51; ++n) edit(n);
    EXPECT_EQ(w.undo_stack.size(), 50u);
    EXPECT_TRUE(w.dirty);
    for (int32_t n = 0; n < 60; ++n) w.undo();
    EXPECT_EQ(text(), "1");  // the state before the first edit is gone
    EXPECT_EQ(w.redo_stack.size(), 50u);
    w.redo();
    EXPECT_EQ(text(), "2");
    // A new edit after an undo discards the states that could still be redone.
    edit(99);
    EXPECT_TRUE(w.redo_stack.empty());
}

TEST_F(UndoTest, UndoWithoutHistoryChangesNothing) {
    w.undo();
    w.redo();
    EXPECT_FALSE(w.dirty);
    EXPECT_TRUE(w.redo_stack.empty());
}

TEST_F(UndoTest, PixelLimit) {
    add_pixels(8388608 - 100);
    add_pixels(100);
    // The two pictures total exactly 8388608 pixels, which still gets an entry.
    edit(1);
    EXPECT_EQ(w.undo_stack.size(), 1u);
    add_pixels(1);
    const bool dirty = w.dirty;
    // At 8388609 pixels the push stores nothing and also drops the entry from the first edit, so
    // the undo below has nothing to restore.
    edit(2);
    EXPECT_TRUE(w.undo_stack.empty());
    EXPECT_TRUE(w.redo_stack.empty());
    EXPECT_EQ(w.dirty, dirty);
    w.undo();
    EXPECT_EQ(text(), "2");
}

TEST_F(UndoTest, RedoRestoresTheStateBeforeTheUndo) {
    w.new_slide();
    w.new_slide();
    EXPECT_EQ(w.current_slide, 2u);
    // Restores the entry taken before the second new_slide(): two slides, with index 1 current.
    w.undo();
    EXPECT_EQ(w.deck.slides.size(), 2u);
    EXPECT_EQ(w.current_slide, 1u);
    w.redo();
    EXPECT_EQ(w.deck.slides.size(), 3u);
    EXPECT_EQ(w.current_slide, 2u);
}

TEST_F(UndoTest, RestoredCurrentSlideIsClampedAgainstTheRestoredDeck) {
    DeckSnapshot snapshot;
    snapshot.deck.insert_slide(0, 1);
    snapshot.deck.insert_slide(0, 1);
    // Index 7 in a two-slide deck becomes 1, the last slide; an empty deck gives 0.
    snapshot.current_slide = 7;
    w.selected_box = 1;
    w.restore_snapshot(std::move(snapshot));
    EXPECT_EQ(w.current_slide, 1u);
    EXPECT_EQ(w.selected_box, -1);
    DeckSnapshot empty;
    empty.current_slide = 3;
    w.restore_snapshot(std::move(empty));
    EXPECT_EQ(w.current_slide, 0u);
}

TEST_F(UndoTest, SlideSizeKindFollowsTheRestoredDeck) {
    w.push_undo();
    w.deck.slide_width_emu = kStandardWidthEmu;
    w.slide_size_kind = 1;
    w.undo();
    EXPECT_EQ(w.slide_size_kind, 0);
    w.redo();
    EXPECT_EQ(w.slide_size_kind, 1);
    w.new_presentation();
    EXPECT_EQ(w.slide_size_kind, 0);
}

TEST_F(UndoTest, PendingUndoIsTakenOnce) {
    w.push_pending_undo();
    EXPECT_TRUE(w.undo_stack.empty());
    w.undo_pending = true;
    w.push_pending_undo();
    // The first call cleared undo_pending, so this one adds no entry.
    w.push_pending_undo();
    EXPECT_EQ(w.undo_stack.size(), 1u);
    EXPECT_FALSE(w.undo_pending);
}

TEST_F(UndoTest, SlideCommands) {
    w.delete_slide();  // one slide: nothing, no entry
    EXPECT_TRUE(w.undo_stack.empty());
    w.new_slide();
    w.new_slide();
    w.select_slide(2, false);
    w.delete_slide();
    EXPECT_EQ(w.current_slide, 1u);
    w.move_slide(0);
    w.move_slide(+5);  // already last
    // Two new slides and one delete make three entries; the two moves that change nothing add
    // none.
    EXPECT_EQ(w.undo_stack.size(), 3u);
    w.move_slide(-1);
    EXPECT_EQ(w.current_slide, 0u);
    // The copy goes in after slide 0 and becomes current.
    w.duplicate_slide();
    EXPECT_EQ(w.current_slide, 1u);
    EXPECT_EQ(w.deck.slides.size(), 3u);
    w.set_slide_transition(0);
    EXPECT_FALSE(w.deck.slides[1].has_transition);
    w.toggle_hidden_slide();
    EXPECT_TRUE(w.deck.slides[1].hidden);

    // A new presentation: one title slide, no history, no path, not modified.
    w.file_path = "x.pptx";
    w.new_presentation();
    ASSERT_EQ(w.deck.slides.size(), 1u);
    EXPECT_EQ(w.deck.slides[0].layout, 0);
    EXPECT_EQ(w.deck.slides[0].boxes.size(), 2u);
    EXPECT_TRUE(w.undo_stack.empty());
    EXPECT_TRUE(w.file_path.empty());
    EXPECT_FALSE(w.dirty);
}

TEST_F(UndoTest, SelfTestChecksPass) {
    EXPECT_EQ(w.selftest_new(), "slides_before=2;slides_after=1;history_cleared=1;ok=1\n");
    // Runs on the one-slide deck that selftest_new() left, so the order matters.
    EXPECT_EQ(w.selftest_move(), "moved=1;undo_frames=1;ok=1\n");
    EXPECT_FLOAT_EQ(w.deck.slides[0].boxes[0].x, 0.24f);
    EXPECT_EQ(w.drag_mode, 0);
}

}  // namespace
}  // namespace kestova::slides::test

// Mouse and wheel over the text (through line boxes as a paint leaves them): drags, the format
// painter's drop, double and triple clicks, Shift+click, and wheel scrolling.
#include "editor_support.hpp"

namespace kestova::writer::test {
namespace {

class MouseTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        set_text({"alpha beta", "gamma", "a - b"});
        // One pixel per byte from x = 100 (the fixed measure at size 10).
        editor.line_boxes = {{0, 0, 10, 100, 0, 20, 10, 0}, {1, 0, 5, 100, 20, 20, 10, 0}, {2, 0, 5, 100, 40, 20, 10, 0}};
    }
    void mouse(int32_t kind, float x, float y, uint32_t flags = 0) {
        editor.on_mouse(kind, static_cast<int32_t>(x), static_cast<int32_t>(y), flags);
    }
};

TEST_F(MouseTest, DragSelectsAndThePainterDropsItsFormat) {
    editor.set_caret(1, 0);
    editor.format_painter();  // the default format of "g"... painted over bold text below
    editor.sync_char_fmts();
    editor.char_fmts[0].update(0, editor.char_fmts[0].size(), [](TextEditor::CharFmt& f) { f.flags = records::kItalic; });
    mouse(KSTV_MOUSE_PRESS, 100, 5);
    mouse(KSTV_MOUSE_MOVE, 105, 5);
    mouse(KSTV_MOUSE_RELEASE, 105, 5);
    EXPECT_EQ(editor.selection_text(), "alpha");
    EXPECT_FALSE(editor.painter_armed);
    EXPECT_EQ(flags_at(0, 4), 0u);
    EXPECT_EQ(flags_at(0, 5), records::kItalic);
    EXPECT_EQ(editor.format_undo_steps(), 1u);
}

TEST_F(MouseTest, AReleaseWithoutSelectionKeepsThePainterArmed) {
    editor.format_painter();
    mouse(KSTV_MOUSE_PRESS, 102, 5);
    mouse(KSTV_MOUSE_RELEASE, 102, 5);
    EXPECT_TRUE(editor.painter_armed);
}

TEST_F(MouseTest, DoubleClickSelectsAWordOrOneByteAndTripleTheParagraph) {
    mouse(KSTV_MOUSE_DOUBLE_CLICK, 107, 5);
    EXPECT_EQ(editor.selection_text(), "beta");
    mouse(KSTV_MOUSE_PRESS, 101, 25);  // soon after: the whole paragraph under the point
    EXPECT_EQ(editor.selection_text(), "gamma");
    editor.last_double_click_ms = 0;
    mouse(KSTV_MOUSE_DOUBLE_CLICK, 102, 45);  // on a character between blanks: that one byte
    EXPECT_EQ(editor.selection_text(), "-");
}

TEST_F(MouseTest, ShiftClickWithoutAnchorSelectsFromTheOldCaret) {
    editor.set_caret(0, 2);
    editor.anchor_para = -1;
    mouse(KSTV_MOUSE_PRESS, 106, 5, 0x4);
    EXPECT_EQ(editor.selection_text(), "pha ");
}

TEST_F(MouseTest, FindBarButtonsTakeThePress) {
    editor.find_bar_open = true;
    editor.find_bar_rects = {{0, 0, 50, 50, 6}};
    mouse(KSTV_MOUSE_PRESS, 10, 10);
    EXPECT_FALSE(editor.find_bar_open);
}

TEST_F(MouseTest, OneWheelNotchScrollsThreeDefaultLines) {
    editor.ui_scale = 1;
    editor.scroll_y = 100;
    editor.on_scroll(0, -1, 0, 0);
    EXPECT_NEAR(editor.scroll_y, 100 + 70.56f, 0.01);
    editor.on_scroll(0, 5, 0, 0);
    EXPECT_EQ(editor.scroll_y, 0);
    editor.content_height = 500;
    editor.viewport_height = 400;
    editor.on_scroll(0, -10, 0, 0);
    EXPECT_EQ(editor.scroll_y, 100);
}

}  // namespace
}  // namespace kestova::writer::test

// The mouse handler on the model with a known slide rectangle: the hit order, selection by
// groups and modifiers, moves with snapping and the slide's edges, drawing, the rubber band,
// slide reordering in the sorter, crop handles, lost releases and stale hit lists; and deleting a
// comment with its replies.
#include "editing_support.hpp"

namespace kestova::slides::test {
namespace {

constexpr int32_t kPress = 0, kMove = 1, kRelease = 2, kDouble = 3;
constexpr uint32_t kButton = 1, kShift = 4, kCtrl = 8;

// The slide at 100, 50, 1000 x 500 pixels.
struct Mouse : ModelWindow {
    Mouse() {
        w.slide_x = 100;
        w.slide_y = 50;
        w.slide_w = 1000;
        w.slide_h = 500;
    }
    float px(float fx) const { return 100 + 1000 * fx; }
    float py(float fy) const { return 50 + 500 * fy; }
    void press(float fx, float fy, uint32_t flags = 0) { w.on_mouse(kPress, px(fx), py(fy), kButton | flags); }
    void move(float fx, float fy, uint32_t flags = kButton) { w.on_mouse(kMove, px(fx), py(fy), flags); }
    void release(float fx, float fy) { w.on_mouse(kRelease, px(fx), py(fy), 0); }
    void click(float fx, float fy, uint32_t flags = 0) {
        press(fx, fy, flags);
        release(fx, fy);
    }
    Shape& add_shape(float x, float y, float wd, float ht, int32_t group = 0) {
        Shape s;
        s.x = x, s.y = y, s.w = wd, s.h = ht, s.group_id = group;
        slide().shapes.push_back(s);
        return slide().shapes.back();
    }
    TextBox& add_box(float x, float y, float wd, float ht) {
        TextBox b;
        b.x = x, b.y = y, b.w = wd, b.h = ht, b.text = "text";
        slide().boxes.push_back(b);
        return slide().boxes.back();
    }
};

TEST(Mouse, ThePressTakesTheTopmostElementInDrawingOrder) {
    Mouse m;
    m.add_box(0, 0, 0.5f, 0.5f);
    m.add_shape(0, 0, 0.5f, 0.5f);
    Picture p;
    p.w = p.h = 0.2f;
    m.slide().pictures.push_back(p);
    // Listed bottom to top: the box, the picture, the shape.
    m.slide().order = {{ElementKind::box, 0}, {ElementKind::picture, 0}, {ElementKind::shape, 0}};
    m.click(0.1f, 0.1f);
    EXPECT_EQ(m.w.selected_shape, 0);
    EXPECT_EQ(m.w.selected_picture, -1);
    m.slide().raise_to_top(ElementKind::picture, 0);
    m.click(0.1f, 0.1f);
    EXPECT_EQ(m.w.selected_picture, 0);
    EXPECT_EQ(m.w.selected_box, -1);
    m.click(0.3f, 0.3f);  // outside the picture: the shape above the box
    EXPECT_EQ(m.w.selected_shape, 0);
    EXPECT_EQ(m.w.selected_picture, -1);
    m.slide().forget_element(ElementKind::shape, 0);
    m.slide().shapes.clear();
    m.click(0.3f, 0.3f);
    EXPECT_EQ(m.w.selected_box, 0);
    EXPECT_EQ(m.w.text_press_box, 0);  // the next paint places the caret
    EXPECT_TRUE(m.w.undo_pending);
    m.click(0.9f, 0.9f);  // empty slide: a rubber band, nothing selected
    EXPECT_EQ(m.w.selected_box, -1);
}

TEST(Mouse, GroupsAndModifiers) {
    Mouse m;
    m.add_shape(0.1f, 0.1f, 0.1f, 0.1f, 7);
    m.add_shape(0.3f, 0.1f, 0.1f, 0.1f);
    m.add_shape(0.5f, 0.1f, 0.1f, 0.1f, 7);
    m.click(0.55f, 0.15f);
    EXPECT_EQ(m.w.selected_shapes, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(m.w.selected_shape, 2);
    m.click(0.15f, 0.15f, kCtrl);  // removes only that member
    EXPECT_EQ(m.w.selected_shapes, (std::vector<int32_t>{2}));
    EXPECT_EQ(m.w.drag_mode, 0);
    m.click(0.35f, 0.15f, kShift);
    EXPECT_EQ(m.w.selected_shapes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m.w.selected_shape, 1);
    m.click(0.55f, 0.15f, kCtrl);  // the primary removed: the last remaining entry
    EXPECT_EQ(m.w.selected_shapes, (std::vector<int32_t>{1}));
    EXPECT_EQ(m.w.selected_shape, 1);
}

TEST(Mouse, MovesSnapAndStopAtTheEdge) {
    Mouse m;
    m.add_shape(0.1f, 0.1f, 0.2f, 0.2f);
    m.press(0.2f, 0.2f);
    m.move(0.2f, 0.2f);
    EXPECT_EQ(m.w.undo_stack.size(), 1u);  // the first movement, once
    m.move(0.95f, 0.25f);
    m.move(1.2f, 0.25f);
    m.release(1.2f, 0.25f);
    EXPECT_NEAR(m.slide().shapes[0].x, 0.8f, 1e-5);
    EXPECT_NEAR(m.slide().shapes[0].y, 0.15f, 1e-5);
    EXPECT_EQ(m.w.undo_stack.size(), 1u);

    m.w.snap_to_grid = true;
    m.press(0.85f, 0.2f);
    m.move(0.43f, 0.27f);
    m.release(0.43f, 0.27f);
    EXPECT_NEAR(m.slide().shapes[0].x, 0.4f, 1e-5);   // 0.38 snapped
    EXPECT_NEAR(m.slide().shapes[0].y, 0.2f, 1e-5);   // 0.22 snapped
    // A press without movement takes no entry.
    m.click(0.45f, 0.25f);
    EXPECT_EQ(m.w.undo_stack.size(), 2u);
}

TEST(Mouse, TextBoxPressEditsOrMoves) {
    Mouse m;
    m.add_box(0.2f, 0.2f, 0.4f, 0.2f);
    m.press(0.4f, 0.3f);
    m.move(0.401f, 0.3f);  // one pixel inside: still a click
    m.release(0.401f, 0.3f);
    EXPECT_EQ(m.w.text_press_box, 0);
    EXPECT_FLOAT_EQ(m.slide().boxes[0].x, 0.2f);
    // On the border zone the first movement moves the box.
    m.w.text_press_box = -1;
    m.press(0.2005f, 0.3f);
    m.move(0.2015f, 0.3f);
    m.release(0.2015f, 0.3f);
    EXPECT_NEAR(m.slide().boxes[0].x, 0.201f, 1e-4);
    EXPECT_EQ(m.w.text_press_box, -1);
    // A double click places the caret at once.
    m.w.on_mouse(kDouble, m.px(0.3f), m.py(0.3f), kButton);
    EXPECT_EQ(m.w.text_press_box, 0);
}

TEST(Mouse, DrawingLinesAndRectangles) {
    struct Case {
        int32_t kind;
        float dx, dy;
        bool created;
    };
    for (const Case& c : std::vector<Case>{{27, 0.015f, 0.01f, true}, {0, 0.015f, 0.01f, true},
                                           {0, 0.004f, 0.01f, false}, {3, 0.012f, 0.006f, false}}) {
        SCOPED_TRACE(c.kind);
        Mouse m;
        m.w.begin_draw_shape(c.kind);
        m.press(0.3f, 0.3f);
        m.move(0.3f + c.dx, 0.3f + c.dy);
        m.release(0.3f + c.dx, 0.3f + c.dy);
        ASSERT_EQ(m.slide().shapes.size(), c.created ? 1u : 0u);
        EXPECT_FALSE(m.w.draw_tool_armed);
        if (!c.created) continue;
        const Shape& s = m.slide().shapes[0];
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_NEAR(s.w, c.dx, 1e-4);
        EXPECT_EQ(s.fill, c.kind == 27 ? 0u : 0xFF4F81BDu);
        EXPECT_FLOAT_EQ(s.line_width, c.kind == 27 ? 2.5f : 1.5f);
        EXPECT_EQ(m.w.selected_shape, 0);
    }
    // The default style of Set Default applies to drawn shapes, the fill not to lines.
    Mouse m;
    m.w.draw_defaults_set = true;
    m.w.default_fill = 0xFF00FF00;
    m.w.default_line = 0xFF0000FF;
    m.w.default_line_width = 4;
    for (const int32_t kind : {0, 2}) {
        m.w.begin_draw_shape(kind);
        m.press(0.5f, 0.5f);
        m.move(0.6f, 0.6f);
        m.release(0.6f, 0.6f);
    }
    EXPECT_EQ(m.slide().shapes[0].fill, 0xFF00FF00u);
    EXPECT_EQ(m.slide().shapes[1].fill, 0u);
    EXPECT_EQ(m.slide().shapes[1].line, 0xFF0000FFu);
}

TEST(Mouse, RubberBand) {
    Mouse m;
    m.add_shape(0.5f, 0.5f, 0.2f, 0.2f);
    m.add_shape(0.1f, 0.1f, 0.1f, 0.1f);
    m.press(0.25f, 0.25f);
    m.move(0.5f, 0.5f);  // touches the first shape at its corner only
    m.release(0.5f, 0.5f);
    EXPECT_TRUE(m.w.selected_shapes.empty());
    m.press(0.05f, 0.05f);
    m.move(0.55f, 0.55f);
    m.release(0.55f, 0.55f);
    EXPECT_EQ(m.w.selected_shapes, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(m.w.selected_shape, 1);
    m.press(0.9f, 0.9f);
    m.move(0.9005f, 0.9005f);
    m.release(0.9005f, 0.9005f);
    EXPECT_TRUE(m.w.selected_shapes.empty());
    EXPECT_EQ(m.w.drag_mode, 0);
}

TEST(Mouse, SorterDragAndLostRelease) {
    Mouse m;
    for (int i = 0; i < 3; ++i) m.w.deck.insert_slide(m.w.deck.slides.size(), 2);
    for (uint64_t i = 0; i < 4; ++i) m.w.deck.slides[i].name = std::to_string(i);
    m.w.view_mode = 2;
    m.w.slide_w = m.w.slide_h = 0;
    // Two rows of two cells.
    m.w.sorter_cells = {{0, 0, 100, 80}, {120, 0, 100, 80}, {0, 100, 100, 80}, {120, 100, 100, 80}};
    m.w.on_mouse(kPress, 50, 40, kButton);
    m.w.on_mouse(kMove, 150, 140, kButton);  // below row one, between the middles of row two: drop 3
    EXPECT_EQ(m.w.drop_index, 3);
    m.w.on_mouse(kRelease, 150, 140, 0);
    EXPECT_EQ(m.w.deck.slides[2].name, "0");
    EXPECT_EQ(m.w.current_slide, 2u);

    // A move with the button up ends a drag; a drawing drag also disarms the tool.
    Mouse d;
    d.w.begin_draw_shape(0);
    d.press(0.2f, 0.2f);
    d.move(0.3f, 0.3f);
    d.move(0.4f, 0.4f, 0);
    EXPECT_EQ(d.w.drag_mode, 0);
    EXPECT_FALSE(d.w.draw_tool_armed);
    d.release(0.4f, 0.4f);
    EXPECT_TRUE(d.slide().shapes.empty());
}

TEST(Mouse, StaleHitListsAndAnEmptySlideRectangle) {
    Mouse m;
    m.w.comment_hits = {{0, 0, 50, 50, 2000, 7}};  // a comment that is gone
    m.w.assist_hits = {{60, 0, 90, 50, -100 - 3}};  // an attachment that is gone
    m.w.on_mouse(kPress, 10, 10, kButton);
    m.w.on_mouse(kPress, 70, 10, kButton);
    EXPECT_TRUE(m.w.undo_stack.empty());
    m.add_shape(0, 0, 1, 1);
    m.w.slide_w = 0;
    m.press(0.5f, 0.5f);
    EXPECT_EQ(m.w.selected_shape, -1);
    m.w.selected_shape = 5;  // a stale primary: moves do nothing
    m.w.drag_mode = 2;
    m.w.slide_w = 1000;
    m.move(0.5f, 0.5f);
    EXPECT_TRUE(m.w.undo_stack.empty());
}

TEST(Mouse, CropHandles) {
    Mouse m;
    Picture p;
    p.x = 0.1f, p.y = 0.1f, p.w = 0.4f, p.h = 0.4f;
    p.px_width = p.px_height = 2;
    p.pixels.assign(4, 0xFF000000);
    m.slide().pictures.push_back(p);
    m.click(0.2f, 0.2f);
    m.w.on_command("image.crop");
    ASSERT_TRUE(m.w.crop_mode);
    m.press(0.1f, 0.1f);  // the top-left handle
    EXPECT_EQ(m.w.drag_mode, 8);
    m.move(0.2f, 0.3f);
    m.release(0.2f, 0.3f);
    EXPECT_NEAR(m.w.crop_left, 0.25f, 1e-4);
    EXPECT_NEAR(m.w.crop_top, 0.5f, 1e-4);
    EXPECT_NEAR(m.w.crop_width, 0.75f, 1e-4);
    EXPECT_TRUE(m.slide().pictures[0].crop_x == 0);  // nothing written before leaving
    m.press(0.45f, 0.45f);  // inside, not on a handle: nothing
    EXPECT_TRUE(m.w.crop_mode);
    m.press(0.9f, 0.9f);  // far outside: commits and leaves
    EXPECT_FALSE(m.w.crop_mode);
    EXPECT_NEAR(m.slide().pictures[0].crop_x, 0.25f, 1e-4);
    EXPECT_EQ(m.w.undo_stack.size(), 1u);
    // Entering and leaving without a change takes no entry; Escape leaves without writing.
    m.w.selected_picture = 0;
    m.w.toggle_image_crop();
    m.w.toggle_image_crop();
    EXPECT_EQ(m.w.undo_stack.size(), 1u);
    m.w.toggle_image_crop();
    m.w.crop_width = 0.3f;
    m.w.on_key(0x1B, false, false);
    EXPECT_FALSE(m.w.crop_mode);
    EXPECT_NEAR(m.slide().pictures[0].crop_w, 0.75f, 1e-4);
}

TEST(Mouse, DeletingACommentRenumbersReplies) {
    ModelWindow m;
    const std::vector<int32_t> parents = {-1, 0, 0, 1, -1, 4};
    for (size_t i = 0; i < parents.size(); ++i) {
        Comment c;
        c.text = std::to_string(i);
        c.parent = parents[i];
        m.slide().comments.push_back(c);
    }
    m.w.delete_comment(0);
    std::vector<std::string> texts;
    std::vector<int32_t> left;
    for (const Comment& c : m.slide().comments) texts.push_back(c.text), left.push_back(c.parent);
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "4", "5"}));
    EXPECT_EQ(left, (std::vector<int32_t>{-1, -1, 1}));  // the reply to a removed reply is top-level
    m.w.delete_comment(9);
    EXPECT_EQ(m.w.undo_stack.size(), 1u);
}

TEST(Mouse, SlideshowClicksAdvanceOrFollow) {
    Mouse m;
    m.w.show_running = true;
    m.w.show_blank = 1;
    m.press(0.5f, 0.5f);
    EXPECT_EQ(m.w.show_blank, 0);
    m.w.on_mouse(kMove, 10, 10, 0);
    m.w.on_mouse(kRelease, 10, 10, 0);
    EXPECT_EQ(m.w.show_blank, 0);
    m.w.show_running = false;
}

}  // namespace
}  // namespace kestova::slides::test

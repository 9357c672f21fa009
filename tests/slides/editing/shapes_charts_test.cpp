// Shape operations and slide charts on the real main window, the choice lists answered through
// the toolkit's test seam: combining into rectangles, grouping, the stacking order, the default
// style; the chart prompt's values and the shapes laid out through kstv_chart.
#include <array>
#include <cmath>

#include "editing_support.hpp"
#include "shape_operations.hpp"
#include "slide_chart.hpp"
#include "slides/files/files_support.hpp"

namespace kestova::slides::test {
namespace {

// Runs shape and chart commands on a window and checks the slide's shapes, the selection, the undo
// stack and the dialogs shown. The fixture lays out rectangles whose fill encodes their starting
// index, so they can be told apart after a command has merged or reordered them. Answers to a
// prompt are queued before the command that asks for them. The chart parser and layout are also
// called directly, without a window. Cases looped inside one test share its window and undo stack,
// so they compare against a count taken before the command.
class ShapeCommands : public WindowTest {
protected:
    Slide& slide() { return *w.current(); }
    // Replaces the slide's shapes and selects all of them in list order. The undo stack is left as
    // it was.
    void shapes(const std::vector<std::array<float, 4>>& rects) {
        slide().shapes.clear();
        for (size_t i = 0; i < rects.size(); ++i) {
            Shape s;
            s.x = rects[i][0], s.y = rects[i][1], s.w = rects[i][2], s.h = rects[i][3];
            // Shape 0 gets 0xFF000001, shape 1 gets 0xFF000002 and so on; the stacking test
            // subtracts 0xFF000001 to get the index back.
            s.fill = 0xFF000000u + static_cast<uint32_t>(i + 1);
            // Not the value a combined shape ends with, so the combine test can see that the dash
            // was dropped and the default style test that it was copied.
            s.dash = 2;
            slide().shapes.push_back(s);
        }
        w.selected_box = -1;
        w.set_selection(-1);
        for (size_t i = 0; i < rects.size(); ++i) w.add_to_selection(static_cast<int32_t>(i));
    }
    std::vector<std::array<float, 4>> rects() {
        std::vector<std::array<float, 4>> out;
        for (const Shape& s : slide().shapes) out.push_back({s.x, s.y, s.w, s.h});
        return out;
    }
    Dialogs dialogs;
};

void expect_rects(const std::vector<std::array<float, 4>>& got, const std::vector<std::array<float, 4>>& want) {
    // A differing count must stop here, or the loop would index past the shorter list. ASSERT_EQ
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-6) << "rect " << i << " value " << k;
}

TEST_F(ShapeCommands, CombineGivesRectangles) {
    struct Case {
        const char* name;
        int choice;
        std::vector<std::array<float, 4>> input, output;
        bool undo;
    };
    // Union gives the bounding box: 0.1 to 0.3 and 0.2 to 0.4 become 0.1 to 0.4, a width of 0.3.
    // Fragment adds the overlap as a second rectangle. Shapes that merely share an edge do not
    // intersect. Subtracting from inside leaves the first rectangle whole, since the result has to
    // be a rectangle, yet the second shape is gone and an undo entry is taken.
    const std::vector<Case> cases = {
        {"union", 0, {{0.1f, 0.1f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f, 0.2f}}, {{0.1f, 0.1f, 0.3f, 0.3f}}, true},
        {"fragment", 2, {{0.1f, 0.1f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f, 0.2f}},
         {{0.1f, 0.1f, 0.3f, 0.3f}, {0.2f, 0.2f, 0.1f, 0.1f}}, true},
        {"intersect", 3, {{0.1f, 0.1f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f, 0.2f}}, {{0.2f, 0.2f, 0.1f, 0.1f}}, true},
        {"intersect at an edge", 3, {{0.1f, 0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f, 0.1f}},
         {{0.1f, 0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f, 0.1f}}, false},
        {"subtract the right half", 4, {{0.1f, 0.1f, 0.2f, 0.2f}, {0.2f, 0.1f, 0.2f, 0.2f}}, {{0.1f, 0.1f, 0.1f, 0.2f}},
         true},
        {"subtract from inside", 4, {{0.1f, 0.1f, 0.4f, 0.4f}, {0.2f, 0.2f, 0.1f, 0.1f}}, {{0.1f, 0.1f, 0.4f, 0.4f}},
         true},
        {"subtract everything", 4, {{0.2f, 0.2f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.4f, 0.4f}}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shapes(c.input);
        const size_t entries = w.undo_stack.size();
        dialogs.queue(pick(c.choice));
        if (!c.undo) dialogs.queue(enter());  // the no-overlap message
        w.on_command("draw.combine");
        expect_rects(rects(), c.output);
        EXPECT_EQ(w.undo_stack.size(), entries + (c.undo ? 1 : 0));
        // With an empty output there is no shape 0 to look at, and a refused combine leaves the
        // shapes their own style.
        if (c.undo && !c.output.empty()) {
            EXPECT_EQ(w.selected_shapes, std::vector<int32_t>{0});
            EXPECT_EQ(slide().shapes[0].fill, 0xFF000001u);  // the first shape's style, without its dash
            EXPECT_EQ(slide().shapes[0].dash, 0);
        }
    }
    // Too few shapes: each command has its own message; nothing changes.
    shapes({{0.1f, 0.1f, 0.1f, 0.1f}});
    // Drops what the loop recorded, so the titles below come from these two commands alone.
    dialogs.clear();
    w.on_command("draw.combine");
    w.on_command("draw.group");
    EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Combine Shapes", "Group"}));
    EXPECT_EQ(slide().shapes[0].group_id, 0);
}

TEST_F(ShapeCommands, GroupAndUngroup) {
    shapes({{0, 0, 0.1f, 0.1f}, {0.2f, 0, 0.1f, 0.1f}, {0.4f, 0, 0.1f, 0.1f}});
    // An unselected shape already holds the highest id, so the new group has to get 4 + 1 = 5 and
    // not join it.
    slide().shapes[2].group_id = 4;
    w.selected_shapes = {0, 1};
    w.on_command("draw.group");
    EXPECT_EQ(slide().shapes[0].group_id, 5);
    EXPECT_EQ(slide().shapes[1].group_id, 5);
    w.selected_shape = 1;
    w.on_command("draw.ungroup");
    // Ungrouping resets the id to 0 and leaves the other group, 4, alone.
    EXPECT_EQ(slide().shapes[0].group_id, 0);
    EXPECT_EQ(slide().shapes[2].group_id, 4);
    dialogs.clear();
    w.on_command("draw.ungroup");  // no longer grouped
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.titles()[0], "Ungroup");
}

TEST_F(ShapeCommands, StackingOrder) {
    struct Case {
        const char* name;
        const char* command;
        size_t count;
        std::vector<int32_t> selected, order, result;
        int32_t primary;
    };
    // The end of the list is the top. In the forward case shape 3 has the selected shape 4 right
    // above it and stays, while 4 passes 5, giving 3, 5, 4 at the end and the selection {3, 5}.
    // The expected primary is the topmost selected shape when raising and the lowest when
    // lowering.
    const std::vector<Case> cases = {
        {"front", "draw.front", 5, {1, 3}, {0, 2, 4, 1, 3}, {3, 4}, 4},
        {"back", "draw.back", 5, {2, 4}, {2, 4, 0, 1, 3}, {0, 1}, 0},
        {"forward past an unselected one only", "Forward", 6, {3, 4}, {0, 1, 2, 3, 5, 4}, {3, 5}, 5},
        {"backward", "draw.backward", 5, {0, 2}, {0, 2, 1, 3, 4}, {0, 1}, 0},
        {"one shape forward", "draw.forward", 3, {1}, {0, 2, 1}, {2}, 2},
        {"the top shape cannot go forward", "draw.forward", 3, {2}, {0, 1, 2}, {2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shapes(std::vector<std::array<float, 4>>(c.count, {0.1f, 0.1f, 0.1f, 0.1f}));
        // The helper has selected every shape; start again with the case's own selection.
        w.set_selection(-1);
        for (const int32_t i : c.selected) w.add_to_selection(i);
        const size_t entries = w.undo_stack.size();
        w.on_command(c.command);
        std::vector<int32_t> order;
        for (const Shape& s : slide().shapes) order.push_back(static_cast<int32_t>(s.fill - 0xFF000001u));
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(w.selected_shapes, c.result);
        EXPECT_EQ(w.selected_shape, c.primary);
        // Holds for the last case too: an entry is taken even when the order stays the same.
        EXPECT_EQ(w.undo_stack.size(), entries + 1);
    }
}

TEST_F(ShapeCommands, DefaultStyleAndTheDrawingTool) {
    shapes({{0, 0, 0.1f, 0.1f}});
    slide().shapes[0].line_width = 3;
    w.selected_shapes = {0};
    dialogs.clear();
    w.on_command("draw.setdefault");
    EXPECT_TRUE(w.draw_defaults_set);
    EXPECT_EQ(w.default_fill, 0xFF000001u);
    EXPECT_FLOAT_EQ(w.default_line_width, 3);
    EXPECT_EQ(w.default_dash, 2);
    // Storing a default style changes nothing on the slide, so there is nothing to undo.
    EXPECT_TRUE(w.undo_stack.empty());
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Default Shape"});
    // Gives arming the drawing tool a selection to clear.
    w.selected_box = 0;
    w.on_command("ins.bezier");
    EXPECT_TRUE(w.draw_tool_armed);
    EXPECT_EQ(w.draw_tool_kind, 30);
    EXPECT_EQ(w.selected_box, -1);
}

TEST(SlideChart, ValuesFromTheAnswer) {
    struct Case {
        const char* text;
        std::vector<float> values;
    };
    // Characters that start no number are skipped, so "x3" yields 3. At most twelve values are
    // kept. A comma always separates: "1,5" is 1 and 5, not one and a half.
    const std::vector<Case> cases = {
        {"1, -2, x3", {1, -2, 3}},
        {"1;2;3;4;5;6;7;8;9;10;11;12;13;14", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"abc", {}},
        {"", {}},
        {"2.5e1 1,5", {25, 1, 5}},
        {"   7", {7}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_chart_values(c.text), c.values) << c.text;
    // Kept out of the table because NaN never equals itself, so comparing the vectors would fail.
    const std::vector<float> special = parse_chart_values("inf nan -inf");
    ASSERT_EQ(special.size(), 3u);
    EXPECT_TRUE(std::isinf(special[0]));
    EXPECT_TRUE(std::isnan(special[1]));
}

TEST(SlideChart, ShapesFromTheLayout) {
    const float x = 0.18f, y = 0.30f, w = 0.64f, h = 0.50f;
    std::vector<Shape> s = make_chart_shapes(x, y, w, h, {0, 0, 0});
    // Two axis shapes come first, then one bar per value: 2 + 3 = 5.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].fill, 0xFF595959u);
    EXPECT_FLOAT_EQ(s[0].line_width, 0);
    EXPECT_NEAR(s[0].w, w * 0.006f + 0.001f, 1e-6);
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_NEAR(s[i].h, h / 562.0f, 1e-6);  // one chart unit: a zero still shows
        EXPECT_NEAR(s[i].y, s[1].y + s[1].h, 1e-4);  // at the zero line, below the axis strip
        // The outline is the fill with each colour channel halved: 0xFF4F81BD gives 0xFF27405E.
        // The mask removes the bit that the shift carries over from the neighbouring channel.
        EXPECT_EQ(s[i].line, ((s[i].fill >> 1) & 0x7F7F7Fu) | 0xFF000000u);
        EXPECT_FLOAT_EQ(s[i].line_width, 1);
    }
    // NaN and infinity are drawn like zero and take no part in the scale, so 10 still fills the
    // plot's height.
    s = make_chart_shapes(x, y, w, h, {-5, 10, std::nanf(""), INFINITY});
    ASSERT_EQ(s.size(), 6u);
    EXPECT_NEAR(s[2].h, h / 562.0f, 1e-6);  // raised to 0
    EXPECT_NEAR(s[3].y, s[0].y, 1e-5);      // the tallest reaches the top of the plot
    EXPECT_NEAR(s[4].h, h / 562.0f, 1e-6);
    EXPECT_NEAR(s[5].h, h / 562.0f, 1e-6);
    EXPECT_TRUE(make_chart_shapes(x, y, w, h, {}).size() == 2u);  // the axes alone
}

TEST_F(ShapeCommands, InsertChartThroughItsPrompts) {
    struct Case {
        const char* name;
        std::string values, title;
        size_t bars;
        std::string shown_title;
    };
    const std::vector<Case> cases = {
        {"fourteen numbers", "1;2;3;4;5;6;7;8;9;10;11;12;13;14", "Sales", 12, "Sales"},
        {"no number in it", "abc", "", 5, "Chart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The local count hides the fixture's shapes() inside this loop.
        const size_t boxes = slide().boxes.size(), shapes = slide().shapes.size(), entries = w.undo_stack.size();
        // The values are asked for first, the title second; the queue has to follow that order.
        dialogs.queue(type_and_enter(c.values));
        dialogs.queue(type_and_enter(c.title));
        w.on_command("ins.chart");
        // The two axes plus the bars: 14 numbers are cut to 12, and text without a number falls
        // back to five default values.
        ASSERT_EQ(slide().shapes.size(), shapes + 2 + c.bars);
        EXPECT_EQ(slide().boxes.back().text, c.shown_title);
        EXPECT_EQ(slide().boxes.back().align, 1);
        if (c.bars == 12) {
            EXPECT_EQ(slide().shapes[shapes + 2 + 6].fill, 0xFF4F81BDu);  // the seventh bar
        }
        if (c.bars == 5) {
            // The default values 4, 7, 5, 9, 6: the fourth bar is the tallest.
            float tallest = 0;
            size_t at = 0;
            for (size_t i = 0; i < 5; ++i)
                if (slide().shapes[shapes + 2 + i].h > tallest) tallest = slide().shapes[shapes + 2 + i].h, at = i;
            EXPECT_EQ(at, 3u);
        }
        EXPECT_EQ(w.selected_shape, static_cast<int32_t>(slide().shapes.size() - 1));
        // The title box and all the shapes share one entry, so the single undo below removes both.
        EXPECT_EQ(w.undo_stack.size(), entries + 1);
        w.on_command("edit.undo");
        EXPECT_EQ(slide().boxes.size(), boxes);
        EXPECT_EQ(slide().shapes.size(), shapes);
    }
    // Cancelling the values prompt still inserts the default chart; cancelling is not a failure.
    dialogs.queue(escape());
    // The title is still asked for after the values were cancelled, so it needs an answer of its
    // own.
    dialogs.queue(escape());
    w.on_command("ins.chart");
    // Two axes and five default bars; the total is exact because each earlier chart was undone.
    EXPECT_EQ(slide().shapes.size(), 7u);
    EXPECT_EQ(slide().boxes.back().text, "Chart");
}

}  // namespace
}  // namespace kestova::slides::test

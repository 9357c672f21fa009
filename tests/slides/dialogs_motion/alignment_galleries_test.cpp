// Aligning shapes (against their common box or the slide), the align commands' choice between
// paragraphs and shapes, adding to the selection, the selected table, and the five galleries
// arming the drawing tool.
#include "motion_support.hpp"

namespace kestova::slides::test {
namespace {

// A main window without a toolkit window: the helpers need none.
struct AlignDeck {
    // The commands act on this window's current slide, so the fixture gives it one and selects
    // index 0.
    MainWindow w;
    AlignDeck() {
        w.deck.insert_slide(0, 2);
        w.current_slide = 0;
    }
    // The returned reference points into the shape vector, and a further add may move the shapes.
    // The tests therefore read them through at() afterwards.
    Shape& add(float x, float y, float wd, float ht) {
        Shape s;
        s.x = x, s.y = y, s.w = wd, s.h = ht;
        w.deck.slides[0].shapes.push_back(s);
        return w.deck.slides[0].shapes.back();
    }
    Shape& at(size_t i) { return w.deck.slides[0].shapes[i]; }
};

// Shape 0 spans 0.1 to 0.3 across and 0.2 to 0.5 down, shape 1 0.5 to 0.9 and 0.6 to 0.9.
// Right-aligning both puts their edges at 0.9, so the lefts become 0.7 and 0.5. Centring uses
// 0.45, halfway between the centres 0.2 and 0.7, not the middle of the common box, 0.5. With fewer
// than two valid entries the primary goes against the slide: 1 - 0.2 = 0.8 on the right.
TEST(ShapeAlignment, SelectedShapesAgainstTheirBoxOrTheSlide) {
    struct Case {
        const char* name;
        std::vector<int32_t> multi;
        int32_t primary;
        const char* command;
        std::vector<float> lefts, tops;  // of shapes 0 and 1 afterwards
        size_t undo;
    } cases[] = {
        {"two centred: both centres at 0.45", {0, 1}, 0, "al.center", {0.35f, 0.25f}, {0.2f, 0.6f}, 1},
        {"two right", {0, 1}, 1, "al.right", {0.7f, 0.5f}, {0.2f, 0.6f}, 1},
        {"two left", {0, 1}, 1, "al.left", {0.1f, 0.1f}, {0.2f, 0.6f}, 1},
        {"two middle", {0, 1}, 0, "al.middle", {0.1f, 0.5f}, {0.4f, 0.4f}, 1},
        {"two bottom", {0, 1}, 0, "al.bottom", {0.1f, 0.5f}, {0.6f, 0.6f}, 1},
        {"one valid entry: the primary against the slide", {1, 7}, 0, "al.right", {0.8f, 0.5f}, {0.2f, 0.6f}, 1},
        {"primary alone to the top", {}, 1, "al.top", {0.1f, 0.5f}, {0.2f, 0}, 1},
        {"primary centred vertically", {}, 0, "al.middle", {0.1f, 0.5f}, {0.35f, 0.6f}, 1},
        {"out-of-range primary", {}, 9, "al.bottom", {0.1f, 0.5f}, {0.2f, 0.6f}, 0},
        {"nothing selected: the paragraphs", {}, -1, "al.right", {0.1f, 0.5f}, {0.2f, 0.6f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlignDeck d;
        d.add(0.1f, 0.2f, 0.2f, 0.3f);
        d.add(0.5f, 0.6f, 0.4f, 0.3f);
        d.w.selected_shapes = c.multi;
        d.w.selected_shape = c.primary;
        d.w.on_command(c.command);
        EXPECT_NEAR(d.at(0).x, c.lefts[0], 1e-6);
        EXPECT_NEAR(d.at(1).x, c.lefts[1], 1e-6);
        EXPECT_NEAR(d.at(0).y, c.tops[0], 1e-6);
        EXPECT_NEAR(d.at(1).y, c.tops[1], 1e-6);
        // Moving two shapes costs one entry, and a command that finds no shape to move costs none.
        EXPECT_EQ(d.w.undo_stack.size(), c.undo);
    }
}

TEST(ShapeAlignment, WideShapesAndTheEditedBox) {
    for (const char* command : {"al.center", "al.right"}) {
        AlignDeck d;
        // At width 1.4 the centred left edge would be -0.2 and the right-aligned one -0.4. Both
        // are held at 0, so the shape starts at the slide's edge.
        d.add(0.3f, 0.1f, 1.4f, 0.2f);
        d.w.selected_shape = 0;
        d.w.on_command(command);
        EXPECT_EQ(d.at(0).x, 0) << command;
    }
    // While a box is edited, "al.center" centres its paragraphs and leaves the shapes.
    AlignDeck d;
    d.add(0.3f, 0.1f, 0.2f, 0.2f);
    d.w.deck.slides[0].boxes.push_back(text_box_at(0.1f, 0.1f, 0.3f, 0.1f, "text"));
    d.w.selected_shape = 0;
    d.w.begin_text_edit(0, 0);
    // Set again after the edit begins, so that a shape is selected during the edit whatever that
    // call did to the selection.
    d.w.selected_shape = 0;
    d.w.on_command("al.center");
    EXPECT_EQ(d.w.deck.slides[0].boxes[0].align, 1);
    EXPECT_EQ(d.at(0).x, 0.3f);
    // The vertical commands align the shapes in any case.
    d.w.on_command("al.bottom");
    // The shape is 0.2 high, so its top lands at 1 - 0.2 = 0.8 even though the box is still being
    // edited.
    EXPECT_NEAR(d.at(0).y, 0.8f, 1e-6);
}

TEST(ShapeAlignment, AddToSelectionAndSelectedTable) {
    AlignDeck d;
    d.w.selected_shapes = {1, 4};
    // The new index goes in at its sorted place. Adding 4 again makes no duplicate but does make
    // it the primary, and -2 changes neither the list nor the primary.
    d.w.add_to_selection(3);
    d.w.add_to_selection(4);
    d.w.add_to_selection(-2);
    EXPECT_EQ(d.w.selected_shapes, (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(d.w.selected_shape, 4);

    EXPECT_EQ(d.w.selected_table(), nullptr);
    d.w.deck.slides[0].tables.resize(2);
    d.w.selected_table_index = 1;
    EXPECT_EQ(d.w.selected_table(), &d.w.deck.slides[0].tables[1]);
    // Two tables make 2 the first index past the end. A slide index past the deck gives null as
    // well, even with a table index that was good before.
    d.w.selected_table_index = 2;
    EXPECT_EQ(d.w.selected_table(), nullptr);
    d.w.selected_table_index = 0;
    d.w.current_slide = 5;
    EXPECT_EQ(d.w.selected_table(), nullptr);
}

using Galleries = DialogWindow;

// In four galleries the kind is the row plus a base: 12 for arrows, 16 for stars, 20 for flowchart
// and 24 for callouts, so arrow row 3 gives 15. The basic shapes follow no such rule, with row 1
// giving 9 and row 11 giving 2, so reordering that list means changing its kinds too.
TEST_F(Galleries, ChosenRowsArmTheDrawingTool) {
    struct Case {
        const char* command;
        int row;
        int32_t kind;
        const char* title;
        size_t rows;
    } cases[] = {
        {"ins.shapes.basic", 1, 9, "Basic Shapes", 12}, {"BasicShapes", 11, 2, "Basic Shapes", 12},
        {"draw.shapes", 8, 10, "Basic Shapes", 12},     {"ins.shapes", 10, 3, "Basic Shapes", 12},
        {"ins.arrows", 3, 15, "Block Arrows", 4},       {"ins.blockarrows", 0, 12, "Block Arrows", 4},
        {"ArrowShapes", 1, 13, "Block Arrows", 4},      {"ins.stars", 1, 17, "Stars & Banners", 4},
        {"ins.starsbanners", 3, 19, "Stars & Banners", 4}, {"StarShapes", 0, 16, "Stars & Banners", 4},
        {"ins.flowchart", 2, 22, "Flowchart", 4},       {"ins.flowchartshapes", 3, 23, "Flowchart", 4},
        {"FlowChartShapes", 1, 21, "Flowchart", 4},     {"ins.callouts", 2, 26, "Callouts", 3},
        {"ins.calloutshapes", 0, 24, "Callouts", 3},    {"CalloutShapes", 1, 25, "Callouts", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Disarmed and cleared for each case, so that the armed tool and the single list checked
        // below belong to this command.
        w.draw_tool_armed = false;
        shown_dialogs().clear();
        dialogs.queue(pick(c.row));
        run(c.command);
        EXPECT_TRUE(w.draw_tool_armed);
        EXPECT_EQ(w.draw_tool_kind, c.kind);
        ASSERT_EQ(shown("list").size(), 1u);
        EXPECT_EQ(shown("list")[0].title, c.title);
        EXPECT_EQ(shown("list")[0].rows.size(), c.rows);
    }
    // The record still holds the last case's list, the callouts.
    EXPECT_EQ(shown("list")[0].rows, (std::vector<std::string>{"Rectangular Callout", "Rounded Callout", "Cloud Callout"}));
    // Cancel leaves the tool as it was.
    w.draw_tool_armed = true;
    // Kind 5 is none of the kinds the stars gallery gives, 16 to 19, so a row taken by mistake
    // would show.
    w.draw_tool_kind = 5;
    dialogs.queue(escape());
    run("ins.stars");
    EXPECT_TRUE(w.draw_tool_armed);
    EXPECT_EQ(w.draw_tool_kind, 5);
}

}  // namespace
}  // namespace kestova::slides::test

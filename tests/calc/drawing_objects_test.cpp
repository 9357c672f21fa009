// Drawing objects on a painted frame at scale 1 (cells from x 42 and y 48, columns 84 and rows 22
// wide): a rectangle inserted, dragged, resized to the 24-pixel floor, deleted and brought back;
// anchors that follow deleted and inserted lines; groups that move together; stacking, grouping
// messages, and the pixels of flips and quarter turns, each one undo step.
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "calc_support.hpp"
#include "grid_frame.hpp"
#include "shapes.hpp"

namespace kestova::calc::test {
namespace {

constexpr int32_t kPress = 0, kMove = 1, kRelease = 2;
constexpr uint32_t kHeld = 1;

// A framed object of one colour anchored at (col, row).
DrawObject box(int32_t col, int32_t row, float x, float y, float w, float h, uint32_t colour = 0xFF0000FF) {
    return solid_object(col, row, x, y, w, h, colour, "shape://");
}

class Drawing : public PaintedGridTest {
protected:
    void drag(float x0, float y0, float x1, float y1) {
        mouse(kPress, x0, y0);
        mouse(kMove, x1, y1, kHeld);
        mouse(kRelease, x1, y1);
    }
    std::vector<int32_t> groups() const {
        std::vector<int32_t> out;
        for (const DrawObject& o : grid.objects) out.push_back(o.group);
        return out;
    }
};

TEST_F(Drawing, RectangleDraggedResizedDeletedAndUndone) {
    go("B2");  // the anchor's corner is (126, 70)
    grid.dispatch("draw.rect");
    ASSERT_EQ(grid.objects.size(), 1u);
    const DrawObject& o = grid.objects[0];
    EXPECT_EQ(o.uri, "shape://");
    EXPECT_TRUE(o.framed);
    EXPECT_EQ(o.col, 1);
    EXPECT_EQ(o.row, 1);
    EXPECT_EQ(o.width, 160);
    EXPECT_EQ(o.height, 100);
    EXPECT_EQ(o.pixel_width, 160);
    EXPECT_EQ(o.pixel_height, 100);
    EXPECT_EQ(grid.selected_object, 0);
    EXPECT_EQ(grid.undo_stack.size(), 1u);

    drag(200, 120, 230, 140);  // a move by (30, 20); the anchor stays
    EXPECT_EQ(grid.objects[0].x, 30);
    EXPECT_EQ(grid.objects[0].y, 20);
    EXPECT_EQ(grid.objects[0].col, 1);

    // The resize grip is the 12-pixel square at the bottom right of the box at (156, 90).
    drag(310, 185, 160, 95);
    EXPECT_EQ(grid.objects[0].width, 24) << "never below 24";
    EXPECT_EQ(grid.objects[0].height, 24);
    EXPECT_EQ(grid.undo_stack.size(), 3u) << "insert, move and resize: one step each";

    grid.on_key(46, false, false);  // Delete
    EXPECT_TRUE(grid.objects.empty());
    EXPECT_EQ(grid.selected_object, -1);
    grid.on_key('Z', true, false);
    ASSERT_EQ(grid.objects.size(), 1u);
    EXPECT_EQ(grid.objects[0].width, 24);
    EXPECT_EQ(grid.objects[0].height, 24);
    EXPECT_EQ(grid.objects[0].x, 30);
    EXPECT_EQ(grid.objects[0].y, 20);
    EXPECT_TRUE(grid.objects[0].pixels) << "the picture comes back with it";
}

TEST_F(Drawing, AnchorsFollowDeletedAndInsertedLines) {
    set("A20", "keep");  // the edits act on a sheet with content
    for (int32_t row : {1, 2, 3, 4, 10}) grid.objects.push_back(box(0, row, 0, 0, 50, 30));
    grid.objects.push_back(box(16383, 0, 0, 0, 50, 30));  // the last column
    ASSERT_TRUE(grid.delete_lines(0, 2, 3));  // rows 3 to 5
    std::vector<int32_t> rows;
    for (const DrawObject& o : grid.objects) rows.push_back(o.row);
    // Above the band stays, inside it goes to its first row, below moves up by three.
    EXPECT_EQ(rows, (std::vector<int32_t>{1, 2, 2, 2, 7, 0}));

    ASSERT_TRUE(grid.insert_lines(1, 0, 2));  // two columns before A
    EXPECT_EQ(grid.objects[0].col, 2);
    EXPECT_EQ(grid.objects[5].col, 16383) << "clamped to the last column";
    ASSERT_TRUE(grid.delete_lines(1, 0, 1));
    EXPECT_EQ(grid.objects[0].col, 1);
}

TEST_F(Drawing, GroupMembersMoveTogether) {
    // A and B overlap at B2; C and D overlap at B12, far below.
    grid.objects = {box(1, 1, 0, 0, 100, 60), box(1, 1, 50, 30, 100, 60), box(1, 11, 0, 0, 100, 60),
                    box(1, 11, 60, 20, 100, 60)};
    grid.selected_object = 0;
    grid.dispatch("draw.group");
    EXPECT_EQ(grid.status_text, "Objects grouped");
    grid.selected_object = 2;
    grid.dispatch("draw.group");
    EXPECT_EQ(groups(), (std::vector<int32_t>{1, 1, 2, 2}));
    EXPECT_EQ(grid.undo_stack.size(), 2u);

    drag(140, 90, 180, 115);  // A by (40, 25)
    EXPECT_EQ(grid.selected_object, 0);
    EXPECT_EQ(grid.objects[0].x, 40);
    EXPECT_EQ(grid.objects[0].y, 25);
    EXPECT_EQ(grid.objects[1].x, 90);
    EXPECT_EQ(grid.objects[1].y, 55);
    EXPECT_EQ(grid.objects[2].x, 0);
    EXPECT_EQ(grid.objects[3].x, 60);
    EXPECT_EQ(grid.objects[3].y, 20);
}

TEST_F(Drawing, GroupingAndUngroupingMessages) {
    grid.objects = {box(1, 1, 0, 0, 100, 60)};
    grid.selected_object = 0;
    grid.dispatch("draw.group");
    EXPECT_EQ(grid.status_text, "Select at least two objects to group");
    EXPECT_TRUE(grid.undo_stack.empty());

    grid.objects.push_back(box(8, 20, 0, 0, 100, 60));  // far away: no overlap
    grid.objects[1].group = 4;
    grid.dispatch("draw.group");
    EXPECT_EQ(grid.status_text, "No overlapping objects to group");
    EXPECT_EQ(groups(), (std::vector<int32_t>{5, 4})) << "a fresh id above the largest, a group of one";
    grid.dispatch("draw.ungroup");
    EXPECT_EQ(grid.status_text, "Objects ungrouped");
    EXPECT_EQ(groups(), (std::vector<int32_t>{0, 4}));
    grid.dispatch("draw.ungroup");
    EXPECT_EQ(grid.status_text, "Object is not grouped");

    // The old group of the selected object joins whole, even where it does not overlap.
    grid.objects.push_back(box(1, 1, 20, 20, 50, 50));
    grid.objects[0].group = 4;
    grid.selected_object = 2;
    grid.dispatch("draw.group");
    EXPECT_EQ(groups(), (std::vector<int32_t>{5, 4, 5}));
    grid.selected_object = 0;
    grid.dispatch("draw.group");  // object 0's group 5 and object 2 by overlap; object 1 stays
    EXPECT_EQ(groups(), (std::vector<int32_t>{6, 4, 6}));

    grid.selected_object = -1;
    const size_t steps = grid.undo_stack.size();
    grid.dispatch("draw.group");
    grid.dispatch("draw.ungroup");
    EXPECT_EQ(grid.undo_stack.size(), steps) << "without a selection nothing happens";
}

TEST_F(Drawing, StackingCommands) {
    const uint32_t colours[3] = {0xFF000001, 0xFF000002, 0xFF000003};
    const struct {
        const char* command;
        int32_t selected;
        std::vector<uint32_t> order;  // the colours after it, bottom first
        int32_t now_selected;
        const char* status;
    } cases[] = {
        {"draw.front", 0, {2, 3, 1}, 2, "Brought to front"},
        {"draw.back", 2, {3, 1, 2}, 0, "Sent to back"},
        {"draw.forward", 0, {2, 1, 3}, 1, "Brought forward"},
        {"draw.backward", 1, {2, 1, 3}, 0, "Sent backward"},
        {"draw.forward", 2, {1, 2, 3}, 2, ""},   // already on top: no step, no message
        {"draw.backward", 0, {1, 2, 3}, 0, ""},
        {"draw.front", 2, {1, 2, 3}, 2, ""},
    };
    for (const auto& c : cases) {
        grid.objects.clear();
        for (uint32_t colour : colours) grid.objects.push_back(box(1, 1, 0, 0, 80, 40, colour));
        grid.selected_object = c.selected;
        grid.undo_stack.clear();
        grid.status_text.clear();
        grid.dispatch(c.command);
        std::vector<uint32_t> order;
        for (const DrawObject& o : grid.objects) order.push_back((*o.pixels)[0] & 0xFF);
        EXPECT_EQ(order, c.order) << c.command << " " << c.selected;
        EXPECT_EQ(grid.selected_object, c.now_selected) << c.command;
        EXPECT_EQ(grid.status_text, c.status) << c.command;
        EXPECT_EQ(grid.undo_stack.size(), c.status[0] != '\0' ? 1u : 0u) << c.command;
    }
    // Two objects over each other: a press picks the later one; sent back, the other is on top.
    grid.objects = {box(1, 1, 0, 0, 80, 40, 0xFF000001), box(1, 1, 0, 0, 80, 40, 0xFF000002)};
    grid.selected_object = -1;
    EXPECT_EQ(grid.object_at(150, 80), 1);
    grid.selected_object = 1;
    grid.dispatch("draw.back");
    EXPECT_EQ((*grid.objects[grid.object_at(150, 80)].pixels)[0] & 0xFF, 1u);
}

// A W x H picture whose pixel (j, i) holds 10 * i + j.
std::shared_ptr<const std::vector<uint32_t>> numbered(int32_t w, int32_t h) {
    auto p = std::make_shared<std::vector<uint32_t>>();
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) p->push_back(static_cast<uint32_t>(10 * i + j));
    return p;
}

TEST_F(Drawing, FlipsAndQuarterTurnsMovePixels) {
    // The 3 x 2 picture   0  1  2
    //                    10 11 12
    const struct {
        const char* command;
        int32_t w, h;
        std::vector<uint32_t> pixels;
        const char* status;
    } cases[] = {
        {"draw.fliph", 3, 2, {2, 1, 0, 12, 11, 10}, "Flipped horizontally"},
        {"draw.flipv", 3, 2, {10, 11, 12, 0, 1, 2}, "Flipped vertically"},
        {"draw.rotright", 2, 3, {10, 0, 11, 1, 12, 2}, "Rotated 90\xC2\xB0 right"},
        {"draw.rotleft", 2, 3, {2, 12, 1, 11, 0, 10}, "Rotated 90\xC2\xB0 left"},
    };
    for (const auto& c : cases) {
        DrawObject o = box(1, 1, 5, 6, 90, 60);
        o.pixel_width = 3;
        o.pixel_height = 2;
        o.pixels = numbered(3, 2);
        grid.objects = {o, o};  // the second shares the picture
        grid.selected_object = 0;
        grid.undo_stack.clear();
        grid.dispatch(c.command);
        const DrawObject& turned = grid.objects[0];
        EXPECT_EQ(turned.pixel_width, c.w) << c.command;
        EXPECT_EQ(turned.pixel_height, c.h) << c.command;
        EXPECT_EQ(*turned.pixels, c.pixels) << c.command;
        const bool quarter = c.w != 3;
        EXPECT_EQ(turned.width, quarter ? 60 : 90) << c.command;
        EXPECT_EQ(turned.height, quarter ? 90 : 60) << c.command;
        EXPECT_EQ(turned.x, 5) << "offsets stay";
        EXPECT_EQ(*grid.objects[1].pixels, *numbered(3, 2)) << "the sharer keeps its picture";
        EXPECT_EQ(grid.status_text, c.status);
        EXPECT_EQ(grid.undo_stack.size(), 1u);
        grid.undo();
        EXPECT_EQ(*grid.objects[0].pixels, *numbered(3, 2)) << c.command << ": undone";
        EXPECT_EQ(grid.objects[0].width, 90);
    }
}

TEST_F(Drawing, FourRightTurnsOrTwoFlipsGiveThePictureBack) {
    go("C3");
    grid.insert_shape(3);  // a triangle: not symmetric under a quarter turn
    const std::vector<uint32_t> original = *grid.objects[0].pixels;
    grid.dispatch("draw.rotright");
    EXPECT_EQ(grid.objects[0].pixel_width, 100);
    EXPECT_EQ(grid.objects[0].pixel_height, 160);
    EXPECT_EQ(grid.objects[0].width, 100);
    EXPECT_EQ(grid.objects[0].height, 160);
    EXPECT_NE(*grid.objects[0].pixels, original);
    for (int32_t i = 0; i < 3; ++i) grid.dispatch("draw.rotright");
    EXPECT_EQ(*grid.objects[0].pixels, original);
    EXPECT_EQ(grid.objects[0].width, 160);
    grid.dispatch("draw.flipv");
    EXPECT_NE(*grid.objects[0].pixels, original);
    grid.dispatch("draw.flipv");
    EXPECT_EQ(*grid.objects[0].pixels, original);
}

TEST_F(Drawing, ObjectsWithoutAPictureDoNotTurn) {
    DrawObject metafile = box(1, 1, 0, 0, 80, 40);
    metafile.pixels = nullptr;
    metafile.pixel_width = metafile.pixel_height = 0;
    DrawObject damaged = box(1, 1, 0, 0, 80, 40);
    damaged.pixel_width = 50;  // more than its four values
    grid.objects = {metafile, damaged};
    grid.selected_object = 0;
    grid.dispatch("draw.rotright");
    EXPECT_EQ(grid.status_text, "This object cannot be rotated");
    grid.selected_object = 1;
    grid.status_text.clear();
    grid.dispatch("draw.fliph");
    EXPECT_EQ(grid.status_text, "");
    EXPECT_EQ(grid.objects[1].pixel_width, 50);
    EXPECT_TRUE(grid.undo_stack.empty());
}

TEST_F(Drawing, DeleteNeedsASelectionAndTheKeyPrefersObjects) {
    set("B2", "text");
    go("B2");
    grid.objects = {box(1, 1, 0, 0, 80, 40)};
    grid.selected_object = -1;
    grid.delete_selected_object();
    EXPECT_EQ(grid.objects.size(), 1u);
    grid.selected_object = 0;
    grid.on_key(46, false, false);
    EXPECT_TRUE(grid.objects.empty());
    EXPECT_EQ(grid.cell_input(1, 1), "text") << "Delete removed the object, not the cell";
    grid.selected_object = 3;  // out of range
    grid.delete_selected_object();
    EXPECT_EQ(grid.undo_stack.size(), 1u);
}

TEST_F(Drawing, SpanishMessages) {
    grid.spanish = true;
    grid.objects = {box(1, 1, 0, 0, 80, 40), box(1, 1, 10, 10, 80, 40)};
    grid.selected_object = 0;
    const struct { const char* command; const char* status; } cases[] = {
        {"draw.front", "Traer al frente"},        {"draw.backward", "Enviar atrás"},
        {"draw.group", "Objetos agrupados"},      {"draw.ungroup", "Objetos desagrupados"},
        {"draw.ungroup", "El objeto no está agrupado"}, {"draw.rotleft", "Girar 90° a la izquierda"},
        {"draw.fliph", "Voltear horizontalmente"},
    };
    for (const auto& c : cases) {
        grid.dispatch(c.command);
        EXPECT_EQ(grid.status_text, c.status) << c.command;
    }
}

TEST(SlotEdges, DrawnSlotsOnBothAxes) {
    GridFrame f;
    f.L = 42;
    f.T = 48;
    f.CE = {0, 84, 168};
    f.RE = {0, 22};
    f.nc = 2;
    f.nr = 1;
    const struct { float got, want; } cases[] = {
        {f.slot_left_edge(0, 1), 126}, {f.slot_right_edge(0, 1), 210}, {f.slot_right_edge(0, 2), -1},
        {f.slot_left_edge(0, -1), -1}, {f.slot_left_edge(1, 0), 48},   {f.slot_right_edge(1, 0), 70},
        {f.slot_left_edge(1, 1), -1},  {f.slot_span(0, 0), 84},        {f.slot_span(1, 0), 22},
        {f.slot_span(1, 1), 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
    EXPECT_EQ(f.clamped_slot(0, -1, 1), 1) << "no slot: the frozen count";
    EXPECT_EQ(f.clamped_slot(0, 7, 0), 1) << "capped at the last drawn slot";
    EXPECT_EQ(f.clamped_slot(1, -1, 3), 0);
    f.nc = 5;  // more slots than edges: never read past them
    EXPECT_EQ(f.slot_right_edge(0, 3), -1);
}

}  // namespace
}  // namespace kestova::calc::test

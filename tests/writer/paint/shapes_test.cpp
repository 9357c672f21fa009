// The point-inside tests of the arrow and flowchart galleries and the basic shapes, at the points
// that tell their edges, and the pictures the rasterisers make of them.
#include <gtest/gtest.h>

#include "kstv_ui.h"
#include "shape_tests.hpp"
#include "text_editor.hpp"

namespace kestova::writer::test {
namespace {

using namespace shapes;

TEST(ShapeTests, InsideAndOutsideAtTheEdges) {
    enum Family { arrow, flow, basic };
    const ShapeFrame rounded = basic_frame(200, 100), star = basic_frame(200, 200), line = basic_frame(100, 40);
    const struct {
        Family family;
        int32_t kind;
        float x, y;
        bool inside;
        const ShapeFrame* frame;
    } cases[] = {
        {arrow, 0, 100, 150, true, &kArrowFrame},   // shaft
        {arrow, 0, 100, 100, false, &kArrowFrame},  // 50 from the centre line
        {arrow, 0, 300, 100, true, &kArrowFrame},   // head, about 62 allowed there
        {arrow, 0, 393, 150, false, &kArrowFrame},  // beyond W - m
        {arrow, 1, 300, 150, true, &kArrowFrame},
        {arrow, 1, 20, 100, false, &kArrowFrame},   // near the tip
        {arrow, 2, 200, 30, true, &kArrowFrame},
        {arrow, 3, 200, 285, true, &kArrowFrame},
        {arrow, 3, 200, 295, false, &kArrowFrame},
        {arrow, 4, 200, 150, true, &kArrowFrame},
        {arrow, 4, 12, 150, true, &kArrowFrame},
        {arrow, 5, 200, 12, true, &kArrowFrame},
        {arrow, 5, 12, 150, false, &kArrowFrame},
        {arrow, 6, 128, 250, true, &kArrowFrame},   // stem
        {arrow, 6, 200, 102, true, &kArrowFrame},   // bar
        {arrow, 6, 380, 102, true, &kArrowFrame},   // head
        {arrow, 6, 200, 250, false, &kArrowFrame},
        {arrow, 7, 56 + 180, 292, true, &kArrowFrame},  // on the ring at the bottom
        {arrow, 7, 380, 30, false, &kArrowFrame},
        {flow, 1, 200, 150, true, &kFlowchartFrame},
        {flow, 1, 10, 10, false, &kFlowchartFrame},
        {flow, 1, 200, 10, true, &kFlowchartFrame},  // the top vertex: the sum is exactly 1
        {flow, 2, 15, 150, true, &kFlowchartFrame},  // in the left cap
        {flow, 2, 15, 12, false, &kFlowchartFrame},
        {flow, 6, 340, 150, true, &kFlowchartFrame},  // radius 140
        {flow, 6, 341, 150, false, &kFlowchartFrame},
        {flow, 0, 10, 10, true, &kFlowchartFrame},
        {flow, 0, 390, 150, false, &kFlowchartFrame},
        {flow, 3, 20, 15, false, &kFlowchartFrame},   // slanted left edge at the top
        {flow, 3, 20, 285, true, &kFlowchartFrame},
        {flow, 4, 200, 270, false, &kFlowchartFrame},  // below the wavy edge
        {flow, 4, 200, 250, true, &kFlowchartFrame},
        {flow, 5, 15, 150, true, &kFlowchartFrame},
        {flow, 5, 15, 20, false, &kFlowchartFrame},
        {flow, 7, 370, 150, true, &kFlowchartFrame},
        {flow, 7, 385, 20, false, &kFlowchartFrame},
        {basic, 1, 9, 9, false, &rounded},  // the rounded corner
        {basic, 1, 44, 9, true, &rounded},
        {basic, 2, 100, 50, true, &rounded},
        {basic, 2, 10, 10, false, &rounded},
        {basic, 3, 100, 10, true, &rounded},  // apex
        {basic, 3, 20, 15, false, &rounded},
        {basic, 6, 100, 100, true, &star},
        {basic, 6, 100 + 0.5f * 92 * 0.5878f, 100 - 0.5f * 92 * 0.809f, false, &star},  // between two points
        {basic, 7, 50, 15.5f, true, &line},
        {basic, 7, 50, 25.5f, false, &line},
    };
    for (const auto& c : cases) {
        const bool got = c.family == arrow  ? arrow_inside(c.kind, c.x, c.y, *c.frame)
                         : c.family == flow ? flowchart_inside(c.kind, c.x, c.y, *c.frame)
                                            : basic_inside(c.kind, c.x, c.y, *c.frame);
        EXPECT_EQ(got, c.inside) << c.family << " kind " << c.kind << " at " << c.x << "," << c.y;
    }
    EXPECT_FALSE(arrow_inside(8, 200, 150, kArrowFrame));
    EXPECT_FALSE(basic_inside(-1, 1, 1, rounded));
}

TEST(ShapeTests, PicturesColourInteriorEdgeAndOutside) {
    uint32_t* arrow = rasterize_gallery(Gallery::arrows, 0, 0);
    ASSERT_NE(arrow, nullptr);
    const auto at = [&](const uint32_t* p, int x, int y) { return p[static_cast<size_t>(y) * 400 + static_cast<size_t>(x)]; };
    EXPECT_EQ(at(arrow, 100, 150), 0xFF0078D7u);  // interior: the default accent
    EXPECT_EQ(at(arrow, 100, 150 - 48), 0xFF003C6Bu);  // the shaft's edge at half brightness
    EXPECT_EQ(at(arrow, 100, 100), 0u);
    kstv_ui_image_free(arrow);
    uint32_t* flow = rasterize_gallery(Gallery::flowchart, 6, 0xFF204080);
    EXPECT_EQ(flow[150 * 400 + 200], 0xFF204080u);
    kstv_ui_image_free(flow);
    EXPECT_EQ(rasterize_gallery(Gallery::arrows, 9, 0), nullptr);

    // A 100 x 40 line: ten rows of pixel centres lie within 5 of the centre line.
    uint32_t* line = TextEditor::rasterize_shape(7, 100, 40, 0xFFFF0000, 0xFF000000, 1);
    ASSERT_NE(line, nullptr);
    int rows = 0;
    for (int y = 0; y < 40; ++y) rows += line[static_cast<size_t>(y) * 100 + 50] != 0 ? 1 : 0;
    EXPECT_EQ(rows, 10);
    kstv_ui_image_free(line);
    // The line width is the edge's depth.
    uint32_t* rect = TextEditor::rasterize_shape(0, 60, 60, 0xFFFF0000, 0xFF000000, 4);
    EXPECT_EQ(rect[30 * 60 + 9], 0xFF000000u);
    EXPECT_EQ(rect[30 * 60 + 12], 0xFFFF0000u);
    EXPECT_EQ(rect[30 * 60 + 2], 0u);
    kstv_ui_image_free(rect);
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{9000, 10}})
        EXPECT_EQ(TextEditor::rasterize_shape(0, w, h, 1, 1, 1), nullptr);
}

}  // namespace
}  // namespace kestova::writer::test

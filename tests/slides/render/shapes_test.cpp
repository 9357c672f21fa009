// Shapes on the slide canvas: the outline points of every kind, arrow heads, dash patterns, arrow
// ends, the rotation and mirroring order, fills under opacity, selection handles, the rubber band
// and the drawing preview, checked against the calls they make.
#include <cmath>

#include "canvas_record.hpp"
#include "draw_helpers.hpp"
#include "shape_geometry.hpp"

namespace kestova::slides::test {
namespace {

// Checks shape drawing at two levels. The free tests call the geometry and line helpers directly
// and compare points or recorded calls with values worked out by hand. The ShapePaint tests put
// shapes on slide 0, paint them through the window and read back the order, coordinates and
// colours of the calls. Those tests give positions in pixels of a 1280 x 720 slide, which the
// fixture turns into the fractions a shape stores.
constexpr float kPi = 3.14159265358979f;

void expect_near(const std::vector<float>& got, const std::vector<float>& want) {
    // A failed ASSERT returns from this helper only, not from the test that called it; here it
    // keeps the loop from indexing past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "value " << i;
}

// The rectangle (10, 20, 100, 50): r 110, b 70, centre (60, 45).
struct OutlineCase {
    int32_t kind;
    // An empty list is checked as well: the outline function must then report zero points.
    std::vector<float> points;  // x, y pairs; empty for the kinds drawn otherwise
};

// The factors are fractions of the full width and height, so 0.5 touches the rectangle's edge. Two
// different factors alternate between outer and inner corners and give a star. With a start of
// -kPi / 2 the first point is at the top: (60 + 0, 45 - 50 x 0.5) = (60, 20).
std::vector<float> ring(int32_t n, float start, float f_even, float f_odd) {
    std::vector<float> out;
    for (int32_t i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) * 2 * kPi / static_cast<float>(n) + start;
        const float f = i % 2 == 0 ? f_even : f_odd;
        out.push_back(60 + std::cos(a) * 100 * f);
        out.push_back(45 + std::sin(a) * 50 * f);
    }
    return out;
}

TEST(ShapeOutline, PointsOfEveryKind) {
    // Two half circles of radius 25, half the height, centred 25 px in from each end. The first
    // runs from (85, 20) round the right to (85, 70), the second from (35, 70) round the left to
    // (35, 20); the straight edges come from joining them. Both ends of each arc are included, so
    // there are 18 points.
    std::vector<float> terminator;
    for (int i = 0; i <= 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 8 - kPi / 2;
        terminator.insert(terminator.end(), {85 + std::cos(a) * 25, 45 + std::sin(a) * 25});
    }
    for (int i = 0; i <= 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 8 + kPi / 2;
        terminator.insert(terminator.end(), {35 + std::cos(a) * 25, 45 + std::sin(a) * 25});
    }
    std::vector<float> cloud, freeform;
    for (int i = 0; i < 16; ++i) {
        // The radius swells and shrinks five times round an ellipse of 50 x 21 whose centre is
        // raised by 5. At i = 0 the point is (110, 40); at i = 4, g is 1.14 and y is 40 + 21 x
        // 1.14 = 63.94.
        const float a = static_cast<float>(i) * 2 * kPi / 16, g = 1 + 0.14f * std::sin(5 * a);
        cloud.insert(cloud.end(), {60 + std::cos(a) * 50 * g, 45 - 5 + 21 * std::sin(a) * g});
    }
    for (int i = 0; i < 20; ++i) {
        const float a = static_cast<float>(i) * 2 * kPi / 20;
        // Two waves on a radius of 0.82 make an irregular blob. At i = 0 both are zero and x is 60
        // + 41 = 101; at i = 5 both are at their lowest, g is 0.62 and y is 60.5.
        const float g = 0.82f + 0.14f * std::sin(3 * a) + 0.06f * std::sin(7 * a);
        freeform.insert(freeform.end(), {60 + std::cos(a) * 50 * g, 45 + std::sin(a) * 25 * g});
    }
    // The body ends at y = 56, which is 0.72 of the height; the tail leaves it between x = 48 and
    // x = 28 and uses the other 14 px to reach the bottom edge at (20, 70).
    const std::vector<float> callout = {10, 20, 110, 20, 110, 56, 48, 56, 20, 70, 28, 56, 10, 56};
    const std::vector<float> diamond = {60, 20, 110, 45, 60, 70, 10, 45};
    // Corners are fixed fractions of the rectangle. The arrow of kind 12, for example, starts its
    // head at 10 + 0.55 x 100 = 65 and keeps its shaft between 0.3 and 0.7 of the height, 35 to
    // 55. Point order matters, since the comparison goes value by value.
    const std::vector<OutlineCase> cases = {
        {0, {}},
        {1, {}},
        {2, {}},
        {3, {}},
        {4, {60, 20, 110, 70, 10, 70}},
        {5, {10, 20, 10, 70, 110, 70}},
        {6, diamond},
        {7, ring(5, -kPi / 2, 0.5f, 0.5f)},
        {8, {35, 20, 85, 20, 110, 45, 85, 70, 35, 70, 10, 45}},
        {9, {}},
        {10, {35, 20, 110, 20, 85, 70, 10, 70}},
        {11, {32, 20, 88, 20, 110, 70, 10, 70}},
        {12, {10, 35, 65, 35, 65, 20, 110, 45, 65, 70, 65, 55, 10, 55}},
        {13, {110, 35, 55, 35, 55, 20, 10, 45, 55, 70, 55, 55, 110, 55}},
        {14, {40, 70, 40, 47.5f, 10, 47.5f, 60, 20, 110, 47.5f, 80, 47.5f, 80, 70}},
        {15, {40, 20, 40, 42.5f, 10, 42.5f, 60, 70, 110, 42.5f, 80, 42.5f, 80, 20}},
        {16, ring(8, -kPi / 2, 0.5f, 0.2f)},
        {17, ring(10, -kPi / 2, 0.5f, 0.24f)},
        {18, ring(12, -kPi / 2, 0.5f, 0.24f)},
        {19, {10, 20, 110, 20, 100, 45, 110, 70, 100, 59, 20, 59, 10, 70, 20, 45}},
        {20, {10, 20, 110, 20, 110, 70, 10, 70}},
        {21, diamond},
        {22, terminator},
        {23, {32, 20, 110, 20, 88, 70, 10, 70}},
        {24, callout},
        {25, callout},
        {26, cloud},
        {27, {}},
        {28, ring(7, -kPi / 2, 0.5f, 0.5f)},
        {29, freeform},
        {30, {}},
        {31, {}},
    };
    for (const OutlineCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        float out[2 * kMaxOutlinePoints];
        const int32_t n = shape_outline_points(k.kind, 10, 20, 100, 50, out);
        // Has to stop the test on a wrong count: the buffer is not initialised, and the loop below
        // would read floats that were not written.
        ASSERT_EQ(static_cast<size_t>(n) * 2, k.points.size());
        for (size_t i = 0; i < k.points.size(); ++i) EXPECT_NEAR(out[i], k.points[i], 1e-3) << "coordinate " << i;
    }
    for (const int32_t kind : {2, 3, 27, 30}) EXPECT_TRUE(is_line_kind(kind));
    for (const int32_t kind : {0, 1, 4, 9, 26, 29, 31}) EXPECT_FALSE(is_line_kind(kind));
}

TEST(ShapeLines, DashPatternsInUnitsOfTheWidth) {
    struct Case {
        const char* name;
        int32_t dash;
        float length, width;
        // Two values for each expected line call, so its size is twice the number of pieces. A
        // piece cut off by the end of the line is listed with its shortened end, as in the dashed
        // case: 6 on, 6 off, then 2 of the next 6.
        std::vector<float> pieces;  // start, end along the line
    } cases[] = {
        {"dash-dot: 3 on, 2 off, 1 on, 2 off, 2 of the next 3", 3, 10, 1, {0, 3, 5, 6, 8, 10}},
        {"dotted below half a pixel uses units of 0.5", 2, 3, 0.2f, {0, 0.5f, 1.5f, 2}},
        {"dashed", 1, 14, 2, {0, 6, 12, 14}},
        {"long dash", 4, 10, 1, {0, 6, 9, 10}},
        {"solid", 0, 10, 1, {0, 10}},
        {"an unknown style is solid", 9, 10, 1, {0, 10}},
        {"shorter than a thousandth draws nothing", 1, 0.0005f, 1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CanvasRecord r;
        // The line starts at x = 5, which the checks below take off again to get distances along
        // it.
        render(40, 40, [&](kstv_canvas* c) { draw_dashed_line(c, k.dash, 5, 10, 5 + k.length, 10, 0xFF000000, k.width); });
        const auto lines = r.of("line");
        ASSERT_EQ(lines.size() * 2, k.pieces.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i].v[0] - 5, k.pieces[2 * i], 1e-4);
            EXPECT_NEAR(lines[i].v[2] - 5, k.pieces[2 * i + 1], 1e-4);
            EXPECT_EQ(lines[i].antialias, 1);
        }
    }
}

// The tip is at (50, 30) and the direction is +x. With a size of 8 the oval is 0.9 x 8 = 7.2 wide
// and spans x 42.8 to 50; the other kinds must have the tip as their first corner.
TEST(ShapeLines, ArrowEndsAtTheTip) {
    struct Case {
        int32_t kind;
        size_t points;  // polygon corners; 0 for the oval
    } cases[] = {{1, 3}, {2, 4}, {3, 4}, {4, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        CanvasRecord r;
        render(60, 60, [&](kstv_canvas* c) { draw_arrow_head(c, k.kind, 50, 30, 1, 0, 0xFF112233, 2); });
        const float g = 8;  // max(6, 4 x 2)
        if (k.points == 0) {
            const auto oval = r.of("ellipse");
            ASSERT_EQ(oval.size(), 1u);
            EXPECT_NEAR(oval[0].x() + oval[0].w(), 50, 1e-4) << "its edge touches the tip";
            EXPECT_NEAR(oval[0].w(), 0.9f * g, 1e-4);
            EXPECT_EQ(oval[0].colour, 0xFF112233u);
            continue;
        }
        const auto poly = r.of("polygon");
        ASSERT_EQ(poly.size(), 1u);
        // The recorded values are the x, y pairs and then the outline width, so a triangle has
        // seven.
        ASSERT_EQ(poly[0].v.size(), 2 * k.points + 1);
        EXPECT_FLOAT_EQ(poly[0].v[0], 50);
        EXPECT_FLOAT_EQ(poly[0].v[1], 30);
        EXPECT_FLOAT_EQ(poly[0].v.back(), 0) << "filled, no outline";
        EXPECT_EQ(poly[0].colour, 0xFF112233u);
    }
    CanvasRecord none;
    render(60, 60, [&](kstv_canvas* c) { draw_arrow_head(c, 0, 50, 30, 1, 0, 0xFF000000, 1); });
    EXPECT_TRUE(none.calls().empty());
}

// Paints a given list of shapes on slide 0 and returns the calls. The list is replaced on each
// paint, but selection, drag mode and other window state stay as the test left them. The expected
// pixel positions rely on reset_window placing a 1280 x 720 slide at the origin.
class ShapePaint : public ::testing::Test {
protected:
    void SetUp() override { reset_window(w); }
    Calls paint(const std::vector<Shape>& shapes, bool editing = false, float opacity = 1) {
        w.deck.slides[0].shapes = shapes;
        CanvasRecord r;
        render(1300, 740, [&](kstv_canvas* c) { w.paint_shapes(c, w.deck.slides[0], 1, opacity, editing); });
        return r;
    }
    // Takes pixels and stores fractions of the slide, so a test can expect the same numbers back
    // in the calls.
    static Shape shape(int32_t kind, float x, float y, float wpx, float hpx) {
        Shape s;
        s.kind = kind;
        s.x = x / 1280;
        s.y = y / 720;
        s.w = wpx / 1280;
        s.h = hpx / 720;
        return s;
    }
    MainWindow w;
};

TEST_F(ShapePaint, ArrowHeadsGrowWithTheirLength) {
    // A length of 20 gives a head of 8 and a length of 100 one of 28: the head grows with the
    // line, but not in proportion.
    for (const auto& [w_px, h_px, head] : std::vector<std::tuple<float, float, float>>{{12, 16, 8}, {60, 80, 28}}) {
        SCOPED_TRACE(head);
        const Calls r = paint({shape(2, 100, 100, w_px, h_px)});
        const auto shaft = r.of("line");
        ASSERT_EQ(shaft.size(), 1u);
        const float len = std::hypot(w_px, h_px);
        // The shaft stops one head length before the tip, so for the first case 12 of the 20 px
        // are line and the rest is covered by the triangle.
        EXPECT_NEAR(std::hypot(100 + w_px - shaft[0].v[2], 100 + h_px - shaft[0].v[3]), head, 1e-3);
        EXPECT_NEAR(shaft[0].v[4], 2.0f, 1e-5) << "1.5 points at the slide's scale, 96/72 px each on a 1280-px slide";
        const auto tri = r.of("polygon");
        ASSERT_EQ(tri.size(), 1u);
        EXPECT_NEAR(tri[0].v[0], 100 + w_px, 1e-3);
        EXPECT_NEAR(std::hypot(tri[0].v[2] - tri[0].v[4], tri[0].v[3] - tri[0].v[5]), 1.1f * head, 1e-3)
            << "base 0.55 H each side; length " << len;
    }
}

TEST_F(ShapePaint, KindsDrawTheirGeometry) {
    struct Case {
        int32_t kind;
        // Compared as a whole list, so an extra call fails as well, and so does a stroke made
        // before its fill, which would be partly painted over.
        std::vector<std::string> calls;  // the drawing calls, in order
    } cases[] = {
        {0, {"fill_path", "stroke_path"}}, {1, {"ellipse"}},      {3, {"line"}},
        {4, {"polygon"}},                  {9, {"fill_path", "stroke_path"}},
        {27, {"stroke_path"}},             {30, {"stroke_path"}}, {31, {"fill_path", "stroke_path"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        const Calls r = paint({shape(k.kind, 100, 100, 200, 100)});
        std::vector<std::string> seen;
        for (const Call& c : r.calls()) seen.push_back(c.fn);
        EXPECT_EQ(seen, k.calls);
        if (k.kind == 0 || k.kind == 31) {
            const Call fill = r.of("fill_path")[0];
            ASSERT_EQ(fill.path.size(), 1u);
            EXPECT_EQ(fill.path[0].op, 'R');
            expect_near(fill.path[0].v, {100, 100, 200, 100});
            EXPECT_EQ(r.of("stroke_path")[0].join, 0) << "butt caps, miter joins";
        }
        if (k.kind == 30) {
            const Call curve = r.of("stroke_path")[0];
            EXPECT_EQ(curve.cap, 1);
            EXPECT_EQ(curve.join, 1);
            ASSERT_EQ(curve.path.size(), 3u);
            // The curve starts at the bottom left corner, and its last segment ends at the top
            // right one.
            expect_near(curve.path[0].v, {100, 200});
            expect_near(curve.path[2].v, {300, 200, 300, 100});
        }
    }
}

TEST_F(ShapePaint, DashedOutlinesAndArrowEnds) {
    Shape dashed = shape(0, 100, 100, 60, 30);
    dashed.dash = 1;
    Calls r = paint({dashed});
    EXPECT_EQ(r.of("stroke_path").size(), 0u);
    // The pattern starts again at each edge. On 60 px dashes begin at 0, 12, 24, 36 and 48, which
    // makes five; on 30 px at 0, 12 and 24, which makes three.
    EXPECT_EQ(r.of("line").size(), 5u + 3u + 5u + 3u) << "four edges in dashes of 6 px every 12 px (2 px wide)";

    Shape star = shape(17, 100, 100, 60, 60);
    star.dash = 2;
    r = paint({star});
    ASSERT_EQ(r.of("polygon").size(), 1u);
    EXPECT_EQ(r.of("polygon")[0].stroke, 0u) << "filled without outline, the edges dashed";
    // The star has ten edges, so more than ten lines means that edges are broken up and not drawn
    // as one piece each.
    EXPECT_GT(r.of("line").size(), 10u);

    Shape line = shape(3, 100, 100, 60, 30);
    line.arrow_end = 4;
    // The two ends use different kinds so that the calls tell them apart: the end gives the
    // ellipse, the start the polygon.
    line.arrow_start = 1;
    r = paint({line});
    EXPECT_EQ(r.of("ellipse").size(), 1u);
    EXPECT_EQ(r.of("polygon").size(), 1u);

    Shape connector = shape(27, 100, 100, 60, 30);
    connector.dash = 3;
    connector.arrow_end = 1;
    r = paint({connector});
    EXPECT_EQ(r.of("stroke_path").size(), 0u);
    ASSERT_EQ(r.of("polygon").size(), 1u);
    EXPECT_FLOAT_EQ(r.of("polygon")[0].v[0], 160) << "the end points along +x";
    // The second corner lies left of the tip at 160, so the head points to the right and not back
    // along the connector.
    EXPECT_LT(r.of("polygon")[0].v[2], 160);

    // Zero height is a valid horizontal line but an empty rectangle, so the size test has to
    // depend on the kind.
    Shape flat = shape(3, 100, 100, 60, 0);
    EXPECT_EQ(paint({flat}).of("line").size(), 1u) << "a line without height is drawn flat";
    flat.dash = 1;
    EXPECT_EQ(paint({flat}).of("line").size(), 5u) << "and dashed";
    Shape point = shape(3, 100, 100, 0, 0);
    EXPECT_TRUE(paint({point}).calls().empty()) << "a line without length is not drawn";
    Shape flat_box = shape(0, 100, 100, 60, 0);
    EXPECT_TRUE(paint({flat_box}).calls().empty()) << "a rectangle without height is not drawn";
}

TEST_F(ShapePaint, RotationAfterMirroringAndHandlesOnTheUnrotatedCorners) {
    Shape s = shape(0, 100, 100, 200, 100);
    s.rotation = 30;
    s.flip_h = true;
    w.selected_shape = 0;
    const Calls r = paint({s}, true);
    std::vector<std::string> order;
    for (const Call& c : r.calls()) order.push_back(c.fn);
    // Canvas transforms act on points in reverse order of the calls, so the shape is first
    // mirrored about its centre by the translate, scale, translate group and then turned. The
    // restore comes before the handles, which is why they are not turned with it.
    const std::vector<std::string> head = {"save", "rotate", "translate", "scale", "translate", "fill_path", "stroke_path", "restore"};
    // Also makes sure that the range copied from the front of the list below exists.
    ASSERT_GE(order.size(), head.size() + 4);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(head.size())), head);
    expect_near(r.of("rotate")[0].v, {30, 200, 150});
    expect_near(r.of("scale")[0].v, {-1, 1});
    const auto handles = r.of("fill_rect");
    ASSERT_EQ(handles.size(), 4u);
    // Squares of 6 px centred on the corners: 100 - 3 = 97, and 300 - 3 = 297 with 200 - 3 = 197
    // for the last.
    expect_near(handles[0].v, {97, 97, 6, 6});
    expect_near(handles[3].v, {297, 197, 6, 6});
    EXPECT_TRUE(paint({s}, false).of("fill_rect").empty()) << "handles only in the editor";
}

TEST_F(ShapePaint, OpacityFadesFillAndLine) {
    Shape s = shape(0, 100, 100, 50, 50);
    s.fill = 0xFF336699;
    Calls r = paint({s}, false, 0.5f);
    // Half of 255 is 127.5, rounded up to 0x80; only the alpha changes, the colour channels stay.
    EXPECT_EQ(r.of("fill_path")[0].colour, 0x80336699u);
    EXPECT_EQ(r.of("stroke_path")[0].colour, 0x802E4D74u);
    // A fill with alpha zero counts as no fill, whatever its colour channels hold.
    s.fill = 0x00336699;
    r = paint({s});
    EXPECT_TRUE(r.of("fill_path").empty());
    EXPECT_EQ(r.of("stroke_path").size(), 1u) << "unfilled but outlined";
    EXPECT_TRUE(paint({s}, false, 0).calls().empty());
}

TEST_F(ShapePaint, RubberBandAndDrawingPreview) {
    w.drag_mode = 7;
    w.marquee_x = 0.1f;
    w.marquee_y = 0.1f;
    w.marquee_w = 0.2f;
    Calls r = paint({}, true);
    ASSERT_EQ(r.of("fill_rect").size(), 5u);
    // The first of the five rectangles is the see-through area, with an alpha of 0x22.
    EXPECT_EQ(r.of("fill_rect")[0].colour, 0x223A8DFFu);
    EXPECT_TRUE(paint({}, false).calls().empty());
    w.drag_mode = 1;
    w.draw_x = w.draw_y = 0.1f;
    w.draw_w = w.draw_h = 0.2f;
    for (const auto& [kind, fn] : std::vector<std::pair<int32_t, std::string>>{
             {1, "ellipse"}, {2, "line"}, {16, "polygon"}, {30, "stroke_path"}, {0, "stroke_path"}}) {
        SCOPED_TRACE(kind);
        w.draw_tool_kind = kind;
        r = paint({}, true);
        ASSERT_FALSE(r.of(fn).empty());
        const Call c = r.of(fn)[0];
        // Ellipse and polygon calls carry the outline colour in stroke, with the fill in colour;
        // line and path strokes have just the one colour.
        EXPECT_EQ(fn == "ellipse" || fn == "polygon" ? c.stroke : c.colour, kAccent);
    }
}

TEST_F(ShapePaint, ShapeAtTakesTheTopmostUnrotatedRectangle) {
    w.deck.slides[0].shapes = {shape(0, 100, 100, 100, 100), shape(0, 150, 150, 100, 100)};
    // The turn must not matter. The point (160, 160) is 40 px left of and above the centre (200,
    // 200), outside the square once it is turned by 45 degrees but inside the unturned one, so the
    // answer 1 shows that rotation is ignored. It lies in both shapes, and the later one wins.
    w.deck.slides[0].shapes[1].rotation = 45;
    EXPECT_EQ(w.shape_at(160, 160), 1);
    EXPECT_EQ(w.shape_at(120, 120), 0);
    EXPECT_EQ(w.shape_at(199, 120), 0);
    EXPECT_EQ(w.shape_at(200.5f, 120), -1) << "right edge outside";
    EXPECT_EQ(w.shape_at(251, 251), -1);
    // Without a slide width a pixel cannot be turned into a fraction of the slide, so nothing is
    // hit.
    w.slide_w = 0;
    EXPECT_EQ(w.shape_at(160, 160), -1);
}

}  // namespace
}  // namespace kestova::slides::test

// Raster shapes probed by pixel: outlines of the rectangle, the rounded rectangle's corners, the
// triangle's apex, every kind drawing both fill and outline, the flowchart kinds that reuse basic
// geometry, empty and transparent pictures, the polygon test, and the anti-aliased line.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shapes.hpp"

namespace kestova::calc::test {
namespace {

constexpr uint32_t kFill = 0xFF00AA00, kLine = 0xFF0000CC;
constexpr int32_t W = 160, H = 100;

struct Picture {
    std::vector<uint32_t> px;
    uint32_t at(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * W + static_cast<size_t>(x)]; }
    int32_t count(uint32_t colour) const {
        int32_t n = 0;
        for (uint32_t p : px) n += p == colour ? 1 : 0;
        return n;
    }
    // The columns of row y that hold `colour`.
    std::vector<int32_t> columns(int32_t y, uint32_t colour) const {
        std::vector<int32_t> out;
        for (int32_t x = 0; x < W; ++x)
            if (at(x, y) == colour) out.push_back(x);
        return out;
    }
};

Picture shape(ShapeKind kind, double width = 2) { return {render_shape(kind, W, H, kFill, kLine, width)}; }

TEST(Shapes, RectangleOutlineIsTwoPixelsOnEverySide) {
    const Picture p = shape(0);
    ASSERT_EQ(p.px.size(), 16000u);
    for (int32_t x : {0, 1, 158, 159}) EXPECT_EQ(p.at(x, 50), kLine) << "column " << x;
    for (int32_t y : {0, 1, 98, 99}) EXPECT_EQ(p.at(80, y), kLine) << "row " << y;
    for (int32_t x : {2, 157}) EXPECT_EQ(p.at(x, 50), kFill) << "column " << x;
    for (int32_t y : {2, 97}) EXPECT_EQ(p.at(80, y), kFill) << "row " << y;
    EXPECT_EQ(p.count(kLine), 2 * 2 * 160 + 2 * 2 * 96);
    // A width below 1 draws one pixel all the same.
    const Picture thin = shape(0, 0);
    EXPECT_EQ(thin.at(0, 50), kLine);
    EXPECT_EQ(thin.at(1, 50), kFill);
}

TEST(Shapes, RoundedRectangleCutsItsCornersAtRadius20) {
    const Picture p = shape(1);
    const struct { int32_t x, y; uint32_t colour; } probes[] = {
        {0, 0, 0}, {5, 5, 0}, {159, 99, 0}, {159, 0, 0},  // outside the corner circles
        {6, 6, kLine},                                     // just inside the circle of (20, 20)
        {20, 0, kLine}, {0, 20, kLine}, {80, 0, kLine},    // straight edges from the radius on
        {20, 20, kFill}, {80, 50, kFill},
    };
    for (const auto& q : probes) EXPECT_EQ(p.at(q.x, q.y), q.colour) << q.x << "," << q.y;
}

TEST(Shapes, TriangleApexFallsBetweenTheMiddleColumns) {
    const Picture p = shape(3);
    EXPECT_TRUE(p.columns(0, kLine).empty() && p.columns(0, kFill).empty()) << "row 0 is empty";
    EXPECT_EQ(p.columns(1, kLine), (std::vector<int32_t>{79, 80}));
    EXPECT_EQ(p.columns(99, kLine).size(), 160u) << "the base is all outline";
    EXPECT_EQ(p.at(80, 60), kFill);
    EXPECT_EQ(p.at(5, 10), 0u);
}

TEST(Shapes, EllipseRingAndCorners) {
    const Picture p = shape(2);
    EXPECT_EQ(p.at(80, 50), kFill);
    EXPECT_EQ(p.at(80, 1), kLine);
    EXPECT_EQ(p.at(80, 0), 0u) << "just outside the top";
    EXPECT_EQ(p.at(0, 0), 0u);
    EXPECT_EQ(p.at(3, 50), kLine);
}

TEST(Shapes, EveryKindDrawsFillAndOutline) {
    for (ShapeKind kind = 0; kind < kShapeKinds; ++kind) {
        const Picture p = shape(kind);
        EXPECT_GT(p.count(kFill), 1000) << shape_kind_name(kind, false);
        EXPECT_GT(p.count(kLine), 100) << shape_kind_name(kind, false);
        EXPECT_STRNE(shape_kind_name(kind, true), "");
    }
    // The flowchart's process, decision and data are the rectangle, diamond and parallelogram.
    EXPECT_EQ(shape(14).px, shape(0).px);
    EXPECT_EQ(shape(15).px, shape(5).px);
    EXPECT_EQ(shape(17).px, shape(6).px);
    EXPECT_NE(shape(16).px, shape(0).px);
    EXPECT_STREQ(shape_kind_name(20, false), "5-Point Star");
    EXPECT_STREQ(shape_kind_name(19, true), "Llamada redondeada");
}

TEST(Shapes, StarsArrowsAndCalloutsAtTheirDistinctivePoints) {
    const struct { ShapeKind kind; int32_t x, y; bool inside; } probes[] = {
        {20, 80, 50, true},  {20, 80, 3, true},    {20, 40, 50, false},  // 5 points: centre, top tip, a notch
        {21, 80, 50, true},  {21, 52, 22, false},                           // 4 points: no arm on the diagonal
        {10, 150, 50, true}, {10, 10, 10, false}, {10, 100, 5, true},      // right arrow: tip, above the shaft, head
        {11, 8, 50, true},   {11, 150, 10, false},
        {12, 80, 4, true},   {12, 10, 90, false},
        {13, 80, 95, true},  {13, 10, 10, false},
        {18, 36, 95, true},  {18, 120, 95, false},                         // the callout's tail, not under the body
        {19, 36, 90, true},  {19, 150, 95, false},
        {23, 2, 50, false},  {23, 157, 50, false}, {23, 80, 50, true},     // the banner's notched ends
    };
    for (const auto& q : probes)
        EXPECT_EQ(shape_pixel(q.kind, W, H, q.x, q.y, 2).inside, q.inside)
            << shape_kind_name(q.kind, false) << " at " << q.x << "," << q.y;
}

TEST(Shapes, UnknownKindsAndEmptySizes) {
    for (ShapeKind kind : {-1, 24, 1000}) {
        const Picture p = shape(kind);
        EXPECT_EQ(p.px.size(), 16000u) << kind;
        EXPECT_EQ(p.count(0), 16000) << "fully transparent: " << kind;
        EXPECT_STREQ(shape_kind_name(kind, false), "");
    }
    EXPECT_TRUE(render_shape(0, 0, 100, kFill, kLine, 2).empty());
    EXPECT_TRUE(render_shape(0, 160, 0, kFill, kLine, 2).empty());
    EXPECT_TRUE(render_shape(0, -5, 10, kFill, kLine, 2).empty());
    EXPECT_EQ(render_shape(2, 1, 1, kFill, kLine, 2).size(), 1u) << "one pixel still renders";
    for (const auto& [x, y] : {std::pair{-1, 5}, {160, 5}, {5, -1}, {5, 100}})
        EXPECT_FALSE(shape_pixel(0, W, H, x, y, 2).inside) << x << "," << y;
    EXPECT_FALSE(shape_pixel(0, 0, 0, 0, 0, 2).inside);
}

TEST(Shapes, PolygonTestAndEdgeDistance) {
    const double square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const struct { double x, y; bool inside; double distance; } cases[] = {
        {5, 5, true, 5}, {1, 5, true, 1}, {15, 5, false, 5}, {13, 14, false, 5}, {-2, 5, false, 2},
    };
    for (const auto& c : cases) {
        const PolygonHit hit = point_in_polygon(square, 4, c.x, c.y);
        EXPECT_EQ(hit.inside, c.inside) << c.x << "," << c.y;
        EXPECT_NEAR(hit.distance, c.distance, 1e-9) << c.x << "," << c.y;
    }
    EXPECT_FALSE(point_in_polygon(square, 2, 5, 5).inside) << "two points are no polygon";
    EXPECT_EQ(point_in_polygon(square, 2, 5, 5).distance, 0);
    EXPECT_FALSE(point_in_polygon(nullptr, 4, 5, 5).inside);
    // A repeated point (a zero-length edge) and a horizontal edge do not disturb the test.
    const double repeated[] = {0, 0, 0, 0, 10, 0, 10, 10, 0, 10};
    EXPECT_TRUE(point_in_polygon(repeated, 5, 5, 5).inside);
    EXPECT_NEAR(point_in_polygon(repeated, 5, 5, 1).distance, 1, 1e-9);
}

TEST(Shapes, LineIsSolidAlongTheSegmentAndFadesOut) {
    const Picture p{render_line_picture()};
    ASSERT_EQ(p.px.size(), 16000u);
    const struct { int32_t x, y; uint32_t pixel; } probes[] = {
        {4, 4, 0xFF137E43},   {155, 95, 0xFF137E43}, {80, 50, 0xFF137E43},
        {4, 6, 0x63137E43},   {5, 6, 0xE6137E43},     {80, 52, 0x37137E43},  // 1.71, 1.20 and 1.88 away
        {4, 7, 0},            {0, 0, 0},               {159, 99, 0},
    };
    for (const auto& q : probes) EXPECT_EQ(p.at(q.x, q.y), q.pixel) << q.x << "," << q.y;
}

}  // namespace
}  // namespace kestova::calc::test

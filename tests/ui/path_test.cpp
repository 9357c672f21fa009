/*
 * Draws paths through the C API onto small off-screen frames and judges the result by single
 * pixels and by the reported bounds. The helpers chain together: a path is built, painted white
 * over opaque black, and read back at points picked to lie in one shape, in both or in neither.
 * The two overlapping squares serve the fill rule, reset and boolean operation tests, because only
 * their overlap has winding 2. Settings are passed as plain integers, so the case tables also pin
 * down what values outside the known range do.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "kstv_ui.h"
#include "render_support.hpp"

namespace {

using kstv::test::Frame;
using kstv::test::kBlack;
using kstv::test::kWhite;
using kstv::test::render;

// Also owns the paths that kstv_path_op returns, so each result is destroyed when its test ends.
// unique_ptr skips the deleter for null, so a failed operation needs no special handling.
struct PathDeleter {
    void operator()(kstv_path* p) const { kstv_path_destroy(p); }
};
using Path = std::unique_ptr<kstv_path, PathDeleter>;

Path make() { return Path(kstv_path_create()); }

// Two overlapping 20 x 20 squares, both clockwise; the overlap is (20, 20)-(30, 30).
Path overlapping_squares(int32_t rule) {
    Path p = make();
    kstv_path_add_rect(p.get(), 10, 10, 20, 20);
    kstv_path_add_rect(p.get(), 20, 20, 20, 20);
    kstv_path_set_fill_rule(p.get(), rule);
    return p;
}

struct Bounds {
    float x, y, w, h;
};
Bounds bounds(const kstv_path* p) {
    // Starts at -1 so that an expected 0 proves the call wrote the value, even for an empty or
    // null path.
    Bounds b{-1, -1, -1, -1};
    kstv_path_bounds(p, &b.x, &b.y, &b.w, &b.h);
    return b;
}

Frame fill(const kstv_path* p, int size = 50) {
    return render(size, size, [p](kstv_canvas* cv) { kstv_canvas_fill_path(cv, p, kWhite, 0); });
}

TEST(PathFill, FillRules) {
    struct Case {
        // Only 1 selects even-odd. The out-of-range values 2 and -1 behave like 0, non-zero
        // winding.
        int32_t rule;
        bool overlap_filled;
    } cases[] = {{0, true}, {1, false}, {2, true}, {-1, true}};
    for (const Case& c : cases) {
        Path p = overlapping_squares(c.rule);
        const Frame f = fill(p.get());
        // Both squares wind the same way, so (25, 25) has winding 2: filled under non-zero, a hole
        // under even-odd. The next two points lie in one square each and are filled under either
        // rule.
        EXPECT_EQ(f.at(25, 25) == kWhite, c.overlap_filled) << "rule " << c.rule;
        EXPECT_EQ(f.at(15, 15), kWhite) << "rule " << c.rule;
        EXPECT_EQ(f.at(35, 35), kWhite) << "rule " << c.rule;
    }
}

TEST(PathFill, OvalIsClockwiseFromItsRightmostPoint) {
    // A rectangle and an inscribed oval: same direction, so non-zero winding fills the oval too;
    // a counter-clockwise oval would cut a hole.
    Path p = make();
    kstv_path_add_rect(p.get(), 5, 5, 40, 40);
    kstv_path_add_oval(p.get(), 10, 10, 30, 30);
    EXPECT_EQ(fill(p.get()).at(25, 25), kWhite);
    kstv_path_set_fill_rule(p.get(), 1);
    EXPECT_EQ(fill(p.get()).at(25, 25), kBlack);
    // (7, 7) is inside the rectangle, which starts at 5, but outside the oval, so its winding is 1
    // and even-odd still fills it.
    EXPECT_EQ(fill(p.get()).at(7, 7), kWhite);
    const Bounds b = bounds(p.get());
    EXPECT_EQ(b.x, 5);
    EXPECT_EQ(b.w, 40);
}

TEST(PathBuild, BoundsIncludeControlPoints) {
    struct Case {
        const char* what;
        void (*build)(kstv_path*);
        // The box spans the control points, not the tight curve. The quad's curve only reaches y
        // 50, yet its height is 100; the cubic's x values run from -5 to 60, giving width 65, and
        // its y values from -20 to 40, giving height 60.
        Bounds expected;
    } cases[] = {
        {"empty", [](kstv_path*) {}, {0, 0, 0, 0}},
        {"quad", [](kstv_path* p) { kstv_path_move_to(p, 0, 0); kstv_path_quad_to(p, 50, 100, 100, 0); }, {0, 0, 100, 100}},
        {"cubic", [](kstv_path* p) { kstv_path_move_to(p, 10, 10); kstv_path_cubic_to(p, -5, 40, 60, -20, 30, 10); },
         {-5, -20, 65, 60}},
        {"rect", [](kstv_path* p) { kstv_path_add_rect(p, 3, 4, 5, 6); }, {3, 4, 5, 6}},
        {"oval", [](kstv_path* p) { kstv_path_add_oval(p, 2, 2, 10, 20); }, {2, 2, 10, 20}},
    };
    for (const Case& c : cases) {
        Path p = make();
        c.build(p.get());
        const Bounds b = bounds(p.get());
        EXPECT_FLOAT_EQ(b.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(b.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(b.w, c.expected.w) << c.what;
        EXPECT_FLOAT_EQ(b.h, c.expected.h) << c.what;
    }
    const Bounds none = bounds(nullptr);
    EXPECT_EQ(none.w, 0);
    // Null output pointers must be tolerated too; returning without a crash is the whole check.
    kstv_path_bounds(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(PathBuild, QuadStaysAQuadWhenDrawn) {
    // The quad through (0, 40) with control (20, 0) to (40, 40) peaks at y 20; drawn as a cubic
    // with the same control point it would peak higher.
    Path p = make();
    kstv_path_move_to(p.get(), 0, 40);
    // At its midpoint the quad is at y (40 + 2*0 + 40) / 4 = 20. A cubic using the control point
    // twice would reach (40 + 40) / 8 = 10 and cover the pixel at y 18 that must stay black.
    kstv_path_quad_to(p.get(), 20, 0, 40, 40);
    kstv_path_close(p.get());
    const Frame f = fill(p.get());
    EXPECT_EQ(f.at(20, 21), kWhite);
    EXPECT_EQ(f.at(20, 18), kBlack);
}

TEST(PathBuild, ResetEmptiesAndRestoresNonZero) {
    Path p = overlapping_squares(1);
    // Must clear both the contours and the even-odd rule set by the helper; the squares are added
    // again below without setting a rule.
    kstv_path_reset(p.get());
    EXPECT_EQ(bounds(p.get()).w, 0);
    kstv_path_add_rect(p.get(), 10, 10, 20, 20);
    kstv_path_add_rect(p.get(), 20, 20, 20, 20);
    EXPECT_EQ(fill(p.get()).at(25, 25), kWhite);  // non-zero again
}

// Half the width is 5, so the start cap can reach x 5 and the outer corner is at (45, 45). Pixel
// (44, 44) is over 5 away from the joint at (40, 40), so a round join misses it as a bevel does,
// and only a miter inks it. The first case shows that the out-of-range cap 5 and join -1 act like
// 0 and 0.
TEST(PathStroke, CapsAndJoins) {
    // An open right angle, 10 wide: (10,40) -> (40,40) -> (40,10).
    auto stroke = [](int32_t cap, int32_t join) {
        return render(60, 60, [=](kstv_canvas* cv) {
            Path p = make();
            kstv_path_move_to(p.get(), 10, 40);
            kstv_path_line_to(p.get(), 40, 40);
            kstv_path_line_to(p.get(), 40, 10);
            kstv_canvas_stroke_path(cv, p.get(), kWhite, 10, cap, join, 0);
        });
    };
    struct Case {
        int32_t cap, join;
        bool beyond_end;  // ink left of the start point (square or round caps)
        bool corner;      // ink in the outer corner (miter joins)
    } cases[] = {{5, -1, false, true}, {0, 0, false, true}, {2, 0, true, true}, {1, 2, true, false}, {0, 1, false, false}};
    for (const Case& c : cases) {
        const Frame f = stroke(c.cap, c.join);
        EXPECT_EQ(f.at(7, 40) != kBlack, c.beyond_end) << "cap " << c.cap;
        EXPECT_EQ(f.at(44, 44) != kBlack, c.corner) << "join " << c.join;
        EXPECT_EQ(f.at(25, 40), kWhite);
    }
}

TEST(PathStroke, WidthZeroIsAHairline) {
    const Frame f = render(40, 40, [](kstv_canvas* cv) {
        Path p = make();
        kstv_path_move_to(p.get(), 2, 5.5f);
        kstv_path_line_to(p.get(), 30, 5.5f);
        kstv_canvas_save(cv);
        // y 5.5 times 3 is 16.5, the centre of row 16. The scale must not thicken the line: width
        // 0 stays one device pixel.
        kstv_canvas_scale(cv, 1, 3);  // device row 16
        kstv_canvas_stroke_path(cv, p.get(), kWhite, 0, 0, 0, 0);
        kstv_canvas_restore(cv);
    });
    int rows = 0;
    for (int y = 0; y < 40; ++y) rows += f.at(10, y) != kBlack;
    EXPECT_EQ(rows, 1);
}

TEST(PathOp, Operations) {
    struct Case {
        // As the table shows, 0 is union, 1 intersection, 2 a minus b, and 3 exclusive or.
        int32_t op;
        bool left, overlap, right;  // ink at (15,15) only in a, (25,25) in both, (35,35) only in b
    } cases[] = {
        {0, true, true, true},
        {1, false, true, false},
        {2, true, false, false},
        {3, true, false, true},
    };
    Path a = make(), b = make();
    kstv_path_add_rect(a.get(), 10, 10, 20, 20);
    kstv_path_add_rect(b.get(), 20, 20, 20, 20);
    for (const Case& c : cases) {
        Path r(kstv_path_op(a.get(), b.get(), c.op));
        ASSERT_NE(r, nullptr) << c.op;
        const Frame f = fill(r.get());
        EXPECT_EQ(f.at(15, 15) == kWhite, c.left) << "op " << c.op;
        EXPECT_EQ(f.at(25, 25) == kWhite, c.overlap) << "op " << c.op;
        EXPECT_EQ(f.at(35, 35) == kWhite, c.right) << "op " << c.op;
    }
    // The union would be 30 wide, so 20 shows that a was not overwritten.
    EXPECT_EQ(bounds(a.get()).w, 20);  // inputs unchanged
}

TEST(PathOp, EachInputKeepsItsFillRule) {
    // a: even-odd squares whose overlap is a hole; union with an empty path keeps the hole.
    Path a = overlapping_squares(1);
    Path empty = make();
    Path r(kstv_path_op(a.get(), empty.get(), 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(fill(r.get()).at(25, 25), kBlack);
    EXPECT_EQ(fill(r.get()).at(15, 15), kWhite);
    Path nonzero = overlapping_squares(0);
    // The same squares under non-zero winding come out solid, so the hole above stems from the
    // input's rule and not from the operation.
    Path r2(kstv_path_op(nonzero.get(), empty.get(), 0));
    EXPECT_EQ(fill(r2.get()).at(25, 25), kWhite);
}

TEST(PathOp, CurvesAreFlattened) {
    Path a = make(), b = make();
    kstv_path_add_oval(a.get(), 0, 0, 40, 40);
    kstv_path_add_rect(b.get(), 20, 0, 20, 40);
    Path r(kstv_path_op(a.get(), b.get(), 1));  // right half of the disc
    ASSERT_NE(r, nullptr);
    const Bounds bb = bounds(r.get());
    // The left edge is the rectangle's straight side at x 20. Chords lie inside the disc, so
    // flattening can pull a curved extreme slightly inwards; the checks on y allow more for this.
    EXPECT_NEAR(bb.x, 20, 0.01);
    EXPECT_NEAR(bb.y, 0, 0.1);
    EXPECT_NEAR(bb.w, 20, 0.01);
    EXPECT_NEAR(bb.h, 40, 0.1);
}

TEST(PathOp, FailuresAndEmptyResults) {
    Path a = make(), b = make();
    kstv_path_add_rect(a.get(), 10, 10, 20, 20);
    kstv_path_add_rect(b.get(), 10, 10, 20, 20);
    EXPECT_EQ(kstv_path_op(a.get(), b.get(), 4), nullptr);
    EXPECT_EQ(kstv_path_op(a.get(), b.get(), -1), nullptr);
    EXPECT_EQ(kstv_path_op(nullptr, b.get(), 0), nullptr);
    EXPECT_EQ(kstv_path_op(a.get(), nullptr, 0), nullptr);
    // Subtracting an equal rectangle succeeds with an empty path. Null therefore means failure,
    // and callers must tell it apart from an empty result.
    Path none(kstv_path_op(a.get(), b.get(), 2));
    ASSERT_NE(none, nullptr);
    const Bounds e = bounds(none.get());
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 0);
    EXPECT_EQ(e.w, 0);
    EXPECT_EQ(e.h, 0);
}

TEST(PathOp, NonFiniteOrHugeCoordinatesGiveNull) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3e38f, -2e9f};
    for (float v : bad) {
        Path a = make(), b = make();
        kstv_path_add_rect(a.get(), 0, 0, 10, 10);
        kstv_path_move_to(b.get(), 0, 0);
        kstv_path_line_to(b.get(), v, 5);
        kstv_path_line_to(b.get(), 5, 10);
        // The bad path is tried as second and as first operand, and with two operations, since
        // either input must be checked.
        EXPECT_EQ(kstv_path_op(a.get(), b.get(), 0), nullptr) << v;
        EXPECT_EQ(kstv_path_op(b.get(), a.get(), 1), nullptr) << v;
        // Only the finite values, 3e38 and -2e9, go on to the drawing check.
        if (std::isfinite(v)) continue;
        // Drawing such a path draws nothing and does not disturb the canvas.
        const Frame f = render(20, 20, [&](kstv_canvas* cv) {
            kstv_canvas_fill_path(cv, b.get(), kWhite, 1);
            kstv_canvas_fill_path(cv, a.get(), kWhite, 0);
        });
        // The 10 x 10 rectangle drawn afterwards accounts for all 100 changed pixels.
        EXPECT_EQ(f.count_not(kBlack), 100) << v;
    }
}

}  // namespace

namespace {

TEST(PathFill, EvenOddDoesNotLeakIntoLaterShapes) {
    // A self-overlapping polygon drawn after an even-odd path still fills with non-zero winding.
    const float twice_round[] = {10, 10, 30, 10, 30, 30, 10, 30, 10, 10, 30, 10, 30, 30, 10, 30};
    const Frame f = render(40, 40, [&](kstv_canvas* cv) {
        Path p = overlapping_squares(1);
        kstv_canvas_fill_path(cv, p.get(), 0xFF0000FF, 0);
        // The eight points go round the same square twice, giving winding 2. (20, 20) is also in
        // the hole of the even-odd path, so a leaked rule would leave it black.
        kstv_canvas_draw_polygon(cv, twice_round, 8, 1, kWhite, 0, 0, 0);
    });
    EXPECT_EQ(f.at(20, 20), kWhite);
}

}  // namespace

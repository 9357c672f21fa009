/*
 * Checks canvas drawing calls by the pixels they leave behind. A test passes render a frame size
 * and a callback that paints on the canvas, then reads the returned Frame with at, count and
 * count_not, where kBlack stands for a pixel nothing was drawn on. Shapes mostly sit on whole or
 * half coordinates so that the covered pixels can be counted exactly, while resampled images are
 * checked against thresholds. The groups cover fill and outline rules, the save, clip and
 * transform state, and image blocks. Only the null-canvas test renders nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kstv_ui.h"
#include "render_support.hpp"

namespace {

using kstv::test::Frame;
using kstv::test::kBlack;
using kstv::test::kWhite;
using kstv::test::render;

constexpr uint32_t kRed = 0xFFFF0000u;

// Pixels are read as 0xAARRGGBB, so kRed gives 255 here and 0 from the other two.
int red_of(uint32_t p) { return (p >> 16) & 0xFF; }
int green_of(uint32_t p) { return (p >> 8) & 0xFF; }
int blue_of(uint32_t p) { return p & 0xFF; }

// Fill and outline are decided separately: the fill by its alpha alone, the outline by a width
// above zero. The white in 0x00FFFFFF must not show, and NaN must count as no outline.
TEST(CanvasShapes, FillAndOutlineRules) {
    struct Case {
        const char* what;
        uint32_t fill;
        float stroke_width;
        bool draws;
    } cases[] = {
        {"alpha 0, width 0: nothing", 0x00FFFFFF, 0.0f, false},
        {"alpha 0, negative width: nothing", 0x00FFFFFF, -2.0f, false},
        {"alpha 0, NaN width: nothing", 0x00FFFFFF, std::nanf(""), false},
        {"alpha 1 fills", 0x01FFFFFF, 0.0f, true},
        {"alpha 0 with an outline", 0x00000000, 1.0f, true},
    };
    for (const Case& c : cases) {
        const Frame f = render(40, 40, [&](kstv_canvas* cv) {
            kstv_canvas_draw_ellipse(cv, 5, 5, 30, 30, c.fill, kWhite, c.stroke_width, 1);
        });
        // One changed pixel is enough, because white at alpha 1 over black lifts a channel by only
        // about one step.
        EXPECT_EQ(f.count_not(kBlack) > 0, c.draws) << c.what;
    }
}

TEST(CanvasShapes, OutlineOnlyLeavesTheInsideEmpty) {
    // The outline is centred on the oval's edge: the box ends at x 35, so a width of 2 covers x 34
    // to 36 there, and the middle at 20,20 stays untouched.
    const Frame f = render(40, 40, [](kstv_canvas* cv) { kstv_canvas_draw_ellipse(cv, 5, 5, 30, 30, 0, kWhite, 2, 1); });
    EXPECT_EQ(f.at(20, 20), kBlack);
    EXPECT_NE(f.at(35, 20), kBlack);  // the rightmost point of the outline
}

TEST(CanvasShapes, PolygonNeedsTwoPoints) {
    const float one[] = {5, 5};
    const float two[] = {2, 10.5f, 30, 10.5f};
    const Frame none = render(40, 20, [&](kstv_canvas* cv) { kstv_canvas_draw_polygon(cv, one, 1, 0, kRed, kWhite, 1, 0); });
    EXPECT_EQ(none.count_not(kBlack), 0);
    const Frame null_points = render(40, 20, [](kstv_canvas* cv) { kstv_canvas_draw_polygon(cv, nullptr, 3, 1, kRed, kWhite, 1, 0); });
    EXPECT_EQ(null_points.count_not(kBlack), 0);
    // At y 10.5 a stroke of width 1 covers exactly row 10; at a whole y it would straddle two
    // rows. The count 30 - 2 = 28 also shows that the ends do not reach past the points.
    const Frame segment = render(40, 20, [&](kstv_canvas* cv) { kstv_canvas_draw_polygon(cv, two, 2, 0, 0, kWhite, 1, 0); });
    EXPECT_EQ(segment.count_not(kBlack), 28);  // one row from x 2 to 29
    EXPECT_EQ(segment.at(15, 10), kWhite);
}

TEST(CanvasShapes, ClosedPolygonIsFilled) {
    const float square[] = {10, 10, 30, 10, 30, 30, 10, 30};
    // Stroke width 0 leaves only the fill, so the closed square must cover 20 x 20 = 400 pixels.
    const Frame open = render(40, 40, [&](kstv_canvas* cv) { kstv_canvas_draw_polygon(cv, square, 4, 0, kRed, 0, 0, 0); });
    const Frame closed = render(40, 40, [&](kstv_canvas* cv) { kstv_canvas_draw_polygon(cv, square, 4, 1, kRed, 0, 0, 0); });
    EXPECT_EQ(closed.count([](uint32_t p) { return p == kRed; }), 400);
    EXPECT_EQ(open.at(20, 20), kRed);  // a fill closes the contour anyway
}

TEST(CanvasShapes, FillRectIsNeverAntialiased) {
    // The edges land inside pixels (x 2.5 to 8.8, y 3.25 to 7.85), where smoothing would leave
    // blends of red and black. The second check keeps an empty frame from passing.
    const Frame f = render(20, 20, [](kstv_canvas* cv) { kstv_canvas_fill_rect(cv, 2.5f, 3.25f, 6.3f, 4.6f, kRed); });
    EXPECT_EQ(f.count([](uint32_t p) { return p != kBlack && p != kRed; }), 0);
    EXPECT_GT(f.count([](uint32_t p) { return p == kRed; }), 0);
}

TEST(CanvasShapes, HairlineIsOneDevicePixelUnderAnyMatrix) {
    const Frame f = render(60, 60, [](kstv_canvas* cv) {
        kstv_canvas_save(cv);
        kstv_canvas_scale(cv, 4, 4);
        // Width 0 asks for a hairline, which the scale of 4 must not thicken. The position does
        // scale: 2.625 * 4 = 10.5, the middle of row 10.
        kstv_canvas_draw_line(cv, 1, 2.625f, 12, 2.625f, kWhite, 0, 0);  // device row 10
        kstv_canvas_draw_line(cv, 10.125f, 5, 10.125f, 14, kWhite, 0, 0);  // device column 40
        kstv_canvas_restore(cv);
    });
    int rows = 0, columns = 0;
    // Column 20 crosses only the horizontal line, and row 40 below crosses only the vertical one,
    // so each count measures the thickness of a single line.
    for (int y = 0; y < 60; ++y) rows += f.at(20, y) != kBlack;
    for (int x = 0; x < 60; ++x) columns += f.at(x, 40) != kBlack;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(f.at(20, 10), kWhite);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(f.at(40, 40), kWhite);
}

TEST(CanvasShapes, MiterLimitIsFour) {
    // Arms meeting at 20 degrees have a miter ratio of 5.8: beyond a limit of 4, so the join is
    // bevelled; a right angle (ratio 1.4) keeps its miter corner.
    const Frame sharp = render(160, 100, [](kstv_canvas* cv) {
        // 0.17633 is the tangent of 10 degrees, so the two arms lie 10 degrees either side of the
        // axis. A kept miter would reach 5 / sin(10°), about 29 pixels, past the tip at x 100 and
        // paint x 115; the bevel ends near x 101.
        const float pts[] = {20, 50 - 80 * 0.17633f, 100, 50, 20, 50 + 80 * 0.17633f};
        kstv_canvas_draw_polygon(cv, pts, 3, 0, 0, kWhite, 10, 0);
    });
    EXPECT_EQ(sharp.at(115, 50), kBlack);
    EXPECT_NE(sharp.at(98, 50), kBlack);
    const Frame square = render(100, 100, [](kstv_canvas* cv) {
        // The miter corner lies at 55,45. A bevel would cut from 50,45 to 55,50 and miss pixel
        // 54,46, so white there proves the miter.
        const float pts[] = {20, 50, 50, 50, 50, 80};
        kstv_canvas_draw_polygon(cv, pts, 3, 0, 0, kWhite, 10, 0);
    });
    EXPECT_EQ(square.at(54, 46), kWhite);  // the outer corner of the miter
}

TEST(CanvasState, RestoreNeverGoesBelowTheRecordsOwnSaves) {
    const Frame f = render(40, 20, [](kstv_canvas* cv) {
        kstv_canvas_translate(cv, 10, 0);  // outside any save
        kstv_canvas_save(cv);
        kstv_canvas_translate(cv, 5, 0);
        kstv_canvas_restore(cv);
        kstv_canvas_restore(cv);  // unmatched: must not undo the first translate
        kstv_canvas_fill_rect(cv, 0, 0, 1, 1, kRed);
    });
    // Undoing the outer translate would put the pixel at x 0, and keeping the inner one would put
    // it at x 15.
    EXPECT_EQ(f.at(10, 0), kRed);
    EXPECT_EQ(f.count_not(kBlack), 1);
}

TEST(CanvasState, ClipAndTransforms) {
    struct Case {
        const char* what;
        // The lambdas below capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*paint)(kstv_canvas*);
        int x, y;  // a pixel that must be red
        int red_pixels;
    } cases[] = {
        {"clip cuts a fill", [](kstv_canvas* cv) {
             kstv_canvas_save(cv);
             kstv_canvas_clip_rect(cv, 0, 0, 4, 4);
             kstv_canvas_fill_rect(cv, 0, 0, 10, 10, kRed);
             kstv_canvas_restore(cv);
         }, 3, 3, 16},
        {"clip undone by restore", [](kstv_canvas* cv) {
             kstv_canvas_save(cv);
             kstv_canvas_clip_rect(cv, 0, 0, 4, 4);
             kstv_canvas_restore(cv);
             kstv_canvas_fill_rect(cv, 0, 0, 10, 10, kRed);
         }, 9, 9, 100},
        {"rotate 90 about a point turns clockwise", [](kstv_canvas* cv) {
             kstv_canvas_save(cv);
             // With y pointing down, an offset (dx, dy) from the pivot becomes (-dy, dx), so the 5
             // x 1 bar turns into one column of five rows.
             kstv_canvas_rotate(cv, 90, 10, 10);
             kstv_canvas_fill_rect(cv, 10, 10, 5, 1, kRed);  // becomes x 9..10, y 10..15
             kstv_canvas_restore(cv);
         }, 9, 12, 5},
        {"transform is an affine matrix", [](kstv_canvas* cv) {
             // The order is a, b, c, d, e, f with x' = a*x + c*y + e and y' = b*x + d*y + f. Here
             // x 1..2 becomes 5..7 and y 1..2 becomes 5..6, two pixels.
             const float m[] = {2, 0, 0, 1, 3, 4};
             kstv_canvas_save(cv);
             kstv_canvas_transform(cv, m);
             // A null matrix must leave the current one in force, or the rectangle below would
             // land elsewhere.
             kstv_canvas_transform(cv, nullptr);
             kstv_canvas_fill_rect(cv, 1, 1, 1, 1, kRed);  // x 5..7, y 5
             kstv_canvas_restore(cv);
         }, 6, 5, 2},
        {"a singular scale draws nothing and leaves the canvas usable", [](kstv_canvas* cv) {
             kstv_canvas_save(cv);
             // Both bad matrices, this zero scale and the NaN translation below, stay inside their
             // own save and restore. Either 30 x 30 fill would flood the 20 x 20 frame if drawn,
             // so a count of 1 means only the last rectangle appeared.
             kstv_canvas_scale(cv, 0, 1);
             kstv_canvas_translate(cv, 1, 1);
             kstv_canvas_fill_rect(cv, 0, 0, 30, 30, kRed);
             kstv_canvas_restore(cv);
             kstv_canvas_save(cv);
             kstv_canvas_translate(cv, std::nanf(""), 0);
             kstv_canvas_fill_rect(cv, 0, 0, 30, 30, kRed);
             kstv_canvas_restore(cv);
             kstv_canvas_fill_rect(cv, 2, 2, 1, 1, kRed);
         }, 2, 2, 1},
    };
    for (const Case& c : cases) {
        const Frame f = render(20, 20, c.paint);
        EXPECT_EQ(f.at(c.x, c.y), kRed) << c.what;
        EXPECT_EQ(f.count([](uint32_t p) { return p == kRed; }), c.red_pixels) << c.what;
    }
}

// There is no frame to inspect: the test passes if each call returns without crashing. The points
// double as image data merely to supply a non-null block.
TEST(CanvasState, NullCanvasDoesNothing) {
    const float pts[] = {0, 0, 5, 5};
    kstv_canvas_fill_rect(nullptr, 0, 0, 1, 1, kRed);
    kstv_canvas_draw_line(nullptr, 0, 0, 1, 1, kRed, 1, 1);
    kstv_canvas_draw_polygon(nullptr, pts, 2, 0, kRed, kRed, 1, 1);
    kstv_canvas_draw_image(nullptr, pts, 1, 1, 0, 0, 0, 1, 1);
    kstv_canvas_save(nullptr);
    kstv_canvas_restore(nullptr);
    kstv_canvas_clip_rect(nullptr, 0, 0, 1, 1);
    kstv_canvas_rotate(nullptr, 1, 0, 0);
    SUCCEED();
}

// Three rows of a straight-alpha BGRA block: red, green, blue.
std::vector<uint8_t> three_rows(int width, int row_bytes) {
    // Bytes beyond width * 4 in a row stay zero as padding: a width of 10 in rows of 48 leaves 8.
    std::vector<uint8_t> block(static_cast<std::size_t>(row_bytes) * 3, 0);
    const uint8_t colours[3][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) std::memcpy(&block[y * row_bytes + 4 * x], colours[y], 4);
    return block;
}

TEST(CanvasImage, RowBytesZeroMeansWidthTimesFour) {
    struct Case {
        int32_t given_row_bytes;
        int32_t actual_row_bytes;
    } cases[] = {{0, 40}, {-5, 40}, {48, 48}};
    // Three source rows stretched over 30 give each colour a band of ten, so rows 5, 15 and 25
    // sample the middle of each. Zero and negative row sizes must both act as 10 * 4 = 40.
    for (const Case& c : cases) {
        const std::vector<uint8_t> block = three_rows(10, c.actual_row_bytes);
        const Frame f = render(10, 30, [&](kstv_canvas* cv) {
            kstv_canvas_draw_image(cv, block.data(), 10, 3, c.given_row_bytes, 0, 0, 10, 30);
        });
        // Mitchell's kernel mixes in a little of the neighbouring rows.
        EXPECT_GT(red_of(f.at(5, 5)), 200) << c.given_row_bytes;
        EXPECT_LT(green_of(f.at(5, 5)), 40) << c.given_row_bytes;
        EXPECT_GT(green_of(f.at(5, 15)), 200) << c.given_row_bytes;
        EXPECT_GT(blue_of(f.at(5, 25)), 200) << c.given_row_bytes;
        EXPECT_LT(red_of(f.at(5, 25)), 10) << c.given_row_bytes;
    }
}

TEST(CanvasImage, FillsExactlyTheRectangleWithStraightAlpha) {
    // Half-transparent red, straight alpha: over black it gives half-bright red.
    std::vector<uint8_t> block(4 * 4 * 4);
    // Bytes run blue, green, red, alpha. Blending gives 255 * 128 / 255 = 128; colour taken as
    // already multiplied by alpha would stay at 255.
    for (std::size_t i = 0; i < block.size(); i += 4) block[i + 2] = 255, block[i + 3] = 128;
    const Frame f = render(40, 40, [&](kstv_canvas* cv) { kstv_canvas_draw_image(cv, block.data(), 4, 4, 0, 10, 10, 20, 20); });
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            // The block has one colour, so resampling cannot alter it, and border pixels must be
            // as strong as the middle ones. Outside, exact black rules out any bleeding.
            if (inside) EXPECT_NEAR(red_of(f.at(x, y)), 128, 2) << x << "," << y;
            else EXPECT_EQ(f.at(x, y), kBlack) << x << "," << y;
        }
}

TEST(CanvasImage, CubicResamplingBlendsNeighbours) {
    // A black and a white pixel stretched to 40 columns: the middle shades smoothly (no nearest
    // neighbour step), and Mitchell's slight blur leaves the ends near but not beyond pure.
    const uint8_t block[] = {0, 0, 0, 255, 255, 255, 255, 255};
    // Each source pixel spans 20 columns, with centres at x 10 and 30, so the blend lies mainly
    // between them.
    const Frame f = render(40, 1, [&](kstv_canvas* cv) { kstv_canvas_draw_image(cv, block, 2, 1, 0, 0, 0, 40, 1); });
    int previous = -1, shades = 0;
    for (int x = 0; x < 40; ++x) {
        const int v = green_of(f.at(x, 0));
        // Starting from -1 lets the first column pass; after that brightness may never drop, which
        // also catches ringing.
        EXPECT_GE(v, previous) << x;
        shades += v > 10 && v < 245;
        previous = v;
    }
    EXPECT_GT(shades, 5);
    EXPECT_LT(green_of(f.at(0, 0)), 10);
    EXPECT_GT(green_of(f.at(39, 0)), 245);
}

TEST(CanvasImage, AtItsOwnSizeOnWholePixelsShowsItsPixelsUnchanged) {
    // No resampling blur at 1:1, also under a whole-pixel translation; a half-pixel position
    // still resamples.
    std::vector<uint32_t> block(6 * 4);
    // The multiplier is odd, so its multiples stay distinct in 24 bits and all 24 pixels differ; a
    // shifted or blurred copy cannot match by accident. Full alpha keeps blending from changing
    // them.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0A1F37u & 0xFFFFFF);
    struct Case {
        float translate_x, x;
        bool exact;
    } cases[] = {{0, 3, true}, {7, 3, true}, {0, 3.5f, false}};
    for (const Case& c : cases) {
        const Frame f = render(20, 10, [&](kstv_canvas* cv) {
            kstv_canvas_save(cv);
            kstv_canvas_translate(cv, c.translate_x, 0);
            kstv_canvas_draw_image(cv, block.data(), 6, 4, 0, c.x, 2, 6, 4);
            kstv_canvas_restore(cv);
        });
        // Whole-pixel cases start at 0 + 3 = 3 and 7 + 3 = 10. The half-pixel case is compared
        // from 3 as well, where fewer than half of the 24 pixels may match.
        const int left = static_cast<int>(c.translate_x + 3);
        int same = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) same += f.at(left + x, 2 + y) == block[static_cast<std::size_t>(y * 6 + x)];
        if (c.exact) EXPECT_EQ(same, 24) << c.translate_x;
        else EXPECT_LT(same, 12) << c.x;
    }
}

TEST(CanvasImage, EmptyOrMissingBlocksDrawNothing) {
    const uint8_t px[4] = {255, 255, 255, 255};
    // The first four calls each spoil one argument: the block, its width, its height, then the
    // target width. The pixel is opaque white, so anything drawn would show.
    const Frame f = render(10, 10, [&](kstv_canvas* cv) {
        kstv_canvas_draw_image(cv, nullptr, 1, 1, 0, 0, 0, 10, 10);
        kstv_canvas_draw_image(cv, px, 0, 1, 0, 0, 0, 10, 10);
        kstv_canvas_draw_image(cv, px, 1, -1, 0, 0, 0, 10, 10);
        kstv_canvas_draw_image(cv, px, 1, 1, 0, 0, 0, 0, 10);
        kstv_canvas_draw_image(cv, px, 1, 1, 0, 50, 50, 10, 10);  // outside the frame
    });
    EXPECT_EQ(f.count_not(kBlack), 0);
}

}  // namespace

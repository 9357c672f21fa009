// The shape rasters as pixels: pixel hashes and probe pixels of the basic shapes, galleries and
// freeform drawings over a table of kinds, sizes and outline settings; the inside tests at the
// points that decide them; typed freeform answers, hostile ones included; and the pixel
// transforms of image objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "inserts_support.hpp"
#include "kstv_ui.h"
#include "pixel_ops.hpp"
#include "shape_raster.hpp"
#include "text_editor.hpp"

namespace kestova::writer::test {
namespace {

using shapes::Gallery;

// Takes ownership of a raster as soon as the rasterizer returns it and frees it with
// kstv_ui_image_free, so a failed ASSERT that leaves the test early still releases the buffer.
// Copying is deleted because two owners would free the same pointer. The size comes from the
// caller and has to match the one drawn, since the pointer carries none.
struct Pixels {
    explicit Pixels(uint32_t* p, int32_t w, int32_t h) : data(p), width(w), height(h) {}
    ~Pixels() { kstv_ui_image_free(data); }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    // Pixels lie row by row without padding: (8, 150) in a picture 400 wide is index 150 * 400 + 8
    // = 60008. The range isn't checked, so a probe must lie inside the picture.
    uint32_t at(int32_t x, int32_t y) const { return data[static_cast<size_t>(y) * width + x]; }
    uint64_t hash() const { return pixel_hash(data, static_cast<size_t>(width) * height); }
    uint32_t* data;
    int32_t width, height;
};

// Saves the picture for a look when KSTV_SHAPE_PNG_DIR names a folder.
void keep_for_a_look(const Pixels& p, const std::string& name) {
    // Nothing is written when the variable is unset. The result of the save is dropped, so a
    // folder that can't be written to doesn't fail a test.
    if (const char* dir = std::getenv("KSTV_SHAPE_PNG_DIR"))
        kstv_ui_image_save_png((std::string(dir) + "/" + name + ".png").c_str(), p.data, p.width, p.height, 0);
}

// The rim is the blue with its colour channels halved and rounded down: 0x78 / 2 = 0x3C and 0xD7 /
// 2 = 0x6B. The alpha stays 0xFF.
constexpr uint32_t kBlue = 0xFF0078D7, kRim = 0xFF003C6B;

// Each row is drawn once and checked two ways: the probes say where a picture is wrong, and the
// hash covers the pixels between them. After an intended change of the drawing both have to be
// brought up to date.
TEST(ShapeRaster, BasicShapesByHashAndProbes) {
    struct Probe {
        int32_t x, y;
        uint32_t value;
    };
    // The shapes keep a margin of 8 pixels. In the 400-wide rectangle with line width 3 the
    // outline takes x = 8 to 10, the fill starts at 11, the last outline column is 391 and 392 is
    // transparent again. In the 10 x 10 box two such margins leave no room, so its centre is
    // expected to be transparent.
    const struct Case {
        // Also becomes the file name of the kept picture, so two rows with one name would
        // overwrite each other.
        const char* name;
        int32_t kind, width, height;
        bool fill_on;
        // Opacity goes into the alpha of the fill: 128 is 0x80 and gives 0x800078D7. Style 0 draws
        // no outline, 1 a solid one, 2 dashes and 3 dots; in the gaps of the last two the fill
        // shows, as at (8, 18) and (8, 12).
        int32_t opacity, style, line_width;
        // Rows that must give the same picture carry the same hash: opacity 999 and 255, line
        // width 0 and 1, kind 12 and the line.
        uint64_t hash;
        std::vector<Probe> probes;
    } cases[] = {
        {"rectangle", 0, 400, 300, true, 255, 1, 3, 0xb115dfec0624fa35ull, {{7, 150, 0}, {8, 150, kRim}, {10, 150, kRim}, {11, 150, kBlue}, {391, 291, kRim}, {392, 150, 0}}},
        {"rounded", 1, 200, 100, true, 255, 1, 3, 0x4c98f03c69b2d08dull, {{9, 9, 0}, {44, 9, kRim}, {100, 50, kBlue}}},
        {"ellipse", 2, 400, 300, true, 255, 1, 3, 0x151cf8219ce640edull, {{200, 150, kBlue}, {20, 20, 0}, {200, 8, kRim}}},
        {"triangle", 3, 400, 300, true, 255, 1, 3, 0x4694ce26b86773fdull, {{200, 200, kBlue}, {10, 280, 0}, {200, 7, 0}}},
        {"diamond", 4, 400, 300, true, 255, 1, 3, 0xe2eb1107c4242485ull, {{200, 150, kBlue}, {20, 20, 0}}},
        {"arrow", 5, 400, 300, true, 255, 1, 3, 0x6755517571daa2edull, {{100, 150, kBlue}, {100, 90, 0}, {300, 150, kBlue}, {393, 150, 0}}},
        {"star", 6, 400, 300, true, 255, 1, 3, 0xecd6846ae95cc6f5ull, {{200, 150, kBlue}, {200, 9, kRim}, {200, 7, 0}}},
        {"line", 7, 400, 40, true, 255, 1, 3, 0x57c6c4fb9a0eb705ull, {{200, 20, kBlue}, {200, 15, kRim}, {200, 14, 0}, {200, 25, 0}}},
        {"kind above 7 draws the line", 12, 400, 40, true, 255, 1, 3, 0x57c6c4fb9a0eb705ull, {{200, 20, kBlue}}},
        {"no outline", 0, 400, 300, true, 255, 0, 3, 0x5837805ac76d5325ull, {{8, 150, kBlue}, {200, 150, kBlue}}},
        {"fill off: the band alone", 0, 400, 300, false, 255, 1, 3, 0x87d02670a2c6a71dull, {{9, 150, kRim}, {200, 150, 0}}},
        {"half transparent fill", 0, 400, 300, true, 128, 1, 3, 0x5e83a883a04f5b7dull, {{200, 150, 0x800078D7}}},
        {"opacity clamped", 0, 400, 300, true, 999, 1, 3, 0xb115dfec0624fa35ull, {{200, 150, kBlue}}},
        {"dashed", 0, 400, 300, true, 255, 2, 3, 0x2e25ffb3acf67d25ull, {{8, 8, kRim}, {8, 18, kBlue}}},
        {"dotted", 0, 400, 300, true, 255, 3, 3, 0x227bc81da11e9995ull, {{8, 10, kRim}, {8, 12, kBlue}}},
        {"line width 0 is 1", 0, 400, 300, true, 255, 1, 0, 0xa627d53e2dd9bf5ull, {{8, 150, kRim}, {9, 150, kBlue}}},
        {"line width 1", 0, 400, 300, true, 255, 1, 1, 0xa627d53e2dd9bf5ull, {{8, 150, kRim}, {9, 150, kBlue}}},
        {"small box", 2, 10, 10, true, 255, 1, 3, 0x2c1b93daafb34265ull, {{5, 5, 0}}},
    };
    for (const Case& c : cases) {
        Pixels p(TextEditor::rasterize_shape(c.kind, c.width, c.height, c.fill_on, kBlue, c.opacity, kRim, c.style,
                                             c.line_width),
                 c.width, c.height);
        // Has to come before the probes, which read through the pointer. It ends the whole test,
        // so the rows after a refused one are not drawn.
        ASSERT_NE(p.data, nullptr) << c.name;
        // Kept before the checks, so that a picture that fails them can be looked at too.
        keep_for_a_look(p, c.name);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(p.at(probe.x, probe.y), probe.value) << c.name << " at " << probe.x << "," << probe.y;
        EXPECT_EQ(p.hash(), c.hash) << c.name;
    }
}

// Checks all 16000 pixels, because a few probes couldn't show that nothing is drawn outside the
// band.
TEST(ShapeRaster, LineIsOpaqueOnlyInItsBand) {
    Pixels p(TextEditor::rasterize_shape(7, 400, 40, true, kBlue, 255, kRim, 1, 3), 400, 40);
    ASSERT_NE(p.data, nullptr);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 400; ++x) {
            // The band is 10 rows high around the middle of the 40 (15 to 24) and leaves the usual
            // 8 pixels free at both ends.
            const bool band = y >= 15 && y <= 24 && x >= 8 && x <= 391;
            // The shift leaves only the alpha, so rim and fill colours both count as opaque.
            // ASSERT stops at the first wrong pixel instead of reporting thousands.
            ASSERT_EQ(p.at(x, y) >> 24, band ? 0xFFu : 0u) << x << "," << y;
        }
}

// A refusal is a null pointer, so there is no buffer to own and the results are compared directly.
TEST(ShapeRaster, RefusedSizesAndKinds) {
    // Only the lower end of the kinds is refused here: kind 12 in the table above is drawn as a
    // line.
    EXPECT_EQ(TextEditor::rasterize_shape(-1, 400, 300, true, kBlue, 255, kRim, 1, 3), nullptr);
    EXPECT_EQ(TextEditor::rasterize_shape(0, 0, 300, true, kBlue, 255, kRim, 1, 3), nullptr);
    EXPECT_EQ(TextEditor::rasterize_shape(0, 400, -3, true, kBlue, 255, kRim, 1, 3), nullptr);
    // Both sides are positive, but 100000 * 100000 is 10^10 pixels, more than a 32-bit count can
    // hold.
    EXPECT_EQ(TextEditor::rasterize_shape(0, 100000, 100000, true, kBlue, 255, kRim, 1, 3), nullptr);
    // The galleries have kinds 0 to 7 and refuse 8, where the basic shapes would fall back to the
    // line.
    EXPECT_EQ(shapes::rasterize_gallery(Gallery::arrows, 8, kBlue), nullptr);
    EXPECT_EQ(shapes::rasterize_gallery(Gallery::flowchart, -1, kBlue), nullptr);
}

// The points are in the 400 x 300 space of the gallery pictures; arrow_inside and flowchart_inside
// take no size. Many stand in pairs on both sides of an edge: flowchart kind 6 ends between x =
// 340 and 341.
TEST(ShapeRaster, GalleryInsideTests) {
    const struct {
        Gallery gallery;
        // Arrow kind 9 does not exist, and the inside test answers false for it even in the middle
        // of the picture.
        int32_t kind;
        double x, y;
        bool inside;
    } cases[] = {
        {Gallery::arrows, 0, 100, 150, true},  {Gallery::arrows, 0, 100, 100, false},
        {Gallery::arrows, 0, 300, 100, true},  {Gallery::arrows, 0, 393, 150, false},
        {Gallery::arrows, 1, 300, 150, true},  {Gallery::arrows, 1, 100, 100, true},
        {Gallery::arrows, 2, 200, 250, true},  {Gallery::arrows, 3, 200, 50, true},
        {Gallery::arrows, 4, 200, 150, true},  {Gallery::arrows, 4, 200, 100, false},
        {Gallery::arrows, 5, 200, 20, true},   {Gallery::arrows, 6, 128, 250, true},
        {Gallery::arrows, 6, 250, 102, true},  {Gallery::arrows, 6, 60, 60, false},
        {Gallery::arrows, 7, 236, 292, true},  {Gallery::arrows, 7, 56, 15, true},
        {Gallery::arrows, 7, 390, 20, false},  {Gallery::arrows, 9, 200, 150, false},
        {Gallery::flowchart, 1, 200, 150, true}, {Gallery::flowchart, 1, 10, 10, false},
        {Gallery::flowchart, 1, 200, 10, true},  {Gallery::flowchart, 2, 15, 150, true},
        {Gallery::flowchart, 2, 15, 12, false},  {Gallery::flowchart, 6, 340, 150, true},
        {Gallery::flowchart, 6, 341, 150, false}, {Gallery::flowchart, 3, 15, 15, false},
        {Gallery::flowchart, 3, 15, 285, true},  {Gallery::flowchart, 4, 200, 270, false},
        {Gallery::flowchart, 5, 12, 150, true},  {Gallery::flowchart, 5, 12, 20, false},
        {Gallery::flowchart, 7, 385, 150, true}, {Gallery::flowchart, 7, 385, 20, false},
    };
    for (const auto& c : cases) {
        // The galleries number their kinds separately, so the same kind means a different outline
        // in each.
        const bool got = c.gallery == Gallery::arrows ? shapes::arrow_inside(c.kind, c.x, c.y)
                                                      : shapes::flowchart_inside(c.kind, c.x, c.y);
        EXPECT_EQ(got, c.inside) << (c.gallery == Gallery::arrows ? "arrow " : "flowchart ") << c.kind << " at "
                                 << c.x << "," << c.y;
    }
    // The star's first point is straight above the centre, 142 pixels away (outer radius
    // 300 / 2 - 8); the inner radius is 63.9.
    EXPECT_TRUE(shapes::basic_inside(6, 200, 9, 400, 300));
    // The tip is at y = 150 - 142 = 8: the 9 above is inside by one pixel, 7.5 is outside by half
    // a pixel.
    EXPECT_FALSE(shapes::basic_inside(6, 200, 7.5, 400, 300));
    // Straight below the centre the edge is at 150 + 63.9 = 213.9, so 214.5 is just outside and
    // the 213 that follows just inside.
    EXPECT_FALSE(shapes::basic_inside(6, 200, 150 + 64.5, 400, 300));  // between two lower points
    EXPECT_TRUE(shapes::basic_inside(6, 200, 150 + 63.0, 400, 300));
}

TEST(ShapeRaster, GalleriesByHashWithTheRim) {
    // Row 0 holds the arrows and row 1 the flowchart shapes, with the kind as the column.
    constexpr uint64_t kHashes[2][8] = {
        {0x1ffdd35bf9dc8775ull, 0xfe19ceee76e0a1b5ull, 0x4797458e53832bbdull, 0x036115dd09f042fdull,
         0x841c1259e39f8c45ull, 0x7248b07244b5fa05ull, 0xc477445391a47b6dull, 0xb8252919569ccc19ull},
        {0x80eca4d66a8049b5ull, 0xea453ad060dd0d25ull, 0x1b2eadcf1e8e946dull, 0x78f7b246c52feed5ull,
         0x359a5070bb3b773dull, 0x06c83ae72666cd45ull, 0x1b2a878edd92138dull, 0xcee30875a56254e9ull},
    };
    for (int32_t kind = 0; kind < 8; ++kind)
        for (const Gallery g : {Gallery::arrows, Gallery::flowchart}) {
            // rasterize_gallery is given no size; 400 x 300 is what it draws, and the loop below
            // reads exactly that many pixels.
            Pixels p(shapes::rasterize_gallery(g, kind, kBlue), 400, 300);
            ASSERT_NE(p.data, nullptr);
            const std::string name = std::string(g == Gallery::arrows ? "arrow" : "flowchart") + std::to_string(kind);
            keep_for_a_look(p, name);
            EXPECT_EQ(p.hash(), kHashes[g == Gallery::arrows ? 0 : 1][kind]) << name;
            // Only the colour, its rim and transparent pixels.
            for (int32_t i = 0; i < 400 * 300; ++i)
                ASSERT_TRUE(p.data[i] == 0 || p.data[i] == kBlue || p.data[i] == kRim) << name << " " << i;
        }
    // Every channel of an accent colour is halved in the rim, which stays opaque.
    EXPECT_EQ(shapes::rim_color(0xFF336699), 0xFF19334Cu);
    // 0xFF halves to 0x7F because the remainder is dropped, and the given alpha of 0x80 is
    // replaced by 0xFF.
    EXPECT_EQ(shapes::rim_color(0x80FFFFFF), 0xFF7F7F7Fu);
    // Colour 0 stands for the default blue; another colour is passed through unchanged, as the
    // next check shows.
    EXPECT_EQ(shapes::shape_color(0), kBlue);
    EXPECT_EQ(shapes::shape_color(0xFF336699), 0xFF336699u);
    // Shows that the rim follows the fill colour given: 0x33, 0x66 and 0x99 become 0x19, 0x33 and
    // 0x4C at x = 11, and x = 9 is still outside the shape.
    Pixels accent(shapes::rasterize_gallery(Gallery::flowchart, 0, 0xFF336699), 400, 300);
    EXPECT_EQ(accent.at(200, 150), 0xFF336699u);
    EXPECT_EQ(accent.at(11, 150), 0xFF19334Cu);
    EXPECT_EQ(accent.at(9, 150), 0u);
}

// A bad token is skipped and the rest is still read. Text after a number is ignored, so "7junk" is
// 7, but hexadecimal numbers and the words nan, inf and infinity drop the point. A number too
// large becomes HUGE_VAL and is kept, so infinite coordinates can reach the drawing.
TEST(Freeform, TypedAnswers) {
    const struct {
        const char* answer;
        std::vector<shapes::Point> points;
    } cases[] = {
        {"10,80 30,20", {{10, 80}, {30, 20}}},
        {"5;5,5", {{5, 5}}},  // ";" separates tokens; a token without a comma is skipped
        {"nan,5 inf,5 5,infinity", {}},
        {"0x10,5 5,0X1p3", {}},
        {" 1e2,-2.5\t.5,7junk\n", {{100, -2.5}, {0.5, 7}}},
        {"a,1 1,b ,1 1, -,1", {}},
        {"1e308,1e308 -1e308,0", {{1e308, 1e308}, {-1e308, 0}}},
        {"1e999,1e-999", {{HUGE_VAL, 0}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const auto got = shapes::parse_freeform_points(c.answer);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(got.size(), c.points.size()) << c.answer;
        for (size_t i = 0; i < got.size(); ++i) {
            // Compared exactly, not within a tolerance: infinity equals itself, while the
            // difference of two infinities is not a number.
            EXPECT_EQ(got[i].x, c.points[i].x) << c.answer;
            EXPECT_EQ(got[i].y, c.points[i].y) << c.answer;
        }
    }
    // One long token of commas holds no number and must give no point.
    EXPECT_TRUE(shapes::parse_freeform_points(std::string(511, ',')).empty());
    // The ends are about 2.8 apart here, which counts as closed; in the next line (18, 12) is
    // about 8.2 away from (10, 10) and the drawing stays open.
    EXPECT_TRUE(shapes::freeform_closed({{10, 10}, {90, 10}, {50, 90}, {12, 12}}));
    EXPECT_FALSE(shapes::freeform_closed({{10, 10}, {90, 10}, {50, 90}, {18, 12}}));
    // Subtracting the x values gives 2e308, beyond the largest double, so the distance is infinite
    // and must still count as open.
    EXPECT_FALSE(shapes::freeform_closed({{1e308, 1e308}, {-1e308, 0}}));
}

TEST(Freeform, DrawingsByHashAndProbes) {
    // The fill is the stroke colour with its alpha lowered to 0x40. Coordinates run from 0 to 100
    // and map to 12 + v * 3.76, which leaves a border of 12 pixels in a picture of 400.
    const uint32_t c = kBlue, fill = 0x400078D7;
    {  // closed: filled at alpha 0x40 inside the outline
        Pixels p(shapes::rasterize_freeform({{10, 10}, {90, 10}, {50, 90}, {12, 12}}, c), 400, 400);
        keep_for_a_look(p, "freeform_closed");
        EXPECT_EQ(p.hash(), 0x2b684e16cc322d22ull);
        // Maps back to about (50, 36.7), well inside the triangle.
        EXPECT_EQ(p.at(200, 150), fill);
        EXPECT_EQ(p.at(200, 48), c);    // on the top stroke (y = 10 maps to 49.6)
        // Maps back to about (4.8, 97.9), left of and below the outline.
        EXPECT_EQ(p.at(30, 380), 0u);
    }
    {  // open: strokes only
        Pixels p(shapes::rasterize_freeform({{10, 80}, {30, 20}}, c), 400, 400);
        keep_for_a_look(p, "freeform_open");
        EXPECT_EQ(p.hash(), 0x96b44398fc90d275ull);
        EXPECT_EQ(p.at(50, 313), c);   // (10, 80) maps to (49.6, 312.8)
        EXPECT_EQ(p.at(125, 87), c);   // (30, 20) maps to (124.8, 87.2)
        EXPECT_EQ(p.at(200, 200), 0u);
    }
    {  // clamped to the 12-pixel border: one stroke corner to corner
        // The far values are clamped to 388 and 12, and y = 0 maps to 12 by itself, so the stroke
        // runs along the diagonal through (200, 200).
        Pixels p(shapes::rasterize_freeform({{1e308, 1e308}, {-1e308, 0}}, c), 400, 400);
        EXPECT_EQ(p.at(388, 388), c);
        EXPECT_EQ(p.at(12, 12), c);
        EXPECT_EQ(p.at(200, 200), c);
        // Three pixels beyond the end of the stroke nothing may be drawn; the next line checks the
        // same at the other end.
        EXPECT_EQ(p.at(9, 12), 0u);
        EXPECT_EQ(p.at(391, 388), 0u);
    }
}

// A picture object of w x h pixels numbered 0, 1, 2, ... row by row.
TextEditor::ImageObject numbered(int32_t w, int32_t h, float inches) {
    TextEditor::ImageObject o;
    // The caller owns this buffer and releases it with kstv_ui_image_free. The tests do so through
    // o.pixels at the end, which is right even if an operation has put another buffer there.
    o.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
    for (int32_t i = 0; i < w * h; ++i) o.pixels[i] = static_cast<uint32_t>(i);
    o.px_width = w;
    o.px_height = h;
    o.width_in = inches;
    return o;
}

TEST(PixelOps, CropAndTurns) {
    {
        auto o = numbered(400, 300, 3.0f);
        // The margins are percentages: 10 takes 40 columns from the left and right and 30 rows
        // from the top and bottom, leaving 320 x 240. The width in inches shrinks in step, 3.0 *
        // 320 / 400 = 2.4.
        ASSERT_TRUE(pixel_ops::crop(o, 10, 10, 10, 10));
        EXPECT_EQ(o.px_width, 320);
        EXPECT_EQ(o.px_height, 240);
        EXPECT_FLOAT_EQ(o.width_in, 2.4f);
        EXPECT_EQ(o.pixels[0], 30u * 400 + 40);  // from (40, 30)
        // The last pixel comes from row 269 and column 359 of the original.
        EXPECT_EQ(o.pixels[320 * 240 - 1], (30u + 239) * 400 + 40 + 319);
        kstv_ui_image_free(o.pixels);
    }
    {
        auto o = numbered(400, 300, 3.0f);
        // A margin is capped at 49 percent, so two opposite ones can't use up the picture; 49
        // percent of 400 is 196.
        ASSERT_TRUE(pixel_ops::crop(o, 60, 0, 0, 0));  // read as 49
        EXPECT_EQ(o.px_width, 400 - 196);
        // False means that nothing was cut. Negative margins, in the next line, count as none and
        // don't enlarge the picture.
        EXPECT_FALSE(pixel_ops::crop(o, 0, 0, 0, 0));
        EXPECT_FALSE(pixel_ops::crop(o, -5, -7, 0, 0));
        kstv_ui_image_free(o.pixels);
    }
    {
        auto o = numbered(2, 1, 0);  // margins that cut nothing off
        // 49 percent of 2 pixels is 0.98 and of 1 pixel 0.49; rounded down, both cut nothing.
        EXPECT_FALSE(pixel_ops::crop(o, 49, 49, 0, 0));
        EXPECT_EQ(o.px_width, 2);
        kstv_ui_image_free(o.pixels);
    }
    {
        auto o = numbered(3, 2, 3.0f);  // 0 1 2 / 3 4 5
        // true turns clockwise: the left column, read from the bottom up as 3 0, becomes the top
        // row. The steps below each work on the result of the one before and end with the original
        // order.
        ASSERT_TRUE(pixel_ops::quarter_turn(o, true));
        EXPECT_EQ(o.px_width, 2);
        EXPECT_EQ(o.px_height, 3);
        EXPECT_EQ(std::vector<uint32_t>(o.pixels, o.pixels + 6), (std::vector<uint32_t>{3, 0, 4, 1, 5, 2}));
        // The width follows the new pixel width, 3.0 * 2 / 3, so the picture keeps its scale on
        // the page.
        EXPECT_FLOAT_EQ(o.width_in, 2.0f);
        ASSERT_TRUE(pixel_ops::quarter_turn(o, false));
        EXPECT_EQ(std::vector<uint32_t>(o.pixels, o.pixels + 6), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
        pixel_ops::half_turn(o);
        EXPECT_EQ(std::vector<uint32_t>(o.pixels, o.pixels + 6), (std::vector<uint32_t>{5, 4, 3, 2, 1, 0}));
        pixel_ops::flip_horizontal(o);
        EXPECT_EQ(std::vector<uint32_t>(o.pixels, o.pixels + 6), (std::vector<uint32_t>{3, 4, 5, 0, 1, 2}));
        pixel_ops::flip_vertical(o);
        EXPECT_EQ(std::vector<uint32_t>(o.pixels, o.pixels + 6), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
        kstv_ui_image_free(o.pixels);
    }
    TextEditor::ImageObject empty;  // no pixels: left alone
    EXPECT_FALSE(pixel_ops::crop(empty, 10, 10, 10, 10));
    EXPECT_FALSE(pixel_ops::quarter_turn(empty, true));
    // Gives no result to check; the test is that the call returns.
    pixel_ops::flip_vertical(empty);
}

}  // namespace
}  // namespace kestova::writer::test

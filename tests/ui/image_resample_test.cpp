// The picture resampler's fast paths against pixman's separable convolution over the whole block
// (how pictures were drawn before them), on test pictures made here: a smooth photograph-like
// picture, hard edges, noise, each opaque and with an alpha ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_resample.hpp"

namespace {

using kestova::ui::internal::PixelBlock;
using kestova::ui::internal::resample_block;
using kestova::ui::internal::resample_block_pixman;
using kestova::ui::internal::Scratch;

// Builds small test pictures in memory, runs them through resample_block and judges the scratch
// pixels in three ways. make_picture produces the straight-alpha bytes, Picture lends them out as
// a whole or cropped PixelBlock, and mapping says which block position a scratch pixel reads. The
// first test measures the distance to resample_block_pixman with compare, the second computes each
// expected pixel itself, and the third asks only for the right return value and valid
// premultiplied output. A PixelBlock points into its Picture's bytes, so the Picture has to
// outlive the calls that use it.
enum class Kind { Photo, Edges, Noise };

// Straight-alpha BGRA bytes, with `pad` unused bytes at the end of each row.
struct Picture {
    int32_t width = 0, height = 0;
    int64_t row_bytes = 0;
    std::vector<uint8_t> bytes;
    PixelBlock block() const { return PixelBlock{bytes.data(), width, height, row_bytes}; }
    // The sub-block from (left, top), as a caller cropping the picture hands it over.
    PixelBlock crop(int32_t left, int32_t top, int32_t w, int32_t h) const {
        // Only the start moves; row_bytes stays that of the whole picture, so stepping down a row
        // lands in the same column. In the 240-pixel-wide photo, crop(30, 20, 100, 80) starts at
        // byte 20 * 960 + 4 * 30 = 19320 with real pixels on all sides, so a read past the crop
        // would not crash and has to be caught by comparing colours.
        return PixelBlock{bytes.data() + top * row_bytes + 4 * left, w, h, row_bytes};
    }
};

Picture make_picture(Kind kind, int32_t width, int32_t height, bool alpha, int32_t pad = 0) {
    Picture p{width, height, int64_t{width} * 4 + pad, {}};
    // The loop overwrites only the four bytes of each pixel, so the padding keeps 0xEE and would
    // show up as wrong colours if a row were taken to be width * 4 bytes long.
    p.bytes.assign(static_cast<std::size_t>(p.row_bytes) * static_cast<std::size_t>(height), 0xEE);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = &p.bytes[static_cast<std::size_t>(y * p.row_bytes + 4 * x)];
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            switch (kind) {
                case Kind::Photo: {
                    const double d = std::hypot(u - 0.4, v - 0.55);
                    // A soft step: near 1 at the centre, 0.5 at distance 0.25, near 0 far outside.
                    // The weights below keep each channel within 0.1 to 0.9 of 255, so the casts
                    // cannot wrap.
                    const double disc = 1 / (1 + std::exp((d - 0.25) * 40));
                    px[0] = static_cast<uint8_t>(255 * (0.2 + 0.6 * v * (1 - disc)));
                    px[1] = static_cast<uint8_t>(255 * (0.3 + 0.5 * u * (1 - disc) + 0.2 * disc));
                    px[2] = static_cast<uint8_t>(255 * (0.1 + 0.8 * disc));
                    break;
                }
                case Kind::Edges: {
                    const bool on = ((x / 7) + (y / 5)) % 2 == 0;
                    px[0] = on ? 255 : 0, px[1] = on ? 255 : 20, px[2] = on ? 40 : 0;
                    break;
                }
                case Kind::Noise:
                    // The fixed seed gives the same noise on every run. Bits 23 to 30 are taken
                    // because the low bits of such a generator repeat after short periods.
                    for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
                    break;
            }
            // The ramp overshoots at both ends, so some columns are fully transparent and some
            // fully opaque: u = 0.5 gives 133, while u = 0.05 gives -5, clamped to 0. The clamp
            // has to come before the cast, which would wrap.
            px[3] = alpha ? static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(255 * u * 1.2 - 20)), 0, 255))
                          : 255;
        }
    return p;
}

// Scratch position -> block position: scale (source pixels a device pixel), then turn by
// `degrees` about the scratch origin, then move by (dx, dy) in block pixels.
cairo_matrix_t mapping(double sx, double sy, double degrees, double dx, double dy) {
    cairo_matrix_t m;
    // Each cairo call puts its step ahead of those already in the matrix, so a point is turned
    // first, then scaled, then moved; with equal scales, as in the turned cases, the first two can
    // swap. Example: mapping(0.5, 0.5, 90, 100, 0) sends (x, y) to (100 - y / 2, x / 2), so a 160
    // x 200 scratch covers a 100 x 80 block exactly.
    cairo_matrix_init_translate(&m, dx, dy);
    cairo_matrix_scale(&m, sx, sy);
    cairo_matrix_rotate(&m, degrees * M_PI / 180);
    return m;
}

struct Difference {
    int largest = 0;       // largest channel difference
    double mean = 0;       // mean channel difference
    double share_over_2 = 0;  // share of channels that differ by more than 2
};

Difference compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    Difference d;
    int64_t total = 0, over = 0;
    // Alpha counts as a channel like the others. b must be at least as long as a, and a must not
    // be empty, because the means divide by its size.
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int diff = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
            d.largest = std::max(d.largest, diff);
            total += diff;
            over += diff > 2;
        }
    d.mean = static_cast<double>(total) / (4.0 * a.size());
    d.share_over_2 = static_cast<double>(over) / (4.0 * a.size());
    return d;
}

bool valid_premultiplied(const std::vector<uint32_t>& pixels) {
    // The fill values used below break this rule: 0xDEADBEEF has blue 0xEF above alpha 0xDE, and
    // 0x12345678 has red 0x34 above alpha 0x12. One pixel left unwritten is therefore enough to
    // fail.
    return std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) {
        const uint32_t a = p >> 24;
        return ((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a;
    });
}

TEST(ImageResample, MatchesPixmanOnTestPictures) {
    const Picture photo = make_picture(Kind::Photo, 240, 180, false);
    const Picture photo_alpha = make_picture(Kind::Photo, 240, 180, true);
    const Picture edges = make_picture(Kind::Edges, 120, 90, false, 12);
    const Picture noise = make_picture(Kind::Noise, 200, 150, false);
    const Picture noise_alpha = make_picture(Kind::Noise, 200, 150, true);
    struct Case {
        const char* name;
        const Picture* picture;
        bool cropped;  // the block from (30, 20), 100 x 80, in the picture's rows
        cairo_matrix_t to_block;
        int32_t out_w, out_h;
        // Opaque pictures may be off by 1 and those with alpha by 2; the turned cases allow 0 and
        // must equal the reference exactly.
        int largest;  // allowed largest channel difference
    } cases[] = {
        {"photo down 2.5x", &photo, false, mapping(2.5, 2.5, 0, 0.3, -0.2), 96, 72, 1},
        {"photo down 1.45 x 2.5", &photo, false, mapping(1.45, 2.5, 0, 0, 0), 165, 72, 1},
        {"photo down 16x", &photo, false, mapping(16, 16, 0, 0, 0), 15, 12, 1},
        {"photo up 6.3x", &photo, false, mapping(1 / 6.3, 1 / 6.3, 0, 10.25, 3.5), 300, 200, 1},
        {"photo same size, half-pixel offset", &photo, false, mapping(1, 1, 0, 0.5, 0.5), 240, 180, 1},
        {"photo mirrored", &photo, false, mapping(-1.3, 1.3, 0, 240, 0), 184, 138, 1},
        {"photo with alpha, down 3x", &photo_alpha, false, mapping(3, 3, 0, 0, 0), 80, 60, 2},
        {"photo with alpha, up 4x", &photo_alpha, false, mapping(0.25, 0.25, 0, 0, 0), 400, 300, 2},
        {"edges down 1.7x, padded rows", &edges, false, mapping(1.7, 1.7, 0, 0.1, 0.7), 70, 52, 1},
        {"edges up 5x", &edges, false, mapping(0.2, 0.2, 0, -3, -2), 300, 200, 1},
        {"cropped photo down 1.6x", &photo, true, mapping(1.6, 1.6, 0, 0, 0), 62, 50, 1},
        {"cropped photo up 3x", &photo, true, mapping(1 / 3.0, 1 / 3.0, 0, 0, 0), 300, 240, 1},
        {"noise down 2x", &noise, false, mapping(2, 2, 0, 0, 0), 100, 75, 1},
        {"noise with alpha up 3x", &noise_alpha, false, mapping(1 / 3.0, 1 / 3.0, 0, 0, 0), 300, 225, 2},
        {"photo turned 30 degrees", &photo, false, mapping(1.2, 1.2, 30, 60, -20), 200, 200, 0},
        {"cropped photo turned 90 degrees", &photo, true, mapping(0.5, 0.5, 90, 100, 0), 160, 200, 0},
        {"edges turned 200 degrees and shrunk", &edges, false, mapping(2.2, 2.2, 200, 130, 60), 60, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelBlock block = c.cropped ? c.picture->crop(30, 20, 100, 80) : c.picture->block();
        std::vector<uint32_t> fast(static_cast<std::size_t>(c.out_w) * c.out_h, 0xDEADBEEF), reference = fast;
        ASSERT_TRUE(resample_block(block, c.to_block, Scratch{fast.data(), c.out_w, c.out_h}));
        ASSERT_TRUE(resample_block_pixman(block, c.to_block, Scratch{reference.data(), c.out_w, c.out_h}));
        const Difference d = compare(fast, reference);
        EXPECT_LE(d.largest, c.largest);
        // Catches a small error spread over the picture, which the limit on the largest difference
        // lets through: half of the channels off by 1 would give a mean of 0.5.
        EXPECT_LT(d.mean, 0.1);
        EXPECT_LT(d.share_over_2, 0.001);
        EXPECT_TRUE(valid_premultiplied(fast));
    }
}

TEST(ImageResample, UnscaledAtWholePixelOffsetsCopiesThePixels) {
    // No filter at 1:1: every scratch pixel is its block pixel premultiplied, edge pixels
    // repeated beyond the block.
    const Picture p = make_picture(Kind::Noise, 40, 30, true, 8);
    // The third case hangs over all four sides: columns run from -2 to 41 and rows from -1 to 31,
    // so both ends of each clamp below are used.
    struct Case {
        double dx, dy;
        int32_t out_w, out_h;
    } cases[] = {{0, 0, 40, 30}, {5, 3, 20, 10}, {-2, -1, 44, 33}};
    for (const Case& c : cases) {
        std::vector<uint32_t> out(static_cast<std::size_t>(c.out_w) * c.out_h);
        ASSERT_TRUE(resample_block(p.block(), mapping(1, 1, 0, c.dx, c.dy), Scratch{out.data(), c.out_w, c.out_h}));
        for (int32_t j = 0; j < c.out_h; ++j)
            for (int32_t i = 0; i < c.out_w; ++i) {
                const int32_t x = std::clamp(static_cast<int32_t>(c.dx) + i, 0, 39);
                const int32_t y = std::clamp(static_cast<int32_t>(c.dy) + j, 0, 29);
                const uint8_t* s = &p.bytes[static_cast<std::size_t>(y * p.row_bytes + 4 * x)];
                // Adding 127 rounds to nearest: v = 7 with a = 100 gives 827 / 255 = 3, where
                // plain division of 700 would give 2.
                const auto mul = [a = s[3]](uint8_t v) { return static_cast<uint32_t>((v * a + 127) / 255); };
                const uint32_t expected =
                    (uint32_t{s[3]} << 24) | (mul(s[2]) << 16) | (mul(s[1]) << 8) | mul(s[0]);
                ASSERT_EQ(out[static_cast<std::size_t>(j) * c.out_w + i], expected) << c.dx << " " << i << "," << j;
            }
    }
}

TEST(ImageResample, ExtremeMappingsStayInsideTheBlock) {
    // Far outside the block, squeezed beyond a pixel, stretched from one pixel, or not finite:
    // edge pixels or a refusal, never a read outside the block (checked under AddressSanitizer).
    const Picture p = make_picture(Kind::Edges, 9, 7, true);
    struct Case {
        const char* name;
        cairo_matrix_t to_block;
        // The return value resample_block must give. Zero scale sends the whole scratch to block
        // point (3, 3), so a matrix without an inverse still has to be accepted.
        bool usable;
    } cases[] = {
        {"far left and up", mapping(1.5, 1.5, 0, -1e9, -1e9), true},
        {"far right and down", mapping(0.7, 0.7, 0, 1e12, 1e12), true},
        {"a billion pixels a device pixel", mapping(1e9, 1e9, 0, 0, 0), true},
        {"one device pixel a billionth", mapping(1e-9, 1e-9, 0, 0, 0), true},
        {"zero scale", mapping(0, 0, 0, 3, 3), true},
        {"turned and far away", mapping(1e7, 1e7, 45, 1e15, -1e15), false},
        {"not finite", mapping(NAN, 1, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> out(64 * 48, 0x12345678);
        EXPECT_EQ(resample_block(p.block(), c.to_block, Scratch{out.data(), 64, 48}), c.usable);
        if (c.usable) {
            EXPECT_TRUE(valid_premultiplied(out));
        }
    }
}

}  // namespace

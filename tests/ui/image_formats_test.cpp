// BMP, TIFF and WebP decode as ImageMagick decodes the same files: ImageMagick (test only) makes
// each file from one picture with alpha and decodes it back to RGBA bytes, which our BGRA must
// equal. Without ImageMagick the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image_fixtures.hpp"
#include "kstv_ui.h"
#include "support/temp_dir.hpp"

namespace {

using kstv::test::Bytes;
using kstv::test::kMagickHeight;
using kstv::test::kMagickWidth;

// Flips a bottom-up BMP (positive height, BITMAPINFOHEADER or later) into the top-down form.
Bytes top_down(Bytes bmp) {
    const auto le = [&](std::size_t at) {
        return uint32_t{bmp[at]} | uint32_t{bmp[at + 1]} << 8 | uint32_t{bmp[at + 2]} << 16 | uint32_t{bmp[at + 3]} << 24;
    };
    const uint32_t offset = le(10), width = le(18), height = le(22), bpp = bmp[28] | bmp[29] << 8;
    const std::size_t row = (width * bpp / 8 + 3) / 4 * 4;
    std::vector<Bytes> rows;
    for (uint32_t y = 0; y < height; ++y)
        rows.emplace_back(bmp.begin() + offset + y * row, bmp.begin() + offset + (y + 1) * row);
    for (uint32_t y = 0; y < height; ++y)
        std::copy(rows[height - 1 - y].begin(), rows[height - 1 - y].end(), bmp.begin() + offset + y * row);
    const uint32_t negative = static_cast<uint32_t>(-static_cast<int32_t>(height));
    for (int i = 0; i < 4; ++i) bmp[22 + i] = static_cast<uint8_t>(negative >> (8 * i));
    return bmp;
}

}  // namespace

TEST(ImageDecodeFormats, MatchImageMagick) {
    if (!kstv::test::have_magick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    kstv::test::TempDir dir;
    struct Case {
        const char* what;
        const char* options;  // ImageMagick options before the output name
        const char* spec;
        bool flip = false;  // turn the BMP top-down
        // TIFF palettes hold 16-bit colours, which decoders round to 8 bits their own way.
        int tolerance = 0;
    } cases[] = {
        {"BMP 24-bit, bottom-up", "-alpha off -type TrueColor", "BMP3:rgb24.bmp"},
        {"BMP 24-bit, top-down", "-alpha off -type TrueColor", "BMP3:rgb24_down.bmp", true},
        {"BMP 32-bit with alpha", "", "BMP:argb32.bmp"},
        {"BMP 32-bit with alpha, top-down", "", "BMP:argb32_down.bmp", true},
        {"BMP 8-bit palette", "-alpha off -colors 16 -type Palette", "BMP3:palette.bmp"},
        {"TIFF RGB", "-alpha off", "TIFF:rgb.tif"},
        {"TIFF palette", "-alpha off -colors 16 -type Palette", "TIFF:palette.tif", false, 1},
        {"TIFF RGB, LZW", "-alpha off -compress LZW", "TIFF:lzw.tif"},
        {"TIFF RGB, Deflate, tiled", "-alpha off -compress Zip -define tiff:tile-geometry=16x16", "TIFF:tiled.tif"},
        {"WebP lossy", "-alpha off -quality 80", "WEBP:lossy.webp"},
        {"WebP lossless with alpha", "-define webp:lossless=true", "WEBP:lossless.webp"},
        {"WebP lossy with alpha", "-quality 80", "WEBP:lossy_alpha.webp"},
    };
    for (const Case& c : cases) {
        std::string file;
        Bytes bytes = kstv::test::magick_file(dir.str(), c.options, c.spec, &file);
        ASSERT_FALSE(bytes.empty()) << c.what;
        if (c.flip) kstv::test::write_bytes(file, top_down(bytes));
        ASSERT_TRUE(kstv::test::magick(file + " -depth 8 rgba:" + file + ".rgba")) << c.what;
        const Bytes expected = kstv::test::read_bytes(file + ".rgba");
        ASSERT_EQ(expected.size(), std::size_t{kMagickWidth} * kMagickHeight * 4) << c.what;

        uint32_t* px = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_EQ(kstv_ui_image_decode_file(file.c_str(), &px, &w, &h), KSTV_OK) << c.what;
        ASSERT_EQ(w, kMagickWidth) << c.what;
        ASSERT_EQ(h, kMagickHeight) << c.what;
        int32_t pw = 0, ph = 0;
        EXPECT_EQ(kstv_ui_image_probe_file(file.c_str(), &pw, &ph), KSTV_OK) << c.what;
        EXPECT_EQ(pw, kMagickWidth) << c.what;
        EXPECT_EQ(ph, kMagickHeight) << c.what;
        int differing = 0;
        for (int i = 0; i < kMagickWidth * kMagickHeight; ++i) {
            const uint32_t p = px[i];
            const int ours[4] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                                 static_cast<uint8_t>(p >> 24)};
            // A fully transparent pixel's colour carries nothing.
            if (ours[3] == 0 && expected[i * 4 + 3] == 0) continue;
            for (int ch = 0; ch < 4; ++ch) differing += std::abs(ours[ch] - expected[i * 4 + ch]) > c.tolerance;
        }
        EXPECT_EQ(differing, 0) << c.what;
        kstv_ui_image_free(px);
    }
}

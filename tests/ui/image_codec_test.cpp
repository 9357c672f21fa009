/*
 * Checks the toolkit's C image functions: decoding PNG, JPEG, GIF and BMP, probing sizes, and
 * writing PNG and JPEG. Input files are built in memory from sample functions, so the expected
 * pixels can be worked out from the same coordinates. Both decode helpers copy the library's
 * buffer into a Decoded and release it, and the save tests read their files back through them.
 * Outputs are preset to odd values before many calls, which shows whether a failing call cleared
 * them or left them alone. The tests also keep rejected arguments (KSTV_ERR_INVALID_ARG) apart
 * from unreadable data or paths (KSTV_ERR_IO).
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image_fixtures.hpp"
#include "kstv_ui.h"
#include "support/temp_dir.hpp"

namespace {

using kstv::test::Bytes;
using kstv::test::make_png;
using kstv::test::PngSpec;

// A decode result owned by the test.
struct Decoded {
    kstv_result result = -1;
    std::vector<uint32_t> pixels;
    // Sizes no decode can give, so a result that was never filled in cannot pass for one.
    int32_t width = -1, height = -1;
    bool outputs_cleared = false;  // NULL, 0, 0 on failure
};

// Runs the in-memory decoder and takes over its result. On failure it notes whether all three
// outputs were reset, which the caller can then check.
Decoded decode(const Bytes& bytes) {
    Decoded d;
    uint32_t* px = reinterpret_cast<uint32_t*>(&d);  // garbage the call must overwrite
    // Not zero, so that zeros after a failure must come from the call.
    int32_t w = 77, h = 77;
    d.result = kstv_ui_image_decode_memory(bytes.data(), static_cast<int32_t>(bytes.size()), &px, &w, &h);
    d.width = w;
    d.height = h;
    // Copied before the library's buffer is released. The decoder's rows have no padding, so width
    // * height pixels are the whole image.
    if (d.result == KSTV_OK) d.pixels.assign(px, px + static_cast<std::size_t>(w) * h);
    else d.outputs_cleared = px == nullptr && w == 0 && h == 0;
    // After a failure px may still hold the garbage address, so null is passed in its place. This
    // also has the free function accept null.
    kstv_ui_image_free(d.result == KSTV_OK ? px : nullptr);
    return d;
}

// The same steps as decode, but starting from a path, so that opening and reading the file are
// covered too.
Decoded decode_file(const std::string& path) {
    Decoded d;
    uint32_t* px = reinterpret_cast<uint32_t*>(&d);
    int32_t w = 77, h = 77;
    d.result = kstv_ui_image_decode_file(path.c_str(), &px, &w, &h);
    d.width = w;
    d.height = h;
    if (d.result == KSTV_OK) d.pixels.assign(px, px + static_cast<std::size_t>(w) * h);
    else d.outputs_cleared = px == nullptr && w == 0 && h == 0;
    if (d.result == KSTV_OK) kstv_ui_image_free(px);
    return d;
}

// Takes alpha first and puts blue in the lowest byte, which in little-endian memory reads B, G, R,
// A. For example, bgra(255, 200, 100, 60) is 0xFFC8643C.
uint32_t bgra(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Each case pairs a PNG built from a sample function with the pixels it must decode to. Widths
// such as 9 at 1 bit or 17 at 4 bits leave the last byte of a row partly used. A pixel that
// matches the colour key gets alpha 0 but keeps its colour, as alpha is straight and not
// multiplied in.
TEST(ImageDecodePng, EveryColourTypeBecomesStraightBgra) {
    struct Case {
        const char* what;
        PngSpec spec;
        // The expected pixel, scaled to 8 bits: 4-bit sample 5 becomes 5 * 17 = 85, and 16-bit
        // sample 257 * 50 becomes 50.
        uint32_t (*expected)(uint32_t x, uint32_t y);
    } cases[] = {
        {"grey 1-bit", {9, 3, 1, 0, 0, {}, {}, [](uint32_t x, uint32_t y, int) { return (x + y) & 1; }},
         [](uint32_t x, uint32_t y) { return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u; }},
        {"grey 4-bit", {17, 2, 4, 0, 0, {}, {}, [](uint32_t x, uint32_t, int) { return x % 16; }},
         [](uint32_t x, uint32_t) { const uint32_t v = (x % 16) * 17; return bgra(255, v, v, v); }},
        {"grey 8-bit with a grey key", {5, 5, 8, 0, 0, {}, {0, 40}, [](uint32_t x, uint32_t y, int) { return (x + y) * 20; }},
         [](uint32_t x, uint32_t y) { const uint32_t v = (x + y) * 20; return bgra(v == 40 ? 0 : 255, v, v, v); }},
        {"grey 16-bit", {6, 2, 16, 0, 0, {}, {}, [](uint32_t x, uint32_t, int) { return x * 257 * 50; }},
         [](uint32_t x, uint32_t) { const uint32_t v = x * 50; return bgra(255, v, v, v); }},
        {"grey + alpha", {4, 4, 8, 4, 0, {}, {}, [](uint32_t x, uint32_t y, int c) { return c == 0 ? x * 60 : y * 80; }},
         [](uint32_t x, uint32_t y) { return bgra(y * 80, x * 60, x * 60, x * 60); }},
        {"RGB with a colour key", {4, 4, 8, 2, 0, {}, {0, 10, 0, 20, 0, 30},
                                   [](uint32_t x, uint32_t, int c) { return x == 1 ? 10u + 10 * c : 200u + c; }},
         [](uint32_t x, uint32_t) { return x == 1 ? bgra(0, 10, 20, 30) : bgra(255, 200, 201, 202); }},
        {"RGBA 16-bit", {3, 3, 16, 6, 0, {}, {}, [](uint32_t x, uint32_t y, int c) { return (c == 3 ? 128u : x * 100 + y * 10 + c) * 257; }},
         [](uint32_t x, uint32_t y) { const uint32_t v = x * 100 + y * 10; return bgra(128, v, v + 1, v + 2); }},
        {"palette 2-bit with alpha entries", {7, 3, 2, 3, 0, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, {0, 128},
                                              [](uint32_t x, uint32_t, int) { return x % 4; }},
         [](uint32_t x, uint32_t) {
             // The file gives alpha for the first two palette entries only, and the other two must
             // come out opaque. Entry 0 is fully transparent yet keeps its red.
             const uint32_t table[] = {bgra(0, 255, 0, 0), bgra(128, 0, 255, 0), bgra(255, 0, 0, 255), bgra(255, 9, 9, 9)};
             return table[x % 4];
         }},
        {"RGBA interlaced, odd size", {13, 11, 8, 6, 1, {}, {}, [](uint32_t x, uint32_t y, int c) { return (x * 19 + y * 7 + c * 50) & 0xFF; }},
         [](uint32_t x, uint32_t y) {
             // Channels are numbered as in the file, R, G, B, A, while bgra wants alpha first,
             // hence v(3) in front. Sums wrap at 256: x 12, y 10, channel 3 gives 448, so 192.
             auto v = [&](int c) { return (x * 19 + y * 7 + c * 50) & 0xFF; };
             return bgra(v(3), v(0), v(1), v(2));
         }},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(make_png(c.spec));
        // The result and size checks are fatal, so the loops below never index a pixel array of
        // the wrong size.
        ASSERT_EQ(d.result, KSTV_OK) << c.what;
        ASSERT_EQ(d.width, static_cast<int32_t>(c.spec.width)) << c.what;
        ASSERT_EQ(d.height, static_cast<int32_t>(c.spec.height)) << c.what;
        for (uint32_t y = 0; y < c.spec.height; ++y)
            for (uint32_t x = 0; x < c.spec.width; ++x)
                ASSERT_EQ(d.pixels[y * c.spec.width + x], c.expected(x, y)) << c.what << " at " << x << "," << y;
    }
}

// JPEG is lossy, so each image is one flat colour and a channel may be off by 3. That is enough to
// catch swapped channels or inverted ink.
TEST(ImageDecodeJpeg, GreyCmykAndProgressive) {
    struct Case {
        const char* what;
        kstv::test::JpegKind kind;
        uint8_t (*value)(int, int, int);
        uint32_t expected;  // a uniform colour, compared per channel within 3
    } cases[] = {
        {"grey", kstv::test::JpegKind::grey, [](int, int, int) -> uint8_t { return 100; }, bgra(255, 100, 100, 100)},
        // Adobe CMYK is stored inverted: 255 means no ink. Cyan ink 100 %, black ink 0 %.
        {"CMYK", kstv::test::JpegKind::cmyk_adobe,
         [](int, int, int c) -> uint8_t { return c == 0 ? 0 : 255; }, bgra(255, 0, 255, 255)},
        {"progressive", kstv::test::JpegKind::progressive_rgb,
         [](int, int, int c) -> uint8_t { return static_cast<uint8_t>(40 + 80 * c); }, bgra(255, 40, 120, 200)},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(kstv::test::make_jpeg(c.kind, 24, 16, c.value));
        ASSERT_EQ(d.result, KSTV_OK) << c.what;
        ASSERT_EQ(d.width, 24);
        ASSERT_EQ(d.height, 16);
        // Looks at the pixel in row 8, column 12, near the middle of the 24 x 16 image. Shift 0 is
        // blue and shift 24 is alpha, which must come out close to 255.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(static_cast<int>((d.pixels[8 * 24 + 12] >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 3)
                << c.what << " byte " << shift / 8;
    }
}

// The frame may be smaller than the 10 x 9 screen. The first one covers x 2 to 7 and y 1 to 4, and
// everything around it must be 0. In the interlaced case neighbouring rows differ in colour, so
// rows put back in the wrong order show up.
TEST(ImageDecodeGif, FirstFrameOnly) {
    // GIF colour tables hold a power of two of entries. The sample functions give only 0 to 2, so
    // the fourth just fills the table.
    const std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 7, 7, 7};
    struct Case {
        const char* what;
        kstv::test::GifFrame frame;
    } cases[] = {
        {"offset frame with a transparent index", {2, 1, 6, 4, false, 1, [](int x, int) -> uint8_t { return x % 3; }}},
        {"interlaced frame", {0, 0, 10, 9, true, -1, [](int, int y) -> uint8_t { return y % 3; }}},
    };
    const uint32_t colours[] = {bgra(255, 255, 0, 0), bgra(255, 0, 255, 0), bgra(255, 0, 0, 255)};
    for (const Case& c : cases) {
        const Decoded d = decode(kstv::test::make_gif(10, 9, palette, c.frame));
        ASSERT_EQ(d.result, KSTV_OK) << c.what;
        ASSERT_EQ(d.width, 10);
        ASSERT_EQ(d.height, 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 10; ++x) {
                const auto& f = c.frame;
                const bool inside = x >= f.left && x < f.left + f.width && y >= f.top && y < f.top + f.height;
                // The frame's function counts from the frame's own corner: screen pixel (3, 2) in
                // the first case is frame pixel (1, 1), whose index 1 is the transparent one.
                const int index = inside ? f.index(x - f.left, y - f.top) : -1;
                // Transparent pixels are expected as plain 0, not as the palette colour with alpha
                // 0.
                const uint32_t want = index < 0 || index == f.transparent ? 0u : colours[index];
                ASSERT_EQ(d.pixels[y * 10 + x], want) << c.what << " at " << x << "," << y;
            }
    }
}

// A BMP with a BITMAPINFOHEADER: `width` x `height` at `bits` per pixel, `compression`, and
// `data` bytes of rows after the 54-byte headers (a gray ramp).
Bytes bmp_file(int32_t width, int32_t height, int bits, uint32_t compression, size_t data) {
    Bytes out(54 + data, 0);
    // Writes the low n bytes of v, lowest first, as BMP fields are little-endian.
    const auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, static_cast<uint32_t>(out.size()), 4);
    // The rows start right after the headers, 14 + 40 bytes.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    // A negative height keeps its two's complement bits, which is how BMP marks rows stored from
    // the top down.
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, static_cast<uint32_t>(bits), 2);
    put(30, static_cast<uint32_t>(compression), 4);
    for (size_t i = 0; i < data; ++i) out[54 + i] = static_cast<uint8_t>(i * 7);
    return out;
}

// An uncompressed file must hold every row its header declares: one that does not is refused
// before any image is made, however large the header says it is.
TEST(ImageDecodeBmp, RowsPastTheEndAreRefusedBeforeTheImageIsMade) {
    struct Case {
        const char* what;
        Bytes bytes;
        kstv_result result;
    };
    // A 2-pixel row at 24 bits is 6 bytes, padded to 8, so two rows need 16 bytes and 15 are too
    // few. The large sizes test the arithmetic: 16383 x 16383 x 4 is about 1 GiB, and 83886080 x
    // 32 bits is 2684354560, more than a signed 32-bit integer holds, so a wrapped row size could
    // look small enough to fit.
    const Case cases[] = {
        {"2 x 2 at 24 bits, rows padded to 8 bytes", bmp_file(2, 2, 24, 0, 16), KSTV_OK},
        {"the same one byte short", bmp_file(2, 2, 24, 0, 15), KSTV_ERR_IO},
        {"2 x -2 (top-down) at 32 bits", bmp_file(2, -2, 32, 0, 16), KSTV_OK},
        {"16383 x 16383 at 32 bits in 100 bytes", bmp_file(16383, 16383, 32, 0, 100), KSTV_ERR_IO},
        {"83886080 x 3 with bit fields in 100 bytes", bmp_file(83886080, 3, 32, 3, 100), KSTV_ERR_IO},
        {"a depth of 0", bmp_file(2, 2, 0, 0, 16), KSTV_ERR_IO},
        {"83886085 x 3 of an unknown compression in 100 bytes", bmp_file(83886085, 3, 32, 0xFF000003, 100), KSTV_ERR_IO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.result, c.result);
        // Four pixels for the top-down file too, which means its height is reported as 2 and not
        // -2.
        if (c.result != KSTV_OK) EXPECT_TRUE(d.outputs_cleared);
        else EXPECT_EQ(d.pixels.size(), 4u);
    }
}

// Bad arguments are turned down before any output is written, whereas data that cannot be decoded
// clears them.
TEST(ImageDecode, ArgumentsAndUnknownFormats) {
    const uint8_t bmp[] = {'B', 'M', 0, 0, 0, 0, 0, 0};
    // An address that is only compared, never read through.
    uint32_t* px = reinterpret_cast<uint32_t*>(0x1);
    int32_t w = 5, h = 6;
    EXPECT_EQ(kstv_ui_image_decode_memory(bmp, 0, &px, &w, &h), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_decode_memory(bmp, -3, &px, &w, &h), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_decode_memory(nullptr, 8, &px, &w, &h), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_decode_memory(bmp, 8, &px, nullptr, &h), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(px, reinterpret_cast<uint32_t*>(0x1));  // untouched
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 6);
    // The same eight bytes with valid arguments reach the decoder. They carry the BMP signature
    // but end well before the 54 bytes of headers.
    const Decoded unknown = decode(Bytes(bmp, bmp + sizeof bmp));
    EXPECT_EQ(unknown.result, KSTV_ERR_IO);
    EXPECT_TRUE(unknown.outputs_cleared);
    EXPECT_EQ(kstv_ui_image_decode_file(nullptr, &px, &w, &h), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_decode_file("", &px, &w, &h), KSTV_ERR_INVALID_ARG);
    // Freeing null must simply return.
    kstv_ui_image_free(nullptr);
}

TEST(ImageDecode, MissingFileGivesIoErrorWithClearedOutputs) {
    kstv::test::TempDir dir;
    const Decoded d = decode_file((dir / "absent.png").string());
    EXPECT_EQ(d.result, KSTV_ERR_IO);
    EXPECT_TRUE(d.outputs_cleared);
    // A folder exists and can be opened for reading on Linux, so a successful open alone does not
    // show that there is a file to read.
    const Decoded folder = decode_file(dir.str());
    EXPECT_EQ(folder.result, KSTV_ERR_IO);
    EXPECT_TRUE(folder.outputs_cleared);
    const std::string empty = (dir / "empty.png").string();
    kstv::test::write_bytes(empty, {});
    // An empty file is an I/O error, while a length of 0 passed to the memory decoder is an
    // invalid argument.
    EXPECT_EQ(decode_file(empty).result, KSTV_ERR_IO);
    // A named pipe with no writer would block a plain open.
    const std::string pipe = (dir / "pipe.png").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // If the pipe were opened in the plain way, this would hang and not fail.
    EXPECT_EQ(decode_file(pipe).result, KSTV_ERR_IO);
}

// PNG is lossless, so every pixel must match, including the colour of those with low alpha, which
// multiplying by alpha and dividing again would change.
TEST(ImageSavePng, RoundTripKeepsBgraExactly) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "round.png").string();
    const std::vector<uint32_t> px = kstv::test::pattern(37, 23);
    ASSERT_EQ(kstv_ui_image_save_png(path.c_str(), px.data(), 37, 23, 0), KSTV_OK);
    const Decoded d = decode_file(path);
    ASSERT_EQ(d.result, KSTV_OK);
    EXPECT_EQ(d.width, 37);
    EXPECT_EQ(d.height, 23);
    EXPECT_EQ(d.pixels, px);
}

// The stride is in bytes. Zero or less means tightly packed, so 0, -7 and 12 (3 pixels of 4 bytes)
// describe the same rows.
TEST(ImageSavePng, StrideRules) {
    // Rows of 3 pixels; with padding rows are 20 bytes apart.
    const std::vector<uint32_t> tight = kstv::test::pattern(3, 4);
    // The two spare pixels of each row hold a filler. If the stride were ignored, it would end up
    // in the picture from the second row on.
    std::vector<uint32_t> padded(5 * 4, 0xDEADBEEF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) padded[y * 5 + x] = tight[y * 3 + x];
    struct Case {
        const uint32_t* pixels;
        int32_t stride;
    } cases[] = {{tight.data(), 0}, {tight.data(), -7}, {tight.data(), 12}, {padded.data(), 20}};
    kstv::test::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = (dir / "stride.png").string();
        ASSERT_EQ(kstv_ui_image_save_png(path.c_str(), c.pixels, 3, 4, c.stride), KSTV_OK) << c.stride;
        // All four cases must give the same picture, whatever the layout in memory.
        EXPECT_EQ(decode_file(path).pixels, tight) << "stride " << c.stride;
    }
}

TEST(ImageEncodePng, TheBytesOfTheSavedFile) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "saved.png").string();
    // Rows 5 pixels apart, 3 of them used: the stride is honoured in memory as in the file.
    std::vector<uint32_t> px(5 * 4, 0xDEADBEEF);
    const std::vector<uint32_t> tight = kstv::test::pattern(3, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) px[y * 5 + x] = tight[y * 3 + x];
    ASSERT_EQ(kstv_ui_image_save_png(path.c_str(), px.data(), 3, 4, 20), KSTV_OK);
    // The saved file is the reference, and the encoder has to give the same bytes, not just the
    // same picture.
    const Bytes file = kstv::test::read_bytes(path);
    ASSERT_FALSE(file.empty());

    size_t size = 0;
    // With no buffer the call only reports the length. The caller then allocates that much and
    // calls again.
    ASSERT_EQ(kstv_ui_image_encode_png(px.data(), 3, 4, 20, nullptr, &size), KSTV_OK);
    EXPECT_EQ(size, file.size());
    Bytes encoded(size);
    // On the way in, size is the room in the buffer, and on the way out the length of the PNG.
    ASSERT_EQ(kstv_ui_image_encode_png(px.data(), 3, 4, 20, encoded.data(), &size), KSTV_OK);
    EXPECT_EQ(encoded, file);
    EXPECT_EQ(decode(encoded).pixels, tight);

    // One byte short: 2 with the size, nothing copied.
    Bytes small(file.size() - 1, 0xAB);
    size = small.size();
    EXPECT_EQ(kstv_ui_image_encode_png(px.data(), 3, 4, 20, small.data(), &size), KSTV_ERR_INVALID_ARG);
    // The needed length is reported even with the error, so a caller can enlarge its buffer and
    // try again.
    EXPECT_EQ(size, file.size());
    // The filler must be intact in every byte, so not even part of the PNG may be written.
    EXPECT_EQ(small, Bytes(file.size() - 1, 0xAB));
}

// Unlike a buffer that is too small, a bad picture or size leaves the length as it was: there is
// no PNG whose length could be reported.
TEST(ImageEncodePng, BadArgumentsLeaveTheLengthAlone) {
    const uint32_t px[4] = {};
    uint8_t out[16];
    size_t size = 16;
    EXPECT_EQ(kstv_ui_image_encode_png(nullptr, 1, 1, 0, out, &size), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_encode_png(px, 0, 1, 0, out, &size), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_encode_png(px, 1, -3, 0, out, &size), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(kstv_ui_image_encode_png(px, 1, 1, 0, out, nullptr), KSTV_ERR_INVALID_ARG);
}

// Probes of files of every kind: the size the decoder would give, from the header.
TEST(ImageProbe, SizesOfEveryFormatFromMemoryAndFile) {
    kstv::test::TempDir dir;
    const struct {
        const char* name;
        Bytes bytes;
        int32_t width, height;
    } cases[] = {
        {"png.png", make_png({37, 23, 8, 6, 0, {}, {}, [](uint32_t, uint32_t, int) { return 7u; }}), 37, 23},
        {"interlaced.png", make_png({9, 70, 1, 0, 1, {}, {}, [](uint32_t x, uint32_t, int) { return x & 1; }}), 9, 70},
        {"grey.jpg", kstv::test::make_jpeg(kstv::test::JpegKind::grey, 33, 17, [](int, int, int) { return 90; }), 33, 17},
        {"cmyk.jpg", kstv::test::make_jpeg(kstv::test::JpegKind::cmyk_adobe, 8, 40, [](int, int, int) { return 90; }), 8,
         40},
        {"screen.gif", kstv::test::make_gif(30, 20, {0, 0, 0, 255, 255, 255}, {4, 4, 5, 5, false, -1, [](int, int) {
                                                return static_cast<uint8_t>(1);
                                            }}),
         30, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = -1, h = -1;
        EXPECT_EQ(kstv_ui_image_probe_memory(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &w, &h), KSTV_OK);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        const std::string path = (dir / c.name).string();
        kstv::test::write_bytes(path, c.bytes);
        // Reset, so that the file probe cannot pass on values left by the memory probe.
        w = h = -1;
        EXPECT_EQ(kstv_ui_image_probe_file(path.c_str(), &w, &h), KSTV_OK);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // The decoder agrees.
        const Decoded d = decode(c.bytes);
        // A caller may size its buffers from the probe, so both must give the same numbers.
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
    }
}

// The memory probe leaves the outputs alone on bad arguments. The file probe clears them first,
// even for a null or empty path.
TEST(ImageProbe, ArgumentsFoldersPipesAndUnknownFormats) {
    kstv::test::TempDir dir;
    const Bytes png = make_png({2, 2, 8, 2, 0, {}, {}, [](uint32_t, uint32_t, int) { return 1u; }});
    int32_t w = 5, h = 5;
    EXPECT_EQ(kstv_ui_image_probe_memory(nullptr, 10, &w, &h), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_probe_memory(png.data(), 0, &w, &h), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_probe_memory(png.data(), static_cast<int32_t>(png.size()), nullptr, &h),
              KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(w, 5);  // outputs untouched on bad arguments
    EXPECT_EQ(kstv_ui_image_probe_file(nullptr, &w, &h), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_probe_file("", &w, &h), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(w, 0);  // cleared before the path is looked at

    const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    EXPECT_EQ(kstv_ui_image_probe_memory(text.data(), static_cast<int32_t>(text.size()), &w, &h), KSTV_ERR_IO);
    const std::string pipe = (dir / "pipe.png").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);  // no writer: a plain open would block for good
    // /dev/zero opens and reads without error but never ends, so reading to the end of it would
    // not return.
    for (const std::string& path : {pipe, dir.str(), (dir / "missing.png").string(), std::string("/dev/zero")}) {
        // Set again for each path, so that the zeros below come from this call and not the one
        // before.
        w = h = 9;
        EXPECT_EQ(kstv_ui_image_probe_file(path.c_str(), &w, &h), KSTV_ERR_IO) << path;
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

// A null pointer, an empty path or a size below 1 is an invalid argument. A well-formed path into
// a folder that does not exist is an I/O error.
TEST(ImageSave, ArgumentsAndFolders) {
    kstv::test::TempDir dir;
    const uint32_t px[4] = {};
    const std::string ok = (dir / "a.png").string();
    EXPECT_EQ(kstv_ui_image_save_png(nullptr, px, 1, 1, 0), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_save_png(ok.c_str(), nullptr, 1, 1, 0), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_save_png(ok.c_str(), px, 0, 1, 0), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_save_jpeg(ok.c_str(), px, 1, -1, 0, 90), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_save_png("", px, 1, 1, 0), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_image_save_png((dir / "no/such/folder.png").string().c_str(), px, 1, 1, 0), KSTV_ERR_IO);
    EXPECT_EQ(kstv_ui_image_save_jpeg((dir / "no/such/folder.jpg").string().c_str(), px, 1, 1, 0, 90), KSTV_ERR_IO);
}

TEST(ImageSave, ReplacingKeepsTheTargetsPermissionsAndLeavesNoTemporaryFile) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "kept.png").string();
    const std::vector<uint32_t> px = kstv::test::pattern(4, 4);
    ASSERT_EQ(kstv_ui_image_save_png(path.c_str(), px.data(), 4, 4, 0), KSTV_OK);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The JPEG goes over the PNG under the same name, as the function called sets the format and
    // not the extension.
    ASSERT_EQ(kstv_ui_image_save_jpeg(path.c_str(), px.data(), 4, 4, 0, 80), KSTV_OK);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. A new file put in place of the old one has to take over
    // its 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // Only the target may remain, so a temporary file left beside it would make this 2.
    EXPECT_EQ(entries, 1);
}

TEST(ImageSave, LongestFileNameAndRelativePath) {
    kstv::test::TempDir dir;
    const std::vector<uint32_t> px = kstv::test::pattern(2, 2);
    // 251 + 4 characters reach the 255 bytes that common Linux file systems allow for a name. A
    // temporary name made by lengthening this one would be refused.
    const std::string longest = (dir / (std::string(251, 'n') + ".png")).string();  // 255 bytes
    EXPECT_EQ(kstv_ui_image_save_png(longest.c_str(), px.data(), 2, 2, 0), KSTV_OK);
    EXPECT_EQ(kstv::test::read_bytes(longest).empty(), false);
    // The current folder belongs to the whole process, so it is put back before the temporary
    // folder goes away and later tests run.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The path has no folder part, so the save must work in the current folder.
    EXPECT_EQ(kstv_ui_image_save_png("relative.png", px.data(), 2, 2, 0), KSTV_OK);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(dir / "relative.png"));
}

TEST(ImageSaveJpeg, QualityIsClampedAndAlphaDropped) {
    kstv::test::TempDir dir;
    std::vector<uint32_t> px(32 * 32);
    // The colour is the same everywhere and only alpha changes, from 0 to 255 and around again, so
    // any influence of alpha would show in the colour.
    for (int i = 0; i < 32 * 32; ++i) px[i] = bgra(static_cast<uint32_t>(i % 256), 200, 100, 60);
    // Saves at the given quality, under a name of its own, and returns the file's bytes, so two
    // qualities can be compared exactly.
    auto bytes_at = [&](int32_t quality) {
        const std::string path = (dir / ("q" + std::to_string(quality) + ".jpg")).string();
        EXPECT_EQ(kstv_ui_image_save_jpeg(path.c_str(), px.data(), 32, 32, 0, quality), KSTV_OK);
        return kstv::test::read_bytes(path);
    };
    // Values below 1 act as 1 and values above 100 as 100, down to identical files.
    EXPECT_EQ(bytes_at(0), bytes_at(1));
    EXPECT_EQ(bytes_at(-40), bytes_at(1));
    EXPECT_EQ(bytes_at(250), bytes_at(100));
    // Shows that quality has an effect at all. Without it, the equalities above would also hold
    // for an encoder that ignores the setting.
    EXPECT_NE(bytes_at(50), bytes_at(100));
    const Decoded d = decode(bytes_at(100));
    ASSERT_EQ(d.result, KSTV_OK);
    EXPECT_EQ(d.pixels[0] >> 24, 255u);  // alpha 0 in, opaque out
    // Pixel 0 had alpha 0, so a red near 200 means the colour was kept and not multiplied by
    // alpha, which would have given black.
    EXPECT_NEAR(static_cast<int>((d.pixels[0] >> 16) & 0xFF), 200, 4);
    EXPECT_NEAR(static_cast<int>(d.pixels[0] & 0xFF), 60, 4);
}

}  // namespace

// The image readers: probe and decode from memory and from a file, and the description of the
// file, over PNG, JPEG, GIF, BMP, TIFF and WebP input. A decoded image must match its probed size.
#include <SDL.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "image_fixtures.hpp"
#include "kstv_ui.h"

namespace {

// Gives the same bytes to the image readers in memory and as a file, and checks that the answers
// agree. The decode is held against the probe, the file probe against the memory probe, and the
// description has to succeed whether or not the image decodes. The helpers above the entry point
// produce small seed images through the toolkit's own encoders, SDL, libtiff and libwebp, while
// the seeds for rarer variants come from the shared fixtures.
constexpr size_t kMaxInput = 512 << 10;

std::string str(const kstv::test::Bytes& b) { return std::string(b.begin(), b.end()); }

std::string encoded_png(int w, int h) {
    const std::vector<uint32_t> px = kstv::test::pattern(w, h);
    size_t len = 0;
    // The first call has no buffer and only sets len, which sizes the string for the second.
    kstv_ui_image_encode_png(px.data(), w, h, 0, nullptr, &len);
    std::string out(len, '\0');
    kstv_ui_image_encode_png(px.data(), w, h, 0, out.data(), &len);
    return out;
}

std::string saved_jpeg(int w, int h) {
    const std::vector<uint32_t> px = kstv::test::pattern(w, h);
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.jpg";
    kstv_ui_image_save_jpeg(path.c_str(), px.data(), w, h, 0, 75);
    return kstv::fuzz::read_whole(path);
}

// Seeds of the formats the toolkit reads but does not write, made with their own libraries.
std::string saved_bmp(int w, int h, bool alpha) {
    std::vector<uint32_t> px = kstv::test::pattern(w, h);
    // SDL does not copy the pixels here, so px has to outlive the surface. The pitch is in bytes:
    // 28 for a width of 7.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4,
                                                        alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    // With alpha, out is the same surface as s; otherwise it is a new 24-bit copy. The comparison
    // before the first free below keeps the shared surface from being released twice.
    SDL_Surface* out = alpha ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_BGR24, 0);
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.bmp";
    SDL_SaveBMP(out, path.c_str());
    if (out != s) SDL_FreeSurface(out);
    SDL_FreeSurface(s);
    return kstv::fuzz::read_whole(path);
}

std::string saved_tiff(int w, int h, uint16_t compression) {
    const std::vector<uint32_t> px = kstv::test::pattern(w, h);
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    // Two rows to a strip make even these small images use several strips: a height of 5 gives
    // strips of 2, 2 and 1 rows.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        // Unpacks each pixel into red, green and blue with shifts of 16, 8 and 0 and drops the top
        // byte, so 0xFF336699 becomes 33, 66, 99 in hex.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<uint8_t>(px[y * w + x] >> (16 - 8 * c));
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    // Closing writes out the remaining data and the directory, so the file must not be read before
    // this.
    TIFFClose(tif);
    return kstv::fuzz::read_whole(path);
}

std::string encoded_webp(int w, int h, bool lossless) {
    const std::vector<uint32_t> px = kstv::test::pattern(w, h);
    uint8_t* out = nullptr;
    // On a little-endian machine a 0xAARRGGBB value lies in memory as B, G, R, A, the order the
    // encoder expects.
    const auto* bgra = reinterpret_cast<const uint8_t*>(px.data());
    const size_t n = lossless ? WebPEncodeLosslessBGRA(bgra, w, h, w * 4, &out) : WebPEncodeBGRA(bgra, w, h, w * 4, 70, &out);
    std::string bytes(reinterpret_cast<const char*>(out), n);
    // The encoder allocated the buffer, so it goes back through WebPFree once the bytes have been
    // copied.
    WebPFree(out);
    return bytes;
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    using namespace kstv::test;
    seeds.push_back({"rgba.png", encoded_png(7, 5)});
    auto ramp = [](uint32_t x, uint32_t y, int c) { return (x * 3 + y * 5 + c) & 0xFF; };
    seeds.push_back({"grey16-interlaced.png", str(make_png({9, 7, 16, 0, 1, {}, {}, [](uint32_t x, uint32_t y, int) {
                                                                // The largest sample, at x 8 and y 6, is 57800, so
                                                                // the values spread over most of the 16-bit range
                                                                // without wrapping.
                                                                return (x * 7000 + y * 300) & 0xFFFF;
                                                            }}))});
    seeds.push_back({"palette-trns.png", str(make_png({6, 4, 2, 3, 0, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255},
                                                       {0, 128}, [](uint32_t x, uint32_t y, int) {
                                                           // The mask keeps the index within the four palette
                                                           // entries: x 5 and y 3 give 8, which becomes 0.
                                                           return (x + y) & 3;
                                                       }}))});
    seeds.push_back({"rgb-trns.png", str(make_png({4, 4, 8, 2, 0, {}, {0, 1, 0, 2, 0, 3}, ramp}))});
    seeds.push_back({"rgb.jpg", saved_jpeg(16, 9)});
    auto value = [](int x, int y, int c) { return static_cast<uint8_t>(x * 9 + y * 13 + c * 40); };
    seeds.push_back({"grey.jpg", str(make_jpeg(JpegKind::grey, 8, 8, value))});
    seeds.push_back({"cmyk.jpg", str(make_jpeg(JpegKind::cmyk_adobe, 8, 4, value))});
    seeds.push_back({"progressive.jpg", str(make_jpeg(JpegKind::progressive_rgb, 12, 12, value))});
    seeds.push_back({"frame.gif", str(make_gif(10, 9, {0, 0, 0, 255, 255, 255, 255, 0, 0},
                                               {1, 1, 6, 5, true, 2, [](int x, int y) {
                                                    // The remainder stays within the three colours of
                                                    // the palette given above.
                                                    return static_cast<uint8_t>((x + y) % 3);
                                                }}))});
    seeds.push_back({"rgb24.bmp", saved_bmp(7, 5, false)});
    seeds.push_back({"argb32.bmp", saved_bmp(5, 3, true)});
    seeds.push_back({"lzw.tif", saved_tiff(6, 5, COMPRESSION_LZW)});
    seeds.push_back({"plain.tif", saved_tiff(3, 4, COMPRESSION_NONE)});
    seeds.push_back({"lossless.webp", encoded_webp(6, 4, true)});
    seeds.push_back({"lossy.webp", encoded_webp(8, 8, false)});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Empty input is turned away because data[0] is read further down. The upper limit also makes
    // the cast of the size to int32_t exact.
    if (size == 0 || size > kMaxInput) return -1;
    const int32_t len = static_cast<int32_t>(size);
    int32_t pw = 0, ph = 0;
    const kstv_result probed = kstv_ui_image_probe_memory(data, len, &pw, &ph);
    uint32_t* px = nullptr;
    int32_t w = 0, h = 0;
    const kstv_result decoded = kstv_ui_image_decode_memory(data, len, &px, &w, &h);
    if (decoded == KSTV_OK) {
        // The area is computed in 64 bits, since 65536 by 65536 would not fit an int32_t. The
        // limit is 268435456 pixels.
        if (px == nullptr || w < 1 || h < 1 || static_cast<int64_t>(w) * h > (int64_t{1} << 28)) KSTV_FUZZ_FAIL("unexpected result");
        // A decode that works requires a probe that worked with the same size. The reverse is not
        // demanded: a header may be readable while the pixel data is broken.
        if (probed != KSTV_OK || pw != w || ph != h) KSTV_FUZZ_FAIL("the probe agrees with the decode");
        uint64_t sum = 0;
        // Touches every 97th pixel, which reaches through the whole buffer at little cost. An
        // image of 10 by 10 has pixels 0 and 97 read.
        for (int64_t i = 0; i < static_cast<int64_t>(w) * h; i += 97) sum += px[i];
        static volatile uint64_t sink;  // every sampled pixel read, whatever its value
        sink = sum;
    } else if (px != nullptr) {
        KSTV_FUZZ_FAIL("a failure leaves no buffer behind");
    }
    // This is also reached after a failed decode, with px still null.
    kstv_ui_image_free(px);

    const std::string& path = kstv::fuzz::input_file(data, size);
    int32_t fw = 0, fh = 0;
    // The result code must match as well as the size. Both pairs start at 0, so they agree after a
    // failure if neither probe wrote to them.
    if (kstv_ui_image_probe_file(path.c_str(), &fw, &fh) != probed || fw != pw || fh != ph) KSTV_FUZZ_FAIL("unexpected result");
    char text[2048];
    size_t cap = sizeof text;
    // The lowest bit of the first byte picks the flag, so a PNG, which starts with 0x89, is
    // described with 1 and a BMP, which starts with 0x42, with 0.
    if (kstv_ui_image_describe(path.c_str(), (data[0] & 1), text, &cap) != KSTV_OK) KSTV_FUZZ_FAIL("unexpected result");
    // The text must be terminated inside the buffer, even when the description is long.
    if (cap == 0 || std::memchr(text, '\0', sizeof text) == nullptr) KSTV_FUZZ_FAIL("unexpected result");
    return 0;
}

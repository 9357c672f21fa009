// Image files of every kind the decoders take, written by the tests: PNG by hand (so any colour
// type, depth, transparency chunk, interlacing or hostile header can be made), JPEG and GIF
// through their codec libraries.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kstv::test {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void png_chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

inline Bytes png_ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t color_type, uint8_t interlace) {
    Bytes d;
    put32(d, w);
    put32(d, h);
    d.insert(d.end(), {depth, color_type, 0, 0, interlace});
    return d;
}

struct PngSpec {
    uint32_t width, height;
    uint8_t depth, color_type, interlace;
    Bytes palette;       // PLTE payload (colour type 3)
    Bytes transparency;  // tRNS payload, empty for none
    // Sample of channel c at (x, y), in 0 .. 2^depth - 1.
    std::function<uint32_t(uint32_t x, uint32_t y, int c)> sample;
};

inline int png_channels(uint8_t color_type) {
    switch (color_type) {
        case 0: return 1;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        default: return 4;
    }
}

// One scanline (filter byte 0, then packed samples) of the pixels x0, x0 + dx, ... of row y.
inline void png_scanline(Bytes& raw, const PngSpec& s, uint32_t y, uint32_t x0, uint32_t dx) {
    raw.push_back(0);
    const int channels = png_channels(s.color_type);
    uint32_t acc = 0;
    int bits = 0;
    for (uint32_t x = x0; x < s.width; x += dx)
        for (int c = 0; c < channels; ++c) {
            const uint32_t v = s.sample(x, y, c);
            if (s.depth == 16) {
                raw.push_back(static_cast<uint8_t>(v >> 8));
                raw.push_back(static_cast<uint8_t>(v));
            } else if (s.depth == 8) {
                raw.push_back(static_cast<uint8_t>(v));
            } else {
                acc = (acc << s.depth) | v;
                bits += s.depth;
                if (bits == 8) raw.push_back(static_cast<uint8_t>(acc)), acc = 0, bits = 0;
            }
        }
    if (bits > 0) raw.push_back(static_cast<uint8_t>(acc << (8 - bits)));
}

inline Bytes make_png(const PngSpec& s) {
    Bytes raw;
    if (s.interlace == 0) {
        for (uint32_t y = 0; y < s.height; ++y) png_scanline(raw, s, y, 0, 1);
    } else {
        static const uint32_t x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
        static const uint32_t dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            if (x0[pass] >= s.width) continue;
            for (uint32_t y = y0[pass]; y < s.height; y += dy[pass]) png_scanline(raw, s, y, x0[pass], dx[pass]);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    if (compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    packed.resize(size);
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png_chunk(out, "IHDR", png_ihdr(s.width, s.height, s.depth, s.color_type, s.interlace));
    if (!s.palette.empty()) png_chunk(out, "PLTE", s.palette);
    if (!s.transparency.empty()) png_chunk(out, "tRNS", s.transparency);
    png_chunk(out, "IDAT", packed);
    png_chunk(out, "IEND", {});
    return out;
}

// A PNG whose header claims a size and whose image data is a few bytes.
inline Bytes png_header_only(uint32_t w, uint32_t h) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    png_chunk(out, "IHDR", png_ihdr(w, h, 8, 6, 0));
    png_chunk(out, "IDAT", {0x78, 0x9c, 0x03, 0x00});
    png_chunk(out, "IEND", {});
    return out;
}

// Straight BGRA pixels of a pattern with every alpha level, for round trips.
inline std::vector<uint32_t> pattern(int32_t w, int32_t h) {
    std::vector<uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[y * w + x] = (static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 24) |
                            (static_cast<uint32_t>((x * 5) & 0xFF) << 16) | (static_cast<uint32_t>((y * 9) & 0xFF) << 8) |
                            static_cast<uint32_t>((x ^ y) & 0xFF);
    return px;
}

inline Bytes read_bytes(const std::string& path) {
    Bytes out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    uint8_t buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

inline void write_bytes(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// JPEG files in the colour spaces the toolkit's own encoder does not write.
enum class JpegKind { grey, cmyk_adobe, progressive_rgb };
// `value(x, y, c)` gives component c (1 for grey, 4 for CMYK as stored, 3 for RGB).
Bytes make_jpeg(JpegKind kind, int width, int height, const std::function<uint8_t(int, int, int)>& value);

// A GIF whose first frame is `first` (palette indices, frame at left/top of size fw x fh, with an
// optional transparent index and interlacing) on a screen of sw x sh, followed by a second frame
// of another colour covering the screen.
struct GifFrame {
    int left, top, width, height;
    bool interlace;
    int transparent;  // -1 for none
    std::function<uint8_t(int, int)> index;
};
Bytes make_gif(int screen_w, int screen_h, const std::vector<uint8_t>& palette_rgb, const GifFrame& first);

// BMP, TIFF and WebP files are made by ImageMagick (test only) from one picture with alpha.
constexpr int kMagickWidth = 37, kMagickHeight = 23;  // odd sizes: row padding and strides matter
bool have_magick();
// Runs /usr/bin/convert with `args`, its output silenced; true when it succeeded.
bool magick(const std::string& args);
// Writes the picture as a PAM file: smooth and hard edges, every alpha level along its rows.
void write_magick_source(const std::string& path);
// The picture converted by ImageMagick with `options` to `spec` ("BMP3:name.bmp") in `dir`;
// the file's path in *path when given. Empty when the conversion failed.
Bytes magick_file(const std::string& dir, const std::string& options, const std::string& spec,
                  std::string* path = nullptr);

}  // namespace kstv::test

// Device-independent bitmaps inside metafile records: uncompressed 1, 4, 8, 24 and 32 bits per
// pixel into opaque 0xFFRRGGBB pixels, top row first. Every size is checked before the output is
// sized, and the output is sized once.
#include <cstdlib>
#include <new>

#include "wmf_decoder.hpp"

namespace kestova::calc::wmf {

namespace {

// Reads the bitmap header, works out where the colour table and the pixel rows begin, checks that
// both fit in the input, and then expands the rows into one word per pixel. Header fields go
// through dib_u32 as little-endian values, and both table colours and direct colours are packed by
// opaque. Width and height are written just before success is returned, while the pixel vector can
// already be resized and partly filled when a late palette index is rejected.
uint32_t dib_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t opaque(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

}  // namespace

bool decode_dib(const uint8_t* data, size_t size, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels,
                uint64_t max_pixels) {
    if (data == nullptr || width == nullptr || height == nullptr || pixels == nullptr || size < 40) return false;
    const uint64_t header_size = dib_u32(data);
    const int32_t w = static_cast<int32_t>(dib_u32(data + 4));
    const int32_t h = static_cast<int32_t>(dib_u32(data + 8));
    const uint32_t bits = static_cast<uint32_t>(data[14]) | static_cast<uint32_t>(data[15]) << 8;
    const uint32_t compression = dib_u32(data + 16);
    const uint32_t colours_used = dib_u32(data + 32);
    // Computed in 64 bits: the height can be INT32_MIN.
    const int64_t rows = h < 0 ? -static_cast<int64_t>(h) : h;
    if (header_size < 40 || w <= 0 || h == 0 || compression != 0 || w > kMaxDibSide || rows > kMaxDibSide) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;

    uint64_t colours = 0;
    if (bits <= 8) {
        // A zero count means a full table for the depth, so 4 bits gives 16 entries. Depths above
        // 8 keep zero colours and their rows start right after the header.
        colours = colours_used != 0 ? colours_used : (uint64_t{1} << bits);
        if (colours > 256) return false;
    }
    const uint64_t table = header_size;
    const uint64_t start = header_size + 4 * colours;
    // Must come before the row check, whose unsigned size - start would wrap otherwise.
    if (start > size) return false;
    // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 * 4 = 12 bytes.
    const uint64_t stride = (static_cast<uint64_t>(bits) * static_cast<uint64_t>(w) + 31) / 32 * 4;
    if (stride * static_cast<uint64_t>(rows) > size - start) return false;
    const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(rows);
    if (count > max_pixels) return false;

    uint32_t palette[256] = {};
    for (uint64_t i = 0; i < colours; ++i) {
        const uint8_t* e = data + table + 4 * i;
        palette[i] = opaque(e[2], e[1], e[0]);
    }
    try {
        pixels->assign(static_cast<size_t>(count), 0xFF000000u);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool bottom_up = h > 0;
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* row = data + start + static_cast<uint64_t>(r) * stride;
        // With 3 rows stored bottom-up, stored row 0 lands in output row 2.
        const int64_t y = bottom_up ? rows - 1 - r : r;
        uint32_t* out = pixels->data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int32_t j = 0; j < w; ++j) {
            uint32_t index = 0;
            switch (bits) {
                case 1: index = (row[j / 8] >> (7 - j % 8)) & 1u; break;
                case 4: index = j % 2 == 0 ? row[j / 2] >> 4 : row[j / 2] & 0x0Fu; break;
                case 8: index = row[j]; break;
                // This continue belongs to the pixel loop, so direct colours skip the palette
                // lookup.
                case 24: out[j] = opaque(row[3 * j + 2], row[3 * j + 1], row[3 * j]); continue;
                default: out[j] = opaque(row[4 * j + 2], row[4 * j + 1], row[4 * j]); continue;
            }
            // A table may be shorter than the depth allows: index 12 with 10 colours fails here.
            if (index >= colours) return false;
            out[j] = palette[index];
        }
    }
    *width = w;
    *height = static_cast<int32_t>(rows);
    return true;
}

}  // namespace kestova::calc::wmf

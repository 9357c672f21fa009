/*
 * Turns a clipboard bitmap block into a top-down pixel array. The outputs are emptied first, so a
 * refusal at any later check leaves them empty. The header fields are then tested against each
 * other, the pixel limit and the block size; memory is reserved and rows are copied after that,
 * with width and height set last.
 */
#include "clipboard_bitmap.hpp"

namespace kestova::slides {

namespace {

uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool decode_clipboard_bitmap(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width,
                             int32_t& height) {
    pixels.clear();
    width = height = 0;
    if (data == nullptr || size < 40) return false;
    const uint64_t header = read_u32(data);
    const auto w = static_cast<int64_t>(static_cast<int32_t>(read_u32(data + 4)));
    const auto h = static_cast<int64_t>(static_cast<int32_t>(read_u32(data + 8)));
    const uint16_t bits = read_u16(data + 14);
    const uint32_t compression = read_u32(data + 16);
    if (header < 40 || (bits != 24 && bits != 32) || compression != 0 || w <= 0 || h == 0) return false;
    const auto rows = static_cast<uint64_t>(h < 0 ? -h : h);
    const auto columns = static_cast<uint64_t>(w);
    // Both factors are at most 2^31, so the 64-bit product cannot wrap before it is compared.
    if (columns * rows > kClipboardPixelLimit) return false;
    // Rounds a row up to whole 32-bit words: 3 columns of 24 bits are 72 bits, (72 + 31) / 32 is 3
    // words, so 12 bytes.
    const uint64_t stride = (columns * bits + 31) / 32 * 4;
    // The header test stands first so that the subtraction cannot wrap.
    if (header > size || rows * stride > static_cast<uint64_t>(size) - header) return false;

    const size_t bytes_per_pixel = bits / 8;
    pixels.resize(static_cast<size_t>(columns * rows));
    for (uint64_t i = 0; i < rows; ++i) {
        // With a height of 3, output row 0 comes from stored row 2; with -3 it comes from row 0.
        const uint64_t stored = h > 0 ? rows - 1 - i : i;
        const uint8_t* row = data + header + stored * stride;
        uint32_t* out = pixels.data() + i * columns;
        for (uint64_t j = 0; j < columns; ++j) {
            const uint8_t* px = row + j * bytes_per_pixel;
            uint32_t alpha = 255;
            if (bits == 32 && px[3] != 0) alpha = px[3];
            out[j] = alpha << 24 | static_cast<uint32_t>(px[2]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[0];
        }
    }
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(rows);
    return true;
}

}  // namespace kestova::slides

// The clipboard bitmap reader over mutated blocks. A block is read whole or refused whole: on
// success the size is within the pixel limit, the rows the header names lie inside the block and
// the first pixel is the one the block stores; on refusal nothing is left in the outputs.
#include <cstring>
#include <string>
#include <vector>

#include "clipboard_bitmap.hpp"
#include "fuzz_support.hpp"

namespace {

using kestova::slides::decode_clipboard_bitmap;
using kestova::slides::kClipboardPixelLimit;

constexpr size_t kMaxInput = 1 << 20;

std::string u32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return out;
}

// A 40-byte header and `pixel_bytes` bytes counting up.
std::string block(int32_t width, int32_t height, uint16_t bits, size_t pixel_bytes, uint32_t header = 40) {
    std::string b = u32(header) + u32(static_cast<uint32_t>(width)) + u32(static_cast<uint32_t>(height));
    b += std::string("\x01\x00", 2) + static_cast<char>(bits) + '\0' + u32(0) + std::string(20, '\0');
    if (header > 40 && header < 256) b += std::string(header - 40, '\0');
    for (size_t i = 0; i < pixel_bytes; ++i) b.push_back(static_cast<char>(i * 7));
    return b;
}

uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    seeds.push_back({"bottom-up-24.bmp", block(3, 2, 24, 24)});
    seeds.push_back({"top-down-32.bmp", block(4, -3, 32, 48)});
    seeds.push_back({"wide-header.bmp", block(2, 2, 32, 16, 124)});
    seeds.push_back({"one-pixel.bmp", block(1, 1, 24, 4)});
    seeds.push_back({"short-rows.bmp", block(8, 8, 32, 100)});
    seeds.push_back({"lowest-height.bmp", block(8, INT32_MIN, 32, 32)});
    seeds.push_back({"over-the-limit.bmp", block(10000, 7000, 32, 0)});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    std::vector<uint32_t> pixels{0xDEADBEEF};
    int32_t width = -1, height = -1;
    if (!decode_clipboard_bitmap(data, size, pixels, width, height)) {
        if (!pixels.empty() || width != 0 || height != 0) KSTV_FUZZ_FAIL("a refusal leaves nothing behind");
        return 0;
    }
    if (width < 1 || height < 1) KSTV_FUZZ_FAIL("a positive size");
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > kClipboardPixelLimit || pixels.size() != count) KSTV_FUZZ_FAIL("the pixels of the size, within the limit");
    const uint64_t header = read_u32(data);
    const uint16_t bits = static_cast<uint16_t>(data[14] | data[15] << 8);
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (header < 40 || header + stride * static_cast<uint64_t>(height) > size) KSTV_FUZZ_FAIL("rows inside the block");
    // The first output pixel: the top row, stored last for a positive height.
    const auto stored_height = static_cast<int32_t>(read_u32(data + 8));
    const uint64_t top = stored_height > 0 ? static_cast<uint64_t>(height) - 1 : 0;
    const uint8_t* px = data + header + top * stride;
    const uint32_t alpha = bits == 32 && px[3] != 0 ? px[3] : 255;
    const uint32_t expected = alpha << 24 | static_cast<uint32_t>(px[2]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[0];
    if (pixels[0] != expected) KSTV_FUZZ_FAIL("the first pixel as stored");
    return 0;
}

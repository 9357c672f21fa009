// The uncompressed device-independent bitmap a clipboard carries as "image/bmp": a bitmap
// information header of 40 bytes or more (size, width, height, planes, bit count, compression,
// little-endian) and the pixel rows right after it, each padded to 4 bytes; a positive height
// stores the rows bottom-up. Sizes and strides are worked out in 64 bits, so no header can make
// the reader read outside the block or allocate more than the pixel limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestova::slides {

// The most pixels a clipboard picture may have (8192 x 8192).
inline constexpr uint64_t kClipboardPixelLimit = 67108864;

// Decodes the block into 0xAARRGGBB pixels, rows top to bottom. False, with the outputs empty and
// 0, unless the header is 40 bytes or more and fits the block, the bit count is 24 or 32, the
// compression 0, the width above 0, the height not 0, width x |height| at most the limit and the
// rows fit the block. 32-bit pixels take their fourth byte as alpha (0 reads as 255); 24-bit
// pixels are opaque.
bool decode_clipboard_bitmap(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int32_t& width,
                             int32_t& height);

}  // namespace kestova::slides

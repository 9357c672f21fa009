// The image codecs behind the kstv_ui_image_* calls. Every decoder gives straight-alpha BGRA rows
// of width x 4 bytes in a malloc'd buffer; every encoder writes to an open stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kstv_common.h"

namespace kestova::ui::internal {

// Largest image decoded: 2^28 pixels (a 1 GiB buffer). Declared sizes above it are refused before
// anything is allocated, so a few hostile header bytes cannot ask for gigabytes.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

struct DecodedImage {
    uint32_t* pixels = nullptr;  // malloc'd; freed with std::free (kstv_ui_image_free)
    int32_t width = 0;
    int32_t height = 0;
};

// Each answers 0 with `out` filled, 3 when the declared size is above kMaxPixels or memory runs
// out, 4 for corrupt or truncated data. `out` is untouched on failure.
kstv_result decode_png(const uint8_t* data, std::size_t size, DecodedImage* out);
kstv_result decode_jpeg(const uint8_t* data, std::size_t size, DecodedImage* out);
kstv_result decode_gif(const uint8_t* data, std::size_t size, DecodedImage* out);

// A zero-filled buffer for width x height pixels, or null when the size is above kMaxPixels or
// not available.
uint32_t* allocate_pixels(int64_t width, int64_t height);

// Write straight-alpha BGRA rows `stride` bytes apart; answer 0, or 4 when the codec or the stream
// fails.
kstv_result encode_png(std::FILE* stream, const uint8_t* pixels, int32_t width, int32_t height, int64_t stride);
kstv_result encode_jpeg(std::FILE* stream, const uint8_t* pixels, int32_t width, int32_t height, int64_t stride,
                        int32_t quality);

}  // namespace kestova::ui::internal

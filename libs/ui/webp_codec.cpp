// WebP decode with libwebp: lossy, lossless and alpha, still images (the first frame of an
// animation is refused by the simple decoder and reads as corrupt). The canvas size comes from
// the header before anything is allocated.
#include <webp/decode.h>

#include <algorithm>
#include <cstdlib>

#include "image_codec.hpp"

namespace kestova::ui::internal {

namespace {

// Enough for the RIFF header and the VP8, VP8L or VP8X chunk that holds the size.
constexpr std::size_t kWebpHeaderBytes = 64;

kstv_result webp_size(const uint8_t* data, std::size_t size, int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    if (WebPGetInfo(data, size, &w, &h) == 0 || w < 1 || h < 1) return KSTV_ERR_IO;
    *width = w;
    *height = h;
    return KSTV_OK;
}

}  // namespace

kstv_result probe_webp(ByteSource& source, int32_t* width, int32_t* height) {
    uint8_t header[kWebpHeaderBytes];
    const std::size_t n = source.read(header, sizeof header);
    return webp_size(header, n, width, height);
}

kstv_result decode_webp(const uint8_t* data, std::size_t size, DecodedImage* out) {
    int32_t w = 0, h = 0;
    if (webp_size(data, size, &w, &h) != KSTV_OK) return KSTV_ERR_IO;
    if (int64_t{w} * h > kMaxPixels) return KSTV_ERR_CREATE_FAILED;
    uint32_t* pixels = allocate_pixels(w, h);
    if (pixels == nullptr) return KSTV_ERR_CREATE_FAILED;
    // MODE_BGRA is straight alpha in BGRA byte order, as the toolkit keeps pixels.
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    if (WebPDecodeBGRAInto(data, size, reinterpret_cast<uint8_t*>(pixels), stride * static_cast<std::size_t>(h),
                           static_cast<int>(stride)) == nullptr) {
        std::free(pixels);
        return KSTV_ERR_IO;
    }
    out->pixels = pixels;
    out->width = w;
    out->height = h;
    return KSTV_OK;
}

}  // namespace kestova::ui::internal

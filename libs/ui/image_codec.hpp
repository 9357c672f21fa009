// The image codecs behind the kstv_ui_image_* calls. Every decoder gives straight-alpha BGRA rows
// of width x 4 bytes in a malloc'd buffer; every probe reads no more than the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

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
kstv_result decode_bmp(const uint8_t* data, std::size_t size, DecodedImage* out);
kstv_result decode_tiff(const uint8_t* data, std::size_t size, DecodedImage* out);
kstv_result decode_webp(const uint8_t* data, std::size_t size, DecodedImage* out);

// Where a probe reads a header from: a block of memory or an open file, read only as far as the
// header goes.
class ByteSource {
public:
    ByteSource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteSource(std::FILE* file) : file_(file) {}
    // Copies up to n bytes and answers how many: fewer only at the end or on a read error.
    std::size_t read(void* out, std::size_t n);
    std::FILE* file() const { return file_; }
    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::FILE* file_ = nullptr;
};

// Each reads the header from the source's start and answers 0 with the declared size (however
// large), or 4 when the header is truncated or corrupt. Nothing of the image's size is allocated.
kstv_result probe_png(ByteSource& source, int32_t* width, int32_t* height);
kstv_result probe_jpeg(ByteSource& source, int32_t* width, int32_t* height);
kstv_result probe_gif(ByteSource& source, int32_t* width, int32_t* height);
kstv_result probe_bmp(ByteSource& source, int32_t* width, int32_t* height);
kstv_result probe_tiff(ByteSource& source, int32_t* width, int32_t* height);
kstv_result probe_webp(ByteSource& source, int32_t* width, int32_t* height);

// A zero-filled buffer for width x height pixels, or null when the size is above kMaxPixels or
// not available.
uint32_t* allocate_pixels(int64_t width, int64_t height);

// Encode straight-alpha BGRA rows `stride` bytes apart. The PNG encoder appends the file's bytes
// to `out` and answers 0, or 3 when memory runs out; the JPEG encoder writes to the stream and
// answers 0, or 4 when the codec or the stream fails.
kstv_result encode_png(const uint8_t* pixels, int32_t width, int32_t height, int64_t stride,
                       std::vector<uint8_t>& out);
kstv_result encode_jpeg(std::FILE* stream, const uint8_t* pixels, int32_t width, int32_t height, int64_t stride,
                        int32_t quality);

}  // namespace kestova::ui::internal

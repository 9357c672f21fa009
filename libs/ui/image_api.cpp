// The kstv_ui_image_* calls: argument checks, format detection, file reading and saving.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image_codec.hpp"
#include "kstv_platform/atomic_file.hpp"
#include "kstv_ui.h"

using namespace kestova::ui::internal;

namespace {

// Files above this are not read into memory at all; no image the decoders accept needs more.
constexpr off_t kMaxFileBytes = off_t{1} << 30;

bool starts_with(const uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

kstv_result decode(const uint8_t* data, std::size_t size, DecodedImage* out) {
    if (starts_with(data, size, "\x89PNG\r\n\x1a\n", 8)) return decode_png(data, size, out);
    if (starts_with(data, size, "\xFF\xD8\xFF", 3)) return decode_jpeg(data, size, out);
    if (starts_with(data, size, "GIF87a", 6) || starts_with(data, size, "GIF89a", 6)) return decode_gif(data, size, out);
    return KSTV_ERR_IO;
}

// The whole file, or a result code (4 unreadable or not a regular file, 3 too large). Opened
// without blocking, so a named pipe given as a path cannot hang the call.
kstv_result read_file(const char* path, std::vector<uint8_t>& bytes) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return KSTV_ERR_IO;
    kstv_result result = KSTV_OK;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result = KSTV_ERR_IO;  // a folder, a pipe or a device is no image file
    } else if (info.st_size > kMaxFileBytes) {
        result = KSTV_ERR_CREATE_FAILED;
    } else {
        try {
            bytes.resize(static_cast<std::size_t>(info.st_size));
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            if (done != bytes.size()) result = KSTV_ERR_IO;  // shrank or failed while reading
        } catch (const std::bad_alloc&) {
            result = KSTV_ERR_CREATE_FAILED;
        }
    }
    close(fd);
    return result;
}

void publish(const DecodedImage& image, uint32_t** out_pixels, int32_t* out_width, int32_t* out_height) {
    *out_pixels = image.pixels;
    *out_width = image.width;
    *out_height = image.height;
}

template <class Encode>
kstv_result save(const char* path, const void* pixels, int32_t width, int32_t height, int32_t stride, Encode encode) {
    if (path == nullptr || pixels == nullptr || width < 1 || height < 1 || path[0] == '\0') return KSTV_ERR_INVALID_ARG;
    const int64_t row = stride >= 1 ? stride : static_cast<int64_t>(width) * 4;
    try {
        kstv::platform::AtomicFile file;
        if (!file.open(path)) return KSTV_ERR_IO;
        const kstv_result result = encode(file.stream(), static_cast<const uint8_t*>(pixels), width, height, row);
        if (result != KSTV_OK) return result;
        return file.commit() ? KSTV_OK : KSTV_ERR_IO;
    } catch (...) {
        return KSTV_ERR_IO;
    }
}

}  // namespace

KSTV_API kstv_result kstv_ui_image_decode_file(const char* path, uint32_t** out_pixels, int32_t* out_width,
                                               int32_t* out_height) {
    if (path == nullptr || out_pixels == nullptr || out_width == nullptr || out_height == nullptr)
        return KSTV_ERR_INVALID_ARG;
    *out_pixels = nullptr;
    *out_width = 0;
    *out_height = 0;
    if (path[0] == '\0') return KSTV_ERR_INVALID_ARG;
    std::vector<uint8_t> bytes;
    kstv_result result = read_file(path, bytes);
    if (result != KSTV_OK) return result;
    DecodedImage image;
    result = decode(bytes.data(), bytes.size(), &image);
    if (result == KSTV_OK) publish(image, out_pixels, out_width, out_height);
    return result;
}

KSTV_API kstv_result kstv_ui_image_decode_memory(const void* data, int32_t length, uint32_t** out_pixels,
                                                 int32_t* out_width, int32_t* out_height) {
    if (data == nullptr || length <= 0 || out_pixels == nullptr || out_width == nullptr || out_height == nullptr)
        return KSTV_ERR_INVALID_ARG;
    *out_pixels = nullptr;
    *out_width = 0;
    *out_height = 0;
    DecodedImage image;
    const kstv_result result = decode(static_cast<const uint8_t*>(data), static_cast<std::size_t>(length), &image);
    if (result == KSTV_OK) publish(image, out_pixels, out_width, out_height);
    return result;
}

KSTV_API void kstv_ui_image_free(uint32_t* pixels) { std::free(pixels); }

KSTV_API kstv_result kstv_ui_image_save_png(const char* path, const void* pixels, int32_t width, int32_t height,
                                            int32_t stride) {
    return save(path, pixels, width, height, stride, encode_png);
}

KSTV_API kstv_result kstv_ui_image_save_jpeg(const char* path, const void* pixels, int32_t width, int32_t height,
                                             int32_t stride, int32_t quality) {
    const int32_t clamped = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    return save(path, pixels, width, height, stride,
                [clamped](std::FILE* f, const uint8_t* px, int32_t w, int32_t h, int64_t s) {
                    return encode_jpeg(f, px, w, h, s, clamped);
                });
}

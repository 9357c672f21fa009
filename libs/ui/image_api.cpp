// The kstv_ui_image_* calls: argument checks, format detection, file reading, probing, encoding
// and saving.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// The length is tested first, so input shorter than the signature is never read past its end. n is
// passed explicitly because some signatures contain zero bytes, which strlen would stop at.
bool starts_with(const uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// The magic bytes tell the formats apart; 4 for anything else.
enum class Format { png, jpeg, gif, bmp, tiff, webp, unknown };

// Twelve bytes tell every format apart.
constexpr std::size_t kMagicBytes = 12;

// Decides by content; a file's name or extension plays no part. Empty input matches nothing and is
// unknown.
Format format_of(const uint8_t* data, std::size_t size) {
    if (starts_with(data, size, "\x89PNG\r\n\x1a\n", 8)) return Format::png;
    if (starts_with(data, size, "\xFF\xD8\xFF", 3)) return Format::jpeg;
    if (starts_with(data, size, "GIF87a", 6) || starts_with(data, size, "GIF89a", 6)) return Format::gif;
    if (starts_with(data, size, "BM", 2)) return Format::bmp;
    if (starts_with(data, size, "II*\0", 4) || starts_with(data, size, "MM\0*", 4)) return Format::tiff;
    // RIFF is a container shared with other formats such as WAV, so the tag in bytes 8 to 11 has
    // to match too. This is the check that needs all twelve bytes.
    if (starts_with(data, size, "RIFF", 4) && size >= 12 && std::memcmp(data + 8, "WEBP", 4) == 0) return Format::webp;
    return Format::unknown;
}

// Opens a regular file for reading, or answers -1. Opened without blocking, so a named pipe given
// as a path cannot hang the call; a folder, a pipe or a device is no image file.
int open_regular(const char* path, struct stat& info) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // The open descriptor is examined, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile. On success the caller must close the descriptor.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The whole file, or a result code (4 unreadable or not a regular file, 3 too large).
kstv_result read_file(const char* path, std::vector<uint8_t>& bytes) {
    struct stat info {};
    const int fd = open_regular(path, info);
    if (fd < 0) return KSTV_ERR_IO;
    kstv_result result = KSTV_OK;
    // The size is refused before the vector grows, so an oversized file costs no memory.
    if (info.st_size > kMaxFileBytes) {
        result = KSTV_ERR_CREATE_FAILED;
    } else {
        try {
            bytes.resize(static_cast<std::size_t>(info.st_size));
            std::size_t done = 0;
            // read may deliver less than asked, so it repeats until the size seen at opening is
            // reached. Bytes appended to the file after that are ignored.
            while (done < bytes.size()) {
                const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
                // A signal interrupted the call before any data came; this is no failure, so the
                // same read is tried again.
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

// Sends the bytes to the decoder for their signature. An unrecognised format gets the same
// KSTV_ERR_IO as an unreadable file, so callers cannot tell the two apart.
kstv_result decode(const uint8_t* data, std::size_t size, DecodedImage* out) {
    switch (format_of(data, size)) {
    case Format::png: return decode_png(data, size, out);
    case Format::jpeg: return decode_jpeg(data, size, out);
    case Format::gif: return decode_gif(data, size, out);
    case Format::bmp: return decode_bmp(data, size, out);
    case Format::tiff: return decode_tiff(data, size, out);
    case Format::webp: return decode_webp(data, size, out);
    case Format::unknown: break;
    }
    return KSTV_ERR_IO;
}

// The format comes in separately because finding it from the source would use up its first bytes.
// The source must stand at its start when handed over.
kstv_result probe(Format format, ByteSource& source, int32_t* width, int32_t* height) {
    switch (format) {
    case Format::png: return probe_png(source, width, height);
    case Format::jpeg: return probe_jpeg(source, width, height);
    case Format::gif: return probe_gif(source, width, height);
    case Format::bmp: return probe_bmp(source, width, height);
    case Format::tiff: return probe_tiff(source, width, height);
    case Format::webp: return probe_webp(source, width, height);
    case Format::unknown: break;
    }
    return KSTV_ERR_IO;
}

// Probes the file through a stream, so only the header is ever read.
kstv_result probe_path(const char* path, int32_t* width, int32_t* height) {
    struct stat info {};
    const int fd = open_regular(path, info);
    if (fd < 0) return KSTV_ERR_IO;
    // From here the stream owns the descriptor and fclose closes both. Only when fdopen fails is
    // the descriptor still ours to close.
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        return KSTV_ERR_IO;
    }
    uint8_t magic[kMagicBytes] = {};
    // A file shorter than twelve bytes gives a smaller n, and format_of then matches only the
    // signatures that fit in it.
    const std::size_t n = std::fread(magic, 1, sizeof magic, file);
    kstv_result result = KSTV_ERR_IO;
    // The signature has been read, so the stream goes back to the start for the probe, which
    // expects the whole header.
    if (std::fseek(file, 0, SEEK_SET) == 0) {
        ByteSource source(file);
        result = probe(format_of(magic, n), source, width, height);
    }
    std::fclose(file);
    return result;
}

// Hands the pixel buffer to the caller, who releases it with kstv_ui_image_free. It is called only
// after a successful decode, so on failure the outputs keep the null and zeros set earlier.
void publish(const DecodedImage& image, uint32_t** out_pixels, int32_t* out_width, int32_t* out_height) {
    *out_pixels = image.pixels;
    *out_width = image.width;
    *out_height = image.height;
}

// The shared path of both save calls: check the arguments, settle the stride, encode into the
// file's stream, commit. Encode takes the stream, pixels, width, height and row length in bytes
// and returns a result code.
template <class Encode>
kstv_result save(const char* path, const void* pixels, int32_t width, int32_t height, int32_t stride, Encode encode) {
    if (path == nullptr || pixels == nullptr || width < 1 || height < 1 || path[0] == '\0') return KSTV_ERR_INVALID_ARG;
    // A stride below 1 means rows without padding: a width of 640 gives 2560 bytes. The product is
    // made in 64 bits, since a width of 600000000 would overflow 32.
    const int64_t row = stride >= 1 ? stride : static_cast<int64_t>(width) * 4;
    try {
        kstv::platform::AtomicFile file;
        if (!file.open(path)) return KSTV_ERR_IO;
        const kstv_result result = encode(file.stream(), static_cast<const uint8_t*>(pixels), width, height, row);
        // Leaves without commit(), which is reached only once the encoder has succeeded.
        if (result != KSTV_OK) return result;
        return file.commit() ? KSTV_OK : KSTV_ERR_IO;
    } catch (...) {
        return KSTV_ERR_IO;
    }
}

// Builds the whole PNG in memory, then writes it in one call; a short write counts as failure.
// Whatever error the encoder gives is turned into KSTV_ERR_IO.
kstv_result write_png(std::FILE* stream, const uint8_t* pixels, int32_t width, int32_t height, int64_t stride) {
    std::vector<uint8_t> bytes;
    if (encode_png(pixels, width, height, stride, bytes) != KSTV_OK) return KSTV_ERR_IO;
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() ? KSTV_OK : KSTV_ERR_IO;
}

}  // namespace

namespace kestova::ui::internal {

// One read call over either a stdio stream or a block of memory, so the probes need not know which
// they have. It returns fewer bytes than asked at the end, and 0 once nothing is left.
std::size_t ByteSource::read(void* out, std::size_t n) {
    if (file_ != nullptr) return std::fread(out, 1, n, file_);
    const std::size_t take = std::min(n, size_ - pos_);
    if (take > 0) std::memcpy(out, data_ + pos_, take);
    pos_ += take;
    return take;
}

}  // namespace kestova::ui::internal

KSTV_API kstv_result kstv_ui_image_decode_file(const char* path, uint32_t** out_pixels, int32_t* out_width,
                                               int32_t* out_height) {
    if (path == nullptr || out_pixels == nullptr || out_width == nullptr || out_height == nullptr)
        return KSTV_ERR_INVALID_ARG;
    *out_pixels = nullptr;
    *out_width = 0;
    *out_height = 0;
    // Tested after the outputs are cleared, so an empty path leaves null and zeros behind, while a
    // null argument returns before anything is written.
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
    // length is signed; zero and negative values are refused here, before the cast to size_t would
    // turn a negative one into a huge size.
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

// Pixel buffers come from the C heap, so they must be released here and not with delete. Null is
// accepted and does nothing.
KSTV_API void kstv_ui_image_free(uint32_t* pixels) { std::free(pixels); }

KSTV_API kstv_result kstv_ui_image_save_png(const char* path, const void* pixels, int32_t width, int32_t height,
                                            int32_t stride) {
    return save(path, pixels, width, height, stride, write_png);
}

// Works in two calls: with out null it stores the needed size in *io_len, and with a buffer it
// copies the PNG. Both calls do the full encoding. If the PNG takes 1200 bytes and *io_len says
// 1000, nothing is copied, *io_len becomes 1200 and the result is KSTV_ERR_INVALID_ARG.
KSTV_API kstv_result kstv_ui_image_encode_png(const void* pixels, int32_t width, int32_t height, int32_t stride,
                                              void* out, size_t* io_len) {
    if (pixels == nullptr || io_len == nullptr || width < 1 || height < 1) return KSTV_ERR_INVALID_ARG;
    const int64_t row = stride >= 1 ? stride : static_cast<int64_t>(width) * 4;
    try {
        std::vector<uint8_t> bytes;
        const kstv_result result = encode_png(static_cast<const uint8_t*>(pixels), width, height, row, bytes);
        if (result != KSTV_OK) return result;
        // Saved first, because the next statement overwrites the caller's capacity with the real
        // size.
        const std::size_t capacity = *io_len;
        *io_len = bytes.size();
        if (out == nullptr) return KSTV_OK;
        if (capacity < bytes.size()) return KSTV_ERR_INVALID_ARG;
        std::memcpy(out, bytes.data(), bytes.size());
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_CREATE_FAILED;
    }
}

KSTV_API kstv_result kstv_ui_image_probe_file(const char* path, int32_t* width, int32_t* height) {
    if (path == nullptr || width == nullptr || height == nullptr) return KSTV_ERR_INVALID_ARG;
    *width = 0;
    *height = 0;
    if (path[0] == '\0') return KSTV_ERR_INVALID_ARG;
    return probe_path(path, width, height);
}

KSTV_API kstv_result kstv_ui_image_probe_memory(const void* data, int32_t length, int32_t* width, int32_t* height) {
    if (data == nullptr || length <= 0 || width == nullptr || height == nullptr) return KSTV_ERR_INVALID_ARG;
    *width = 0;
    *height = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    ByteSource source(bytes, static_cast<std::size_t>(length));
    // format_of looks at the bytes directly and does not move the source, so no rewind is needed
    // as in probe_path.
    return probe(format_of(bytes, static_cast<std::size_t>(length)), source, width, height);
}

KSTV_API kstv_result kstv_ui_image_save_jpeg(const char* path, const void* pixels, int32_t width, int32_t height,
                                             int32_t stride, int32_t quality) {
    // Out-of-range quality is brought to the nearest limit instead of being refused: 0 becomes 1
    // and 150 becomes 100.
    const int32_t clamped = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    // The lambda carries the quality along, since save calls its encoder with no such argument.
    return save(path, pixels, width, height, stride,
                [clamped](std::FILE* f, const uint8_t* px, int32_t w, int32_t h, int64_t s) {
                    return encode_jpeg(f, px, w, h, s, clamped);
                });
}

// TIFF decode with libtiff: the first image of the file, in any photometric form libtiff's RGBA
// reader takes (RGB, palette, grey, CMYK, YCbCr; strips or tiles; LZW, Deflate, PackBits, JPEG),
// its alpha made straight again. The declared size is checked before the raster is allocated,
// and libtiff's own buffers are capped, so a lying file cannot ask for much memory.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image_codec.hpp"

namespace kestova::ui::internal {

namespace {

// libtiff's largest single allocation for strips, tiles and tables of one file.
constexpr tmsize_t kMaxTiffAlloc = tmsize_t{256} << 20;

// A seekable view of the bytes: memory, or the probe's open file.
struct TiffSource {
    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::FILE* file = nullptr;
};

tmsize_t tiff_read(thandle_t h, void* buffer, tmsize_t n) {
    auto* s = static_cast<TiffSource*>(h);
    if (n <= 0) return 0;
    if (s->file != nullptr) return static_cast<tmsize_t>(std::fread(buffer, 1, static_cast<std::size_t>(n), s->file));
    const std::size_t count = std::min(static_cast<std::size_t>(n), s->size - std::min(s->pos, s->size));
    std::memcpy(buffer, s->data + s->pos, count);
    s->pos += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiff_seek(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<TiffSource*>(h);
    if (s->file != nullptr) {
        if (offset > static_cast<toff_t>(INT64_MAX) ||
            fseeko(s->file, static_cast<off_t>(offset), whence) != 0)
            return static_cast<toff_t>(-1);
        return static_cast<toff_t>(ftello(s->file));
    }
    uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    s->pos = static_cast<std::size_t>(std::min<uint64_t>(base + offset, SIZE_MAX));
    return static_cast<toff_t>(s->pos);
}

int tiff_close(thandle_t) { return 0; }

toff_t tiff_size(thandle_t h) {
    auto* s = static_cast<TiffSource*>(h);
    if (s->file == nullptr) return s->size;
    const off_t here = ftello(s->file);
    if (fseeko(s->file, 0, SEEK_END) != 0) return 0;
    const off_t end = ftello(s->file);
    fseeko(s->file, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<toff_t>(end);
}

int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

// Outside input makes libtiff complain often; its messages are not ours to print.
int tiff_quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

std::unique_ptr<TIFF, TiffClose> open_tiff(TiffSource& source) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_quiet, nullptr);
    // "m": never memory-map; "r": read the first directory.
    TIFF* tif = TIFFClientOpenExt("image", "rm", &source, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                  tiff_map, tiff_unmap, options);
    TIFFOpenOptionsFree(options);
    return std::unique_ptr<TIFF, TiffClose>(tif);
}

kstv_result declared_size(TIFF* tif, uint32_t* width, uint32_t* height) {
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, height) != 1)
        return KSTV_ERR_IO;
    if (*width < 1 || *height < 1 || *width > INT32_MAX || *height > INT32_MAX) return KSTV_ERR_IO;
    return KSTV_OK;
}

}  // namespace

kstv_result probe_tiff(ByteSource& source, int32_t* width, int32_t* height) {
    TiffSource src;
    src.file = source.file();
    if (src.file == nullptr) {
        src.data = source.data();
        src.size = source.size();
    }
    auto tif = open_tiff(src);
    if (!tif) return KSTV_ERR_IO;
    uint32_t w = 0, h = 0;
    if (declared_size(tif.get(), &w, &h) != KSTV_OK) return KSTV_ERR_IO;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return KSTV_OK;
}

kstv_result decode_tiff(const uint8_t* data, std::size_t size, DecodedImage* out) {
    TiffSource src;
    src.data = data;
    src.size = size;
    auto tif = open_tiff(src);
    if (!tif) return KSTV_ERR_IO;
    uint32_t w = 0, h = 0;
    if (declared_size(tif.get(), &w, &h) != KSTV_OK) return KSTV_ERR_IO;
    if (int64_t{w} * h > kMaxPixels) return KSTV_ERR_CREATE_FAILED;
    char reason[1024];
    if (TIFFRGBAImageOK(tif.get(), reason) != 1) return KSTV_ERR_IO;
    uint32_t* pixels = allocate_pixels(w, h);
    if (pixels == nullptr) return KSTV_ERR_CREATE_FAILED;
    // Stops at the first damaged strip or tile (stop_on_error 1).
    if (TIFFReadRGBAImageOriented(tif.get(), w, h, pixels, ORIENTATION_TOPLEFT, 1) != 1) {
        std::free(pixels);
        return KSTV_ERR_IO;
    }
    // libtiff packs R in the low byte with alpha premultiplied; ours is BGRA with straight alpha.
    const int64_t count = int64_t{w} * h;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
        const uint32_t a = TIFFGetA(p);
        if (a == 0) {
            r = g = b = 0;
        } else if (a < 255) {
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
    out->pixels = pixels;
    out->width = static_cast<int32_t>(w);
    out->height = static_cast<int32_t>(h);
    return KSTV_OK;
}

}  // namespace kestova::ui::internal

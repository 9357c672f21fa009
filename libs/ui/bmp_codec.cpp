// BMP decode through SDL2's loader (which the toolkit links for its windows): every bit depth and
// header form it reads, rows bottom-up or top-down, alpha where the file's masks give one. The
// header's size is checked first, and an uncompressed file must hold all its rows, so a lying
// header never reaches the loader's allocation.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "image_codec.hpp"

namespace kestova::ui::internal {

namespace {

int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}
int32_t le16(const uint8_t* p) { return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8); }

// The size the header declares (height as a magnitude: negative heights are top-down rows), or 4.
kstv_result header_size(const uint8_t* h, std::size_t n, int32_t* width, int32_t* height) {
    if (n < 26 || h[0] != 'B' || h[1] != 'M') return KSTV_ERR_IO;
    const int32_t info = le32(h + 14);
    int64_t w = 0, ht = 0;
    if (info == 12) {  // the OS/2 core header: 16-bit sizes
        w = le16(h + 18);
        ht = le16(h + 20);
    } else if (info >= 40) {
        w = le32(h + 18);
        ht = le32(h + 22);
    } else {
        return KSTV_ERR_IO;
    }
    if (ht < 0) ht = -ht;
    if (w < 1 || ht < 1 || w > INT32_MAX || ht > INT32_MAX) return KSTV_ERR_IO;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(ht);
    return KSTV_OK;
}

// False when the rows of a bitmap that is not run-length coded run past the file's end: the
// loader would make the whole image before it found the rows missing.
bool holds_its_rows(const uint8_t* h, std::size_t n, int32_t width, int32_t height) {
    const int32_t info = le32(h + 14);
    int64_t bits = 0, compression = 0;
    if (info == 12) {
        bits = le16(h + 24);
    } else {
        if (n < 34) return false;
        bits = le16(h + 28);
        compression = le32(h + 30);
    }
    if (compression == 1 || compression == 2) return true;  // run-length rows may end early
    if (bits < 1 || bits > 32) return false;
    const int64_t stride = (int64_t{width} * bits + 31) / 32 * 4;
    const int64_t offset = static_cast<uint32_t>(le32(h + 10));
    return offset + stride * height <= static_cast<int64_t>(n);
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

kstv_result probe_bmp(ByteSource& source, int32_t* width, int32_t* height) {
    uint8_t header[26];
    const std::size_t n = source.read(header, sizeof header);
    return header_size(header, n, width, height);
}

kstv_result decode_bmp(const uint8_t* data, std::size_t size, DecodedImage* out) {
    int32_t w = 0, h = 0;
    if (header_size(data, size, &w, &h) != KSTV_OK) return KSTV_ERR_IO;
    if (int64_t{w} * h > kMaxPixels) return KSTV_ERR_CREATE_FAILED;
    if (size > static_cast<std::size_t>(INT32_MAX) || !holds_its_rows(data, size, w, h)) return KSTV_ERR_IO;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (rw == nullptr) return KSTV_ERR_IO;
    std::unique_ptr<SDL_Surface, SurfaceFree> loaded(SDL_LoadBMP_RW(rw, 1));
    if (!loaded) return KSTV_ERR_IO;
    // ARGB8888 is straight-alpha BGRA in memory; formats without alpha convert as opaque.
    std::unique_ptr<SDL_Surface, SurfaceFree> argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb || argb->w != w || argb->h != h) return KSTV_ERR_IO;
    uint32_t* pixels = allocate_pixels(w, h);
    if (pixels == nullptr) return KSTV_ERR_CREATE_FAILED;
    const auto* rows = static_cast<const uint8_t*>(argb->pixels);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(pixels + static_cast<int64_t>(y) * w, rows + static_cast<int64_t>(y) * argb->pitch,
                    static_cast<std::size_t>(w) * 4);
    out->pixels = pixels;
    out->width = w;
    out->height = h;
    return KSTV_OK;
}

}  // namespace kestova::ui::internal

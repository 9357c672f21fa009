// GIF decode with giflib: the first frame only, placed on the logical screen, transparent where
// the frame does not cover it or its transparent colour index is used. The probe reads the screen
// descriptor alone.
#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image_codec.hpp"

namespace kestova::ui::internal {

namespace {

// A read cursor over the caller's bytes, which must outlive the giflib handle. pos never passes
// size, so size - pos cannot wrap.
struct Source {
    const uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// giflib's read callback for decoding; UserData must be a Source. With 5 bytes left and 10 wanted
// it copies 5 and returns 5, then 0 on later calls, and giflib treats the short count as a read
// failure.
int read_bytes(GifFileType* gif, GifByteType* out, int length) {
    auto* src = static_cast<Source*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(length < 0 ? 0 : length), src->size - src->pos);
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
    return static_cast<int>(n);
}

// The same callback for probing, where UserData is a ByteSource. The two are not interchangeable,
// because the void pointer is cast without a check.
int read_source(GifFileType* gif, GifByteType* out, int length) {
    auto* src = static_cast<ByteSource*>(gif->UserData);
    return static_cast<int>(src->read(out, static_cast<std::size_t>(length < 0 ? 0 : length)));
}

// Lets unique_ptr release the giflib handle on each early return. The close error is ignored,
// since the result is already settled by then.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Reads the first image's rows onto the screen buffer; false on corrupt data.
bool read_frame(GifFileType* gif, uint32_t* screen, int transparent) {
    const GifImageDesc& d = gif->Image;
    // A frame's own colour table takes precedence over the global one. A file may have neither,
    // and then its indices have no colours and the frame is refused.
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    if (map == nullptr || d.Width < 1 || d.Height < 1) return false;
    const int64_t sw = gif->SWidth, sh = gif->SHeight;
    auto* line = static_cast<GifPixelType*>(std::malloc(static_cast<std::size_t>(d.Width)));
    if (line == nullptr) return false;
    // Interlaced frames deliver rows in four passes.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    // For an interlaced frame 10 rows high the passes deliver rows 0 and 8, then 4, then 2 and 6,
    // then 1, 3, 5, 7 and 9. A plain frame is one pass with step 1.
    const int passes = d.Interlace ? 4 : 1;
    bool ok = true;
    for (int pass = 0; pass < passes && ok; ++pass) {
        const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
        for (int row = start; row < d.Height; row += step) {
            // Each row is fetched even if it lies off the screen, because the compressed stream
            // has to be read in order; only the drawing is skipped.
            if (DGifGetLine(gif, line, d.Width) != GIF_OK) { ok = false; break; }
            const int64_t y = static_cast<int64_t>(d.Top) + row;
            if (y < 0 || y >= sh) continue;
            for (int col = 0; col < d.Width; ++col) {
                const int64_t x = static_cast<int64_t>(d.Left) + col;
                const int index = line[col];
                // Skipped pixels keep what the buffer held before. A transparent value of -1
                // matches no index, as indices are unsigned bytes.
                if (x < 0 || x >= sw || index == transparent || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                // Opaque alpha goes in the top byte: red 0x12, green 0x34, blue 0x56 gives
                // 0xFF123456.
                screen[y * sw + x] = 0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
            }
        }
    }
    std::free(line);
    return ok;
}

}  // namespace

// Walks the records up to the first image and stops there, so later frames are not read. *out is
// written on success alone, and its pixel buffer then belongs to the caller.
kstv_result decode_gif(const uint8_t* data, std::size_t size, DecodedImage* out) {
    Source src{data, size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, read_bytes, &error));
    if (!gif) return KSTV_ERR_IO;
    const int64_t width = gif->SWidth, height = gif->SHeight;
    if (width < 1 || height < 1) return KSTV_ERR_IO;
    // Checked in 64 bits before anything is allocated, since a small file can declare a huge
    // screen.
    if (width * height > kMaxPixels) return KSTV_ERR_CREATE_FAILED;
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK) return KSTV_ERR_IO;
        if (record == TERMINATE_RECORD_TYPE) return KSTV_ERR_IO;  // no image at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) != GIF_OK) return KSTV_ERR_IO;
            // giflib puts the block length in ext[0]. Bit 0 of ext[1] says whether a transparent
            // colour is used, and ext[4] is its index. The extension precedes its image, so the
            // value is known before read_frame runs.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4 && (ext[1] & 1) != 0) transparent = ext[4];
            // The remaining sub-blocks have to be consumed, or the next record type would be read
            // from the middle of the extension.
            while (ext != nullptr)
                if (DGifGetExtensionNext(gif.get(), &ext) != GIF_OK) return KSTV_ERR_IO;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) return KSTV_ERR_IO;
        // Fills gif->Image, from which read_frame takes the frame's position, size and colour
        // table.
        if (DGifGetImageDesc(gif.get()) != GIF_OK) return KSTV_ERR_IO;
        uint32_t* screen = allocate_pixels(width, height);
        if (screen == nullptr) return KSTV_ERR_CREATE_FAILED;
        if (!read_frame(gif.get(), screen, transparent)) {
            std::free(screen);
            return KSTV_ERR_IO;
        }
        *out = DecodedImage{screen, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        return KSTV_OK;
    }
}

kstv_result probe_gif(ByteSource& source, int32_t* width, int32_t* height) {
    int error = 0;
    // DGifOpen reads the signature, the logical screen descriptor and the global colour table.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, read_source, &error));
    // The size is that of the logical screen, the same one decode_gif allocates, so a probe and a
    // decode of one file agree.
    if (!gif || gif->SWidth < 1 || gif->SHeight < 1) return KSTV_ERR_IO;
    *width = gif->SWidth;
    *height = gif->SHeight;
    return KSTV_OK;
}

}  // namespace kestova::ui::internal

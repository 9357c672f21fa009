// PNG decode and encode with libpng. libpng reports errors by longjmp, so the functions that call
// it hold no C++ objects with destructors; all state lives in a plain record.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>

#include "image_codec.hpp"

namespace kestova::ui::internal {

namespace {

// Ancillary chunks (text, ICC profiles) above this are refused rather than buffered.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// A decode, or a probe (header_only): png_read_info stops at the first image data chunk, so a
// probe reads the header and the chunks before the pixels, nothing more.
struct PngRead {
    ByteSource* source;
    bool header_only;
    png_structp png;
    png_infop info;
    // The buffers hang on this record rather than on locals of read_body, so decode_png can still
    // free them after an error has jumped out. The rows only point into the pixels.
    uint32_t* pixels;
    png_bytep* rows;
    int32_t width;
    int32_t height;
};

// libpng requires that an error handler never returns. The message is dropped, and the jump makes
// the setjmp in run_read or run_write answer 1.
void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
    auto* ctx = static_cast<PngRead*>(png_get_io_ptr(png));
    // A short read ends the decode here, because png_error does not return and libpng would
    // otherwise go on with a partly filled buffer.
    if (ctx->source->read(out, length) != length) png_error(png, "truncated");
}

// Every colour type and depth becomes 8-bit straight BGRA.
void request_bgra(png_structp png, png_infop info) {
    // Type and depth are those stored in the file, and the steps below depend on them. A 4-bit
    // grey image without tRNS, for example, is widened to 8 bits, spread over three channels and
    // given an opaque fourth byte.
    const int color_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (has_trns) png_set_tRNS_to_alpha(png);
    if (bit_depth == 16) png_set_scale_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Filler goes in only where neither the colour type nor a tRNS chunk supplies alpha, so each
    // pixel ends up with exactly four channels.
    if ((color_type & PNG_COLOR_MASK_ALPHA) == 0 && !has_trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // This has to follow the last request: it makes png_get_rowbytes report the converted row
    // size, which read_body checks.
    png_read_update_info(png, info);
}

// The reading itself; a codec error jumps out of it, back into run_read.
kstv_result read_body(PngRead* ctx) {
    png_set_read_fn(ctx->png, ctx, read_bytes);
    // Our own pixel cap decides; libpng's default width limit would only report a bad file.
    png_set_user_limits(ctx->png, 0x7fffffff, 0x7fffffff);
    png_set_chunk_malloc_max(ctx->png, kMaxChunkBytes);
    png_read_info(ctx->png, ctx->info);
    const int64_t width = png_get_image_width(ctx->png, ctx->info);
    const int64_t height = png_get_image_height(ctx->png, ctx->info);
    // With both sides within int32, the casts below are exact and width * height stays under 2^62,
    // so the int64 product cannot overflow.
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) return KSTV_ERR_IO;
    // A probe leaves before the pixel cap is tested, so it also reports the size of an image that
    // a decode would refuse.
    if (ctx->header_only) {
        ctx->width = static_cast<int32_t>(width);
        ctx->height = static_cast<int32_t>(height);
        return KSTV_OK;
    }
    if (width * height > kMaxPixels) return KSTV_ERR_CREATE_FAILED;
    request_bgra(ctx->png, ctx->info);
    // The row pointers are set width * 4 bytes apart, so a converted row of another length would
    // not fit its slot.
    if (png_get_rowbytes(ctx->png, ctx->info) != static_cast<png_size_t>(width) * 4) return KSTV_ERR_IO;
    ctx->pixels = allocate_pixels(width, height);
    ctx->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<std::size_t>(height)));
    // If just one allocation succeeded, it stays in the record and decode_png frees it.
    if (ctx->pixels == nullptr || ctx->rows == nullptr) return KSTV_ERR_CREATE_FAILED;
    for (int64_t y = 0; y < height; ++y)
        ctx->rows[y] = reinterpret_cast<png_bytep>(ctx->pixels + y * width);
    // Interlaced images are filled in over several passes across the whole picture, which is why
    // all row pointers are needed at once.
    png_read_image(ctx->png, ctx->rows);
    ctx->width = static_cast<int32_t>(width);
    ctx->height = static_cast<int32_t>(height);
    return KSTV_OK;
}

kstv_result run_read(PngRead* ctx) {
    ctx->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, ctx, on_error, on_warning);
    if (ctx->png == nullptr) return KSTV_ERR_CREATE_FAILED;
    ctx->info = png_create_info_struct(ctx->png);
    if (ctx->info == nullptr) return KSTV_ERR_CREATE_FAILED;
    // The jump target is set here and not in a helper, since this frame must still be active while
    // read_body runs.
    if (setjmp(png_jmpbuf(ctx->png)) != 0) return KSTV_ERR_IO;
    return read_body(ctx);
}

struct PngWrite {
    std::vector<uint8_t>* out;
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    int64_t stride;
    png_structp png;
    png_infop info;
};

// Growing the vector may throw, and an exception must not travel through libpng's C frames, so it
// is turned into false for write_bytes to report.
bool append(std::vector<uint8_t>& out, const uint8_t* data, std::size_t n) noexcept {
    try {
        out.insert(out.end(), data, data + n);
        return true;
    } catch (...) {
        return false;
    }
}

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<PngWrite*>(png_get_io_ptr(png));
    if (!append(*ctx->out, data, length)) png_error(png, "out of memory");
}

// The vector has nothing to flush, but with a null callback libpng would use its default, which
// expects a FILE.
void flush_bytes(png_structp) {}

kstv_result write_body(PngWrite* ctx) {
    png_set_write_fn(ctx->png, ctx, write_bytes, flush_bytes);
    png_set_IHDR(ctx->png, ctx->info, static_cast<png_uint_32>(ctx->width), static_cast<png_uint_32>(ctx->height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(ctx->png, ctx->info);
    // The caller's rows are BGRA while PNG stores RGBA, so libpng swaps the channels as it writes
    // each row.
    png_set_bgr(ctx->png);
    // The stride is 64-bit, so the row offset is computed in 64 bits, and rows may be padded
    // beyond width * 4 bytes.
    for (int32_t y = 0; y < ctx->height; ++y) png_write_row(ctx->png, ctx->pixels + ctx->stride * y);
    png_write_end(ctx->png, nullptr);
    return KSTV_OK;
}

kstv_result run_write(PngWrite* ctx) {
    ctx->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, ctx, on_error, on_warning);
    if (ctx->png == nullptr) return KSTV_ERR_CREATE_FAILED;
    ctx->info = png_create_info_struct(ctx->png);
    if (ctx->info == nullptr) return KSTV_ERR_CREATE_FAILED;
    // Given valid arguments, libpng fails only when it or the output runs out of memory.
    if (setjmp(png_jmpbuf(ctx->png)) != 0) return KSTV_ERR_CREATE_FAILED;
    return write_body(ctx);
}

}  // namespace

// Gives zeroed memory that the owner releases with std::free, or null for an empty size, one above
// the pixel cap, or when memory runs out.
uint32_t* allocate_pixels(int64_t width, int64_t height) {
    if (width < 1 || height < 1 || width * height > kMaxPixels) return nullptr;
    return static_cast<uint32_t*>(std::calloc(static_cast<std::size_t>(width * height), sizeof(uint32_t)));
}

kstv_result decode_png(const uint8_t* data, std::size_t size, DecodedImage* out) {
    ByteSource source(data, size);
    PngRead ctx{&source, false, nullptr, nullptr, nullptr, nullptr, 0, 0};
    const kstv_result result = run_read(&ctx);
    // Runs on success and failure alike, and copes with structs that were never created because
    // the pointers start out null.
    png_destroy_read_struct(&ctx.png, &ctx.info, nullptr);
    std::free(ctx.rows);
    if (result != KSTV_OK) {
        // The pixels are freed only on failure; on success they pass to the caller through out.
        std::free(ctx.pixels);
        return result;
    }
    *out = DecodedImage{ctx.pixels, ctx.width, ctx.height};
    return KSTV_OK;
}

kstv_result probe_png(ByteSource& source, int32_t* width, int32_t* height) {
    PngRead ctx{&source, true, nullptr, nullptr, nullptr, nullptr, 0, 0};
    const kstv_result result = run_read(&ctx);
    png_destroy_read_struct(&ctx.png, &ctx.info, nullptr);
    if (result != KSTV_OK) return result;
    *width = ctx.width;
    *height = ctx.height;
    return KSTV_OK;
}

kstv_result encode_png(const uint8_t* pixels, int32_t width, int32_t height, int64_t stride,
                       std::vector<uint8_t>& out) {
    PngWrite ctx{&out, pixels, width, height, stride, nullptr, nullptr};
    const kstv_result result = run_write(&ctx);
    // On failure, out may already hold the bytes written before the error, so only a KSTV_OK
    // result makes it a complete image.
    png_destroy_write_struct(&ctx.png, &ctx.info);
    return result;
}

}  // namespace kestova::ui::internal

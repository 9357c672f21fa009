// JPEG decode and encode with libjpeg-turbo. Errors arrive by longjmp, so the functions between
// setjmp and the codec calls hold no C++ objects with destructors.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "image_codec.hpp"

namespace kestova::ui::internal {

namespace {

// A progressive file may hold any number of scans, each a pass over the whole image; a few
// hundred bytes of hostile scans could otherwise keep a decoder busy for minutes.
constexpr int kMaxScans = 500;

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so the library's pointer to it is a pointer to this record
    std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }

// Warnings mark corrupt or truncated data (the library would fill the rest with grey); only
// stray bytes between markers, common in camera files, are let through.
void on_message(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) on_error(cinfo);
}

void silent(j_common_ptr) {}

void limit_scans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        on_error(cinfo);
}

void install_errors(j_common_ptr cinfo, JpegErrors* errors) {
    cinfo->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = on_error;
    errors->manager.emit_message = on_message;
    errors->manager.output_message = silent;
}

struct JpegRead {
    const uint8_t* data;
    std::size_t size;
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    uint32_t* pixels;
    uint8_t* cmyk_row;
    int32_t width;
    int32_t height;
};

// Adobe's files store CMYK inverted (255 = no ink); plain CMYK stores the ink.
void cmyk_to_bgra(const uint8_t* cmyk, uint8_t* bgra, int32_t width, bool inverted) {
    for (int32_t x = 0; x < width; ++x, cmyk += 4, bgra += 4) {
        const uint32_t c = inverted ? cmyk[0] : 255 - cmyk[0], m = inverted ? cmyk[1] : 255 - cmyk[1];
        const uint32_t y = inverted ? cmyk[2] : 255 - cmyk[2], k = inverted ? cmyk[3] : 255 - cmyk[3];
        bgra[0] = static_cast<uint8_t>((y * k + 127) / 255);
        bgra[1] = static_cast<uint8_t>((m * k + 127) / 255);
        bgra[2] = static_cast<uint8_t>((c * k + 127) / 255);
        bgra[3] = 255;
    }
}

kstv_result read_body(JpegRead* ctx) {
    j_decompress_ptr cinfo = &ctx->cinfo;
    jpeg_mem_src(cinfo, ctx->data, static_cast<unsigned long>(ctx->size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return KSTV_ERR_IO;
    const int64_t width = cinfo->image_width, height = cinfo->image_height;
    if (width < 1 || height < 1) return KSTV_ERR_IO;
    if (width * height > kMaxPixels) return KSTV_ERR_CREATE_FAILED;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 4 || cinfo->output_width != width || cinfo->output_height != height)
        return KSTV_ERR_IO;
    ctx->pixels = allocate_pixels(width, height);
    if (ctx->pixels == nullptr) return KSTV_ERR_CREATE_FAILED;
    if (cmyk && (ctx->cmyk_row = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(width) * 4))) == nullptr)
        return KSTV_ERR_CREATE_FAILED;
    while (cinfo->output_scanline < cinfo->output_height) {
        auto* row = reinterpret_cast<uint8_t*>(ctx->pixels + static_cast<int64_t>(cinfo->output_scanline) * width);
        JSAMPROW target = cmyk ? ctx->cmyk_row : row;
        if (jpeg_read_scanlines(cinfo, &target, 1) != 1) return KSTV_ERR_IO;
        if (cmyk) cmyk_to_bgra(ctx->cmyk_row, row, static_cast<int32_t>(width), cinfo->saw_Adobe_marker != 0);
    }
    ctx->width = static_cast<int32_t>(width);
    ctx->height = static_cast<int32_t>(height);
    return KSTV_OK;
}

kstv_result run_read(JpegRead* ctx) {
    install_errors(reinterpret_cast<j_common_ptr>(&ctx->cinfo), &ctx->errors);
    if (setjmp(ctx->errors.jump) != 0) return KSTV_ERR_IO;
    jpeg_create_decompress(&ctx->cinfo);
    ctx->progress.progress_monitor = limit_scans;
    ctx->cinfo.progress = &ctx->progress;
    return read_body(ctx);
}

struct JpegProbe {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    int32_t width;
    int32_t height;
};

// jpeg_read_header reads the markers up to the first scan and no image data.
kstv_result run_probe(JpegProbe* ctx, ByteSource& source) {
    install_errors(reinterpret_cast<j_common_ptr>(&ctx->cinfo), &ctx->errors);
    if (setjmp(ctx->errors.jump) != 0) return KSTV_ERR_IO;
    jpeg_create_decompress(&ctx->cinfo);
    if (source.file() != nullptr) jpeg_stdio_src(&ctx->cinfo, source.file());
    else jpeg_mem_src(&ctx->cinfo, source.data(), static_cast<unsigned long>(source.size()));
    if (jpeg_read_header(&ctx->cinfo, TRUE) != JPEG_HEADER_OK) return KSTV_ERR_IO;
    if (ctx->cinfo.image_width < 1 || ctx->cinfo.image_height < 1) return KSTV_ERR_IO;
    ctx->width = static_cast<int32_t>(ctx->cinfo.image_width);
    ctx->height = static_cast<int32_t>(ctx->cinfo.image_height);
    return KSTV_OK;
}

struct JpegWrite {
    std::FILE* stream;
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    int64_t stride;
    int32_t quality;
    jpeg_compress_struct cinfo;
    JpegErrors errors;
};

kstv_result write_body(JpegWrite* ctx) {
    j_compress_ptr cinfo = &ctx->cinfo;
    jpeg_stdio_dest(cinfo, ctx->stream);
    cinfo->image_width = static_cast<JDIMENSION>(ctx->width);
    cinfo->image_height = static_cast<JDIMENSION>(ctx->height);
    // Blue, green, red and an ignored fourth byte: the alpha channel is dropped.
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, ctx->quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // The library only reads the row; its interface is not const-qualified.
        JSAMPROW row = const_cast<JSAMPROW>(ctx->pixels + ctx->stride * cinfo->next_scanline);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return KSTV_OK;
}

kstv_result run_write(JpegWrite* ctx) {
    install_errors(reinterpret_cast<j_common_ptr>(&ctx->cinfo), &ctx->errors);
    if (setjmp(ctx->errors.jump) != 0) return KSTV_ERR_IO;
    jpeg_create_compress(&ctx->cinfo);
    return write_body(ctx);
}

}  // namespace

kstv_result decode_jpeg(const uint8_t* data, std::size_t size, DecodedImage* out) {
    auto* ctx = static_cast<JpegRead*>(std::calloc(1, sizeof(JpegRead)));
    if (ctx == nullptr) return KSTV_ERR_CREATE_FAILED;
    ctx->data = data;
    ctx->size = size;
    const kstv_result result = run_read(ctx);
    jpeg_destroy_decompress(&ctx->cinfo);
    std::free(ctx->cmyk_row);
    if (result == KSTV_OK) *out = DecodedImage{ctx->pixels, ctx->width, ctx->height};
    else std::free(ctx->pixels);
    std::free(ctx);
    return result;
}

kstv_result probe_jpeg(ByteSource& source, int32_t* width, int32_t* height) {
    auto* ctx = static_cast<JpegProbe*>(std::calloc(1, sizeof(JpegProbe)));
    if (ctx == nullptr) return KSTV_ERR_CREATE_FAILED;
    const kstv_result result = run_probe(ctx, source);
    jpeg_destroy_decompress(&ctx->cinfo);
    if (result == KSTV_OK) {
        *width = ctx->width;
        *height = ctx->height;
    }
    std::free(ctx);
    return result;
}

kstv_result encode_jpeg(std::FILE* stream, const uint8_t* pixels, int32_t width, int32_t height, int64_t stride,
                        int32_t quality) {
    auto* ctx = static_cast<JpegWrite*>(std::calloc(1, sizeof(JpegWrite)));
    if (ctx == nullptr) return KSTV_ERR_IO;
    ctx->stream = stream;
    ctx->pixels = pixels;
    ctx->width = width;
    ctx->height = height;
    ctx->stride = stride;
    ctx->quality = quality;
    const kstv_result result = run_write(ctx);
    jpeg_destroy_compress(&ctx->cinfo);
    std::free(ctx);
    return result;
}

}  // namespace kestova::ui::internal

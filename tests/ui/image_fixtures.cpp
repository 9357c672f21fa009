// The JPEG and GIF fixture writers (libjpeg-turbo and giflib); errors throw.
#include "image_fixtures.hpp"

#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include <gif_lib.h>
#include <jpeglib.h>

namespace kstv::test {

namespace {

// libjpeg does not allow error_exit to return. Aborting meets that rule and ends the whole test
// process.
void jpeg_throw(j_common_ptr) { std::abort(); }  // a fixture writer failing is a broken test

// giflib's output callback. UserData is the Bytes pointer given to EGifOpen, and returning the
// full length tells giflib that the write succeeded.
int gif_write(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

Bytes make_jpeg(JpegKind kind, int width, int height, const std::function<uint8_t(int, int, int)>& value) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The standard handlers are filled in first and error_exit replaced after, or the replacement
    // would be overwritten. Both come before jpeg_create_compress, which may itself report an
    // error.
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = jpeg_throw;
    jpeg_create_compress(&cinfo);
    // A null buffer with size 0 makes jpeg_mem_dest allocate and grow its own memory, which the
    // caller must free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    const int components = kind == JpegKind::grey ? 1 : kind == JpegKind::cmyk_adobe ? 4 : 3;
    cinfo.input_components = components;
    cinfo.in_color_space = kind == JpegKind::grey ? JCS_GRAYSCALE : kind == JpegKind::cmyk_adobe ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so it is set beforehand. For CMYK input they also
    // turn on the Adobe marker.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (kind == JpegKind::progressive_rgb) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * components);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) row[x * components + c] = value(x, y, c);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_finish_compress has flushed the data and set the final size; destroying the compressor
    // does not release this buffer.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes make_gif(int screen_w, int screen_h, const std::vector<uint8_t>& palette_rgb, const GifFrame& first) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gif_write, &error);
    if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
    // Three bytes per entry, so 12 bytes make 4 colours. giflib accepts only a power of two as the
    // count.
    const int colours = static_cast<int>(palette_rgb.size() / 3);
    ColorMapObject* map = GifMakeMapObject(colours, reinterpret_cast<const GifColorType*>(palette_rgb.data()));
    // Graphic control extensions belong to GIF89a, and the version is written with the screen
    // descriptor, so it must be chosen before that.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screen_w, screen_h, 8, 0, map);
    if (first.transparent >= 0) {
        // The leading 1 is the transparency flag, followed by a zero delay in two bytes and the
        // transparent index. The block applies to the next image only, so the second frame stays
        // opaque.
        const GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(first.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(gif, first.left, first.top, first.width, first.height, first.interlace, nullptr);
    // The buffer serves both frames, hence the larger of the two widths.
    std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(first.width, screen_w)));
    // giflib expects interlaced rows in pass order.
    std::vector<int> rows;
    if (first.interlace) {
        // For a height of 20 the passes give rows 0, 8, 16, then 4, 12, then 2, 6, 10, 14, 18,
        // then the odd rows.
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < first.height; y += step[p]) rows.push_back(y);
    } else {
        for (int y = 0; y < first.height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
        // The callback gets the real row number, so interlacing changes the file but not the
        // picture.
        for (int x = 0; x < first.width; ++x) line[x] = first.index(x, y);
        EGifPutLine(gif, line.data(), first.width);
    }
    EGifPutImageDesc(gif, 0, 0, screen_w, screen_h, false, nullptr);
    for (int y = 0; y < screen_h; ++y) {
        std::fill(line.begin(), line.begin() + screen_w, static_cast<GifPixelType>(colours - 1));
        EGifPutLine(gif, line.data(), screen_w);
    }
    // giflib keeps its own copy of the map, so this one has to be freed here.
    GifFreeMapObject(map);
    // Closing writes the trailer, so the bytes are complete only after this call.
    EGifCloseFile(gif, &error);
    return out;
}

}  // namespace kstv::test

namespace kstv::test {

bool have_magick() { return std::system("/usr/bin/convert -version >/dev/null 2>&1") == 0; }

// The shell splits the arguments into words, so paths in them must not contain spaces.
bool magick(const std::string& args) {
    return std::system(("/usr/bin/convert " + args + " >/dev/null 2>&1").c_str()) == 0;
}

void write_magick_source(const std::string& path) {
    std::string out = "P7\nWIDTH " + std::to_string(kMagickWidth) + "\nHEIGHT " + std::to_string(kMagickHeight) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < kMagickHeight; ++y)
        for (int x = 0; x < kMagickWidth; ++x) {
            // The largest values are 36 * 7 = 252 here and 22 * 11 = 242 for green, so neither
            // ramp wraps.
            out.push_back(static_cast<char>(x * 7));
            out.push_back(static_cast<char>(y * 11));
            out.push_back(static_cast<char>((x + y) % 2 ? 250 : 10));
            // Alpha runs from 0 in the first column to 255 in the last, with 127 in column 18.
            out.push_back(static_cast<char>(x * 255 / (kMagickWidth - 1)));
        }
    write_bytes(path, Bytes(out.begin(), out.end()));
}

Bytes magick_file(const std::string& dir, const std::string& options, const std::string& spec, std::string* path) {
    const std::string source = dir + "/source.pam";
    write_magick_source(source);
    const std::size_t colon = spec.find(':');
    // "BMP3:a.bmp" splits into the file name a.bmp and the prefix "BMP3:", which goes back in
    // front of the full path to force the format.
    const std::string file = dir + "/" + spec.substr(colon + 1);
    if (path != nullptr) *path = file;
    if (!magick(source + " " + options + " " + spec.substr(0, colon + 1) + file)) return {};
    return read_bytes(file);
}

}  // namespace kstv::test

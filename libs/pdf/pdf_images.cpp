// Images: pixels Flate compressed with their alpha as a soft mask, JPEG files as they are, each
// picture stored once however often it is drawn. An image is written into the file when first
// drawn, so no pixels stay in the writer.
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "flate.hpp"
#include "jpeg_header.hpp"
#include "number_format.hpp"
#include "pdf_writer.hpp"

namespace kstv::pdf {

namespace {

// Part of the image key, so pixels and a JPEG file cannot be taken for the same picture even if
// sizes and checksums agree.
enum ImageKind { kPixels = 0, kJpeg = 1 };

// Two checksums of different kinds over the bytes, with the size, tell pictures apart.
struct Digest {
    // Called with a null buffer, the zlib functions return the value each checksum has to start
    // from.
    uLong crc = crc32(0L, Z_NULL, 0);
    uLong adler = adler32(0L, Z_NULL, 0);
    void add(const void* data, std::size_t length) {
        const auto* p = static_cast<const Bytef*>(data);
        while (length > 0) {
            // zlib takes lengths as uInt, which can be narrower than size_t, so long data is fed
            // in pieces of at most 1 GiB. The running checksums make the result independent of the
            // split.
            const auto piece = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
            crc = crc32(crc, p, piece);
            adler = adler32(adler, p, piece);
            p += piece;
            length -= piece;
        }
    }
};

// Infinity and NaN cannot be written as PDF numbers, and a zero side would make the matrix
// singular. Negative sides pass, as they mirror the image.
bool finite_box(double x, double y, double width, double height) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && width != 0 &&
           height != 0;
}

// Leaves the dictionary open: callers append further entries, and PdfOutput::stream_object adds
// /Length and the closing ">>".
std::string image_entries(std::int64_t width, std::int64_t height, const char* space) {
    std::string dict = "<< /Type /XObject /Subtype /Image /Width ";
    append_int(dict, width);
    dict += " /Height ";
    append_int(dict, height);
    dict += " /ColorSpace /";
    dict += space;
    dict += " /BitsPerComponent 8";
    return dict;
}

}  // namespace

// Returns the index used in the /Im name, not the object number. The write callback runs just for
// a key not seen before, and the key is recorded after it returns, so a write that throws leaves
// no entry behind.
int PdfWriter::place_image(const ImageKey& key, const std::function<int()>& write) {
    if (auto it = images_.find(key); it != images_.end()) return it->second;
    const int object = write();
    const int index = static_cast<int>(image_objects_.size());
    image_objects_.push_back(object);
    images_.emplace(key, index);
    return index;
}

void PdfWriter::image_operators(int image, double x, double y, double width, double height) {
    // The unit square onto the box, its first row at the top; a negative side mirrors it.
    std::string ops = "q ";
    append_number(ops, width);
    ops += " 0 0 ";
    append_number(ops, height);
    ops += ' ';
    append_number(ops, x);
    ops += ' ';
    append_y(ops, y + height);
    ops += " cm /Im";
    append_int(ops, image);
    ops += " Do Q\n";
    // The name after Do must be found in the page's resources, so the page records which images it
    // drew.
    current_.images.insert(image);
    content() += ops;
}

// Draws nothing if no page is open or the arguments are unusable. The pixels are read during the
// call and not kept.
void PdfWriter::image(double x, double y, double width, double height, const std::uint32_t* pixels, int pixel_width,
                      int pixel_height, std::int64_t row_bytes) {
    if (!page_open_ || pixels == nullptr || pixel_width <= 0 || pixel_height <= 0 || !finite_box(x, y, width, height))
        return;
    // Widened to 64 bits so that the products below, such as w * h * 4, are not computed in int.
    const std::int64_t w = pixel_width, h = pixel_height;
    if (!placeable_size(w, h)) return;
    // Zero or a negative row_bytes means rows without padding. A stride shorter than a row is
    // refused, since the rows would overlap.
    const std::int64_t stride = row_bytes > 0 ? row_bytes : w * 4;
    if (stride < w * 4) return;
    const auto row = [&](std::int64_t r) {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) + r * stride);
    };

    Digest digest;
    bool has_alpha = false;
    for (std::int64_t r = 0; r < h; ++r) {
        // Hashes the visible part of a row and leaves out the padding, so the same picture with
        // another stride gets the same key. At a width of 3 that is 12 bytes, even if the stride
        // is 16.
        digest.add(row(r), static_cast<std::size_t>(w) * 4);
        for (std::int64_t c = 0; c < w && !has_alpha; ++c) has_alpha = (row(r)[c] >> 24) != 0xFF;
    }
    const ImageKey key{kPixels, w, h, static_cast<std::uint64_t>(w * h * 4), static_cast<std::uint32_t>(digest.crc),
                       static_cast<std::uint32_t>(digest.adler)};
    const int index = place_image(key, [&] {
        FlateStream colour, alpha;
        // Holds one row at a time; the full picture exists just in compressed form.
        std::string rgb(static_cast<std::size_t>(w) * 3, '\0'), mask;
        if (has_alpha) mask.resize(static_cast<std::size_t>(w));
        for (std::int64_t r = 0; r < h; ++r) {
            const std::uint32_t* p = row(r);
            for (std::int64_t c = 0; c < w; ++c) {
                // Splits a pixel of the form 0xAARRGGBB: 0x80FF4020 gives the colour bytes FF 40
                // 20 and the mask byte 80.
                rgb[3 * c] = static_cast<char>((p[c] >> 16) & 0xFF);
                rgb[3 * c + 1] = static_cast<char>((p[c] >> 8) & 0xFF);
                rgb[3 * c + 2] = static_cast<char>(p[c] & 0xFF);
                if (has_alpha) mask[c] = static_cast<char>(p[c] >> 24);
            }
            colour.append(rgb.data(), rgb.size());
            if (has_alpha) alpha.append(mask.data(), mask.size());
        }
        // Compressed whole before anything is written, so running out of memory leaves no
        // half object in the file.
        const std::string packed = colour.finish();
        const std::string packed_mask = has_alpha ? alpha.finish() : std::string();
        std::string dict = image_entries(w, h, "DeviceRGB") + " /Filter /FlateDecode";
        if (has_alpha) {
            // The mask is written first, under its own number, so that the image dictionary can
            // refer to it.
            const int soft = output_.reserve();
            output_.stream_object(soft, image_entries(w, h, "DeviceGray") + " /Filter /FlateDecode", packed_mask);
            dict += " /SMask ";
            append_int(dict, soft);
            dict += " 0 R";
        }
        const int number = output_.reserve();
        output_.stream_object(number, dict, packed);
        return number;
    });
    image_operators(index, x, y, width, height);
}

// Stores the JPEG bytes unchanged; the header supplies the size and colour space. Returns false,
// with nothing drawn, when no page is open, the box is unusable, or the header cannot be read or
// has an unsuitable size.
bool PdfWriter::image_jpeg(double x, double y, double width, double height, const std::uint8_t* data,
                           std::size_t length) {
    if (!page_open_ || data == nullptr || !finite_box(x, y, width, height)) return false;
    const std::optional<JpegHeader> header = read_jpeg_header(data, length);
    if (!header || !placeable_size(header->width, header->height)) return false;
    Digest digest;
    digest.add(data, length);
    const ImageKey key{kJpeg, header->width, header->height, static_cast<std::uint64_t>(length),
                       static_cast<std::uint32_t>(digest.crc), static_cast<std::uint32_t>(digest.adler)};
    const int index = place_image(key, [&] {
        // A count other than 1 or 3 is taken as CMYK.
        const char* space = header->components == 1 ? "DeviceGray" : header->components == 3 ? "DeviceRGB" : "DeviceCMYK";
        std::string dict = image_entries(header->width, header->height, space) + " /Filter /DCTDecode";
        // Adobe's CMYK JPEGs store their inks inverted.
        if (header->components == 4 && header->adobe_inverted) dict += " /Decode [1 0 1 0 1 0 1 0]";
        const int number = output_.reserve();
        output_.stream_object(number, dict, std::string_view(reinterpret_cast<const char*>(data), length));
        return number;
    });
    image_operators(index, x, y, width, height);
    return true;
}

}  // namespace kstv::pdf

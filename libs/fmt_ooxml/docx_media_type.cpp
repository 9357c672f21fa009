/*
 * Tells a picture's type by comparing its first bytes with known signatures; null or unmatched
 * bytes fall through to PNG, which has no test of its own.
 */
#include "docx_media_type.hpp"

#include <cstring>

namespace kestova::ooxml::docx {

namespace {
bool starts_with(const uint8_t* bytes, std::size_t size, const char* magic, std::size_t length) {
    return size >= length && std::memcmp(bytes, magic, length) == 0;
}
}  // namespace

PictureType sniff_picture_type(const uint8_t* bytes, std::size_t size) {
    if (bytes != nullptr) {
        if (starts_with(bytes, size, "\xFF\xD8\xFF", 3)) return {"jpeg", "image/jpeg"};
        if (starts_with(bytes, size, "GIF87a", 6) || starts_with(bytes, size, "GIF89a", 6)) return {"gif", "image/gif"};
        // Two letters match easily by chance, so the 14 bytes of a BMP file header are also
        // required.
        if (starts_with(bytes, size, "BM", 2) && size >= 14) return {"bmp", "image/bmp"};
        if (starts_with(bytes, size, "II*\0", 4) || starts_with(bytes, size, "MM\0*", 4)) return {"tiff", "image/tiff"};
        // The second signature occupies bytes 40 to 43, hence the minimum of 44.
        if (size >= 44 && std::memcmp(bytes, "\x01\0\0\0", 4) == 0 && std::memcmp(bytes + 40, " EMF", 4) == 0)
            return {"emf", "image/x-emf"};
        if (starts_with(bytes, size, "\xD7\xCD\xC6\x9A", 4)) return {"wmf", "image/x-wmf"};
    }
    return {"png", "image/png"};
}

}  // namespace kestova::ooxml::docx

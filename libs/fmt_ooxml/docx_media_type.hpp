// The type of a picture told from its first bytes, for the part name and content type it is
// stored under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestova::ooxml::docx {

struct PictureType {
    std::string_view extension;     // "png", "jpeg", ...
    std::string_view content_type;  // "image/png", ...
};

// PNG, JPEG, GIF, BMP, TIFF, EMF and WMF are recognised; anything else counts as PNG, the type
// the tree is expected to hold.
PictureType sniff_picture_type(const uint8_t* bytes, std::size_t size);

}  // namespace kestova::ooxml::docx

// What the writer needs to know of a JPEG file to place it unchanged as a DCTDecode image: its
// size, its colour components and whether a PDF reader can decode its coding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kstv::pdf {

struct JpegHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int components = 0;        // 1 grey, 3 colour, 4 CMYK
    bool adobe_inverted = false;  // an Adobe APP14 marker: CMYK stored inverted
};

// The header of a baseline, extended or progressive 8-bit JPEG with 1, 3 or 4 components and a
// scan after its frame header; nothing for anything else (lossless, arithmetic or 12-bit coding,
// no frame, a marker running past the end, a size of 0).
std::optional<JpegHeader> read_jpeg_header(const std::uint8_t* bytes, std::size_t length);

// The decoders' own limit on the pixels of a picture: larger ones are refused before they are read.
inline bool placeable_size(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width * height <= (std::int64_t{1} << 28);
}

}  // namespace kstv::pdf

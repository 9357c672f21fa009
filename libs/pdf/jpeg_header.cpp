/*
 * Walks a JPEG's marker segments from the start-of-image marker to the first start-of-scan, taking
 * the size and components from the frame header and the inversion flag from an Adobe segment. The
 * header is handed out only on reaching the scan with a frame already seen, so the Adobe segment
 * may stand before or after the frame. No pixel data is read.
 */
#include "jpeg_header.hpp"

#include <cstring>

namespace kstv::pdf {

namespace {

constexpr std::uint8_t kSoi = 0xD8, kSos = 0xDA, kEoi = 0xD9, kApp14 = 0xEE;

// Start-of-frame markers PDF readers decode: baseline, extended sequential and progressive
// Huffman coding. The others are lossless, hierarchical or arithmetic coded.
bool readable_frame(std::uint8_t marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }
// C4, C8 and CC lie in the same range but do not start a frame.
bool any_frame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

unsigned jpeg_u16(const std::uint8_t* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }

}  // namespace

std::optional<JpegHeader> read_jpeg_header(const std::uint8_t* bytes, std::size_t length) {
    if (bytes == nullptr || length < 4 || bytes[0] != 0xFF || bytes[1] != kSoi) return std::nullopt;
    JpegHeader header;
    bool have_frame = false;
    std::size_t at = 2;
    while (at + 4 <= length) {
        if (bytes[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        // These markers carry no length field, so the size read below would be meaningless.
        if (marker == kEoi || marker == kSoi || (marker >= 0xD0 && marker <= 0xD7)) return std::nullopt;
        const unsigned size = jpeg_u16(bytes + at + 2);
        // The size counts its own two bytes but not the marker: a size of 17 means 15 body bytes
        // and a step of 19 to the next segment.
        if (size < 2 || at + 2 + size > length) return std::nullopt;
        const std::uint8_t* body = bytes + at + 4;
        const unsigned body_size = size - 2;
        if (marker == kSos) {
            if (!have_frame) return std::nullopt;
            return header;
        }
        if (any_frame(marker)) {
            if (!readable_frame(marker) || have_frame || body_size < 6) return std::nullopt;
            if (body[0] != 8) return std::nullopt;  // 12-bit samples
            header.height = static_cast<std::int32_t>(jpeg_u16(body + 1));
            header.width = static_cast<std::int32_t>(jpeg_u16(body + 3));
            header.components = body[5];
            if (header.width == 0 || header.height == 0) return std::nullopt;
            if (header.components != 1 && header.components != 3 && header.components != 4) return std::nullopt;
            // Six fixed bytes, then three for each component: a colour frame needs 15.
            if (body_size < 6 + 3u * static_cast<unsigned>(header.components)) return std::nullopt;
            have_frame = true;
        } else if (marker == kApp14 && body_size >= 5 && std::memcmp(body, "Adobe", 5) == 0) {
            header.adobe_inverted = true;
        }
        at += 2 + size;
    }
    return std::nullopt;
}

}  // namespace kstv::pdf

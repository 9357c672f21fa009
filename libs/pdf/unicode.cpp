/*
 * Decodes and encodes single UTF-8 code points. decode_utf8 needs pos below text.size() and moves
 * at least one byte on, never past the end, so a loop over any input finishes; encoding is left to
 * the platform helper.
 */
#include "unicode.hpp"
#include "kstv_platform/utf8.hpp"

namespace kstv::pdf {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool is_scalar_value(std::uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

}  // namespace

std::uint32_t decode_utf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra;
    std::uint32_t cp;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++pos;
        return kReplacementChar;
    }
    // The lead byte counts too: a three-byte form has extra 2, so 2 bytes left is too few.
    if (text.size() - pos <= static_cast<std::size_t>(extra)) {
        ++pos;
        return kReplacementChar;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        // Only the lead is skipped, so C3 41 gives U+FFFD and then the letter A.
        if (!is_continuation(byte)) {
            ++pos;
            return kReplacementChar;
        }
        cp = (cp << 6) | (byte & 0x3F);
    }
    pos += 1 + extra;
    return is_scalar_value(cp) ? cp : kReplacementChar;
}

void append_utf8(std::string& out, std::uint32_t cp) { kstv::platform::append_utf8(out, cp); }

}  // namespace kstv::pdf

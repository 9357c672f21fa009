/*
 * Prepares text for XML parts and hands finished parts to the zip writer. Escaping walks the input
 * once: ASCII bytes are replaced, kept or dropped one at a time, while higher bytes are first
 * checked as whole UTF-8 sequences. The result is therefore well-formed whatever bytes came in.
 */
#include "part_writer.hpp"

#include <cstdint>
#include <ctime>

namespace kestova::ooxml {

namespace {

// Length of the well-formed UTF-8 sequence starting at text[at] and its code point; 0 when the
// bytes there do not form one (stray continuation byte, overlong form, surrogate, beyond
// U+10FFFF, cut short).
std::size_t utf8_sequence(std::string_view text, std::size_t at, uint32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    uint32_t min = 0;
    // C0 and C1 could only begin overlong forms, and leads above F4 would pass U+10FFFF, so
    // neither is accepted as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    // Must precede the loop, which reads the continuation bytes without a check of its own.
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // The lead byte alone does not rule out overlong forms of three or four bytes: E0 80 80
    // decodes to 0, below the minimum of 0x800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

void append_xml_escaped(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 16);
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Plain char may be signed, in which case bytes from 0x80 up would compare as negative.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            uint32_t code = 0;
            const std::size_t length = utf8_sequence(text, i, code);
            if (length == 0) {
                out += kReplacement;
                // Steps over one byte only, so valid text right after a broken sequence survives:
                // E2 82 41 becomes two U+FFFD and "A".
                ++i;
            } else {
                // U+FFFE and U+FFFF are not XML characters either.
                if (code != 0xFFFE && code != 0xFFFF) out.append(text.data() + i, length);
                i += length;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t':
            case '\n':
            case '\r': out += c; break;
            default:
                // Other C0 control bytes are not XML 1.0 characters and are dropped.
                if (u >= 0x20) out += c;
                break;
        }
    }
}

std::string xml_escape(std::string_view text) {
    std::string out;
    append_xml_escaped(out, text);
    return out;
}

// The null test comes first because a string_view must not be built from a null pointer.
std::string xml_escape(const char* text) { return text ? xml_escape(std::string_view(text)) : std::string(); }

bool add_zip_part(kstv_zip_writer* writer, const char* part_name, std::string_view text, kstv_error* error) {
    // Gives the zip writer somewhere to put its message when the caller passed no error record.
    kstv_error local{};
    return kstv_zip_writer_add_entry(writer, part_name, text.data(), text.size(), kPartCompressionLevel,
                                     error ? error : &local) == KSTV_OK;
}

std::string utc_timestamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // The reentrant form, as gmtime shares one static buffer between threads.
    gmtime_r(&now, &parts);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(buffer, n);
}

}  // namespace kestova::ooxml

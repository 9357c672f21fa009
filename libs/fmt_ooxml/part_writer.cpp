#include "part_writer.hpp"

#include <cstdint>
#include <ctime>

namespace kestova::ooxml {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of `text` (1 to 4), or 0 when its first byte
// does not start one; `invalid_length` then receives the bytes that belong to the broken piece.
std::size_t utf8_sequence(std::string_view text, std::size_t& invalid_length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    }
    invalid_length = 1;
    if (length == 0) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) return 0;
        const unsigned char b = byte(i);
        const bool ok = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!ok) return 0;
        invalid_length = i + 1;
    }
    return length;
}

template <bool kEntities>
bool plain_byte(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x80) return false;
    return !kEntities || (c != '&' && c != '<' && c != '>' && c != '"' && c != '\'');
}

template <bool kEntities>
void append_clean(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;  // plain bytes go out in one piece
        while (run < text.size() && plain_byte<kEntities>(text[run])) ++run;
        if (run > i) {
            out.append(text.data() + i, run - i);
            i = run;
            if (i == text.size()) break;
        }
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            ++i;
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
            if constexpr (kEntities) {
                switch (c) {
                    case '&': out += "&amp;"; continue;
                    case '<': out += "&lt;"; continue;
                    case '>': out += "&gt;"; continue;
                    case '"': out += "&quot;"; continue;
                    case '\'': out += "&apos;"; continue;
                    default: break;
                }
            }
            out += c;
            continue;
        }
        std::size_t invalid = 1;
        const std::size_t length = utf8_sequence(text.substr(i), invalid);
        if (length == 0) {
            out += kReplacement;
            i += invalid;
            continue;
        }
        const std::string_view sequence = text.substr(i, length);
        i += length;
        if (sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF") continue;  // U+FFFE, U+FFFF
        out += sequence;
    }
}

}  // namespace

void append_xml_escaped(std::string& out, std::string_view text) { append_clean<true>(out, text); }

std::string xml_escape(std::string_view text) {
    std::string out;
    append_xml_escaped(out, text);
    return out;
}

std::string xml_escape(const char* text) { return text ? xml_escape(std::string_view(text)) : std::string(); }

std::string xml_clean_text(std::string_view text) {
    std::string out;
    append_clean<false>(out, text);
    return out;
}

bool add_zip_part(ZipAddEntryFn add_entry, kstv_zip_writer* writer, const char* part_name, std::string_view text,
                  kstv_error* error) {
    kstv_error local{};
    return add_entry(writer, part_name, text.data(), text.size(), kPartCompressionLevel, error ? error : &local) ==
           KSTV_OK;
}

bool add_zip_part(kstv_zip_writer* writer, const char* part_name, std::string_view text, kstv_error* error) {
    return add_zip_part(kstv_zip_writer_add_entry, writer, part_name, text, error);
}

std::string utc_timestamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(buffer, n);
}

}  // namespace kestova::ooxml

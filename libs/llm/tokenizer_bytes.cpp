// The byte alphabet of byte-level vocabularies and the lenient UTF-8 reader.
#include <mutex>

#include "tokenizer.hpp"
#include "kstv_platform/utf8.hpp"

namespace kstv_llm {

// The caller must pass pos below text.size(), since the lead byte is read unchecked. Bytes E2 96
// 81 start as 2, become 0x96 after the second byte and 0x2581 after the third.
uint32_t next_code_point(std::string_view text, size_t& pos) {
    const uint8_t lead = static_cast<uint8_t>(text[pos]);
    size_t len = 1;
    uint32_t cp = lead;
    if ((lead & 0xE0) == 0xC0) {
        len = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4;
        cp = lead & 0x07;
    }
    // Length 1 covers ASCII, stray continuation bytes and leads from 0xF8 up. A sequence cut off
    // by the end of the text returns the unmasked lead and advances by one byte, so callers' loops
    // still progress.
    if (len == 1 || text.size() - pos < len) {
        pos += 1;
        return lead;
    }
    // The following bytes are taken as they are, continuation bytes or not.
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<uint8_t>(text[pos + k]) & 0x3F);
    pos += len;
    return cp;
}

void append_utf8(std::string& out, uint32_t cp) { kstv::platform::append_utf8(out, cp); }

const std::vector<std::string>& byte_alphabet() {
    static std::vector<std::string> alphabet;
    static std::once_flag once;
    std::call_once(once, [] {
        alphabet.resize(256);
        uint32_t n = 0;
        for (uint32_t b = 0; b < 256; ++b) {
            const bool kept = (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE);
            // The counter n advances only for the 68 bytes that are not kept, so these take 256 to
            // 323 without gaps. Byte 0x20 is preceded by 32 of them and becomes 288.
            append_utf8(alphabet[b], kept ? b : 256 + n++);
        }
    });
    return alphabet;
}

// Matches exactly one alphabet string, so two joined symbols give -1. The table is built under its
// own once_flag, so calling byte_alphabet inside the initialiser cannot wait on itself.
int byte_of_symbol(std::string_view symbol) {
    static TextMap reverse;
    static std::once_flag once;
    std::call_once(once, [] {
        const auto& alphabet = byte_alphabet();
        reverse.reserve(512);
        for (int32_t b = 0; b < 256; ++b) reverse.emplace(alphabet[static_cast<size_t>(b)], b);
    });
    const auto it = reverse.find(symbol);
    return it == reverse.end() ? -1 : it->second;
}

}  // namespace kstv_llm

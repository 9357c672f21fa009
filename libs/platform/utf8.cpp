#include "kstv_platform/utf8.hpp"

namespace kstv::platform {

std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    std::size_t cut = max_bytes;
    // Back up over continuation bytes (10xxxxxx) so the byte at `cut` starts a character.
    // A sequence is at most four bytes long, so malformed input backs up at most three.
    for (int steps = 0; steps < 3 && cut > 0; ++steps) {
        const auto byte = static_cast<unsigned char>(text[cut]);
        if ((byte & 0xC0) != 0x80) break;
        --cut;
    }
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) return max_bytes;  // not UTF-8
    return cut;
}

}  // namespace kstv::platform

/*
 * Rewrites a text in one pass, appending letters, digits and folded letters at once and turning
 * other bytes into a single pending separator. Output never outgrows input, so the one reservation
 * suffices.
 */
#include "normalize.hpp"

#include "kstv_platform/spanish_letters.hpp"

namespace kestova::learn {

namespace {

bool is_kept(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '$' || byte == '%';
}

}  // namespace

std::string normalize_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool after_space = false;
    auto keep = [&](char letter) {
        out += letter;
        after_space = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 'A' && byte <= 'Z') {
            keep(static_cast<char>(byte - 'A' + 'a'));
        } else if (is_kept(byte)) {
            keep(static_cast<char>(byte));
        } else if (byte == 0xC3 && i + 1 < text.size() &&
                   kstv::platform::fold_spanish_letter(static_cast<unsigned char>(text[i + 1])) != 0) {
            keep(kstv::platform::fold_spanish_letter(static_cast<unsigned char>(text[i + 1])));
            // Skips the second byte of the pair; read alone it would count as a separator and
            // split the word.
            ++i;
        } else if (!out.empty() && !after_space) {
            out += ' ';
            after_space = true;
        }
    }
    // Separators never double, so removing one is enough.
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace kestova::learn

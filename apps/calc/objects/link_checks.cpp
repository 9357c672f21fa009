/*
 * Tests a link's bytes in two independent, stateless steps, one for length and forbidden
 * characters and one for a known scheme at the start; open_hyperlink starts xdg-open only when
 * both pass.
 */
#include "link_checks.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kMaxRequest = 2048;

char lower_link_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The prefix must be given in lower case, since only the text is folded.
bool link_starts_with_folded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower_link_char(text[i]) != prefix[i]) return false;
    return true;
}

}  // namespace

bool validate_request(std::string_view text) {
    if (text.empty() || text.size() > kMaxRequest) return false;
    for (const char ch : text) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and fail
        // the 0x20 test.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20) return false;
        switch (c) {
            case '"': case '$': case '&': case '\'': case ';': case '<': case '>': case '\\': case '`': case '|':
                return false;
            default: break;
        }
    }
    return true;
}

bool validate_url(std::string_view text) {
    for (std::string_view scheme : {"http://", "https://", "mailto:", "ftp://"})
        if (link_starts_with_folded(text, scheme)) return true;
    return false;
}

}  // namespace kestova::calc

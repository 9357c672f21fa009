/*
 * Tests an address by its bytes and by its beginning; the two checks are independent, and neither
 * looks at the host or path.
 */
#include "link_checks.hpp"

#include <cstring>
#include <string_view>

namespace kestova::calc {

namespace {

constexpr size_t kMaxRequestBytes = 2048;
constexpr const char* kForbidden = "\"$&';<>\\`|";

bool starts_with_lowered(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool validate_request(const std::string& text) {
    if (text.empty() || text.size() > kMaxRequestBytes) return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The range test comes first because strchr also matches the terminating zero, and bytes
        // from 0x80 skip the search.
        if (byte < 0x20 || (byte < 0x80 && std::strchr(kForbidden, c) != nullptr)) return false;
    }
    return true;
}

bool validate_url(const std::string& text) {
    for (std::string_view scheme : {"http://", "https://", "mailto:", "ftp://"})
        if (starts_with_lowered(text, scheme)) return true;
    return false;
}

}  // namespace kestova::calc

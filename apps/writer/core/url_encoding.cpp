#include "url_encoding.hpp"

namespace kestova::writer {

namespace {

std::string percent_encode(const std::string& text, bool keep_at) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    if (text.size() >= 16) out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || (keep_at && c == '@');
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

std::string url_encode(const std::string& text) { return percent_encode(text, false); }
std::string email_url_encode(const std::string& text) { return percent_encode(text, true); }

}  // namespace kestova::writer

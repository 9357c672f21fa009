#include "request.hpp"

#include "json_text.hpp"

namespace kestova::cloud {

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::string build_request_path(std::string_view model, std::string_view key) {
    return "/v1beta/models/" + percent_encode(model) + ":generateContent?key=" + percent_encode(key);
}

std::string build_request_body(std::string_view prompt, std::string_view context) {
    std::string text;
    if (!context.empty()) text = escape_json_string(context) + "\\n\\n";
    text += escape_json_string(prompt);
    return R"({"contents":[{"parts":[{"text":")" + text + R"("}]}]})";
}

}  // namespace kestova::cloud

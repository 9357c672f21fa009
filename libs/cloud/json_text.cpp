#include "json_text.hpp"

#include <cstdio>
#include <optional>

#include "kstv_platform/utf8.hpp"

namespace kestova::cloud {

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits at `at`, when all four are there.
std::optional<uint32_t> hex4(std::string_view text, std::size_t at) {
    if (at > text.size() || text.size() - at < 4) return std::nullopt;
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int digit = hex_value(text[at + i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// The end of a string value that starts at `start`: the next double quote not escaped by a
// backslash, or the end of the text.
std::size_t value_end(std::string_view body, std::size_t start) {
    std::size_t i = start;
    while (i < body.size() && body[i] != '"') i += body[i] == '\\' ? 2 : 1;
    return i < body.size() ? i : body.size();
}

// A code point as UTF-8; a lone surrogate is encoded like any other code point (three bytes).
void append_code_point(std::string& out, uint32_t cp) {
    if (cp < 0xD800 || cp > 0xDFFF) {
        kstv::platform::append_utf8(out, cp);
        return;
    }
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

std::string escape_json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string unescape_json_string(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) break;  // a backslash at the very end is dropped
        switch (const char e = text[i]) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const auto unit = hex4(text, i + 1);
                if (!unit) {
                    out += 'u';  // the characters after it are read on as plain text
                    break;
                }
                uint32_t cp = *unit;
                i += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u') {
                    const auto low = hex4(text, i + 3);
                    if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                        i += 6;
                    }
                }
                append_code_point(out, cp);
                break;
            }
            default: out += e;  // \" \\ \/ and any other byte stand for themselves
        }
    }
    return out;
}

std::string collect_text(std::string_view body) {
    static constexpr std::string_view kKey = "\"text\"";
    std::string result;
    std::size_t from = 0;
    for (;;) {
        const std::size_t key = body.find(kKey, from);
        if (key == std::string_view::npos) return result;
        from = key + kKey.size();
        std::size_t i = from;
        while (i < body.size() && is_json_space(body[i])) ++i;
        if (i >= body.size() || body[i] != ':') continue;
        ++i;
        while (i < body.size() && is_json_space(body[i])) ++i;
        if (i >= body.size() || body[i] != '"') continue;
        const std::size_t start = i + 1;
        const std::size_t end = value_end(body, start);
        result += unescape_json_string(body.substr(start, end - start));
        from = end + 1;
    }
}

std::string find_message(std::string_view body) {
    static constexpr std::string_view kKey = "\"message\"";
    const std::size_t key = body.find(kKey);
    if (key == std::string_view::npos) return {};
    const std::size_t quote = body.find('"', key + kKey.size());
    if (quote == std::string_view::npos) return {};
    const std::size_t end = value_end(body, quote + 1);
    return unescape_json_string(body.substr(quote + 1, end - quote - 1));
}

}  // namespace kestova::cloud

/*
 * Escapes text for JSON strings and pulls strings out of replies by searching for quoted keys,
 * without parsing the structure. A key therefore counts at any depth, and a reply cut off in the
 * middle of a string yields what has arrived instead of an error. Both readers find the end of a
 * value with value_end() while it is still escaped, and unescape only that slice.
 */
#include "json_text.hpp"

#include <cstdio>

#include "kstv_platform/json_text.hpp"

namespace kestova::cloud {

using kstv::platform::is_json_space;

namespace {

// The end of a string value that starts at `start`: the next double quote not escaped by a
// backslash, or the end of the text.
std::size_t value_end(std::string_view body, std::size_t start) {
    std::size_t i = start;
    while (i < body.size() && body[i] != '"') i += body[i] == '\\' ? 2 : 1;
    // A backslash as the last byte makes the step of 2 overshoot: with 3 bytes ending in one, i
    // becomes 4 and the result is held at 3.
    return i < body.size() ? i : body.size();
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

std::string unescape_json_string(std::string_view text) { return kstv::platform::json_unescape(text); }

std::string collect_text(std::string_view body) {
    // JSON quoted inside another string does not match, since its closing quote has a backslash
    // before it.
    static constexpr std::string_view kKey = "\"text\"";
    std::string result;
    std::size_t from = 0;
    for (;;) {
        const std::size_t key = body.find(kKey, from);
        if (key == std::string_view::npos) return result;
        // Set before the checks, so each continue below moves on past this key.
        from = key + kKey.size();
        std::size_t i = from;
        while (i < body.size() && is_json_space(body[i])) ++i;
        // In {"type":"text","text":"hi"} the first match is a value followed by a comma and is
        // skipped; the second gives hi.
        if (i >= body.size() || body[i] != ':') continue;
        ++i;
        while (i < body.size() && is_json_space(body[i])) ++i;
        if (i >= body.size() || body[i] != '"') continue;
        const std::size_t start = i + 1;
        const std::size_t end = value_end(body, start);
        result += unescape_json_string(body.substr(start, end - start));
        // Continues behind the closing quote, so the value's own content is not searched. For an
        // unterminated value this is one past the end, where find() returns npos.
        from = end + 1;
    }
}

std::string find_message(std::string_view body) {
    static constexpr std::string_view kKey = "\"message\"";
    // Only the first match is read, whereas collect_text() joins all the strings it finds.
    const std::size_t key = body.find(kKey);
    if (key == std::string_view::npos) return {};
    const std::size_t quote = body.find('"', key + kKey.size());
    if (quote == std::string_view::npos) return {};
    const std::size_t end = value_end(body, quote + 1);
    return unescape_json_string(body.substr(quote + 1, end - quote - 1));
}

}  // namespace kestova::cloud

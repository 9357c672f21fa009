#include "json_text.hpp"

#include <cstdio>
#include <cstdint>

#include "kstv_platform/utf8.hpp"

namespace kestova::local {

using kstv::platform::append_code_point_bytes;

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits at text[at..at+4) as a number, or -1.
int32_t hex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) return -1;
    int32_t v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int d = hex_value(text[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string json_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char code[8];
                    std::snprintf(code, sizeof(code), "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += code;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string json_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) break;  // a backslash at the very end is dropped
        const char c = text[i];
        switch (c) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                const int32_t cp = hex4(text, i + 1);
                if (cp < 0) {
                    out += 'u';
                    break;
                }
                i += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u') {
                    const int32_t low = hex4(text, i + 3);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        append_code_point_bytes(out, 0x10000 + ((static_cast<uint32_t>(cp) - 0xD800) << 10) +
                                                         (static_cast<uint32_t>(low) - 0xDC00));
                        i += 6;
                        break;
                    }
                }
                append_code_point_bytes(out, static_cast<uint32_t>(cp));
                break;
            }
            default: out += c;  // \" \\ \/ and any other character stand for themselves
        }
    }
    return out;
}

StringFieldScanner::StringFieldScanner(std::string_view key) {
    quoted_key_.reserve(key.size() + 2);
    quoted_key_.append(1, '"').append(key).append(1, '"');
}

void StringFieldScanner::match_key(char c) {
    // The quoted key holds '"' only at its two ends, so a mismatch can only restart a match at
    // this very byte when it is a quote.
    if (c == quoted_key_[matched_]) {
        ++matched_;
    } else {
        matched_ = c == '"' ? 1 : 0;
    }
    if (matched_ == quoted_key_.size()) {
        matched_ = 0;
        stage_ = Stage::before_colon;
    }
}

bool StringFieldScanner::step(char c) {
    switch (stage_) {
        case Stage::key:
            match_key(c);
            return false;
        case Stage::before_colon:
            if (is_json_space(c)) return false;
            if (c == ':') {
                stage_ = Stage::before_quote;
                return false;
            }
            break;
        case Stage::before_quote:
            if (is_json_space(c)) return false;
            if (c == '"') {
                stage_ = Stage::value;
                value_.clear();
                return false;
            }
            break;
        case Stage::value:
            if (c == '"') {
                stage_ = Stage::key;
                return true;
            }
            if (c == '\\') stage_ = Stage::value_escape;
            value_ += c;
            return false;
        case Stage::value_escape:
            stage_ = Stage::value;
            value_ += c;
            return false;
    }
    // Not a string member after all: the search goes on right after the key, where only white
    // space and a colon were passed, so this byte may begin the next key.
    stage_ = Stage::key;
    match_key(c);
    return false;
}

bool json_find_string(std::string_view text, std::string_view key, size_t& pos, std::string& value) {
    if (pos > text.size()) return false;
    StringFieldScanner scanner(key);
    bool found = false;
    const size_t used = scanner.feed(text.substr(pos), [&](std::string v) {
        value = std::move(v);
        found = true;
        return false;
    });
    if (found) pos += used;
    return found;
}

}  // namespace kestova::local

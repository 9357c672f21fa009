#include "json_text.hpp"

#include <cstdio>

#include "kstv_platform/json_text.hpp"

namespace kestova::local {

using kstv::platform::is_json_space;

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

std::string json_unescape(std::string_view text) { return kstv::platform::json_unescape(text); }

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

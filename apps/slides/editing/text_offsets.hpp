// Caret positions over UTF-8 text: byte offsets that always stand on the start of a character,
// and the logical lines the caret moves on (separated by line feeds).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "draw_helpers.hpp"

namespace kestova::slides {

// The text length at or past it; else the offset moved back over continuation bytes.
inline uint64_t clamp_to_char_start(const std::string& text, uint64_t at) {
    return at >= text.size() ? text.size() : utf8_char_start(text, static_cast<size_t>(at));
}

// The start of the next character, at most the length.
inline uint64_t next_char_start(const std::string& text, uint64_t at) {
    return at >= text.size() ? text.size() : utf8_next(text, static_cast<size_t>(at), text.size());
}

// The start of the character before the offset; 0 at 0.
inline uint64_t prev_char_start(const std::string& text, uint64_t at) {
    if (at == 0) return 0;
    uint64_t p = std::min<uint64_t>(at, text.size()) - 1;
    while (p > 0 && utf8_continuation(static_cast<unsigned char>(text[p]))) --p;
    return p;
}

// Bytes of the character at the offset, not past `end`; 0 at or after it.
inline uint64_t utf8_char_length(const std::string& text, uint64_t at, uint64_t end) {
    end = std::min<uint64_t>(end, text.size());
    if (at >= end) return 0;
    return utf8_next(text, static_cast<size_t>(at), static_cast<size_t>(end)) - at;
}

// The first line feed at or after the offset, else the length.
inline uint64_t line_end_offset(const std::string& text, uint64_t at) {
    if (at >= text.size()) return text.size();
    const size_t nl = text.find('\n', static_cast<size_t>(at));
    return nl == std::string::npos ? text.size() : nl;
}

// The start of the offset's line: just after the line feed before it, or 0.
inline uint64_t line_start_offset(const std::string& text, uint64_t at) {
    at = std::min<uint64_t>(at, text.size());
    if (at == 0) return 0;
    const size_t nl = text.rfind('\n', static_cast<size_t>(at - 1));
    return nl == std::string::npos ? 0 : nl + 1;
}

}  // namespace kestova::slides

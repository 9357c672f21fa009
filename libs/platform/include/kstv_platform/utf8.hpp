// UTF-8 helpers shared by the libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kstv::platform {

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a character
// boundary (never inside a multi-byte sequence). Returns its length in bytes.
std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes);

// What two texts share: `head` bytes at their start and, after those, `tail` bytes at their end,
// each cut back so that neither ends inside a character of either text.
struct SharedEnds {
    std::size_t head = 0;
    std::size_t tail = 0;
};
SharedEnds utf8_shared_ends(std::string_view a, std::string_view b);

// Copies `text` into the caller's character buffer of `capacity` bytes: at most capacity - 1
// bytes, cut at a character boundary, and a terminating zero. A null buffer or a zero capacity
// writes nothing.
void copy_text_cut(char* out, std::size_t capacity, std::string_view text);

// True when `text` is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Appends code point `cp` as UTF-8; a surrogate or a value above U+10FFFF becomes U+FFFD.
void append_utf8(std::string& out, std::uint32_t cp);

// Appends the UTF-8 bytes of `cp` as it is, a surrogate included (for texts that carry lone
// surrogates through, such as JSON escapes); a value above U+10FFFF becomes U+FFFD.
void append_code_point_bytes(std::string& out, std::uint32_t cp);

// Decodes the character at byte `i` of `text` (i < text.size()) strictly: no overlong forms, no
// encoded surrogates, nothing above U+10FFFF, no cut sequence. Returns the bytes it takes, with
// the code point in *cp; a malformed sequence takes 1 byte and gives U+FFFD.
std::size_t decode_utf8(std::string_view text, std::size_t i, std::uint32_t* cp);

// The same check: the character's length in bytes with *cp, or 0 for a malformed sequence, with
// *bad the length of its maximal malformed part (at least 1), which Unicode's recommended practice
// replaces by one U+FFFD.
std::size_t decode_utf8_checked(std::string_view text, std::size_t i, std::uint32_t* cp, std::size_t* bad);

}  // namespace kstv::platform

// Unicode letters and case through utf8proc, with an ASCII path that never leaves this file.
#include "unicode_text.hpp"

#include <utf8proc.h>

namespace kestova::compute::internal {

namespace {

// Maps and compares text one character at a time, with utf8_decode telling well-formed UTF-8 from
// bytes that start no character. Lower and upper case share map_case, while comparison, hashing
// and key lists all draw on order_key, so texts that compare equal also hash equal. No state is
// kept between calls. Pure ASCII takes shortcuts that have to give the same result as the general
// route.
bool all_ascii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

template <typename MapAscii, typename MapCodePoint>
std::string map_case(std::string_view s, MapAscii ascii, MapCodePoint map) {
    std::string out(s);
    if (all_ascii(s)) {
        for (char& c : out) c = ascii(c);
        return out;
    }
    out.clear();
    // A starting size only: a mapped character can need more or fewer bytes than the original, as
    // the three-byte Kelvin sign U+212A lower-cases to the one-byte "k".
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t len = utf8_decode(s, i, cp);
        if (len == 0) {
            out += s[i++];  // a stray byte stays as it is
            continue;
        }
        if (len == 1) {
            out += ascii(s[i++]);
            continue;
        }
        utf8proc_uint8_t buf[4];
        const utf8proc_ssize_t n = utf8proc_encode_char(map(static_cast<utf8proc_int32_t>(cp)), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        i += len;
    }
    return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The key of one character in the case-blind order: its lower-case code point, a stray byte
// after every code point.
char32_t order_key(std::string_view s, size_t& i) {
    // Needs i < s.size(). Every path moves i forward by at least one byte, which is what ends the
    // loops of the callers.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return static_cast<char32_t>(ascii_lower(static_cast<char>(c)));
    }
    char32_t cp = 0;
    const size_t len = utf8_decode(s, i, cp);
    if (len == 0) {
        ++i;
        // The last code point is 0x10FFFF, so these keys collide with no character: byte 0xFF
        // gives 0x1100FF.
        return 0x110000 + c;
    }
    i += len;
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

}  // namespace

size_t utf8_decode(std::string_view s, size_t i, char32_t& cp) {
    if (i >= s.size()) return 0;
    utf8proc_int32_t code = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                                static_cast<utf8proc_ssize_t>(s.size() - i), &code);
    // A negative n is utf8proc's error code for a malformed or cut-off sequence. cp is then left
    // untouched, so callers must test the length before using it.
    if (n <= 0 || code < 0) return 0;
    cp = static_cast<char32_t>(code);
    return static_cast<size_t>(n);
}

bool is_unicode_letter(char32_t cp) {
    const utf8proc_category_t cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    // The range test relies on utf8proc numbering the letter categories LU, LL, LT, LM and LO
    // consecutively.
    return cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO;
}

bool is_unicode_name_part(char32_t cp) {
    const utf8proc_category_t cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    // Three runs of neighbouring categories: letters, marks, then numbers, which take in
    // letter-like and other numerals besides decimal digits. "_" and "." fall in none of them.
    return (cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO) ||
           (cat >= UTF8PROC_CATEGORY_MN && cat <= UTF8PROC_CATEGORY_ME) ||
           (cat >= UTF8PROC_CATEGORY_ND && cat <= UTF8PROC_CATEGORY_NO);
}

std::string unicode_lower(std::string_view s) { return map_case(s, ascii_lower, utf8proc_tolower); }

std::string unicode_upper(std::string_view s) { return map_case(s, ascii_upper, utf8proc_toupper); }

int compare_case_blind(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x < 0x80 && y < 0x80) {  // the common case, byte by byte
            const char lx = ascii_lower(static_cast<char>(x)), ly = ascii_lower(static_cast<char>(y));
            if (lx != ly) return static_cast<unsigned char>(lx) < static_cast<unsigned char>(ly) ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        // Reached when at least one side is not ASCII. The two indexes advance separately, since
        // equal keys may span different byte counts: "k" takes one byte and the Kelvin sign three,
        // yet both give key 0x6B.
        const char32_t kx = order_key(a, i), ky = order_key(b, j);
        if (kx != ky) return kx < ky ? -1 : 1;
    }
    // All shared characters were equal, so the text that ran out first sorts first: "ab" against
    // "ABC" gives -1.
    const bool a_done = i >= a.size(), b_done = j >= b.size();
    if (a_done && b_done) return 0;
    return a_done ? -1 : 1;
}

uint64_t hash_case_blind(std::string_view s) {
    uint64_t f = 1469598103934665603ULL;
    auto feed = [&f](unsigned char c) { f = (f ^ c) * 1099511628211ULL; };
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            feed(static_cast<unsigned char>(ascii_lower(static_cast<char>(c))));
            ++i;
            continue;
        }
        const char32_t key = order_key(s, i);
        if (key >= 0x110000) {
            feed(0xFF);  // no UTF-8 byte: a stray byte never hashes as a character's encoding
            feed(static_cast<unsigned char>(key - 0x110000));
            continue;
        }
        // The lower-cased key is hashed as UTF-8, so a character whose lower case is ASCII feeds
        // the same byte as the shortcut above: the Kelvin sign feeds 0x6B, just like "K".
        utf8proc_uint8_t buf[4];
        const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(key), buf);
        for (utf8proc_ssize_t k = 0; k < n; ++k) feed(buf[k]);
    }
    return f;
}

std::u32string case_blind_keys(std::string_view s) {
    std::u32string keys;
    keys.reserve(s.size());
    for (size_t i = 0; i < s.size();) keys.push_back(order_key(s, i));
    return keys;
}

std::string unicode_proper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // True while the next letter would open a word. Marks leave it alone, so an accent does not
    // split a word, but digits and punctuation set it again: "o'neil 2nd" becomes "O'Neil 2Nd".
    bool start = true;
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const size_t len = utf8_decode(s, i, cp);
        if (len == 0) {
            out += s[i++];
            start = true;
            continue;
        }
        const auto code = static_cast<utf8proc_int32_t>(cp);
        const utf8proc_category_t cat = utf8proc_category(code);
        const bool letter = cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO;
        const bool mark = cat >= UTF8PROC_CATEGORY_MN && cat <= UTF8PROC_CATEGORY_ME;
        utf8proc_int32_t mapped = code;
        if (letter) {
            // Title case differs from upper case for digraph letters: U+01C6 becomes U+01C5 here,
            // not U+01C4.
            mapped = start ? utf8proc_totitle(code) : utf8proc_tolower(code);
            start = false;
        } else if (!mark) {
            start = true;
        }
        if (mapped == code) {
            out.append(s.substr(i, len));
        } else {
            utf8proc_uint8_t buf[4];
            const utf8proc_ssize_t n = utf8proc_encode_char(mapped, buf);
            out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        }
        i += len;
    }
    return out;
}

}  // namespace kestova::compute::internal

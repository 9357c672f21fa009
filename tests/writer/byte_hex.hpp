// Bytes as upper-case hexadecimal pairs separated by spaces ("F0 9F 98 80"), for expectations
// on the exact UTF-8 of a text.
#pragma once

#include <string>

namespace kestova::writer::test {

inline std::string hex_of(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        if (!out.empty()) out += ' ';
        out += kHex[static_cast<unsigned char>(c) >> 4];
        out += kHex[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

}  // namespace kestova::writer::test

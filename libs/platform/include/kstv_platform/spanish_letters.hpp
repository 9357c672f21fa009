// The accented letters of Spanish as the assistant's matchers fold them to ASCII.
#pragma once

namespace kstv::platform {

// For the second byte of a two-byte UTF-8 sequence that begins with 0xC3: the plain lower-case
// letter of á é í ó ú ñ ü (either case), or 0 when the byte is not one of them.
inline char fold_spanish_letter(unsigned char second) {
    switch (second) {
        case 0x81: case 0xA1: return 'a';
        case 0x89: case 0xA9: return 'e';
        case 0x8D: case 0xAD: return 'i';
        case 0x91: case 0xB1: return 'n';
        case 0x93: case 0xB3: return 'o';
        case 0x9A: case 0xBA: case 0x9C: case 0xBC: return 'u';
        default: return 0;
    }
}

}  // namespace kstv::platform

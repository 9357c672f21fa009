/*
 * Wraps the crypto library's one-call SHA-256 and spells its 32 raw bytes as text.
 */
#include "digest.hpp"

#include <new>
#include <stdexcept>

#include "kstv_crypto.h"

namespace kestova::calc {

Digest digest_sha256(const void* data, size_t length) {
    static const uint8_t kNothing = 0;
    if (data == nullptr && length != 0) throw std::invalid_argument("digest_sha256: no data");
    Digest out{};
    // A zero length passes the static byte's address, so the library gets a non-null pointer even
    // for empty input.
    if (kstv_crypto_sha256(length == 0 ? &kNothing : data, length, out.data()) != KSTV_CRYPTO_OK) throw std::bad_alloc();
    return out;
}

std::string digest_to_hex(const Digest& digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (const uint8_t byte : digest) {
        // Byte 0xA7 gives "a" from the shift and "7" from the mask.
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

}  // namespace kestova::calc

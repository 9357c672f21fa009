/*
 * Hashes a byte range in one OpenSSL call and spells the 32 digest bytes as text.
 */
#include "sha256_hex.hpp"

#include <openssl/evp.h>

#include <new>

namespace kestova::app {

std::string sha256_hex(const void* data, std::size_t length) {
    // Gives an empty range a valid address, so `data` may be null when `length` is 0.
    static const unsigned char kNothing = 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(length == 0 ? &kNothing : data, length, digest, &size, EVP_sha256(), nullptr) != 1 || size != 32)
        throw std::bad_alloc();
    static const char kHex[] = "0123456789abcdef";
    std::string out(64, '0');
    for (unsigned int i = 0; i < size; ++i) {
        // High four bits first: byte 0xA7 at index 3 puts 'a' at position 6 and '7' at 7.
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace kestova::app

/*
 * Writes a file's 32-byte digest as hex text, high half of each byte first, so 0x3f becomes "3f".
 */
#include "file_hash.hpp"

#include "kstv_crypto.h"

namespace kestova::models {

std::string sha256_file_hex(const std::string& path) {
    uint8_t digest[32];
    if (kstv_crypto_sha256_file(path.c_str(), digest) != KSTV_CRYPTO_OK) return {};
    std::string hex;
    for (uint8_t byte : digest) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
    }
    return hex;
}

}  // namespace kestova::models

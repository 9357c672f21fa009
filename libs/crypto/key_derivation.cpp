/*
 * Supplies the random bytes, the password-derived key and the memory wiping that the encryption
 * code relies on, all through OpenSSL.
 */
#include "key_derivation.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>

namespace kestova::crypto::internal {

void secure_wipe(void* buffer, std::size_t count) {
    if (buffer != nullptr && count > 0) OPENSSL_cleanse(buffer, count);
}

bool random_bytes(uint8_t* buffer, std::size_t count) {
    // RAND_bytes takes an int count, so a larger request is refused rather than cut short.
    if (count > static_cast<std::size_t>(INT_MAX)) return false;
    return RAND_bytes(buffer, static_cast<int>(count)) == 1;
}

bool derive_key(const char* password, const uint8_t* salt, std::size_t salt_len, uint8_t* key) {
    // The length ends at the first zero byte, so nothing after it affects the key.
    const std::size_t password_len = std::strlen(password);
    // The derivation takes int lengths; a password that long cannot come from a caller anyway.
    if (password_len > static_cast<std::size_t>(INT_MAX) || salt_len > static_cast<std::size_t>(INT_MAX))
        return false;
    return PKCS5_PBKDF2_HMAC(password, static_cast<int>(password_len), salt, static_cast<int>(salt_len),
                             kIterations, EVP_sha256(), static_cast<int>(kKeySize), key) == 1;
}

}  // namespace kestova::crypto::internal

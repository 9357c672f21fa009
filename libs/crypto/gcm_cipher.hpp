// AES-256-GCM over a whole buffer, fed to the cipher in chunks that fit its int lengths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestova::crypto::internal {

enum class GcmOutcome {
    ok,
    failed,       // the cipher failed or produced a different byte count
    auth_failed,  // decryption only: the tag does not match
};

// The cipher takes int lengths while a blob may hold up to 4 GiB: buffers go in chunks.
constexpr std::size_t kCipherChunk = std::size_t{1} << 30;

// Encrypts len bytes of in into out (len bytes) under the 32-byte key and 12-byte nonce, with no
// associated data, and writes the 16-byte tag.
GcmOutcome gcm_encrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, std::size_t len,
                       uint8_t* out, uint8_t* tag, std::size_t chunk = kCipherChunk);

// Decrypts len bytes of in into out and checks the tag. On any outcome but ok, out may hold
// partial plain text: the caller wipes it.
GcmOutcome gcm_decrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, std::size_t len,
                       const uint8_t* tag, uint8_t* out, std::size_t chunk = kCipherChunk);

}  // namespace kestova::crypto::internal

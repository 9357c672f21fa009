// The exported C functions of kstv_crypto.
#include <cstdlib>
#include <cstring>

#include "gcm_cipher.hpp"
#include "key_derivation.hpp"
#include "kstv_crypto.h"
#include "output_buffer.hpp"

using namespace kestova::crypto::internal;

namespace {

constexpr std::size_t kHeader = KSTV_CRYPTO_HEADER_SIZE;
// Container layout: magic in bytes 0 to 7, salt in 8 to 23, nonce in 24 to 35, tag in 36 to 51,
// and the cipher text from byte 52 on.
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kSaltAt = 8;
constexpr std::size_t kNonceAt = 24;
constexpr std::size_t kTagAt = 36;
constexpr std::size_t kMaxCipher = 0xFFFFFFFFu;

static_assert(sizeof(kstv_crypto_container) == kHeader);
// Ties the offsets to the sizes, so changing one field's size without moving the next stops the
// build.
static_assert(kSaltAt + kSaltSize == kNonceAt && kNonceAt + kNonceSize == kTagAt && kTagAt + kTagSize == kHeader);

// Called before the argument checks, so a caller finds null and 0 after any failure.
void clear_outputs(void** out, std::size_t* out_len) {
    if (out != nullptr) *out = nullptr;
    if (out_len != nullptr) *out_len = 0;
}

bool usable_password(const char* password) { return password != nullptr && password[0] != '\0'; }

}  // namespace

KSTV_API kstv_crypto_status kstv_crypto_encrypt(const void* plain, size_t plain_len, const char* password,
                                                void** out_blob, size_t* out_len) {
    clear_outputs(out_blob, out_len);
    if (out_blob == nullptr || out_len == nullptr || !usable_password(password)) return KSTV_CRYPTO_INVALID_ARGUMENT;
    // Null input is accepted with length 0; the blob then consists of the header alone.
    if ((plain == nullptr && plain_len != 0) || plain_len > KSTV_CRYPTO_MAX_PLAIN) return KSTV_CRYPTO_INVALID_ARGUMENT;

    KeyBuffer key;
    uint8_t salt[kSaltSize];
    uint8_t nonce[kNonceSize];
    // Salt and nonce are drawn anew on each call, which GCM depends on: a nonce must not repeat
    // under one key. The same input encrypted twice therefore gives different blobs.
    if (!random_bytes(salt, sizeof salt) || !random_bytes(nonce, sizeof nonce)) return KSTV_CRYPTO_FAILURE;
    if (!derive_key(password, salt, sizeof salt, key.data())) return KSTV_CRYPTO_FAILURE;

    // Ten plain bytes need 62, as GCM adds no padding.
    OutputBuffer blob(plain_len + kHeader, false);
    if (blob.data() == nullptr) return KSTV_CRYPTO_NO_MEMORY;
    uint8_t* out = blob.data();
    std::memcpy(out, KSTV_CRYPTO_MAGIC, kMagicSize);
    std::memcpy(out + kSaltAt, salt, kSaltSize);
    std::memcpy(out + kNonceAt, nonce, kNonceSize);
    if (gcm_encrypt(key.data(), nonce, static_cast<const uint8_t*>(plain), plain_len, out + kHeader, out + kTagAt) !=
        GcmOutcome::ok)
        return KSTV_CRYPTO_FAILURE;
    // The caller receives the blob only once cipher text and tag are both written.
    blob.hand_out(out_blob, out_len);
    return KSTV_CRYPTO_OK;
}

KSTV_API kstv_crypto_status kstv_crypto_decrypt(const void* blob, size_t blob_len, const char* password,
                                                void** out_plain, size_t* out_len) {
    clear_outputs(out_plain, out_len);
    if (out_plain == nullptr || out_len == nullptr || !usable_password(password) || blob == nullptr)
        return KSTV_CRYPTO_INVALID_ARGUMENT;
    const auto* in = static_cast<const uint8_t*>(blob);
    // The length test must come first: memcmp reads eight bytes, and the subtraction would wrap
    // around for a blob shorter than the header.
    if (blob_len < kHeader || std::memcmp(in, KSTV_CRYPTO_MAGIC, kMagicSize) != 0 || blob_len - kHeader > kMaxCipher)
        return KSTV_CRYPTO_BAD_FORMAT;
    const std::size_t plain_len = blob_len - kHeader;

    KeyBuffer key;
    if (!derive_key(password, in + kSaltAt, kSaltSize, key.data())) return KSTV_CRYPTO_FAILURE;

    OutputBuffer plain(plain_len, true);
    if (plain.data() == nullptr) return KSTV_CRYPTO_NO_MEMORY;
    // Plain text is handed out only after the tag matched. A wrong password and altered data look
    // alike here, since both merely make the tag fail.
    switch (gcm_decrypt(key.data(), in + kNonceAt, in + kHeader, plain_len, in + kTagAt, plain.data())) {
        case GcmOutcome::ok:
            plain.hand_out(out_plain, out_len);
            return KSTV_CRYPTO_OK;
        case GcmOutcome::auth_failed:
            return KSTV_CRYPTO_AUTH_FAILED;
        case GcmOutcome::failed:
            break;
    }
    return KSTV_CRYPTO_FAILURE;
}

// Null is allowed, as std::free ignores it.
KSTV_API void kstv_crypto_free(void* buffer) { std::free(buffer); }

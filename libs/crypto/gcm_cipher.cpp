/*
 * Encrypts and decrypts whole buffers with AES-256-GCM through OpenSSL's EVP interface. Both
 * directions build a context with make_ctx, push the data through update_all in chunks, and then
 * finalise. Encryption reads the tag after finalising, while decryption sets the expected tag
 * before it, because finalising is what compares the two.
 */
#include "gcm_cipher.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "key_derivation.hpp"

namespace kestova::crypto::internal {
namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }  // also wipes the key schedule
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// The order matters: the cipher is chosen first, then the nonce length, and only then are key and
// nonce loaded, since the nonce is read at the length set by then.
Ctx make_ctx(bool encrypt, const uint8_t* key, const uint8_t* nonce) {
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return nullptr;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1)
        return nullptr;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1)
        return nullptr;
    if (EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key, nonce, encrypt ? 1 : 0) != 1) return nullptr;
    return ctx;
}

// Runs the whole buffer through the cipher; false unless every byte came out.
bool update_all(EVP_CIPHER_CTX* ctx, const uint8_t* in, std::size_t len, uint8_t* out, std::size_t chunk) {
    // A chunk of 0 would keep the loop from advancing, and one above the limit might not fit an
    // int. With len 10 and chunk 4 the parts are 4, 4 and 2.
    if (chunk == 0 || chunk > kCipherChunk) chunk = kCipherChunk;
    std::size_t done = 0;
    while (done < len) {
        const std::size_t part = len - done < chunk ? len - done : chunk;
        int written = 0;
        if (EVP_CipherUpdate(ctx, out + done, &written, in + done, static_cast<int>(part)) != 1) return false;
        // GCM gives out as many bytes as it takes in, so any other count is a failure.
        if (written < 0 || static_cast<std::size_t>(written) != part) return false;
        done += part;
    }
    return true;
}

}  // namespace

GcmOutcome gcm_encrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, std::size_t len,
                       uint8_t* out, uint8_t* tag, std::size_t chunk) {
    const Ctx ctx = make_ctx(true, key, nonce);
    if (!ctx || !update_all(ctx.get(), in, len, out, chunk)) return GcmOutcome::failed;
    uint8_t tail[16];
    int written = 0;
    // Nothing is held back for the final step in this mode, so tail should stay unused.
    if (EVP_CipherFinal_ex(ctx.get(), tail, &written) != 1 || written != 0) return GcmOutcome::failed;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1)
        return GcmOutcome::failed;
    return GcmOutcome::ok;
}

GcmOutcome gcm_decrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, std::size_t len,
                       const uint8_t* tag, uint8_t* out, std::size_t chunk) {
    const Ctx ctx = make_ctx(false, key, nonce);
    if (!ctx || !update_all(ctx.get(), in, len, out, chunk)) return GcmOutcome::failed;
    uint8_t expected[kTagSize];
    std::copy(tag, tag + kTagSize, expected);  // the control call takes a non-const pointer
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), expected) != 1)
        return GcmOutcome::failed;
    uint8_t tail[16];
    int written = 0;
    // A failure here means the tag did not match, although out has already been filled by then.
    if (EVP_CipherFinal_ex(ctx.get(), tail, &written) != 1) return GcmOutcome::auth_failed;
    return written == 0 ? GcmOutcome::ok : GcmOutcome::failed;
}

}  // namespace kestova::crypto::internal

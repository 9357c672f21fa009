// The cipher feeds large buffers in chunks; small chunks must give the one-call result.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gcm_cipher.hpp"

using namespace kestova::crypto::internal;

// Encrypts 1000 patterned bytes in one call without a chunk argument, then repeats the work with
// explicit chunk sizes and demands the same ciphertext, the same tag and a clean round trip. The
// one-call result is the reference, so its tag is altered only after the loop, to see decryption
// refuse it.
TEST(GcmChunks, ChunkedEncryptionAndDecryptionMatchTheWholeBuffer) {
    std::vector<uint8_t> key(32), nonce(12), plain(1000);
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<uint8_t>(200 - i);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 31);

    std::vector<uint8_t> whole(plain.size()), whole_tag(16);
    ASSERT_EQ(gcm_encrypt(key.data(), nonce.data(), plain.data(), plain.size(), whole.data(), whole_tag.data()),
              GcmOutcome::ok);
    // 7 leaves a 6-byte rest and never lines up with the 16-byte AES block, 999 leaves one byte,
    // and 4096 exceeds the whole input.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{16}, size_t{999}, size_t{1000}, size_t{4096}}) {
        SCOPED_TRACE(chunk);
        std::vector<uint8_t> cipher(plain.size()), tag(16), back(plain.size());
        ASSERT_EQ(gcm_encrypt(key.data(), nonce.data(), plain.data(), plain.size(), cipher.data(), tag.data(), chunk),
                  GcmOutcome::ok);
        EXPECT_EQ(cipher, whole);
        EXPECT_EQ(tag, whole_tag);
        ASSERT_EQ(gcm_decrypt(key.data(), nonce.data(), cipher.data(), cipher.size(), tag.data(), back.data(), chunk),
                  GcmOutcome::ok);
        EXPECT_EQ(back, plain);
    }
    // Flips one bit of the tag while the ciphertext stays intact, so only the tag can cause the
    // failure.
    whole_tag[3] ^= 4;
    std::vector<uint8_t> back(plain.size());
    EXPECT_EQ(gcm_decrypt(key.data(), nonce.data(), whole.data(), whole.size(), whole_tag.data(), back.data(), 7),
              GcmOutcome::auth_failed);
}

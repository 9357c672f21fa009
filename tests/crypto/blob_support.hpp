// Small helpers shared by the crypto tests: owned blobs and hex text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_crypto.h"

namespace kstv::test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline std::string hex(const uint8_t* data, size_t len) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < len; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// The outcome of one call, with the buffer copied out and released.
struct CryptoResult {
    kstv_crypto_status status = -1;
    bool buffer_null = true;
    size_t length = 0;
    Bytes bytes;
};

// Copies the buffer out and releases it; on failure records what the outputs were left as.
inline CryptoResult take(kstv_crypto_status status, void* buffer, size_t length) {
    CryptoResult r;
    r.status = status;
    r.buffer_null = buffer == nullptr;
    r.length = length;
    if (status == KSTV_CRYPTO_OK && buffer != nullptr) {
        r.bytes.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
        kstv_crypto_free(buffer);
    }
    return r;
}

// Outputs start as non-null junk so the tests see them cleared.
inline void* junk() { return reinterpret_cast<void*>(uintptr_t{0x10}); }

inline CryptoResult encrypt(const Bytes& plain, const char* password) {
    void* out = junk();
    size_t len = 77;
    const kstv_crypto_status s =
        kstv_crypto_encrypt(plain.empty() ? nullptr : plain.data(), plain.size(), password, &out, &len);
    return take(s, out, len);
}

inline CryptoResult decrypt(const Bytes& blob, const char* password) {
    void* out = junk();
    size_t len = 77;
    const kstv_crypto_status s = kstv_crypto_decrypt(blob.data(), blob.size(), password, &out, &len);
    return take(s, out, len);
}

}  // namespace kstv::test

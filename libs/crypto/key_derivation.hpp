// Key material: random bytes, the password-derived key and wiping.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestova::crypto::internal {

constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;
constexpr int kIterations = 200000;

// Zeroes memory with stores the compiler may not remove.
void secure_wipe(void* buffer, std::size_t count);

// Fills the buffer from the system generator; false when it failed.
bool random_bytes(uint8_t* buffer, std::size_t count);

// PBKDF2-HMAC-SHA256 of the password bytes up to the terminator (no normalisation) over the
// salt, kIterations rounds, kKeySize bytes into key. False when no key was derived.
bool derive_key(const char* password, const uint8_t* salt, std::size_t salt_len, uint8_t* key);

// A key buffer that is zeroed when made and wiped whenever it goes out of scope.
class KeyBuffer {
public:
    KeyBuffer() { secure_wipe(bytes_.data(), bytes_.size()); }
    ~KeyBuffer() { secure_wipe(bytes_.data(), bytes_.size()); }
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;

    uint8_t* data() { return bytes_.data(); }

private:
    std::array<uint8_t, kKeySize> bytes_;
};

}  // namespace kestova::crypto::internal

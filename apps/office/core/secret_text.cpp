/*
 * Holds a password in one heap block of size_ + 1 bytes that a single object owns. Construction
 * sets up the secure heap first, then copies the text and ends it with NUL. Moving hands the block
 * over and leaves the source empty, so it is wiped and freed once.
 */
#include "secret_text.hpp"

#include <openssl/crypto.h>

#include <cstring>
#include <utility>

namespace kestova::shell {

namespace {

// Passwords are at most 255 bytes and few are held at once: a small locked arena suffices.
constexpr std::size_t kSecureHeapBytes = 64 * 1024;
constexpr int kSecureHeapMinimum = 64;

}  // namespace

bool secure_heap_ready() {
    static const bool ready = CRYPTO_secure_malloc_init(kSecureHeapBytes, kSecureHeapMinimum) == 1;
    return ready;
}

SecretText::SecretText(std::string_view text) {
    secure_heap_ready();
    data_ = static_cast<char*>(OPENSSL_secure_malloc(text.size() + 1));
    // When the allocation fails the object stays empty, so size() is 0 and c_str() gives "".
    if (data_ == nullptr) return;
    std::memcpy(data_, text.data(), text.size());
    data_[text.size()] = '\0';
    size_ = text.size();
}

SecretText::~SecretText() {
    if (data_ != nullptr) OPENSSL_secure_clear_free(data_, size_ + 1);
}

SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) OPENSSL_secure_clear_free(data_, size_ + 1);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool SecretText::same_as(const SecretText& other) const {
    // The size test for 0 keeps null pointers out of the comparison.
    return size_ == other.size_ && (size_ == 0 || CRYPTO_memcmp(data_, other.data_, size_) == 0);
}

std::size_t SecretText::characters() const {
    std::size_t n = 0;
    // Skips UTF-8 continuation bytes (10xxxxxx): C3 A9 counts as 1.
    for (std::size_t i = 0; i < size_; ++i)
        if ((static_cast<unsigned char>(data_[i]) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace kestova::shell

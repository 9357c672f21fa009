// A password kept in OpenSSL's secure heap: memory locked against swapping, left out of core
// dumps and wiped when released. It lives only as long as the flow (or the open document) that
// needs it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestova::shell {

class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text);
    ~SecretText();
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    // NUL-terminated; "" when empty.
    const char* c_str() const { return data_ != nullptr ? data_ : ""; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Compared in constant time.
    bool same_as(const SecretText& other) const;
    // Characters, counting each UTF-8 sequence once.
    std::size_t characters() const;

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// True when the secure heap could be set up (otherwise the texts live in ordinary memory, still
// wiped when released).
bool secure_heap_ready();

}  // namespace kestova::shell

// SHA-256 of a byte range as 64 lower-case hexadecimal digits (OpenSSL's EVP digest), for the
// document fingerprints and signatures of the programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestova::app {

// The digest of `length` bytes at `data` (any length, 0 included). Throws std::bad_alloc when
// the digest cannot be computed (no memory for its context).
std::string sha256_hex(const void* data, std::size_t length);
inline std::string sha256_hex(std::string_view bytes) { return sha256_hex(bytes.data(), bytes.size()); }

}  // namespace kestova::app

// The document digest behind the signature dialog: SHA-256 of a byte buffer and its hexadecimal
// form. The digest is computed by the crypto library (OpenSSL's EVP interface underneath).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kestova::calc {

using Digest = std::array<uint8_t, 32>;

// The FIPS 180-4 SHA-256 of `length` bytes at `data` (null allowed when length is 0), in one call;
// the input is neither copied nor changed. Throws std::bad_alloc when the digest cannot be set up.
Digest digest_sha256(const void* data, size_t length);

// 64 lower-case hexadecimal digits, two per byte, high nibble first.
std::string digest_to_hex(const Digest& digest);

}  // namespace kestova::calc

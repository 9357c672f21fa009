// SHA-256 of a whole file, streamed.
#pragma once

#include <string>

namespace kestova::models {

// 64 lower-case hex digits of the file's SHA-256 (kstv_crypto_sha256_file);
// "" when the file cannot be read or hashed.
std::string sha256_file_hex(const std::string& path);

}  // namespace kestova::models

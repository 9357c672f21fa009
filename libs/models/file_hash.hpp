// SHA-256 of a whole file, streamed.
#pragma once

#include <string>

namespace kestova::models {

// 64 lower-case hex digits of the file's SHA-256, read in blocks of 1 MiB through one buffer;
// "" when the file cannot be read or hashed.
std::string sha256_file_hex(const std::string& path);

}  // namespace kestova::models

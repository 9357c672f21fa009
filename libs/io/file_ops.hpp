// Whole-file reads, folder creation and the atomic replace behind every save.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outcome.hpp"

namespace kestova::io {

bool file_exists(const char* path);

Outcome make_directories(const char* path);

// Byte-buffer convention: `io_len` is the capacity on entry and receives the size.
Outcome read_file(const char* path, uint8_t* buffer, std::size_t* io_len);

// Temporary sibling (unique, exclusive, no links), fsync, rename(2), fsync of the folder.
Outcome write_atomic(const char* path, const void* data, std::size_t length);

}  // namespace kestova::io

// Zip reading and writing over libzip, addressed by handle values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outcome.hpp"

namespace kestova::io {

constexpr uint64_t kMaxEntrySize = 536870912;  // 512 MiB

Outcome reader_open(const char* path, uint64_t& handle);
void reader_close(uint64_t handle);
int64_t reader_entry_size(uint64_t handle, const char* name);
Outcome reader_read_entry(uint64_t handle, const char* name, uint8_t* buffer, std::size_t* io_len);

Outcome writer_create(const char* path, uint64_t& handle);
Outcome writer_add_entry(uint64_t handle, const char* name, const void* data, std::size_t length, int32_t level);
// An entry handed over in pieces: begun, written any number of times, ended.
Outcome writer_begin_entry(uint64_t handle, const char* name, int32_t level);
Outcome writer_write_entry(uint64_t handle, const void* data, std::size_t length);
Outcome writer_end_entry(uint64_t handle);
Outcome writer_close(uint64_t handle);

}  // namespace kestova::io

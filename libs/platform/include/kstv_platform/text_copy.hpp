// Copying text into a caller's buffer: the truncating way of the assistant libraries, and the
// bytes way of the document libraries.
#pragma once

#include <cstddef>
#include <string_view>

namespace kstv::platform {

// Copies at most `capacity` - 1 bytes of `text`, cut at a UTF-8 character boundary, and a
// terminating zero. A null buffer or a zero capacity copies nothing.
void copy_truncated(std::string_view text, char* buffer, std::size_t capacity);

// Bytes without a terminating zero: copied into `buffer` when `*io_len` (its capacity) holds
// them all, and the full length always written back to `*io_len`.
void copy_bytes_out(std::string_view bytes, void* buffer, std::size_t* io_len);

}  // namespace kstv::platform

/*
 * Copies text into caller-owned buffers, cut and zero-terminated or whole with its length.
 */
#include "kstv_platform/text_copy.hpp"

#include <cstring>

#include "kstv_platform/utf8.hpp"

namespace kstv::platform {

void copy_truncated(std::string_view text, char* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return;
    const std::size_t length = utf8_prefix_length(text, capacity - 1);
    if (length > 0) std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

void copy_bytes_out(std::string_view bytes, void* buffer, std::size_t* io_len) {
    // A null or short buffer gets nothing, so a caller can ask for the length first and call
    // again.
    if (buffer != nullptr && *io_len >= bytes.size() && !bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    *io_len = bytes.size();
}

}  // namespace kstv::platform

// Copying text into a caller's character buffer, the truncating way of the assistant libraries.
#pragma once

#include <cstddef>
#include <string_view>

namespace kstv::platform {

// Copies at most `capacity` - 1 bytes of `text`, cut at a UTF-8 character boundary, and a
// terminating zero. A null buffer or a zero capacity copies nothing.
void copy_truncated(std::string_view text, char* buffer, std::size_t capacity);

}  // namespace kstv::platform

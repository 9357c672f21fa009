// Typed items read from the clipboard the way every program needs them: the size, then the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestova::app {

// The clipboard item of `format` (a MIME type) into `out`; false, with `out` empty, when there is
// none, it is empty, larger than `limit` bytes, or the clipboard cannot be read.
bool read_clipboard_item(const char* format, std::vector<uint8_t>& out, size_t limit);

}  // namespace kestova::app

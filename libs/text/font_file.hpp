// Reading a font file whole, safely, whatever the path names.
#pragma once

#include <string>
#include <vector>

namespace kestova::text::internal {

// Reads the regular file at `path` into `bytes`. A FIFO, device or folder is refused at once
// (the open never blocks), as is a file over KSTV_TEXT_MAX_FONT_BYTES; the size comes from the
// open descriptor, never from a stream position. On failure returns false with `error` set.
bool read_font_file(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

}  // namespace kestova::text::internal

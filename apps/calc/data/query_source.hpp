// The source file of a data query and the editor's preview texts.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::calc {

// Get Data reads its source whole, up to 64 MB; larger files go through the streamed connection.
inline constexpr uint64_t kQuerySourceLimit = 67108864;

// Reads the regular file at the path as raw bytes, 65536 at a time, into `text`; false with
// `text` emptied when it cannot be opened, is not a regular file (a FIFO never blocks the read),
// fails to read or passes `limit` bytes. A file of exactly `limit` bytes is read.
bool read_source_file(const std::string& path, uint64_t limit, std::string& text);

// The text cut to n bytes before the UTF-8 character the cut would split, with "…" appended;
// texts of n bytes or fewer unchanged, a null text as empty.
std::string preview_text(const char* text, size_t n);

}  // namespace kestova::calc

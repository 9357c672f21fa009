// The streaming CSV reader: one buffer per call, rows parsed in place and handed to a callback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kstv_io.h"
#include "outcome.hpp"

namespace kestova::io {

// Buffer size in bytes for a caller's read_buffer_kb.
std::size_t csv_buffer_size(int32_t read_buffer_kb);

// `rows` receives the number of callback calls, also on failure. With skip_bom a UTF-8
// byte-order mark that opens the file is passed over before the first row.
Outcome csv_read_streaming(const char* path, char delimiter, int32_t read_buffer_kb, bool skip_bom,
                           kstv_csv_row_fn on_row, void* user, uint64_t& rows);

}  // namespace kestova::io

// Filling the kstv_error record of the C interfaces.
#pragma once

#include <string_view>

#include "kstv_common.h"

namespace kstv::platform {

// Writes code and message (cut to 255 bytes at a UTF-8 character boundary, NUL-terminated)
// into `error` when it is not null; bytes after the NUL are left as they were. Returns code.
int32_t set_error(kstv_error* error, int32_t code, std::string_view message);

// Writes success: code 0 and an empty message (only the first byte). Returns 0.
int32_t set_ok(kstv_error* error);

}  // namespace kstv::platform

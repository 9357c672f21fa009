/*
 * Fills an optional error record and returns the code, so a caller can report and return in one
 * statement.
 */
#include "kstv_platform/error.hpp"

#include <cstring>

#include "kstv_platform/utf8.hpp"

namespace kstv::platform {

int32_t set_error(kstv_error* error, int32_t code, std::string_view message) {
    if (error == nullptr) return code;
    error->code = code;
    // One byte is held back for the NUL, so n is always a valid index.
    const std::size_t n = utf8_prefix_length(message, sizeof(error->message) - 1);
    std::memcpy(error->message, message.data(), n);
    error->message[n] = '\0';
    return code;
}

int32_t set_ok(kstv_error* error) {
    if (error != nullptr) {
        error->code = KSTV_OK;
        error->message[0] = '\0';
    }
    return KSTV_OK;
}

}  // namespace kstv::platform

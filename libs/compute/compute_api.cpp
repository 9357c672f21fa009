// The C interface of kstv_compute: checks arguments, converts and calls the internals.
#include <cstring>

#include "engine.hpp"
#include "formatting.hpp"
#include "kstv_compute.h"

namespace ci = kestova::compute::internal;

// The two converting calls refuse null for the pointers they need and turn any exception into
// KSTV_ERR_FAILURE, so none crosses the C boundary.
KSTV_API int32_t kstv_compute_abi_version(void) { return 5; }

KSTV_API kstv_result kstv_compute_parse_ref(const char* text, int32_t* out_col, int32_t* out_row) {
    if (!text || !out_col || !out_row) return KSTV_ERR_INVALID_ARG;
    try {
        int32_t col = 0, row = 0;
        if (!ci::parse_cell_ref(text, col, row)) return KSTV_ERR_INVALID_ARG;
        *out_col = col;
        *out_row = row;
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

KSTV_API int32_t kstv_format_date(double serial, const char* format, char* buf, size_t* len) {
    if (!len) return KSTV_ERR_INVALID_ARG;
    try {
        const std::string text = ci::format_date_time(serial, format ? format : "");
        // On entry *len is the capacity of buf, terminator included. On return it is the length
        // without the terminator when the text was copied, else the size to allocate; both return
        // KSTV_OK. For "2024" a capacity of 4 copies nothing and sets 5.
        if (buf && *len >= text.size() + 1) {
            std::memcpy(buf, text.c_str(), text.size() + 1);
            *len = text.size();
        } else {
            *len = text.size() + 1;
        }
        return KSTV_OK;
    } catch (...) {
        return KSTV_ERR_FAILURE;
    }
}

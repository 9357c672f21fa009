#include "app_shell/clipboard_items.hpp"

#include "kstv_ui.h"

namespace kestova::app {

bool read_clipboard_item(const char* format, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    // The content may change between the size and the copy: then asked again, a few times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        size_t length = 0;
        if (kstv_ui_clipboard_get_data(format, nullptr, 0, &length) != KSTV_OK || length == 0 || length > limit)
            return false;
        out.resize(length);
        size_t got = 0;
        const kstv_result r = kstv_ui_clipboard_get_data(format, out.data(), out.size(), &got);
        if (r == KSTV_OK && got == length) return true;
        if (r != KSTV_ERR_INVALID_ARG) break;
    }
    out.clear();
    return false;
}

}  // namespace kestova::app

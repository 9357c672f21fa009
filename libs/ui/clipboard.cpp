// Clipboard text over SDL's clipboard, starting SDL video when no window has yet.
#include <SDL.h>

#include <cstring>
#include <string>

#include "kstv_platform/utf8.hpp"
#include "guarded.hpp"
#include "kstv_ui.h"
#include "ui_events.hpp"
#include "utf_text.hpp"

using namespace kestova::ui::internal;

KSTV_API kstv_result kstv_ui_clipboard_get_text(char* out, int32_t capacity, int32_t* length) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        if (length != nullptr) *length = 0;
        if (!ensure_video()) return KSTV_ERR_FAILURE;
        std::string text;
        if (SDL_HasClipboardText() == SDL_TRUE) {
            char* raw = SDL_GetClipboardText();
            if (raw != nullptr) {
                // Other programs may put anything there.
                text = sanitize_utf8(raw);
                SDL_free(raw);
            }
        }
        if (length != nullptr) *length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
        if (out == nullptr) return KSTV_OK;
        if (capacity <= 0) return KSTV_ERR_INVALID_ARG;
        // Cut at a character boundary, never inside one.
        const std::size_t n = kstv::platform::utf8_prefix_length(text, static_cast<std::size_t>(capacity) - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_ui_clipboard_set_text(const char* text, int32_t length) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        if (text == nullptr) return KSTV_ERR_INVALID_ARG;
        if (!ensure_video()) return KSTV_ERR_FAILURE;
        const std::string_view view = length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(length));
        const std::string clean = sanitize_utf8(view);
        return SDL_SetClipboardText(clean.c_str()) == 0 ? KSTV_OK : KSTV_ERR_FAILURE;
    });
}

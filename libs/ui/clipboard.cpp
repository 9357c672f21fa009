// The clipboard. Under the X11 driver, once a window exists, text and typed items alike go through
// the X selection (x11_clipboard.cpp). Otherwise over SDL's clipboard, which carries text only:
// the text goes there, typed items of other formats stay in a store of this process and are
// dropped once the system text changes under them. SDL video is started when no window has
// started it yet.
#include "clipboard.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "guarded.hpp"
#include "kstv_platform/utf8.hpp"
#include "ui_events.hpp"
#include "utf_text.hpp"
#include "x11_clipboard.hpp"

namespace kestova::ui::internal {

namespace {

using Item = ClipboardItem;

struct Store {
    std::mutex lock;
    std::vector<Item> items;
    // The system text when the items were put: once it differs, another program has copied
    // something and the items no longer belong to the clipboard's content.
    std::string text_then;
    bool own = false;  // the content was put by this program
};

Store& store() {
    static Store* s = new Store();
    return *s;
}

// The system clipboard's text, invalid UTF-8 from other programs replaced by U+FFFD; "" when
// there is none. False when the clipboard cannot be reached.
bool system_text(std::string& out) {
    out.clear();
    if (!ensure_video()) return false;
    if (SDL_HasClipboardText() != SDL_TRUE) return true;
    char* raw = SDL_GetClipboardText();
    if (raw != nullptr) {
        out = sanitize_utf8(raw);
        SDL_free(raw);
    }
    return true;
}

bool is_text_format(const char* format) { return std::strcmp(format, KSTV_UI_CLIPBOARD_TEXT) == 0; }

// The records as owned items and the text item apart; false for a bad record.
bool copy_items(const kstv_ui_clipboard_item* items, int32_t count, std::vector<Item>& out,
                std::optional<std::string>& text) {
    if (count < 0 || (items == nullptr && count > 0)) return false;
    for (int32_t i = 0; i < count; ++i) {
        const kstv_ui_clipboard_item& it = items[i];
        if (it.format == nullptr || it.format[0] == '\0' || (it.data == nullptr && it.length > 0)) return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const kstv_ui_clipboard_item& it = items[i];
        const auto* bytes = static_cast<const uint8_t*>(it.data);
        if (is_text_format(it.format)) {
            text = std::string(reinterpret_cast<const char*>(bytes), it.length);
            continue;
        }
        std::erase_if(out, [&](const Item& kept) { return kept.format == it.format; });
        out.push_back({it.format, std::vector<uint8_t>(bytes, bytes + it.length)});
    }
    return true;
}

// Copies bytes out by the clipboard's rules: the size always, the bytes only when they fit.
kstv_result hand_out(const void* data, std::size_t size, void* out, std::size_t capacity, std::size_t* length) {
    *length = size;
    if (out == nullptr) return KSTV_OK;
    if (capacity < size) return KSTV_ERR_INVALID_ARG;
    if (size > 0) std::memcpy(out, data, size);
    return KSTV_OK;
}

// The selection's content from the records: a text item cleaned of invalid UTF-8, and without
// one the text this program has on the clipboard, if any.
kstv_result put_x11(const kstv_ui_clipboard_item* items, int32_t count) {
    std::vector<Item> copied;
    std::optional<std::string> text;
    if (!copy_items(items, count, copied, text)) return KSTV_ERR_INVALID_ARG;
    ClipboardContent content;
    if (text) content.text = sanitize_utf8(*text);
    else if (const ClipboardContent* own = x11_clipboard_owned()) content.text = own->text;
    for (Item& it : copied) content.items.push_back({std::move(it.format), std::move(it.bytes)});
    return x11_clipboard_put(std::move(content));
}

}  // namespace

kstv_result replace_clipboard(const kstv_ui_clipboard_item* items, int32_t count, bool foreign) {
    std::vector<Item> copied;
    std::optional<std::string> text;
    if (!copy_items(items, count, copied, text)) return KSTV_ERR_INVALID_ARG;
    if (!ensure_video()) return KSTV_ERR_FAILURE;
    if (foreign) {
        if (SDL_SetClipboardText(text.value_or("").c_str()) != 0) return KSTV_ERR_FAILURE;
    } else if (text.has_value()) {
        if (SDL_SetClipboardText(sanitize_utf8(*text).c_str()) != 0) return KSTV_ERR_FAILURE;
    }
    std::string now;
    if (!system_text(now)) return KSTV_ERR_FAILURE;
    Store& s = store();
    std::lock_guard guard(s.lock);
    s.items = std::move(copied);
    s.text_then = std::move(now);
    s.own = !foreign;
    return KSTV_OK;
}

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

KSTV_API kstv_result kstv_ui_clipboard_get_text(char* out, int32_t capacity, int32_t* length) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        if (length != nullptr) *length = 0;
        std::string text;
        if (x11_clipboard_active()) {
            std::vector<uint8_t> bytes;
            const kstv_result r = x11_clipboard_read(KSTV_UI_CLIPBOARD_TEXT, bytes, out == nullptr);
            if (r == KSTV_ERR_FAILURE) return r;
            text.assign(bytes.begin(), bytes.end());
        } else if (!system_text(text)) {
            return KSTV_ERR_FAILURE;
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
        if (x11_clipboard_active()) return x11_clipboard_put(ClipboardContent{clean, {}});
        if (SDL_SetClipboardText(clean.c_str()) != 0) return KSTV_ERR_FAILURE;
        std::string now;
        if (!system_text(now)) return KSTV_ERR_FAILURE;
        Store& s = store();
        std::lock_guard guard(s.lock);
        s.items.clear();
        s.text_then = std::move(now);
        s.own = true;
        return KSTV_OK;
    });
}

KSTV_API kstv_result kstv_ui_clipboard_set_data(const kstv_ui_clipboard_item* items, int32_t count) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&] {
        if (x11_clipboard_active()) return put_x11(items, count);
        return replace_clipboard(items, count, false);
    });
}

KSTV_API kstv_result kstv_ui_clipboard_get_data(const char* format, void* out, size_t capacity, size_t* length) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&]() -> kstv_result {
        if (format == nullptr || format[0] == '\0' || length == nullptr) return KSTV_ERR_INVALID_ARG;
        *length = 0;
        if (x11_clipboard_active()) {
            std::vector<uint8_t> bytes;
            const kstv_result r = x11_clipboard_read(format, bytes, out == nullptr);
            if (r != KSTV_OK) return r;
            if (bytes.empty() && is_text_format(format)) return KSTV_ERR_NOT_FOUND;
            return hand_out(bytes.data(), bytes.size(), out, capacity, length);
        }
        std::string text;
        if (!system_text(text)) return KSTV_ERR_FAILURE;
        if (is_text_format(format)) {
            if (text.empty()) return KSTV_ERR_NOT_FOUND;
            return hand_out(text.data(), text.size(), out, capacity, length);
        }
        Store& s = store();
        std::lock_guard guard(s.lock);
        if (text != s.text_then) s.items.clear();
        for (const Item& it : s.items)
            if (it.format == format) return hand_out(it.bytes.data(), it.bytes.size(), out, capacity, length);
        return KSTV_ERR_NOT_FOUND;
    });
}

KSTV_API int32_t kstv_ui_clipboard_is_own(void) {
    return guarded<int32_t>(0, []() -> int32_t {
        if (x11_clipboard_active()) return x11_clipboard_owned() != nullptr ? 1 : 0;
        std::string text;
        if (!system_text(text)) return 0;
        Store& s = store();
        std::lock_guard guard(s.lock);
        return s.own && text == s.text_then ? 1 : 0;
    });
}

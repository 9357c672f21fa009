// A caller's message buffer: text cut to its capacity and NUL-terminated.
#pragma once

#include <cstddef>
#include <string_view>

#include "kstv_platform/utf8.hpp"

namespace kestova::local {

struct MessageBuffer {
    char* text = nullptr;
    size_t capacity = 0;

    void write(std::string_view message) const { kstv::platform::copy_text_cut(text, capacity, message); }
    void clear() const { write({}); }
};

}  // namespace kestova::local

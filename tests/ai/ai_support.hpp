// Calling kstv_ai's text results the way callers do: ask for the size, then copy.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kstv_ai.h"

namespace kstv::test {

// n words "w" separated by single spaces.
inline std::string words(int n) {
    // words(3) gives "w w w"; zero or a negative n gives an empty text.
    std::string out;
    for (int i = 0; i < n; ++i) out += i == 0 ? "w" : " w";
    return out;
}

// The first call has no buffer, so it must fail and report the size with the terminator; the
// second reports the length without it, one less. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value.
inline std::string text_op(int32_t op, std::string_view text) {
    size_t size = 0;
    kstv_error err{};
    EXPECT_EQ(kstv_ai_text_op(op, text.data(), static_cast<int32_t>(text.size()), nullptr, &size, &err),
              KSTV_ERR_FAILURE);
    EXPECT_STREQ(err.message, "buffer too small");
    std::vector<char> out(size);
    size_t length = size;
    EXPECT_EQ(kstv_ai_text_op(op, text.data(), static_cast<int32_t>(text.size()), out.data(), &length, &err), KSTV_OK)
        << err.message;
    EXPECT_EQ(length + 1, size);
    return std::string(out.data(), length);
}

// Both pointers are passed on as they are, so tests can also try null for the message or the
// selection.
inline std::string chat(const char* message, const char* selection) {
    size_t size = 0;
    kstv_error err{};
    EXPECT_EQ(kstv_ai_chat(message, selection, nullptr, &size, &err), KSTV_ERR_FAILURE);
    std::vector<char> out(size);
    size_t length = size;
    EXPECT_EQ(kstv_ai_chat(message, selection, out.data(), &length, &err), KSTV_OK) << err.message;
    return std::string(out.data(), length);
}

}  // namespace kstv::test

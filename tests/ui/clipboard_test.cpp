// Clipboard text: round trips, cuts at character boundaries with the full length reported, size
// queries and invalid UTF-8.
#include <SDL.h>

#include <cstring>

#include "window_support.hpp"

namespace kstv::test {
namespace {

using Clipboard = WindowTest;

TEST_F(Clipboard, RoundTripsAndCutsAtCharacterBoundaries) {
    struct Case {
        const char* text;
        int32_t capacity;
        const char* copied;
        int32_t length;
    } cases[] = {
        {"h\xC3\xA9llo", 64, "h\xC3\xA9llo", 6},
        {"abcdef", 4, "abc", 6},
        {"a\xC3\xA9" "b", 3, "a", 4},
        {"a\xC3\xA9" "b", 4, "a\xC3\xA9", 4},
        {"\xE2\x82\xAC", 3, "", 3},
        {"x", 1, "", 1},
        {"", 8, "", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(kstv_ui_clipboard_set_text(c.text, -1), 0) << c.text;
        char out[64];
        std::memset(out, '#', sizeof(out));
        int32_t length = -1;
        ASSERT_EQ(kstv_ui_clipboard_get_text(out, c.capacity, &length), 0) << c.text;
        EXPECT_STREQ(out, c.copied) << c.text << " / " << c.capacity;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST_F(Clipboard, SizeQueriesLengthsAndBadArguments) {
    ASSERT_EQ(kstv_ui_clipboard_set_text("hello world", 5), 0);
    int32_t length = -1;
    EXPECT_EQ(kstv_ui_clipboard_get_text(nullptr, 0, &length), 0);
    EXPECT_EQ(length, 5);
    char out[4] = "zz";
    EXPECT_EQ(kstv_ui_clipboard_get_text(out, 0, &length), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(out, "zz");
    EXPECT_EQ(kstv_ui_clipboard_set_text(nullptr, 3), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_clipboard_get_text(nullptr, 0, nullptr), 0);
    // Length 0 empties the text.
    ASSERT_EQ(kstv_ui_clipboard_set_text("abc", 0), 0);
    EXPECT_EQ(kstv_ui_clipboard_get_text(nullptr, 0, &length), 0);
    EXPECT_EQ(length, 0);
}

TEST_F(Clipboard, InvalidUtf8BecomesReplacementCharacters) {
    // What another program might leave: a lone continuation byte, a truncated sequence, an
    // overlong form and a surrogate.
    SDL_SetClipboardText("a\x80" "b\xE2\x82" "c\xC0\xAF" "d\xED\xA0\x80");
    char out[64];
    int32_t length = 0;
    ASSERT_EQ(kstv_ui_clipboard_get_text(out, sizeof(out), &length), 0);
    EXPECT_STREQ(out,
                 "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD" "d\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(out)));
    ASSERT_EQ(kstv_ui_clipboard_set_text("x\xFFy", -1), 0);
    ASSERT_EQ(kstv_ui_clipboard_get_text(out, sizeof(out), &length), 0);
    EXPECT_STREQ(out, "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace kstv::test

// Clipboard text: round trips, cuts at character boundaries with the full length reported, size
// queries and invalid UTF-8; typed items beside the text, from this program and from others.
#include <SDL.h>

#include <cstring>
#include <string>
#include <utility>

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

// An item's bytes, asked for as callers do: the size first, then the copy.
std::pair<kstv_result, std::string> read_item(const char* format) {
    size_t length = 99;
    const kstv_result sized = kstv_ui_clipboard_get_data(format, nullptr, 0, &length);
    if (sized != KSTV_OK) {
        EXPECT_EQ(length, 0u) << format;
        return {sized, ""};
    }
    std::string bytes(length, '\0');
    size_t copied = 0;
    const kstv_result r = kstv_ui_clipboard_get_data(format, bytes.data(), bytes.size(), &copied);
    EXPECT_EQ(copied, length) << format;
    return {r, bytes};
}

std::string clipboard_text() {
    char out[256];
    EXPECT_EQ(kstv_ui_clipboard_get_text(out, sizeof out, nullptr), KSTV_OK);
    return out;
}

// An item over a string that outlives it.
kstv_ui_clipboard_item item(const char* format, const std::string& bytes) {
    return {format, bytes.data(), bytes.size()};
}

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);  // binary, NUL bytes included
const std::string kUris = "file:///tmp/a.png\r\nfile:///tmp/b%20c.png\r\n";

using Found = std::pair<kstv_result, std::string>;
const Found kAbsent{KSTV_ERR_NOT_FOUND, ""};

TEST_F(Clipboard, TypedItemsReadBackBesideTheText) {
    ASSERT_EQ(kstv_ui_clipboard_set_text("plain words", -1), KSTV_OK);
    const kstv_ui_clipboard_item items[] = {item("image/png", kPng), item("text/uri-list", kUris)};
    ASSERT_EQ(kstv_ui_clipboard_set_data(items, 2), KSTV_OK);
    EXPECT_EQ(read_item("image/png"), (Found{KSTV_OK, kPng}));
    EXPECT_EQ(read_item("text/uri-list"), (Found{KSTV_OK, kUris}));
    EXPECT_EQ(read_item("image/jpeg"), kAbsent);
    EXPECT_EQ(read_item("IMAGE/PNG"), kAbsent);  // formats are compared byte for byte
    // Without a text item the system text is left as it was.
    EXPECT_EQ(clipboard_text(), "plain words");
    EXPECT_EQ(read_item(KSTV_UI_CLIPBOARD_TEXT), (Found{KSTV_OK, "plain words"}));

    // One byte short: 2 with the size, nothing copied.
    std::string out(kPng.size() - 1, '#');
    size_t length = 0;
    EXPECT_EQ(kstv_ui_clipboard_get_data("image/png", out.data(), out.size(), &length), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(length, kPng.size());
    EXPECT_EQ(out, std::string(kPng.size() - 1, '#'));

    // Text put by this program clears the items.
    ASSERT_EQ(kstv_ui_clipboard_set_text("new text", -1), KSTV_OK);
    EXPECT_EQ(read_item("image/png"), kAbsent);
    EXPECT_EQ(read_item("text/uri-list"), kAbsent);
    EXPECT_EQ(clipboard_text(), "new text");
}

TEST_F(Clipboard, ATextItemReachesTheSystemText) {
    const std::string html = "<b>h\xC3\xA9llo</b>", invalid = "h\xC3\xA9llo\xFF";
    const kstv_ui_clipboard_item with_text[] = {item(KSTV_UI_CLIPBOARD_TEXT, invalid), item("text/html", html)};
    ASSERT_EQ(kstv_ui_clipboard_set_data(with_text, 2), KSTV_OK);
    EXPECT_EQ(clipboard_text(), "h\xC3\xA9llo\xEF\xBF\xBD");  // stored as set_text stores it
    EXPECT_EQ(read_item(KSTV_UI_CLIPBOARD_TEXT), (Found{KSTV_OK, "h\xC3\xA9llo\xEF\xBF\xBD"}));
    EXPECT_EQ(read_item("text/html"), (Found{KSTV_OK, html}));

    // New items replace the old ones; the last of a format given twice counts.
    const std::string first = "first";
    const kstv_ui_clipboard_item twice[] = {item("image/png", first), item("image/png", kPng)};
    ASSERT_EQ(kstv_ui_clipboard_set_data(twice, 2), KSTV_OK);
    EXPECT_EQ(read_item("image/png"), (Found{KSTV_OK, kPng}));
    EXPECT_EQ(read_item("text/html"), kAbsent);
    EXPECT_EQ(clipboard_text(), "h\xC3\xA9llo\xEF\xBF\xBD");

    // No items at all, and an empty item.
    ASSERT_EQ(kstv_ui_clipboard_set_data(nullptr, 0), KSTV_OK);
    EXPECT_EQ(read_item("image/png"), kAbsent);
    const kstv_ui_clipboard_item empty[] = {{"application/x-empty", nullptr, 0}};
    ASSERT_EQ(kstv_ui_clipboard_set_data(empty, 1), KSTV_OK);
    EXPECT_EQ(read_item("application/x-empty"), (Found{KSTV_OK, ""}));
}

TEST_F(Clipboard, BadItemsAndArgumentsChangeNothing) {
    const kstv_ui_clipboard_item kept[] = {item("image/png", kPng)};
    ASSERT_EQ(kstv_ui_clipboard_set_data(kept, 1), KSTV_OK);
    const std::string x = "x";
    const kstv_ui_clipboard_item null_format[] = {item("text/html", x), {nullptr, "x", 1}};
    const kstv_ui_clipboard_item empty_format[] = {{"", "x", 1}};
    const kstv_ui_clipboard_item null_data[] = {{"text/html", nullptr, 3}};
    const struct {
        const char* what;
        const kstv_ui_clipboard_item* items;
        int32_t count;
    } cases[] = {
        {"negative count", kept, -1},
        {"NULL items", nullptr, 1},
        {"NULL format after a good item", null_format, 2},
        {"empty format", empty_format, 1},
        {"NULL data with a length", null_data, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kstv_ui_clipboard_set_data(c.items, c.count), KSTV_ERR_INVALID_ARG) << c.what;
        EXPECT_EQ(kstv_ui_test_set_clipboard(c.items, c.count), KSTV_ERR_INVALID_ARG) << c.what;
        EXPECT_EQ(read_item("image/png"), (Found{KSTV_OK, kPng})) << c.what;
        EXPECT_EQ(read_item("text/html"), kAbsent) << c.what;
    }
    char out[8];
    size_t length = 0;
    EXPECT_EQ(kstv_ui_clipboard_get_data(nullptr, out, sizeof out, &length), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_clipboard_get_data("", out, sizeof out, &length), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_clipboard_get_data("image/png", out, sizeof out, nullptr), KSTV_ERR_INVALID_ARG);
}

TEST_F(Clipboard, ContentOfferedByAnotherProgram) {
    ASSERT_EQ(kstv_ui_clipboard_set_text("ours", -1), KSTV_OK);
    // Files and a picture, no text: the text that was there is gone.
    const kstv_ui_clipboard_item offered[] = {item("image/png", kPng), item("text/uri-list", kUris)};
    ASSERT_EQ(kstv_ui_test_set_clipboard(offered, 2), KSTV_OK);
    EXPECT_EQ(read_item("image/png"), (Found{KSTV_OK, kPng}));
    EXPECT_EQ(read_item("text/uri-list"), (Found{KSTV_OK, kUris}));
    EXPECT_EQ(clipboard_text(), "");
    EXPECT_EQ(read_item(KSTV_UI_CLIPBOARD_TEXT), kAbsent);

    // Text as another program may offer it: invalid UTF-8 arrives replaced.
    const std::string raw = "a\x80" "b";
    const kstv_ui_clipboard_item text[] = {item(KSTV_UI_CLIPBOARD_TEXT, raw)};
    ASSERT_EQ(kstv_ui_test_set_clipboard(text, 1), KSTV_OK);
    EXPECT_EQ(clipboard_text(), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(read_item(KSTV_UI_CLIPBOARD_TEXT), (Found{KSTV_OK, "a\xEF\xBF\xBD" "b"}));
    EXPECT_EQ(read_item("image/png"), kAbsent);
}

TEST_F(Clipboard, ItemsGoOnceAnotherProgramCopiesText) {
    const kstv_ui_clipboard_item picture[] = {item("image/png", kPng)};
    ASSERT_EQ(kstv_ui_clipboard_set_text("before", -1), KSTV_OK);
    ASSERT_EQ(kstv_ui_clipboard_set_data(picture, 1), KSTV_OK);
    EXPECT_EQ(read_item("image/png"), (Found{KSTV_OK, kPng}));
    // What a paste would otherwise take is a picture older than what the user copied last.
    SDL_SetClipboardText("copied in another program");
    EXPECT_EQ(read_item("image/png"), kAbsent);
    EXPECT_EQ(clipboard_text(), "copied in another program");
}

}  // namespace
}  // namespace kstv::test

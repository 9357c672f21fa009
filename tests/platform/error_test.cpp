/*
 * Checks how an error record is filled and cleared, and how the UTF-8 helpers measure, validate,
 * append and compare text. The cases are mostly tables of raw byte strings, because the limits
 * count bytes while cuts must fall between characters. set_error depends on the same boundary rule
 * that utf8_prefix_length is tested for directly. Both setters return the code they store, so a
 * caller can report and return in one statement.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kstv_platform/error.hpp"
#include "kstv_platform/utf8.hpp"

using kstv::platform::set_error;
using kstv::platform::set_ok;
using kstv::platform::utf8_prefix_length;

// The message is cut to at most 255 bytes, with its NUL after that. With 253 letters and a
// four-byte character, the character would end at byte 257, so it is dropped whole and 253 bytes
// remain.
TEST(ErrorRecord, CutsLongMessagesAtACharacterBoundary) {
    struct Case {
        std::string message;
        std::size_t expected_bytes;
    } cases[] = {
        {"short", 5},
        {std::string(255, 'a'), 255},
        {std::string(300, 'a'), 255},
        // 254 ASCII bytes, then a two-byte character that would straddle byte 255.
        {std::string(254, 'a') + "\xC3\xA9" + std::string(50, 'b'), 254},
        // 253 ASCII bytes and the two-byte character fit exactly.
        {std::string(253, 'a') + "\xC3\xA9" + std::string(50, 'b'), 255},
        // A four-byte character starting at byte 253.
        {std::string(253, 'a') + "\xF0\x9F\x98\x80" + "tail", 253},
    };
    for (const auto& c : cases) {
        kstv_error err;
        // Filling the record with 'x' first makes visible which bytes set_error leaves alone.
        std::memset(&err, 'x', sizeof(err));
        EXPECT_EQ(set_error(&err, 4, c.message), 4);
        EXPECT_EQ(err.code, 4);
        EXPECT_EQ(std::strlen(err.message), c.expected_bytes);
        EXPECT_EQ(std::string(err.message), c.message.substr(0, c.expected_bytes));
        // The NUL sits at index expected_bytes, so the next index is the first untouched byte. A
        // 255-byte result has its NUL at index 255 and is left out of this check.
        if (c.expected_bytes < 255) {
            EXPECT_EQ(err.message[c.expected_bytes + 1], 'x') << "bytes after the NUL stay";
        }
    }
}

TEST(ErrorRecord, NullRecordOnlyReturnsTheCode) {
    EXPECT_EQ(set_error(nullptr, 9, "ignored"), 9);
    EXPECT_EQ(set_ok(nullptr), 0);
}

// After set_ok the old "bad" reads as a NUL followed by "ad". Readers must stop at the NUL, since
// stale text can follow it.
TEST(ErrorRecord, SuccessClearsOnlyTheFirstByte) {
    kstv_error err;
    set_error(&err, 2, "bad");
    EXPECT_EQ(set_ok(&err), 0);
    EXPECT_EQ(err.code, 0);
    EXPECT_EQ(err.message[0], '\0');
    EXPECT_EQ(err.message[1], 'a');
}

// With two two-byte characters and a maximum of 3, the third byte starts a character that does not
// fit, so the answer is 2. A three-byte character under a maximum of 2 gives 0.
TEST(Utf8Prefix, NeverSplitsASequence) {
    struct Case {
        std::string text;
        std::size_t max;
        std::size_t expected;
    } cases[] = {
        {"", 5, 0},
        {"abc", 3, 3},
        {"abc", 2, 2},
        {"\xC3\xA9\xC3\xA9", 3, 2},
        {"\xE2\x82\xAC", 2, 0},
        {"\xE2\x82\xAC" "a", 3, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_prefix_length(c.text, c.max), c.expected) << c.text;
}

TEST(Utf8Valid, WellFormedOnly) {
    const struct {
        const char* what;
        std::string text;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ascii", "abc", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"highest scalar", "\xF4\x8F\xBF\xBF", true},
        {"stray continuation", "a\x80", false},
        {"cut short", "\xE2\x82", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead without continuation", "\xC3(", false},
        {"byte FF", "\xFF", false},
        {"NUL is a character", std::string("a\0b", 3), true},
    };
    for (const auto& c : cases) EXPECT_EQ(kstv::platform::is_valid_utf8(c.text), c.valid) << c.what;
}

// Starting from "x" shows that the bytes are appended to the string and do not replace it.
TEST(Utf8Append, EncodesScalarValuesAndReplacesTheRest) {
    struct Case {
        uint32_t cp;
        std::string expected;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},      // a lone surrogate
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},    // past the last code point
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        kstv::platform::append_utf8(out, c.cp);
        EXPECT_EQ(out, "x" + c.expected) << std::hex << c.cp;
    }
}

// The shared tail must start at a character start in both strings: C3 A9 and C4 A9 end in the same
// byte, but that byte is a continuation, so the tail is 0.
TEST(Utf8SharedEnds, NeitherOverlapsNorSplitsACharacter) {
    struct Case {
        const char* what;
        std::string a, b;
        size_t head, tail;
    } cases[] = {
        {"same", "abc", "abc", 3, 0},
        {"inserted inside", "abXYcd", "abcd", 2, 2},
        {"appended", "abcd", "ab", 2, 0},
        {"repeated letters", "aaa", "aa", 2, 0},  // the tail never takes bytes the head took
        {"empty", "", "abc", 0, 0},
        {"é against è", "x\xC3\xA9y", "x\xC3\xA8y", 1, 1},  // same lead byte: cut back before it
        {"€ against ₤ at the end", "a\xE2\x82\xAC", "a\xE2\x82\xA4", 1, 0},
        {"same last byte, other character", "\xC3\xA9", "\xC4\xA9", 0, 0},
    };
    for (const auto& c : cases) {
        const kstv::platform::SharedEnds ends = kstv::platform::utf8_shared_ends(c.a, c.b);
        EXPECT_EQ(ends.head, c.head) << c.what;
        EXPECT_EQ(ends.tail, c.tail) << c.what;
    }
}

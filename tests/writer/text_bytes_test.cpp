// The byte-level text helpers: encoding code points, word counts, the letter test and the case
// table, and the percent-encoders.
#include <gtest/gtest.h>

#include "text_bytes.hpp"
#include "url_encoding.hpp"

namespace kestova::writer::test {
namespace {

using namespace text_bytes;

// One case for each UTF-8 length from one to four bytes, then both surrogate halves and the first
// value past 0x10FFFF, which must come out as U+FFFD (EF BF BD).
TEST(TextBytes, CodePointsEncodeAsValidUtf8) {
    struct Case {
        uint32_t cp;
        std::string bytes;
    } cases[] = {{0x41, "A"},
                 {0xE9, "\xC3\xA9"},
                 {0x20AC, "\xE2\x82\xAC"},
                 {0x1F600, "\xF0\x9F\x98\x80"},
                 {0xD83D, "\xEF\xBF\xBD"},  // a surrogate is never written
                 {0xDC00, "\xEF\xBF\xBD"},
                 {0x110000, "\xEF\xBF\xBD"}};
    for (const Case& c : cases) {
        char out[4];
        const int32_t n = utf8_from_code_point(c.cp, out);
        // The encoder's count sets the string's length, since a four-byte result leaves no room in
        // out for a terminator.
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.bytes) << std::hex << c.cp;
    }
}

TEST(TextBytes, WordsAndLetters) {
    EXPECT_EQ(count_words("  one\ttwo\r\n"), 2);
    EXPECT_EQ(count_words(""), 0);
    // Offset 1 is the lead byte of a two-byte letter.
    EXPECT_TRUE(is_word_letter_at("a\xC3\xA9", 1));
    EXPECT_FALSE(is_word_letter_at("a1", 1));
}

// Characters without a case partner in the two-byte C3 range stay as they are: clearing bit 0x20
// would turn the division sign (C3 B7) into the multiplication sign (C3 97).
TEST(TextBytes, CaseTable) {
    struct Case {
        std::string in;
        bool upper;
        std::string out;
        // Bytes pos moves by; a lone C3 still counts 2, leaving pos beyond the one-byte text, so
        // loops need pos < size, not !=.
        size_t advance;
    } cases[] = {{"a", true, "A", 1},           {"A", false, "a", 1},          {"\xC3\xA9", true, "\xC3\x89", 2},
                 {"\xC3\x89", false, "\xC3\xA9", 2}, {"\xC3\x9F", true, "\xC3\x9F", 2}, {"\xC3\xB7", true, "\xC3\xB7", 2},
                 {"\xC3\x97", false, "\xC3\x97", 2}, {"\xC3\xBF", true, "\xC3\xBF", 2}, {"\xC3", true, "\xC3", 2},
                 {"\xE2\x82\xAC", true, "\xE2\x82\xAC", 3}, {"\x80", true, "\x80", 1}};
    for (const Case& c : cases) {
        std::string text = c.in;
        size_t pos = 0;
        if (c.upper) upper_char_at(text, pos);
        else lower_char_at(text, pos);
        EXPECT_EQ(text, c.out);
        EXPECT_EQ(pos, c.advance);
    }
}

TEST(UrlEncoding, UnreservedBytesStayAndTheRestIsEscaped) {
    EXPECT_EQ(url_encode("a b&c-._~"), "a%20b%26c-._~");
    EXPECT_EQ(url_encode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(url_encode("x@y"), "x%40y");
    // Unlike url_encode, this keeps the @ of an address.
    EXPECT_EQ(email_url_encode("x@y. z&"), "x@y.%20z%26");
}

}  // namespace
}  // namespace kestova::writer::test

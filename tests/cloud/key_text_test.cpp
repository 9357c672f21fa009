// Key texts: markers, comment and empty lines, quotes and provider labels.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "key.hpp"

using kestova::cloud::clean_key_line;
using kestova::cloud::parse_key_text;

namespace {

struct KeyCase {
    const char* text;
    std::optional<std::string> key;
};

}  // namespace

TEST(CloudKeyText, Cases) {
    const KeyCase cases[] = {
        {"# c\n\nGemini: abc\n", "abc"},
        {"abc", "abc"},
        {"  abc  \r\n", "abc"},
        {"notes first >>> k-123 <<< notes after", "k-123"},
        {"line one\n>>>gemini:xyz<<<", "xyz"},
        // A marked part holding a space is no key: the line rules read the whole text instead.
        {">>>two words<<<\nsecond", ">>>two words<<<"},
        {"# only a comment\n\n   \n", std::nullopt},
        {"", std::nullopt},
        {"GOOGLE: g-key", "g-key"},
        {"OpenAI:sk-1", "sk-1"},
        {"anthropic :x", "anthropic :x"},  // the label must end at the colon
        {"Provider: zzz", "Provider: zzz"},  // not one of the five labels
        {"abcdefghijklm: k", "abcdefghijklm: k"},
        {"\"quoted key\"", "quoted key"},
        {"'gemini: inner'", "inner"},          // quotes go before the label is looked at
        {"gemini: \"kept\"", "\"kept\""},      // quotes after a label stay
        {"key:", std::nullopt},
        {"key:\nreal", "real"},
        {"\"\"\nnext", "next"},
        {"a\rb", "a\rb"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_key_text(c.text), c.key) << c.text;
}

TEST(CloudKeyText, CleanLine) {
    EXPECT_EQ(clean_key_line("  'gemini:  abc '  "), "abc");
    EXPECT_EQ(clean_key_line("\""), "\"");
    EXPECT_EQ(clean_key_line("key: value: more"), "value: more");
    EXPECT_EQ(clean_key_line("12345678901key: v"), "12345678901key: v");
}

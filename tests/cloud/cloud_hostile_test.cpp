// Seeded mutations of key texts and replies: every scan ends, results keep their shape, and the
// sanitizers catch any bad access.
#include <gtest/gtest.h>

#include <string>

#include "json_text.hpp"
#include "key.hpp"
#include "support/seeded_mutator.hpp"

using namespace kestova::cloud;

TEST(CloudHostile, KeyTexts) {
    kstv::test::Mutator mutator(31, {">>>", "<<<", "#", "gemini:", "KEY:", "'", "\r\n", "  "});
    const std::string sample = "# notes\n\n  'Gemini: abc-123'  \r\n>>> k <<<\nkey: x\n";
    const int rounds = kstv::test::mutation_rounds(5000);
    for (int round = 0; round < rounds; ++round) {
        const std::string text = round % 3 == 0 ? mutator.random_text(120) : mutator.mutate(sample);
        const auto key = parse_key_text(text);
        if (!key) continue;
        ASSERT_FALSE(key->empty());
        ASSERT_EQ(trim_blanks(*key), *key);
        ASSERT_LE(key->size(), text.size());
    }
}

TEST(CloudHostile, Replies) {
    kstv::test::Mutator mutator(32, {"\"text\"", "\"message\"", ":", "\\", "\\u", "\\ud83d", "\\ude00", "\\u00e9",
                                     "\"", "{", "}", "[", "]"});
    const std::string sample =
        R"({"candidates":[{"content":{"parts":[{"text":"Hola \u00e9\n"},{"text" : "\"x\" \ud83d\ude00"}]}}],)"
        R"("error":{"message":"API key \\ not valid"}})";
    const int rounds = kstv::test::mutation_rounds(5000);
    for (int round = 0; round < rounds; ++round) {
        const std::string body = round % 3 == 0 ? mutator.random_text(200) : mutator.mutate(sample);
        // Unescaping never grows a text: every escape is at least as long as what it stands for.
        ASSERT_LE(collect_text(body).size(), body.size());
        ASSERT_LE(find_message(body).size(), body.size());
        ASSERT_LE(unescape_json_string(body).size(), body.size());
        const std::string escaped = escape_json_string(body);
        for (const char c : escaped) ASSERT_GE(static_cast<unsigned char>(c), 0x20u);
        ASSERT_EQ(unescape_json_string(escaped), body);
    }
}

// The spelling tools' word rules: cutting texts into words, and which words are known.
#include <gtest/gtest.h>

#include "proofing_words.hpp"

namespace kestova::calc {
namespace {

TEST(SplitWords, RunsOfLettersDigitsAndLatinLetters) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  ,;- ", {}},
        {"Total sales 2024", {"Total", "sales", "2024"}},
        {"it's co-op", {"it", "s", "co", "op"}},
        {"Ni\xC3\xB1o a\xC3\xB1o", {"Ni\xC3\xB1o", "a\xC3\xB1o"}},   // two-byte Latin letters stay inside
        {"10\xE2\x82\xAC net", {"10", "net"}},                       // other UTF-8 ends a word
        {"ab\xC3", {"ab"}},                                          // a lead byte at the very end
        {"A1:Q3", {"A1", "Q3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_words(c.text), c.words) << c.text;
}

TEST(KnownWords, FoldedFormsShortWordsAndDigits) {
    const struct {
        const char* word;
        bool known;
    } cases[] = {
        {"Total", true},  {"Regi\xC3\xB3n", true}, {"A\xC3\x91O", true}, {"x", true},
        {"2024", true},   {"A1", false},           {"Q3", false},        {"teh", false},
        {"mi\xC3\xA9rcoles", true}, {"SUBTOTAL", true}, {"no", true},   {"zzz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_known_word(c.word), c.known) << c.word;
    EXPECT_EQ(dictionary_words().size(), 418u);
}

}  // namespace
}  // namespace kestova::calc

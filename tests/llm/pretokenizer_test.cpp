// The pre-tokenizer splitters: the examples of each preset, and the concatenation property on
// random bytes.
#include <gtest/gtest.h>

#include <random>

#include "pretokenizer.hpp"
#include "tokenizer.hpp"

using namespace kstv_llm;

namespace {

// Copies each piece into its own string, so the result does not depend on text staying alive.
std::vector<std::string> pieces(std::string_view text, int32_t kind) {
    std::vector<std::string> out;
    for (std::string_view p : pre_tokenize(text, kind)) out.emplace_back(p);
    return out;
}

using P = std::vector<std::string>;

}  // namespace

// Several rows differ only by preset: 12345 stays whole with its leading space in PRETOK_BASIC but
// is cut into 123 and 45 by PRETOK_LLAMA3, and it's is one piece for PRETOK_GPT4O but two for
// PRETOK_TEKKEN. Some literals are written in two parts because a hex escape takes in every hex
// digit that follows: \x94 directly before b would be read as one longer escape.
TEST(PreTokenizer, SplitsThePresetExamples) {
    struct Case {
        int32_t kind;
        std::string text;
        P expected;
    } cases[] = {
        {PRETOK_BASIC, "Hello world", {"Hello", " world"}},
        {PRETOK_BASIC, "a  b", {"a", "  ", "b"}},
        {PRETOK_BASIC, "don't", {"don", "'t"}},
        {PRETOK_BASIC, "DON'T", {"DON", "'", "T"}},
        {PRETOK_BASIC, "x = 12345", {"x", " =", " 12345"}},
        {PRETOK_BASIC, "na\xC3\xAFve", {"na\xC3\xAFve"}},
        {PRETOK_BASIC, "a\xE2\x80\x94" "b", {"a\xE2\x80\x94" "b"}},
        {PRETOK_BASIC, "a \nb", {"a", " ", "\n", "b"}},
        {PRETOK_BASIC, "we'll they're '", {"we", "'ll", " they", "'re", " '"}},
        {PRETOK_LLAMA3, "I'M", {"I", "'M"}},
        {PRETOK_LLAMA3, "12345", {"123", "45"}},
        {PRETOK_LLAMA3, "a\n\n  b", {"a", "\n\n", " ", " b"}},
        {PRETOK_LLAMA3, "!!!\nx", {"!!!\n", "x"}},
        {PRETOK_LLAMA3, "end  ", {"end", "  "}},
        {PRETOK_LLAMA3, "a  !", {"a", " ", " !"}},
        {PRETOK_QWEN2, "2024", {"2", "0", "2", "4"}},
        {PRETOK_QWEN2, "x\xC2\xB2", {"x", "\xC2\xB2"}},  // superscript two is a number
        {PRETOK_TEKKEN, "2024", {"2", "0", "2", "4"}},
        {PRETOK_SEED_CODER, "!!\n", {"!!", "\n"}},
        {PRETOK_GPT4O, "HELLOworld", {"HELLOworld"}},
        {PRETOK_GPT4O, "helloWorld", {"hello", "World"}},
        {PRETOK_GPT4O, "it's", {"it's"}},
        {PRETOK_GPT4O, "a/\n/", {"a", "/\n/"}},
        {PRETOK_GPT4O, "ABCdef GHi", {"ABCdef", " GHi"}},
        {PRETOK_GPT4O, "12345", {"123", "45"}},
        {PRETOK_TEKKEN, "it's", {"it", "'s"}},
        {PRETOK_DEEPSEEK_LLM, "Hello, \xE4\xB8\x96\xE7\x95\x8C" "123", {"Hello", ",", " ", "\xE4\xB8\x96\xE7\x95\x8C", "123"}},
        {PRETOK_DEEPSEEK_LLM, " world", {" world"}},
        {PRETOK_DEEPSEEK_LLM, "ab  ", {"ab", "  "}},
        {PRETOK_DEEPSEEK_LLM, "\xEF\xBD\x81\xEF\xBD\x82!", {"\xEF\xBD\x81\xEF\xBD\x82", "!"}},  // fullwidth a b
        {PRETOK_DEEPSEEK_LLM, "1\xE2\x82\xAC" "2", {"1", "\xE2\x82\xAC", "2"}},  // the euro sign is an ideograph
        {PRETOK_DEEPSEEK_LLM, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80"}},
        {PRETOK_DEEPSEEK_LLM, "a\nb", {"a", "\n", "b"}},
    };
    // EXPECT lets the remaining rows run after a mismatch; the kind and the text in the message
    // identify the row.
    for (const Case& c : cases) EXPECT_EQ(pieces(c.text, c.kind), c.expected) << c.kind << " [" << c.text << "]";
}

// A code point may belong to no class, as the combining accent U+0301 and the emoji U+1F600 do.
// The expected values are the splitter's own classes rather than full Unicode categories: U+A640
// is a letter in Unicode but is expected in no class here.
TEST(PreTokenizer, CodePointClasses) {
    struct Case {
        uint32_t cp;
        bool letter, number, space;
    } cases[] = {
        {'a', true, false, false},     {'Z', true, false, false},    {'5', false, true, false},
        {' ', false, false, true},     {0x85, false, false, true},   {0xA0, false, false, true},
        {0xAA, true, false, false},    {0xB2, false, true, false},   {0xD7, false, false, false},  // ×
        {0x0301, false, false, false}, {0xA640, false, false, false}, {0x4E16, true, false, false},
        {0xAC00, true, false, false},  {0x20000, true, false, false}, {0x1F600, false, false, false},
        {0x3000, false, false, true},  {0xFF10, false, true, false},  {0x2189, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp_is_letter(c.cp), c.letter) << std::hex << c.cp;
        EXPECT_EQ(cp_is_number(c.cp), c.number) << std::hex << c.cp;
        EXPECT_EQ(cp_is_space(c.cp), c.space) << std::hex << c.cp;
    }
}

TEST(PreTokenizer, PiecesConcatenateToTheInputOnRandomBytes) {
    // The standard fixes the output of mt19937 for a given seed, and taking remainders directly
    // avoids the library's distributions, so a failing text comes back on every run.
    std::mt19937 rng(11);
    // Holds whole multi-byte characters, but the loop picks single bytes, so sequences are often
    // cut or mixed. 0x80 alone and 0xFF are invalid UTF-8 in any case.
    const char alphabet[] = "aZ 9'\n\r/!\xC3\xA9\xE4\xB8\x96\xF0\x9F\x98\x80\x80\xFF\t.";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Lengths run from 0 to 63. An empty text must give no pieces, since a single empty piece
        // would fail below.
        const size_t len = rng() % 64;
        for (size_t i = 0; i < len; ++i)
            text.push_back(rng() % 2 ? static_cast<char>(rng() % 256) : alphabet[rng() % (sizeof alphabet - 1)]);
        // Relies on the preset constants being consecutive. A preset numbered after
        // PRETOK_DEEPSEEK_LLM is not covered until this bound is raised.
        for (int32_t kind = PRETOK_BASIC; kind <= PRETOK_DEEPSEEK_LLM; ++kind) {
            std::string joined;
            for (std::string_view p : pre_tokenize(text, kind)) {
                // An empty piece would leave the joined text unchanged, so the comparison below
                // could not notice it.
                EXPECT_FALSE(p.empty()) << kind;
                joined.append(p);
            }
            // Equality means that no byte is dropped, repeated, reordered or replaced, invalid
            // ones included.
            ASSERT_EQ(joined, text) << kind;
        }
    }
}

// The words of requests and phrases, stop words and cell references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokenizer.hpp"

using namespace kestova::agent;

namespace {

struct TokenCase {
    const char* text;
    std::vector<std::pair<std::string, std::string>> tokens;  // raw, normalised
};

}  // namespace

TEST(AgentTokenizer, Cases) {
    // Letters and digits form words, while % and $ are words of their own even without a blank.
    // Characters that do not fold, such as è, à or a long dash, separate words, and so does a
    // UTF-8 sequence cut off at the end of the text. The last literal is in two parts because the
    // hex escape would otherwise take in the b.
    const std::vector<TokenCase> cases = {
        {"Pon FORMATO", {{"Pon", "pon"}, {"FORMATO", "formato"}}},
        {"n\xC3\xBAmero N\xC3\x9AMERO", {{"n\xC3\xBAmero", "numero"}, {"N\xC3\x9AMERO", "numero"}}},
        {"50%", {{"50", "50"}, {"%", "%"}}},
        {"$100", {{"$", "$"}, {"100", "100"}}},
        {"aller \xC3\xA0 Paris", {{"aller", "aller"}, {"Paris", "paris"}}},  // à separates
        {"caf\xC3\xA8s", {{"caf", "caf"}, {"s", "s"}}},
        {"B2:B10", {{"B2", "b2"}, {"B10", "b10"}}},
        {"  ,;  ", {}},
        {"fin\xC3", {{"fin", "fin"}}},
        {"a\xE2\x80\x94" "b", {{"a", "a"}, {"b", "b"}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const WordToken& t : tokenize_words(c.text)) got.emplace_back(t.raw, t.normalized);
        EXPECT_EQ(got, c.tokens) << c.text;
    }
}

TEST(AgentTokenizer, StopWordsAndCellReferences) {
    for (const char* word : {"pon", "ponlo", "podrias", "aqui", "celda", "rango", "hoja", "please", "could", "a", "y"})
        EXPECT_TRUE(is_stop_word(word)) << word;
    // Only whole words count: "po" is a mere beginning of "pon" and "ponerlo" goes beyond "poner".
    for (const char* word : {"formato", "moneda", "b2", "", "po", "ponerlo"}) EXPECT_FALSE(is_stop_word(word)) << word;

    // One or two letters, then digits up to the end, already in lower case as the tokenizer
    // delivers them.
    for (const char* word : {"b2", "aa10", "z1"}) EXPECT_TRUE(is_cell_reference(word)) << word;
    for (const char* word : {"abc1", "b", "12", "b2c", "", "b2%"}) EXPECT_FALSE(is_cell_reference(word)) << word;
}

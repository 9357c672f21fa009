// The normal form of phrases and the hashed features built from it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "features.hpp"
#include "normalize.hpp"

using kestova::learn::dot;
using kestova::learn::fnv1a;
using kestova::learn::normalize_text;
using kestova::learn::text_features;

namespace {

struct NormalizeCase {
    const char* input;
    const char* expected;
};

}  // namespace

TEST(NormalizeText, Cases) {
    const NormalizeCase cases[] = {
        {"\xC2\xBFPoner el T\xC3\x8DTULO, por favor?", "poner el titulo por favor"},
        {"50%", "50%"},
        {"$100 en EUR", "$100 en eur"},
        {"Stra\xC3\x9F" "e", "stra e"},
        {"  ,.;!? ", ""},
        {"", ""},
        {"\xC3\x91" "and\xC3\xBA ping\xC3\xBC" "ino \xC3\x9C", "nandu pinguino u"},
        {"\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA \xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A", "aeiou aeiou"},
        {"caf\xC3\xA8 bien", "caf bien"},          // è is not folded: both bytes separate
        {"fin\xC3", "fin"},                         // a lone lead byte at the end
        {"\xC3" "A", "a"},                          // a lead byte before a plain letter
        {"a\tb\r\nc\x01" "d", "a b c d"},
        {"--hola--", "hola"},
    };
    for (const auto& c : cases) {
        const std::string once = normalize_text(c.input);
        EXPECT_EQ(once, c.expected) << c.input;
        EXPECT_EQ(normalize_text(once), once) << "normalising twice changes " << c.input;
    }
}

TEST(TextFeatures, HashAndUnitLength) {
    EXPECT_EQ(fnv1a(""), 2166136261u);
    EXPECT_EQ(fnv1a("a"), 0xE40C292Cu);
    EXPECT_EQ(fnv1a("foobar"), 0xBF9CF968u);

    EXPECT_TRUE(text_features("").empty());
    // "ab" has one word and is too short for three-byte runs.
    const auto short_text = text_features("ab");
    ASSERT_EQ(short_text.entries.size(), 1u);
    EXPECT_EQ(short_text.entries[0].first, fnv1a("w:ab") % 4096);
    EXPECT_FLOAT_EQ(short_text.entries[0].second, 1.0f);

    // "abc abc": two "w:abc" and runs "abc", "bc ", "c a", " ab", "abc": repeated features add up
    // before the vector is scaled to unit length.
    const auto repeated = text_features("abc abc");
    float squares = 0;
    for (const auto& [feature, weight] : repeated.entries) squares += weight * weight;
    EXPECT_NEAR(std::sqrt(squares), 1.0f, 1e-6f);
    EXPECT_NEAR(dot(repeated, repeated), 1.0f, 1e-6f);
    float word_weight = 0, run_weight = 0;
    for (const auto& [feature, weight] : repeated.entries) {
        if (feature == fnv1a("w:abc") % 4096) word_weight = weight;
        if (feature == fnv1a("c:abc") % 4096) run_weight = weight;
    }
    EXPECT_GT(word_weight, 0.0f);
    EXPECT_FLOAT_EQ(word_weight, run_weight);  // both counted twice
}

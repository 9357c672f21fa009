// Seeded random requests and phrases: tokens keep their shape, resolving ends with a confidence
// from 0 to 1, and the sanitizers catch any bad access.
#include <gtest/gtest.h>

#include <string>

#include "registry.hpp"
#include "support/seeded_mutator.hpp"
#include "tokenizer.hpp"

using namespace kestova::agent;

TEST(AgentHostile, RandomTextTokenizes) {
    kstv::test::Mutator mutator(11, {"\xC3\xB1", "\xC3\x9A", "\xC3\xA0", "$", "%", "B12", "\"", ","});
    const int rounds = kstv::test::mutation_rounds(5000);
    for (int round = 0; round < rounds; ++round) {
        const std::string text = mutator.random_text(80);
        for (const WordToken& token : tokenize_words(text)) {
            ASSERT_FALSE(token.normalized.empty());
            // Folding can only shorten a word: an accented letter takes two bytes in raw and one
            // in normalized, as in número with 7 bytes against 6. Equal sizes are the plain ASCII
            // case.
            ASSERT_GE(token.raw.size(), token.normalized.size());
            for (const char c : token.normalized)
                ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' || c == '%');
        }
    }
}

TEST(AgentHostile, RandomRegistriesAndRequests) {
    kstv::test::Mutator mutator(12, {"moneda", "formato", "de", "pon", "\"", ",", "B2", "\xC3\xBA", "%"});
    const int rounds = kstv::test::mutation_rounds(400);
    for (int round = 0; round < rounds; ++round) {
        AgentRegistry registry;
        // The phrases are random too, so some agents may hold no usable word at all. The ids stay
        // regular for the check on the result below.
        for (int i = 0; i < 6; ++i) registry.add("cmd." + std::to_string(i), mutator.random_text(60), "d");
        for (int i = 0; i < 10; ++i) {
            const auto r = registry.resolve(mutator.mutate("pon formato de \"moneda\" en B2 y %"));
            // No match is a valid outcome for a mutated request; only a match has values to check.
            if (!r) continue;
            ASSERT_GE(r->confidence, 0.0);
            ASSERT_LE(r->confidence, 1.0);
            // rfind from position 0 tests for a prefix: the answer must be a registered id, not
            // text from a phrase or description.
            ASSERT_EQ(r->command.rfind("cmd.", 0), 0u);
        }
    }
}

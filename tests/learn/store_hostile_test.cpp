// Seeded mutations of store files and random phrases: every load ends, holds at most the limits,
// and the store keeps answering; the sanitizers catch any bad access.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "normalize.hpp"
#include "features.hpp"
#include "store.hpp"
#include "support/seeded_mutator.hpp"

using kestova::learn::LearnStore;
using kestova::learn::normalize_text;
using kestova::learn::text_features;

namespace {

// The counts must match the lines: four examples after EX 4, the last ending in CRLF, and two
// answers after AN 2. No hex escape here is followed by a hex digit, since the compiler would take
// such a letter into the escape.
const std::string kSample =
    "KSTVLEARN 1\nEX 4\nstyle.h1\ttitulo\nfmt.currency\tformato de moneda\nfont.bold\tnegrita \xC3\xA9\x01x\n"
    "fmt.currency\tpon moneda\r\nAN 2\nhola\tmundo\x02y\x01z\ncapital de francia\tPar\xC3\xADs\n";

}  // namespace

TEST(LearnHostile, MutatedStoreFiles) {
    // The fixed seed repeats the same rounds on each run. Among the fragments are counts that
    // strain a header parser: -1, 2147483648 (one past the largest int32_t) and 99999999999.
    kstv::test::Mutator mutator(20240611, {"KSTVLEARN", "EX ", "AN ", "EX 99999999999", "AN -1", "EX 2147483648",
                                           "\t", "\n\n", "fmt.currency", "\xC3\x91"});
    const int rounds = kstv::test::mutation_rounds(2000);
    for (int round = 0; round < rounds; ++round) {
        // Even rounds mutate the sample once, odd rounds twice.
        const std::string file = mutator.mutate(round % 2 == 0 ? kSample : mutator.mutate(kSample));
        LearnStore store("");
        std::istringstream in(file);
        // The result is ignored because a damaged file may be refused; what matters is that the
        // store stays within its limit and usable.
        store.load_from(in);
        ASSERT_LE(store.example_count(), kestova::learn::kMaxExamples);
        store.predict("formato moneda");
        store.predict(mutator.random_text(40));
        store.recall("hola");
        store.teach(mutator.random_text(30), "cmd.fuzz");
        // What was saved loads again.
        std::istringstream again(store.serialize());
        LearnStore reloaded("");
        ASSERT_TRUE(reloaded.load_from(again));
        ASSERT_EQ(reloaded.example_count(), store.example_count());
    }
}

TEST(LearnHostile, RandomPhrasesNormaliseToStableText) {
    kstv::test::Mutator mutator(7, {"\xC3\x81", "\xC3\xB1", "\xC3\x9C", "%", "$", "  "});
    const int rounds = kstv::test::mutation_rounds(5000);
    for (int round = 0; round < rounds; ++round) {
        const std::string text = mutator.random_text(64);
        const std::string normalized = normalize_text(text);
        // Normalising twice must equal normalising once.
        ASSERT_EQ(normalize_text(normalized), normalized);
        // The empty test comes first because front() and back() are undefined on an empty string.
        ASSERT_TRUE(normalized.empty() || (normalized.front() != ' ' && normalized.back() != ' '));
        for (const auto& [feature, weight] : text_features(normalized).entries) {
            ASSERT_LT(feature, kestova::learn::kFeatureCount);
            ASSERT_GT(weight, 0.0f);
        }
    }
}

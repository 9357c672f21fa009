// The four subword encoders and their byte fallback.
#include <gtest/gtest.h>

#include <random>

#include "pretokenizer.hpp"
#include "tokenizer.hpp"
#include "tokenizer_vocabs.hpp"

using namespace kstv_llm;
using namespace kstv_llm::test;

namespace {

using Ids = std::vector<int32_t>;

}  // namespace

// Each case lists expected pieces as text and looks their ids up in the same vocabulary, so the
// table doesn't depend on how ids are assigned.
TEST(ByteBpe, MergesByLowestRankLeftmostFirst) {
    // A merge's rank is its position in `merges`, and a space separates its two halves. In the
    // last case "  b" therefore means a space joined to "b". In the "aaa" case the left pair
    // merges first, and no rule then joins "aa" and "a".
    struct Case {
        std::vector<std::string> extra;
        std::vector<std::string> merges;
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {{}, {}, "abc", {"a", "b", "c"}},
        {{"aa"}, {"a a"}, "aaaa", {"aa", "aa"}},
        {{"aa", "aaaa"}, {"a a", "aa aa"}, "aaaa", {"aaaa"}},
        {{"aa"}, {"a a"}, "aaa", {"aa", "a"}},
        // The lower rank wins over the leftmost pair.
        {{"ab", "bc"}, {"b c", "a b"}, "abc", {"a", "bc"}},
        {{"ab", "bc"}, {"a b", "b c"}, "abc", {"ab", "c"}},
        // Merges never cross a pre-token.
        {{"ab", " b"}, {"a b", "  b"}, "a b", {"a", " b"}},
    };
    for (const Case& c : cases) {
        ByteVocab v(c.extra, c.merges);
        const Tokenizer t = v.make();
        Ids want;
        for (const std::string& p : c.pieces) want.push_back(v.id(p));
        EXPECT_EQ(t.encode(c.text), want) << c.text;
    }
}

TEST(ByteBpe, IgnoreMergesTakesAWholePreTokenThatIsAToken) {
    // No merge produces "abc": the rules stop at "ab" + "c". Getting the id of "abc" therefore
    // proves that the whole pre-token was looked up before any merging.
    ByteVocab v({"ab", "abc"}, {"a b"});
    EXPECT_EQ(v.make("llama-bpe").encode("abc"), (Ids{v.id("abc")}));
    EXPECT_EQ(v.make("tekken").encode("abc"), (Ids{v.id("abc")}));
    // This preset has no whole-token lookup, so the same vocabulary gives the plain merge result.
    EXPECT_EQ(v.make("gpt-4o").encode("abc"), (Ids{v.id("ab"), v.id("c")}));
}

TEST(ByteBpe, SymbolsOutsideTheVocabularyBecomeUnknown) {
    ByteVocab v({"<unk>"});
    v.tokens[0xFF] = "spare";  // byte 0xFF may be missing from a valid vocabulary
    Tokenizer t = v.make();
    ASSERT_TRUE(t.ready);
    // Having "<unk>" in the vocabulary is not enough. While unk_id is unset, the unmapped byte
    // leaves no id at all.
    EXPECT_EQ(t.encode("a\xFF"), (Ids{v.id("a")}));
    t.unk_id = v.id("<unk>");
    EXPECT_EQ(t.encode("a\xFF"), (Ids{v.id("a"), t.unk_id}));
}

TEST(Spm, MergesByScoreWithTheMarker) {
    // "_" is written for the marker in these lists. The highest score merges first: He, ll, wo and
    // rl (-2), then llo and rld (-3), then Hello and world (-4), and the marker joins last (-5).
    // "wor" never forms, because "rl" has already taken the "r".
    const PieceVocab v({{"_", -1}, {"H", -1}, {"e", -1}, {"l", -1}, {"o", -1}, {"w", -1}, {"r", -1}, {"d", -1},
                        {"He", -2}, {"ll", -2}, {"llo", -3}, {"Hello", -4}, {"_Hello", -5}, {"wo", -2},
                        {"rl", -2}, {"wor", -3}, {"world", -4}, {"_world", -5}, {"orld", -3}, {"rld", -3}});
    EXPECT_EQ(v.make("llama").encode("Hello world"), (Ids{v.id("_Hello"), v.id("_world")}));
    // Without the space prefix no marker goes in front of the text, but the inner space still
    // becomes one.
    EXPECT_EQ(v.make("llama", false).encode("Hello world"), (Ids{v.id("Hello"), v.id("_world")}));
}

TEST(Spm, EqualScoresMergeTheLeftPairFirst) {
    // Both texts are needed. A rule that preferred the lower id on a tie would pass "aba" but turn
    // "bab" into "b", "ab".
    const PieceVocab v({{"a", 0}, {"b", 0}, {"ab", -1}, {"ba", -1}, {"_", 0}});
    EXPECT_EQ(v.make("llama", false).encode("aba"), (Ids{v.id("ab"), v.id("a")}));
    EXPECT_EQ(v.make("llama", false).encode("bab"), (Ids{v.id("ba"), v.id("b")}));
}

TEST(Spm, MinusInfinityScoresNeverForm) {
    // "ab" is in the vocabulary, yet its score rules it out as a merge result. rescan_by_score
    // below keeps the same rule by starting from -INFINITY and comparing with a strict >.
    const PieceVocab v({{"a", 0}, {"b", 0}, {"ab", -INFINITY}});
    EXPECT_EQ(v.make("llama", false).encode("ab"), (Ids{v.id("a"), v.id("b")}));
}

TEST(Spm, ByteFallbackForMissingCharacters) {
    const std::string euro = "\xE2\x82\xAC";
    // By default PieceVocab adds the byte tokens itself, named with uppercase hex digits.
    const PieceVocab upper({{"a", 0}});
    EXPECT_EQ(upper.make("llama", false).encode(euro), (Ids{upper.id("<0xE2>"), upper.id("<0x82>"), upper.id("<0xAC>")}));

    // Passing false leaves the built-in byte tokens out, so only the lowercase names can match.
    // Ids follow list order: "a" is 0 and the three bytes are 1, 2 and 3.
    PieceVocab lower({{"a", 0}, {"<0xe2>", 0}, {"<0x82>", 0}, {"<0xac>", 0}}, false);
    EXPECT_EQ(lower.make("llama", false).encode(euro), (Ids{1, 2, 3}));

    // With no byte tokens at all, the character yields nothing until unk_id is set, and then one
    // unknown id per byte: three for the euro sign, not one.
    PieceVocab none({{"a", 0}, {"<unk>", 0}}, false);
    Tokenizer t = none.make("llama", false);
    EXPECT_TRUE(t.encode(euro).empty());
    t.unk_id = 1;
    EXPECT_EQ(t.encode(euro), (Ids{1, 1, 1}));
}

TEST(SpmMerges, MarkerAlwaysFirstAndRankOrder) {
    // Scores equal to the ids plus merges make the rank-merging family.
    Tokenizer t;
    // The ids are marker 0, "a" 1, "b" 2, marker+"a" 3, "ab" 4 and marker+"ab" 5. Id 5 can only be
    // built from 3 + "b", and rank 0 uses up the "a" before that pair can form.
    ASSERT_TRUE(t.init({kMarker, "a", "b", kMarker + "a", "ab", kMarker + "ab"}, {0, 1, 2, 3, 4, 5},
                       {"a b", kMarker + " a", kMarker + "a b"}, "llama"));
    ASSERT_EQ(t.family, TOKENIZER_SPM_MERGES);
    // Turning the prefix off makes no difference here: both results below still begin with the
    // marker, unlike the score-based family above.
    t.add_space_prefix = false;
    // "a b" (rank 0) merges before the marker pair; then nothing joins the marker and "ab".
    EXPECT_EQ(t.encode("ab"), (Ids{0, 4}));
    // Without a "b" the rank 0 merge does not apply, so the marker and "a" join at rank 1.
    EXPECT_EQ(t.encode("a"), (Ids{3}));
}

TEST(Unigram, BestPathByScore) {
    // A path's score is the sum of its tokens' scores, so the longest match has no advantage:
    // "_hello" covers the whole text and still loses.
    const PieceVocab v({{"_", -1}, {"_h", -2}, {"h", -3}, {"e", -3}, {"l", -3}, {"o", -3}, {"_hell", -4},
                        {"hello", -9}, {"_hello", -20}, {"lo", -1}});
    // _hell + o (-7) beats _h e l lo (-9), _ hello (-10) and _hello (-20).
    EXPECT_EQ(v.make("unigram", false).encode("hello"), (Ids{v.id("_hell"), v.id("o")}));
}

TEST(Unigram, UnknownCharactersAndUnselectableTokens) {
    // Each odd entry sets up one check below: "bb" outscores two "b"s, "q" is the lowest score,
    // and the 65-character token has the highest.
    PieceVocab v({{"_", -1}, {"a", -1}, {"_a", -1}, {"bb", -1}, {"b", -3}, {"q", -50}, {std::string(65, 'z'), 10},
                  {"z", -1}});
    // As a normal token "bb" (-1) would beat "b" + "b" (-6), so the expected ids show that its
    // type excludes it.
    v.types[static_cast<size_t>(v.id("bb"))] = 3;  // control
    const Tokenizer t = v.make("unigram", false);
    // Builds the name in the form PieceVocab uses, two uppercase hex digits: 'c' becomes "<0x63>".
    auto byte = [&](int b) {
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", b);
        return v.id(name);
    };
    // The control token "bb" is never chosen; "c" is in no token and falls back to its byte.
    EXPECT_EQ(t.encode("abbc"), (Ids{v.id("_a"), v.id("b"), v.id("b"), byte('c')}));
    // Byte tokens are never chosen for their text.
    Ids want = {v.id("_")};
    // The vocabulary holds a token with exactly this text. It must not match, so each of the six
    // characters, none of them a token here, falls back to its own byte.
    for (char c : std::string("<0x41>")) want.push_back(byte(c));
    EXPECT_EQ(t.encode("<0x41>"), want);
    // A token longer than 64 bytes is never chosen, whatever its score.
    Ids zs(66, v.id("z"));
    // 66 ids are the marker plus 65 single "z"s. That path scores -66, far below the long token's
    // 10, so only the length limit can explain the result.
    zs[0] = v.id("_");
    EXPECT_EQ(t.encode(std::string(65, 'z')), zs);
    // The unknown step scores 10 below every normal token.
    EXPECT_EQ(t.encode("q"), (Ids{v.id("_"), v.id("q")}));
}

TEST(Unigram, MarkerFirstEvenWithoutSpacePrefix) {
    const PieceVocab v({{"_", -1}, {"a", -1}, {"_a", -1}});
    EXPECT_EQ(v.make("unigram", false).encode("a"), (Ids{v.id("_a")}));
    EXPECT_EQ(v.make("unigram", false).encode("a a"), (Ids{v.id("_a"), v.id("_a")}));
}

TEST(Encoders, FragmentsBetweenSpecialsAreNormalisedOnTheirOwn) {
    const PieceVocab v({{"<s>", 0}, {"_", -1}, {"H", -1}, {"i", -1}, {"Hi", -2}, {"_Hi", -3}});
    for (const char* family : {"llama", "unigram"}) {
        // With the prefix on, the text after "<s>" gets its own marker, just as it would at the
        // start of the input.
        const Tokenizer t = v.make(family, true);
        EXPECT_EQ(t.encode_template("<s>Hi"), (Ids{v.id("<s>"), v.id("_Hi")})) << family;
    }
    // Only "llama" is checked with the prefix off, because unigram puts the marker first either
    // way.
    EXPECT_EQ(v.make("llama", false).encode_template("<s>Hi"), (Ids{v.id("<s>"), v.id("Hi")}));
}

namespace {

// Words of several scripts, numbers, code and emoji, without '<' (so no byte-token or special
// text appears) and without the marker.
std::string round_trip_corpus() {
    const char* words[] = {"hello", "World", "  ", "\n", "\t", "42", "3.14", "naïve", "Ünïcödé", "日本語",
                           "한국어", "Привет", "مرحبا", "😀", "👍🏽", "x=y+1;", "{\"k\": [1, 2]}", "it's",
                           "DON'T", "aaaaaaaaaaaa", "QUJDREVGR0g=", "—", "\r\n", "ÿ"};
    // The fixed seed yields the same text on each call, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += words[rng() % (sizeof words / sizeof words[0])];
        if (rng() % 3 == 0) text += ' ';
        // The range 0x80 to 0xBF holds UTF-8 continuation bytes, which cannot start a character. A
        // stray one can make the text invalid UTF-8, and it must still survive the round trip.
        if (rng() % 17 == 0) text.push_back(static_cast<char>(0x80 + rng() % 0x40));  // stray byte
    }
    return text;
}

}  // namespace

TEST(Encoders, DetokenizeInvertsEncode) {
    const std::string text = round_trip_corpus();
    // Byte-level BPE with a few merges: exactly the text, under every preset.
    const ByteVocab bpe({"he", "hel", "hello", " W", "or", "日本"}, {"h e", "he l", "hel lo", "l o", "  W", "o r"});
    for (const char* pre : {"", "llama-bpe", "qwen2", "seed-coder", "tekken", "gpt-4o", "deepseek-llm"})
        EXPECT_EQ(bpe.make(pre).detokenize(bpe.make(pre).encode(text)), text) << pre;
    // The SentencePiece families give the text after one leading space.
    const PieceVocab pieces({{"_", -1}, {"h", -2}, {"e", -2}, {"he", -3}, {"_he", -4}, {"llo", -4}, {"_hello", -5},
                             {"日", -3}, {"日本", -4}, {"42", -2}});
    // Encoding puts a marker in front and detokenize turns it back into a space, hence the extra
    // one in the expected text.
    EXPECT_EQ(pieces.make("llama", true).detokenize(pieces.make("llama", true).encode(text)), " " + text);
    EXPECT_EQ(pieces.make("unigram").detokenize(pieces.make("unigram").encode(text)), " " + text);
    Tokenizer merges;
    std::vector<float> ranks;
    // Scores equal to the ids, together with merges, select the rank-merging family. The family
    // assertion below stops this part from silently testing the score-based encoder instead.
    for (size_t i = 0; i < pieces.tokens.size(); ++i) ranks.push_back(static_cast<float>(i));
    ASSERT_TRUE(merges.init(pieces.tokens, ranks, {"h e", kMarker + " he", "l lo"}, "llama"));
    ASSERT_EQ(merges.family, TOKENIZER_SPM_MERGES);
    EXPECT_EQ(merges.detokenize(merges.encode(text)), " " + text);
}

namespace {

// The merge loops as plain rescans: every step looks at every adjacent pair, the lowest rank
// (or highest score) wins, the leftmost on ties. The encoders must choose the same pairs.
std::vector<std::string> rescan_by_rank(const Tokenizer& t, std::vector<std::string> sym) {
    std::string key;
    while (sym.size() >= 2) {
        int32_t best = INT32_MAX;
        size_t at = 0;
        for (size_t k = 0; k + 1 < sym.size(); ++k) {
            const int32_t r = t.merge_rank(sym[k], sym[k + 1], key);
            // A negative rank means the pair has no merge. The strict < keeps the earlier pair
            // when ranks are equal.
            if (r >= 0 && r < best) {
                best = r;
                at = k;
            }
        }
        if (best == INT32_MAX) break;
        sym[at] += sym[at + 1];
        sym.erase(sym.begin() + static_cast<long>(at) + 1);
    }
    return sym;
}

std::vector<std::string> rescan_by_score(const Tokenizer& t, std::vector<std::string> sym) {
    while (sym.size() >= 2) {
        float best = -INFINITY;
        // An index past the last pair means "none found", so the loop ends when no joined text is
        // a token with a usable score.
        size_t at = sym.size();
        for (size_t k = 0; k + 1 < sym.size(); ++k) {
            // Unlike the rank version, this looks up the joined text and not the pair, so any
            // split of a token's text may form it.
            const int32_t id = t.find_id(sym[k] + sym[k + 1]);
            if (id >= 0 && t.score_of(id) > best) {
                best = t.score_of(id);
                at = k;
            }
        }
        if (at == sym.size()) break;
        sym[at] += sym[at + 1];
        sym.erase(sym.begin() + static_cast<long>(at) + 1);
    }
    return sym;
}

// Gives the starting symbols for the SentencePiece references. The slices cover the input without
// gaps, so joining them gives back the same bytes, malformed ones included.
std::vector<std::string> code_points(const std::string& s) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t b = pos;
        next_code_point(s, pos);
        out.push_back(s.substr(b, pos - b));
    }
    return out;
}

}  // namespace

TEST(Encoders, PriorityQueueMergingEqualsTheRescan) {
    std::mt19937 rng(31);
    const std::string letters = "abc ";
    auto marked = [](const std::string& p) {
        std::string t;
        for (char c : p) t += c == ' ' ? kMarker : std::string(1, c);
        return t;
    };
    for (int round = 0; round < 100; ++round) {
        // Random tokens and merges over a tiny alphabet, so ties and competing pairs abound.
        std::vector<std::string> plain = {"a", "b", "c", " "};
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int k = 0; k < 30; ++k) {
            const std::string l = plain[rng() % plain.size()], r = plain[rng() % plain.size()];
            // New tokens go back into the pool, so later ones build on earlier ones and the same
            // text can turn up more than once. Both sides resolve duplicates through the same
            // lookups.
            plain.push_back(l + r);
            pairs.emplace_back(l, r);
        }
        std::string text;
        for (int k = 0; k < 60; ++k) text.push_back(letters[rng() % letters.size()]);
        // Rebuilds by hand what the SentencePiece encoders do to the text first: one marker in
        // front and a marker for each space. It must stay in step with them, or the references
        // start from other symbols.
        std::string normalised = kMarker + marked(text);

        // Byte-level BPE by rank, pre-token by pre-token.
        ByteVocab bpe;
        for (const std::string& p : plain) bpe.tokens.push_back(in_alphabet(p));
        for (const auto& [l, r] : pairs) bpe.merges.push_back(in_alphabet(l) + " " + in_alphabet(r));
        const Tokenizer bt = bpe.make();
        Ids ref_bpe;
        // Merges stay inside a pre-token, so the reference has to split the text the same way
        // before it rescans.
        for (std::string_view pre : pre_tokenize(text, PRETOK_BASIC)) {
            std::vector<std::string> sym;
            for (char c : pre) sym.push_back(byte_alphabet()[static_cast<uint8_t>(c)]);
            for (const std::string& m : rescan_by_rank(bt, sym)) ref_bpe.push_back(bt.find_id(m));
        }
        EXPECT_EQ(bt.encode(text), ref_bpe) << text;

        // SentencePiece by score (random scores, ties included) and by rank.
        std::vector<std::string> spm_tokens = {kMarker};
        std::vector<float> scores = {0};
        for (const std::string& p : plain) {
            // The " " in `plain` becomes the marker again, so the marker is listed twice, as ids 0
            // and 4.
            spm_tokens.push_back(marked(p));
            // Only five different scores are shared by 34 tokens, so ties are certain and the
            // leftmost rule is put to work.
            scores.push_back(-static_cast<float>(rng() % 5));
        }
        Tokenizer st;
        ASSERT_TRUE(st.init(spm_tokens, scores, {}, "llama"));
        st.set_token_types({});
        Ids ref_spm;
        for (const std::string& m : rescan_by_score(st, code_points(normalised))) ref_spm.push_back(st.find_id(m));
        EXPECT_EQ(st.encode(text), ref_spm) << text;

        std::vector<float> ranks;
        for (size_t k = 0; k < spm_tokens.size(); ++k) ranks.push_back(static_cast<float>(k));
        std::vector<std::string> merges;
        for (const auto& [l, r] : pairs) merges.push_back(marked(l) + " " + marked(r));
        Tokenizer mt;
        ASSERT_TRUE(mt.init(spm_tokens, ranks, merges, "llama"));
        ASSERT_EQ(mt.family, TOKENIZER_SPM_MERGES);
        mt.set_token_types({});
        Ids ref_merges;
        for (const std::string& m : rescan_by_rank(mt, code_points(normalised))) ref_merges.push_back(mt.find_id(m));
        EXPECT_EQ(mt.encode(text), ref_merges) << text;
    }
}

// The tokenizer: byte alphabet, UTF-8 reading, initialisation, the encode driver, pieces.
#include <gtest/gtest.h>

#include <set>

#include "tokenizer.hpp"
#include "tokenizer_vocabs.hpp"

using namespace kstv_llm;
using namespace kstv_llm::test;

// The expected values follow one rule: printable bytes keep their own code point, and the 68
// others are numbered upward from U+0100 in byte order. Byte 0x7F follows 33 moved bytes, so it
// gets 0x100 + 33 = U+0121; 0xAD follows 33 + 34 (0x7F to 0xA0), so it gets 0x100 + 67 = U+0143.
TEST(ByteAlphabet, MapsEveryByteToADistinctSymbol) {
    const auto& a = byte_alphabet();
    ASSERT_EQ(a.size(), 256u);
    EXPECT_EQ(a[0x00], "\xC4\x80");  // U+0100
    EXPECT_EQ(a[0x20], "\xC4\xA0");  // U+0120
    EXPECT_EQ(a[0x0A], "\xC4\x8A");  // U+010A
    EXPECT_EQ(a[0x7F], "\xC4\xA1");  // U+0121, after the 33 bytes 0x00-0x20
    EXPECT_EQ(a[0xAD], "\xC5\x83");  // U+0143, the last moved byte
    EXPECT_EQ(a['!'], "!");
    EXPECT_EQ(a[0xE9], "\xC3\xA9");
    // No two bytes may share a symbol, or byte_of_symbol could not turn a symbol back into its one
    // byte.
    std::set<std::string> distinct(a.begin(), a.end());
    EXPECT_EQ(distinct.size(), 256u);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(byte_of_symbol(a[static_cast<size_t>(b)]), b);
    EXPECT_EQ(byte_of_symbol("ab"), -1);
}

// A sequence cut short, or a byte that cannot lead one, advances by one and yields that byte's
// value, so a reading loop still makes progress. The last case computes (0xC3 & 0x1F) << 6 | (0x41
// & 0x3F) = 0xC0 | 0x01 = 0xC1, so the letter A is consumed as if it were a continuation byte.
TEST(NextCodePoint, ReadsLenientlyAndNeverPastTheEnd) {
    struct Case {
        std::string text;
        uint32_t cp;
        size_t advance;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xE9", 0xE9, 1},            // lone lead byte: its own value
        {"\xE2\x82", 0xE2, 1},        // cut short by the end
        {"\x80", 0x80, 1},            // stray continuation byte
        {"\xF8\x80\x80\x80", 0xF8, 1},
        {"\xC3\x41", 0xC1, 2},        // following bytes are not checked
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        EXPECT_EQ(next_code_point(c.text, pos), c.cp) << c.text;
        EXPECT_EQ(pos, c.advance) << c.text;
    }
}

// The cases sit on both sides of the length limits: 0x7FF is the last two-byte code point and
// 0x800 the first of three bytes, 0xFFFF the last of three and 0x10000 the first of four.
TEST(AppendUtf8, WritesOneToFourBytes) {
    struct Case {
        uint32_t cp;
        std::string bytes;
    } cases[] = {{0x41, "A"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
                 {0x10000, "\xF0\x90\x80\x80"}, {0x1F600, "\xF0\x9F\x98\x80"}};
    for (const Case& c : cases) {
        std::string out;
        append_utf8(out, c.cp);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(TokenizerInit, DetectsTheFamilyFromTheName) {
    // The full byte alphabet is there in the loop below, so a refusal can only come from the name;
    // with no scores and no merges, the name decides the family too. Matching is case-sensitive,
    // hence GPT2 is refused.
    const ByteVocab bytes;
    struct Case {
        std::string name;
        bool ok;
        int32_t family;
    } cases[] = {{"gpt2", true, TOKENIZER_BYTE_BPE}, {"bpe", true, TOKENIZER_BYTE_BPE},
                 {"gemma4", true, TOKENIZER_BYTE_BPE}, {"GPT2", false, 0},
                 {"spm", true, TOKENIZER_SPM},        {"llama", true, TOKENIZER_SPM},
                 {"unigram", true, TOKENIZER_UNIGRAM}, {"bert", false, 0}, {"", false, 0}};
    for (const Case& c : cases) {
        Tokenizer t;
        EXPECT_EQ(t.init(bytes.tokens, {}, {}, c.name), c.ok) << c.name;
        EXPECT_EQ(t.ready, c.ok);
        if (c.ok) {
            EXPECT_EQ(t.family, c.family) << c.name;
        }
    }
    Tokenizer empty;
    EXPECT_FALSE(empty.init({}, {}, {}, "llama"));
    EXPECT_FALSE(empty.ready);
}

// 5000 tokens reach past the 4096 scores that are compared, so a deviating score can be placed
// inside that window (index 100) and behind it (index 4500).
TEST(TokenizerInit, ScoresEqualToIdsWithMergesMeanMergeRanks) {
    std::vector<std::string> tokens;
    std::vector<float> ids;
    for (int i = 0; i < 5000; ++i) {
        tokens.push_back("t" + std::to_string(i));
        ids.push_back(static_cast<float>(i));
    }
    const std::vector<std::string> merges = {"t 1"};
    auto family_of = [&](const std::vector<float>& scores, const std::vector<std::string>& m,
                         const std::string& name = "llama") {
        Tokenizer t;
        // EXPECT rather than ASSERT: a fatal assertion needs a function returning void, and this
        // lambda returns the family.
        EXPECT_TRUE(t.init(tokens, scores, m, name));
        return t.family;
    };
    EXPECT_EQ(family_of(ids, merges), TOKENIZER_SPM_MERGES);
    EXPECT_EQ(family_of(ids, merges, "unigram"), TOKENIZER_SPM_MERGES);
    EXPECT_EQ(family_of(ids, {}), TOKENIZER_SPM);
    std::vector<float> early = ids;
    early[100] = 7.0f;
    EXPECT_EQ(family_of(early, merges), TOKENIZER_SPM);
    std::vector<float> late = ids;
    late[4500] = 7.0f;  // only the first 4096 are compared
    EXPECT_EQ(family_of(late, merges), TOKENIZER_SPM_MERGES);
    // 4999 scores for 5000 tokens: those present equal their ids, but the counts differ, so they
    // are taken as plain scores.
    std::vector<float> shorter(ids.begin(), ids.end() - 1);
    EXPECT_EQ(family_of(shorter, merges), TOKENIZER_SPM);
}

TEST(TokenizerInit, ByteLevelVocabularyNeedsItsAlphabet) {
    ByteVocab v;
    std::vector<std::string> without_nul(v.tokens.begin() + 1, v.tokens.end());
    Tokenizer t;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(t.init(without_nul, {}, {}, "gpt2"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kstv_llm tokenizer: byte-level BPE vocab is missing byte-alphabet symbol for byte 0x00 \xE2\x80\x94 "
              "vocab is not a valid GPT-2 byte BPE\n");
    EXPECT_FALSE(t.ready);

    // The refused tokenizer is initialised again here. Overwriting the entry in place keeps the
    // ids of the other symbols.
    std::vector<std::string> without_c0 = v.tokens;
    without_c0[0xC0] = "unused";  // 0xC0 never occurs in UTF-8
    EXPECT_TRUE(t.init(without_c0, {}, {}, "gpt2"));
}

TEST(TokenizerInit, RepeatedTextsKeepTheLowerIdAndMergesTheirEarliestRank) {
    Tokenizer t;
    ASSERT_TRUE(t.init({"a", "b", "a", "a b", "b c"}, {}, {"a b c", "nospace", "x y", "a b c"}, "llama"));
    EXPECT_EQ(t.find_id("a"), 0);
    EXPECT_EQ(t.find_id("zz"), -1);
    EXPECT_TRUE(t.merge_ranks.empty());  // spm ranks by score, no merge table

    // Eight scores equal to their ids plus a merge list select merge ranking, the family for which
    // merge_ranks is filled.
    std::vector<std::string> tokens;
    std::vector<float> scores;
    for (int i = 0; i < 8; ++i) {
        tokens.push_back(std::string(1, static_cast<char>('a' + i)));
        scores.push_back(static_cast<float>(i));
    }
    ASSERT_TRUE(t.init(tokens, scores, {"a b c", "nospace", "x y", "a b c"}, "llama"));
    ASSERT_EQ(t.family, TOKENIZER_SPM_MERGES);
    std::string key;
    // The rank is the index of the line in the merge list: "a b c" stands at 0 and 3 and keeps 0.
    EXPECT_EQ(t.merge_rank("a", "b c", key), 0);
    EXPECT_EQ(t.merge_rank("x", "y", key), 2);  // the line without a space still counts
    EXPECT_EQ(t.merge_rank("nospace", "", key), -1);
    EXPECT_EQ(t.merge_ranks.size(), 2u);
}

TEST(TokenizerInit, FlagsAngleBracketTokensButNotByteTokens) {
    Tokenizer t;
    ASSERT_TRUE(t.init({"<s>", "<>", "<0x0A>", "<0XFF>", "[CLS]", "<a", "x"}, {}, {}, "llama"));
    // A flag needs both the opening and the closing bracket, which rules out [CLS] and <a; the
    // byte form is exempt with either case of the x.
    const bool expected[] = {true, true, false, false, false, false, false};
    for (int32_t id = 0; id < 7; ++id) EXPECT_EQ(t.is_special_id(id), expected[id]) << id;
    EXPECT_FALSE(t.is_special_id(-1));
    EXPECT_FALSE(t.is_special_id(7));
    // "<>" is flagged but too short to be matched literally.
    ASSERT_EQ(t.special_tokens.size(), 1u);
    EXPECT_EQ(t.special_tokens[0].first, "<s>");
}

namespace {

// A byte-level vocabulary with the specials <a>, <a><b>, <s>, [CLS] and <|im_start|>.
struct SpecialsFixture {
    // v must stay above t, x and y: members are initialised in declaration order, and the others
    // are built from it. The specials get the ids 256 to 260.
    ByteVocab v{{"<a>", "<a><b>", "<s>", "[CLS]", "<|im_start|>"}};
    Tokenizer t = v.make();
    int32_t x = v.id("x"), y = v.id("y");
};

}  // namespace

TEST(TokenizerEncode, TemplateModeMatchesSpecialsLongestFirst) {
    SpecialsFixture f;
    // <a> matches at the same position, but the longer <a><b> has to win, else the result would be
    // <a> followed by the ordinary pieces of <b>.
    EXPECT_EQ(f.t.encode_template("x<a><b>y"), (std::vector<int32_t>{f.x, f.v.id("<a><b>"), f.y}));
    EXPECT_EQ(f.t.encode_template("<a>x<a>"), (std::vector<int32_t>{f.v.id("<a>"), f.x, f.v.id("<a>")}));
    // A text without the angle-bracket form goes through the encoder.
    for (int32_t id : f.t.encode_template("[CLS]")) EXPECT_NE(id, f.v.id("[CLS]"));
}

TEST(TokenizerEncode, PlainModeKeepsControlTextsOrdinary) {
    SpecialsFixture f;
    for (const std::string text : {"x<a><b>y", "<|im_start|>system", "<s>"}) {
        const std::vector<int32_t> ids = f.t.encode(text);
        for (int32_t id : ids) EXPECT_FALSE(f.t.is_special_id(id)) << text;
        EXPECT_EQ(f.t.detokenize(ids), text);
    }
}

TEST(TokenizerEncode, BeginningOfSequence) {
    SpecialsFixture f;
    f.t.bos_id = f.v.id("<s>");
    EXPECT_TRUE(f.t.encode("").empty());
    f.t.add_bos = true;
    EXPECT_EQ(f.t.encode(""), (std::vector<int32_t>{f.t.bos_id}));
    EXPECT_EQ(f.t.encode_template(""), (std::vector<int32_t>{f.t.bos_id}));
    // A literal <s> in a template gives the id twice; as plain text only once.
    EXPECT_EQ(f.t.encode_template("<s>x"), (std::vector<int32_t>{f.t.bos_id, f.t.bos_id, f.x}));
    const std::vector<int32_t> plain = f.t.encode("<s>x");
    EXPECT_EQ(std::count(plain.begin(), plain.end(), f.t.bos_id), 1);
    // add_bos is still on, but without a valid id there is nothing to prepend.
    f.t.bos_id = -1;
    EXPECT_TRUE(f.t.encode("").empty());
}

TEST(TokenizerEncode, NotReadyYieldsNothing) {
    Tokenizer t;
    EXPECT_TRUE(t.encode("hello").empty());
    EXPECT_TRUE(t.encode_template("hello").empty());
    EXPECT_EQ(t.detokenize({0, 1}), "");
}

TEST(TokenizerPieces, DecodeMarkersByteTokensAndTheAlphabet) {
    Tokenizer spm;
    // Ids 0 and 4 are byte tokens, with hex digits accepted in either case; <0xZZ> is not valid
    // hex and stays literal text.
    ASSERT_TRUE(spm.init({"<0x0A>", "<0xZZ>", kMarker + "Hello", "a" + kMarker + kMarker, "<0xe9>"}, {}, {}, "llama"));
    EXPECT_EQ(spm.token_to_piece(0), "\n");
    EXPECT_EQ(spm.token_to_piece(1), "<0xZZ>");
    EXPECT_EQ(spm.token_to_piece(2), " Hello");
    EXPECT_EQ(spm.token_to_piece(3), "a  ");
    EXPECT_EQ(spm.token_to_piece(4), "\xE9");
    EXPECT_EQ(spm.token_to_piece(-1), "");
    EXPECT_EQ(spm.token_to_piece(5), "");

    ByteVocab v({" Hello", "\xE2\x82\xAC"});
    const Tokenizer bpe = v.make();
    EXPECT_EQ(bpe.token_to_piece(v.id(" Hello")), " Hello");
    EXPECT_EQ(bpe.token_to_piece(v.id("\xE2\x82\xAC")), "\xE2\x82\xAC");
    // Ids 0 to 255 equal the byte values in this vocabulary, so id 0x0A is the newline's symbol
    // and decodes to that byte.
    EXPECT_EQ(bpe.token_to_piece(0x0A), "\n");
}

TEST(TokenizerPieces, DetokenizeLeavesSpecialsOut) {
    Tokenizer t;
    ASSERT_TRUE(t.init({"<s>", "</s>", "x", "<unk>", "y"}, {}, {}, "llama"));
    t.bos_id = 0;
    t.eos_id = 1;
    t.unk_id = 3;
    EXPECT_EQ(t.detokenize({0, 2, 1}), "x");
    EXPECT_EQ(t.detokenize({3}), "");
    // 99 and -5 lie outside the five-token vocabulary and are skipped, while the ids after them
    // are still decoded.
    EXPECT_EQ(t.detokenize({2, 99, -5, 4}), "xy");
}

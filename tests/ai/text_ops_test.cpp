// The numbered text operations: each one on the texts that show its rules, the output protocol
// and its failures, and the sentence, keyword and summary helpers underneath.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai_support.hpp"
#include "kstv_ai.h"
#include "text_ops.hpp"

using kstv::test::text_op;
using kstv::test::words;

namespace {

// Checks the text operations at two levels: through the numbered C entry point, with its lengths,
// sizes and error record, and directly on the C++ helpers for sentences, summaries and keywords.
// Most rules are rows of a table, each giving an operation, an input and the whole expected
// output. Non-ASCII text is written as UTF-8 byte escapes, so the bytes do not depend on the
// source file's encoding. The summary and sentence rows show the same rules that the helper tests
// examine more closely.
struct OpCase {
    int32_t op;
    std::string text;
    std::string expected;
};

}  // namespace

TEST(AiTextOps, Cases) {
    // Some rows show rules that are easy to miss. In title case "(" uses up the word start, so
    // "(hola" stays lower, and neither "-" nor an apostrophe begins a new word. Sentence case
    // lowers ASCII letters only, so the accented capital in "ADIÓS" remains. Reading time rounds
    // up at 200 words a minute: 201 words give 2. Keywords are ordered by frequency, then by first
    // appearance, and stop at eight; stop words and tokens as short as "xy" are left out.
    const std::vector<OpCase> cases = {
        {KSTV_AI_OP_WORD_COUNT, "uno  dos\ttres\n", "3"},
        {KSTV_AI_OP_WORD_COUNT, "a\vb", "1"},  // a vertical tab does not separate words
        {KSTV_AI_OP_UPPER, "a\xC3\xB1o \xC3\xA9", "A\xC3\x91O \xC3\x89"},
        {KSTV_AI_OP_UPPER, "\xC3\xBF \xC3\xB7 \xC3\x9F", "\xC3\xBF \xC3\xB7 \xC3\x9F"},  // ÿ ÷ ß unchanged
        {KSTV_AI_OP_UPPER, "\xE2\x82\xAC z\xC3", "\xE2\x82\xAC Z\xC3"},
        {KSTV_AI_OP_LOWER, "\xC3\x80\xC3\x89\xC3\x91", "\xC3\xA0\xC3\xA9\xC3\xB1"},
        {KSTV_AI_OP_LOWER, "\xC3\x97\xC3\x9EX", "\xC3\x97\xC3\xBEx"},  // × stays, Þ lowers
        {KSTV_AI_OP_TITLE, "hello  WORLD-wide", "Hello  World-wide"},
        {KSTV_AI_OP_TITLE, "(hola o'neil", "(hola O'neil"},
        {KSTV_AI_OP_TITLE, "\xC3\xA9lan \xC3\x89" "COLE", "\xC3\x89lan \xC3\x89" "cole"},
        {KSTV_AI_OP_TITLE, "\xE2\x80\x94x y", "\xE2\x80\x94X Y"},  // other non-ASCII keeps the word start
        {KSTV_AI_OP_COLLAPSE_SPACES, "  a \t b\n\v\fc ", "a b c"},
        {KSTV_AI_OP_COLLAPSE_SPACES, " \t\r\n", ""},
        {KSTV_AI_OP_SENTENCE_COUNT, "Hola!! Adi\xC3\xB3s", "2"},
        {KSTV_AI_OP_SENTENCE_COUNT, "3.14 m y a.b", "1"},
        {KSTV_AI_OP_PARAGRAPH_COUNT, "a\r\n\r\nb\n \nc\n", "3"},
        {KSTV_AI_OP_PARAGRAPH_COUNT, " \n\t\r\n", "0"},
        {KSTV_AI_OP_PARAGRAPH_COUNT, "a\rb\r\rc", "2"},
        {KSTV_AI_OP_CHAR_COUNT, "a\xC3\xB1o", "3"},
        {KSTV_AI_OP_CHAR_COUNT, "\xF0\x9F\x98\x80!", "2"},
        {KSTV_AI_OP_READING_MINUTES, words(201), "2"},
        {KSTV_AI_OP_READING_MINUTES, words(200), "1"},
        {KSTV_AI_OP_READING_MINUTES, "uno", "1"},
        {KSTV_AI_OP_SENTENCE_CASE, "hola. ADI\xC3\x93S", "Hola. Adi\xC3\x93s"},
        {KSTV_AI_OP_SENTENCE_CASE, "\xC2\xBFqu\xC3\xA9 tal? bien", "\xC2\xBFQu\xC3\xA9 tal? Bien"},
        {KSTV_AI_OP_BULLETS, "One. Two!  Three", "- One.\n- Two!\n- Three"},
        {KSTV_AI_OP_BULLETS, "Last one \t\n", "- Last one"},
        {KSTV_AI_OP_OUTLINE, "One. Two!  Three", "One.\n- Two!\n- Three"},
        {KSTV_AI_OP_KEYWORDS, "data data model the model data y", "data, model"},
        {KSTV_AI_OP_KEYWORDS, "A\xC3\xB1o, a\xC3\xB1o e-mail EMAIL m\xC3\xA1s mas xy", "a\xC3\xB1o, email"},
        {KSTV_AI_OP_KEYWORDS, "uno dos tres cuatro cinco seis siete ocho nueve", "uno, dos, tres, cuatro, cinco, seis, siete, ocho"},
        {KSTV_AI_OP_SUMMARY, "Uno. Dos dos dos. Tres tres. Cuatro cuatro cuatro cuatro.",
         "Uno. Dos dos dos. Cuatro cuatro cuatro cuatro."},
    };
    // The operation number and input are printed on failure, since the loop gives every row the
    // same source line.
    for (const auto& c : cases) EXPECT_EQ(text_op(c.op, c.text), c.expected) << c.op << ": " << c.text;
}

TEST(AiTextOps, EmptyText) {
    for (int32_t op = 0; op <= 13; ++op) {
        // These operations answer with a number, so empty text gives "0" and not an empty string.
        // Reading time is among them: its minimum of one minute applies only once there is a word.
        const bool count = op == 1 || op == 6 || op == 7 || op == 8 || op == 9;
        EXPECT_EQ(text_op(op, ""), count ? "0" : "") << op;
    }
}

TEST(AiTextOps, LengthsFailuresAndTheRecord) {
    char out[16];
    // The size is both input and output: capacity going in, length coming out. It has to be set
    // again before each call, or the previous result would become the next capacity.
    size_t size = sizeof out;
    kstv_error err{};
    // len 0 is the empty text, not a measured one; a negative len measures.
    EXPECT_EQ(kstv_ai_text_op(KSTV_AI_OP_UPPER, "abcdef", 0, out, &size, &err), KSTV_OK);
    // On success the size leaves out the terminating zero, although the zero is written.
    EXPECT_EQ(size, 0u);
    EXPECT_STREQ(out, "");
    size = sizeof out;
    // Only the first three bytes are read, so the input needs no terminator at that point.
    EXPECT_EQ(kstv_ai_text_op(KSTV_AI_OP_UPPER, "abcdef", 3, out, &size, &err), KSTV_OK);
    EXPECT_STREQ(out, "ABC");
    size = sizeof out;
    EXPECT_EQ(kstv_ai_text_op(KSTV_AI_OP_UPPER, "abcdef", -1, out, &size, &err), KSTV_OK);
    EXPECT_STREQ(out, "ABCDEF");
    EXPECT_EQ(err.code, 0);  // success leaves the record untouched

    struct Failure {
        int32_t op;
        const char* text;
        bool with_size;
        kstv_result code;
        const char* message;
    };
    // The valid operations run from 0 to 13, so -1 and 14 are the nearest numbers outside on each
    // side.
    const Failure failures[] = {
        {KSTV_AI_OP_UPPER, nullptr, true, KSTV_ERR_INVALID_ARG, "null input"},
        {-1, "x", true, KSTV_ERR_INVALID_ARG, "unknown op"},
        {14, "x", true, KSTV_ERR_INVALID_ARG, "unknown op"},
        {KSTV_AI_OP_LOWER, "x", false, KSTV_ERR_INVALID_ARG, "null size"},
    };
    for (const auto& f : failures) {
        // A fresh record for each row, so a code or message left by the row before cannot satisfy
        // the checks.
        kstv_error e{};
        size = sizeof out;
        EXPECT_EQ(kstv_ai_text_op(f.op, f.text, -1, out, f.with_size ? &size : nullptr, &e), f.code) << f.message;
        EXPECT_EQ(e.code, f.code);
        EXPECT_STREQ(e.message, f.message);
        // The error record is optional; the returned code must be the same without one.
        EXPECT_EQ(kstv_ai_text_op(f.op, f.text, -1, out, f.with_size ? &size : nullptr, nullptr), f.code);
    }

    // Too small a buffer reports the size with the zero; the exact size then fits.
    size = 3;
    EXPECT_EQ(kstv_ai_text_op(KSTV_AI_OP_UPPER, "abc", -1, out, &size, &err), KSTV_ERR_FAILURE);
    // Three letters plus the zero make 4. The next call passes this value straight back as its
    // capacity, and success then lowers it to 3.
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(err.message, "buffer too small");
    EXPECT_EQ(kstv_ai_text_op(KSTV_AI_OP_UPPER, "abc", -1, out, &size, nullptr), KSTV_OK);
    EXPECT_EQ(size, 3u);
}

TEST(AiTextHelpers, Sentences) {
    using kestova::ai::split_sentences;
    // A run of end marks belongs to one sentence, and the last sentence needs no mark at all.
    EXPECT_EQ(split_sentences("Hola!! Adi\xC3\xB3s"), (std::vector<std::string>{"Hola!!", "Adi\xC3\xB3s"}));
    // White space between sentences is dropped, but what follows the last unfinished sentence is
    // kept.
    EXPECT_EQ(split_sentences("  Uno.\n\n Dos?\tTres  "), (std::vector<std::string>{"Uno.", "Dos?", "Tres  "}));
    // A full stop ends a sentence only before white space or the end of the text, so decimals stay
    // whole.
    EXPECT_EQ(split_sentences("a.b 3.14"), std::vector<std::string>{"a.b 3.14"});
    // A lone mark still counts as a sentence; white space alone gives none.
    EXPECT_EQ(split_sentences(" . "), std::vector<std::string>{"."});
    EXPECT_TRUE(split_sentences(" \n\t").empty());
}

TEST(AiTextHelpers, SummaryKeepsTheFirstAndTheLongest) {
    using kestova::ai::extractive_summary;
    const std::string s1 = "Diez byte.";                        // 10
    const std::string s2 = "Treinta bytes de texto largo..";   // 30
    const std::string s3 = "Veinte bytes justos.";             // 20
    const std::string s4 = "Cuarenta bytes de texto para el resumen.";  // 40
    // The choice below depends on byte lengths, so these checks catch an edit to the sample
    // sentences that would change it.
    ASSERT_EQ(s1.size(), 10u);
    ASSERT_EQ(s2.size(), 30u);
    ASSERT_EQ(s3.size(), 20u);
    ASSERT_EQ(s4.size(), 40u);
    // With room for three, the first is kept although it is the shortest, then the 40 and 30 byte
    // sentences; the 20 byte one is dropped. The result follows the order of the text, not the
    // lengths.
    EXPECT_EQ(extractive_summary(s1 + " " + s2 + " " + s3 + " " + s4, 3), s1 + " " + s2 + " " + s4);
    // Equal lengths: the earlier sentence wins.
    EXPECT_EQ(extractive_summary("A. Bb. Cc. Dd.", 2), "A. Bb.");
    // Fewer sentences than the limit: all are kept.
    EXPECT_EQ(extractive_summary("A. B.", 3), "A. B.");
    EXPECT_EQ(extractive_summary("", 3), "");
}

TEST(AiTextHelpers, KeywordTokens) {
    using kestova::ai::is_keyword_stop_word;
    using kestova::ai::normalize_token;
    // Lowers accented capitals too and drops punctuation, even inside a word, so "e-mail" and
    // "EMAIL" count as one keyword.
    EXPECT_EQ(normalize_token("A\xC3\xB1o,"), "a\xC3\xB1o");
    EXPECT_EQ(normalize_token("e-mail"), "email");
    EXPECT_EQ(normalize_token("(42)!"), "42");
    for (const char* word : {"the", "their", "el", "m\xC3\xA1s", "mas", "ese"}) EXPECT_TRUE(is_keyword_stop_word(word));
    // The lookup wants a token that is already normalized: "mÁs" with its capital is not found
    // though "más" is. It also compares whole words, so "thee" does not match "the".
    for (const char* word : {"data", "m\xC3\x81s", "thee"}) EXPECT_FALSE(is_keyword_stop_word(word));
}

// The command routines' small helpers: sort order, mail merge records, the spelling walk, the
// freeform brush and dashes, and time stamps.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "drawing_helpers.hpp"
#include "merge_records.hpp"
#include "sort_order.hpp"
#include "text_editor.hpp"
#include "spell_dictionary.hpp"
#include "support/temp_dir.hpp"
#include "utc_time.hpp"
#include "word_checks.hpp"

namespace kestova::writer::test {
namespace {

TEST(SortOrder, CaseFoldingPrefixesAndDescending) {
    EXPECT_LT(sort_compare("apple", "Banana", false, false), 0);
    EXPECT_GT(sort_compare("apple", "Banana", true, false), 0);
    EXPECT_LT(sort_compare("ab", "abc", false, false), 0);
    EXPECT_GT(sort_compare("ab", "abc", false, true), 0);
    EXPECT_EQ(sort_compare("Ab", "ab", false, false), 0);
}

TEST(MergeRecords, RowsFieldsAndColumns) {
    std::vector<MergeRow> table;
    MergeRow row;
    std::string field;
    push_field(field, row, table);  // a blank line adds no row
    EXPECT_TRUE(table.empty());
    row.push_back("");
    push_field(field, row, table);  // a line holding only a separator: two empty fields
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].size(), 2u);
    EXPECT_EQ(merge_field_value({"a", "b"}, 1), "b");
    EXPECT_EQ(merge_field_value({"a", "b"}, 2), "");
    EXPECT_EQ(merge_field_value({"a", "b"}, -1), "");
    EXPECT_EQ(merge_column_or_zero(2, 3), 2);
    EXPECT_EQ(merge_column_or_zero(3, 3), 0);
    EXPECT_EQ(merge_column_or_zero(-1, 3), 0);
    EXPECT_EQ(commas_to_lines("a,b"), "a\nb");
    const char* names[] = {"x", "y"};
    EXPECT_EQ(index_of(names, 2, "y"), 1);
    EXPECT_EQ(index_of(names, 2, "z"), 0);
    EXPECT_EQ(index_of(names, 0, "x"), 0);
}

TEST(WordChecks, SuspiciousWordsAndTheSpellingWalk) {
    EXPECT_TRUE(is_suspicious_word("rhythms"));
    EXPECT_FALSE(is_suspicious_word("cat"));
    EXPECT_TRUE(is_suspicious_word(std::string(19, 'a')));
    TextEditor e;
    ASSERT_TRUE(e.init());
    e.insert_text("in the the end\nin the. The end\nStra\xC3\x9F" "e rhythms");
    SuspectWord w;
    ASSERT_TRUE(next_suspect(e.doc, 0, 0, {}, nullptr, &w));
    EXPECT_EQ(w.word, "the");
    EXPECT_TRUE(w.repeated);
    EXPECT_EQ(w.offset, 7);
    ASSERT_TRUE(next_suspect(e.doc, 0, 8, {}, nullptr, &w));  // "the. The" is no repetition
    EXPECT_EQ(w.paragraph, 2);
    EXPECT_EQ(w.word, "rhythms");
    EXPECT_FALSE(w.repeated);
    EXPECT_FALSE(next_suspect(e.doc, 2, 0, {"rhythms"}, nullptr, &w));
    EXPECT_EQ(count_new_items({"a", "", "b", "c"}, {"b"}), 2);
}

// The spelling check's words: letters of any script, apostrophes only inside, digits marked,
// signs and broken bytes between; a window of the text gives the words that overlap it.
TEST(WordChecks, SpellingWordsOfAText) {
    const struct {
        std::string text;
        size_t from, to;
        std::vector<std::string> words;  // "*" marks a word with a digit
    } cases[] = {
        {"Don’t say 'hi' o'clock", 0, std::string::npos, {"Don’t", "say", "hi", "o'clock"}},
        {"Ñandú, café—€5 A4 x", 0, std::string::npos, {"Ñandú", "café", "5*", "A4*", "x"}},
        {"日本語のテキスト", 0, std::string::npos, {"日本語のテキスト"}},
        {"a\xFF\xC3" "b", 0, std::string::npos, {"a", "b"}},
        {"alpha beta gamma", 8, 9, {"beta"}},    // from inside a word: the whole word
        {"alpha beta gamma", 5, 6, {}},          // only the blank
        {"alpha beta gamma", 4, 7, {"alpha", "beta"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const WordSpan& w : spell_words(c.text, c.from, c.to))
            got.push_back(c.text.substr(w.start, w.end - w.start) + (w.has_digit ? "*" : ""));
        EXPECT_EQ(got, c.words) << c.text;
    }
    // One endless word: each window's walk stays near the window, and the word is questioned.
    const std::string endless(200000, 'a');
    const std::vector<WordSpan> middle = spell_words(endless, 100000, 100080);
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_LE(middle[0].end - middle[0].start, 80u + 2 * 128u);
    EXPECT_TRUE(questionable_word(nullptr, endless, false));
    EXPECT_EQ(spell_lowered("ÁRBOL Straße"), "árbol straße");
}

// Dictionaries in another encoding get their words converted; a pair with a file missing or
// empty is no dictionary; "es" falls back to a regional pair in the folder the variable names.
TEST(WordChecks, DictionaryFilesAndEncodings) {
    kstv::test::TempDir dir;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    write("latin.aff", "SET ISO8859-1\n");
    write("latin.dic", "2\ncaf\xE9\nni\xF1o\n");
    write("plain.aff", "SET UTF-8\n");
    write("plain.dic", "1\n\xC3\xB1" "and\xC3\xBA\n");
    write("hollow.aff", "SET UTF-8\n");
    write("hollow.dic", "");
    write("es_MX.aff", "SET UTF-8\n");
    write("es_MX.dic", "1\nhola\n");
    const auto latin = SpellDictionary::open(dir.str(), "latin");
    ASSERT_NE(latin, nullptr);
    EXPECT_TRUE(latin->knows("café"));
    EXPECT_TRUE(latin->knows("niño"));
    EXPECT_FALSE(latin->knows("cafe"));
    EXPECT_FALSE(latin->knows("日本"));  // not in the dictionary's encoding
    const auto plain = SpellDictionary::open(dir.str(), "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->knows("ñandú"));
    EXPECT_EQ(SpellDictionary::open(dir.str(), "hollow"), nullptr);
    EXPECT_EQ(SpellDictionary::open(dir.str(), "absent"), nullptr);
    setenv("KESTOVA_DICTIONARY_DIR", dir.str().c_str(), 1);
    const SpellDictionary* es = SpellDictionary::for_language("es");
    const SpellDictionary* en = SpellDictionary::for_language("en");
    unsetenv("KESTOVA_DICTIONARY_DIR");
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(es->name(), "es_MX");
    EXPECT_TRUE(es->knows("hola"));
    EXPECT_EQ(en, nullptr);
}

TEST(DrawingHelpers, BrushDashesAndClamps) {
    EXPECT_FLOAT_EQ(freeform_to_canvas(0), 12);
    EXPECT_FLOAT_EQ(freeform_to_canvas(150), 388);
    std::vector<uint32_t> pixels(16 * 16, 0);
    freeform_stamp(pixels, 16, 16, 0, 0, 1);  // the quarter of the brush inside the canvas
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 1u), 8);
    freeform_stamp(pixels, 16, 16, 8, 8, 2);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 2u), 21);
    EXPECT_FALSE(dash_on(0, 1, 1));
    EXPECT_TRUE(dash_on(1, 1, 1));
    EXPECT_TRUE(dash_on(2, 9, 0));
    EXPECT_FALSE(dash_on(2, 10, 0));
    EXPECT_TRUE(dash_on(3, 3, 0));
    EXPECT_FALSE(dash_on(3, 4, 0));
    EXPECT_EQ(crop_percent(60), 49);
    EXPECT_EQ(crop_percent(-5), 0);
}

TEST(UtcTime, FormatsSecondsSince1970) { EXPECT_EQ(utc_text(86400 + 3661), "1970-01-02T01:01:01Z"); }

}  // namespace
}  // namespace kestova::writer::test

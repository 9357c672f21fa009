// Known words, the edit distance, the spelling suggestion and the ranges the painter underlines.
#include <gtest/gtest.h>

#include "known_words.hpp"
#include "main_window.hpp"

namespace kestova::slides::test {
namespace {

using Ranges = std::vector<std::pair<size_t, size_t>>;

// Returns the marks of a box that belongs to no slide, as pairs of byte offsets: the start, and
// the end one past the last byte. Each call builds its own window, so the spelling switch of one
// case can't reach another.
Ranges ranges_of(const std::string& text, size_t from = 0, size_t to = std::string::npos, bool on = true) {
    MainWindow w;
    w.auto_spell = on;
    TextBox box;
    box.text = text;
    return w.misspelled_ranges(box, from, to);
}

TEST(KnownWords, TheListAsGiven) {
    const std::vector<std::string>& words = known_words();
    ASSERT_EQ(words.size(), 322u);
    EXPECT_EQ(words.front(), "the");
    EXPECT_EQ(words[193], "slides");  // the English part ends at 194
    EXPECT_EQ(words[194], "el");
    EXPECT_EQ(words.back(), "oficina");
    // The list holds ten repeated entries, 322 against 312 distinct. Sorting a copy is needed
    // because std::unique drops only neighbouring duplicates, and the list itself is not in
    // alphabetical order.
    std::vector<std::string> sorted = words;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 312);
    for (const std::string& w : words)
        for (const char c : w) EXPECT_TRUE(c >= 'a' && c <= 'z') << w;
}

// Bytes of 0x80 and above count as part of a word, while ASCII punctuation and digits end it. So
// "don't" is checked as "don" and "t", and the dash in "plan—team" adds its 3 bytes to 4 + 4
// letters to make one unknown word of 11.
TEST(KnownWords, LookupsAndSpellingMarks) {
    struct Case {
        const char* text;
        Ranges expected;
    };
    const std::vector<Case> cases = {
        {"Hello HELLO hello titulo kestova", {}},
        {"T\xC3\xADtulo t\xC3\xADtulo", {{0, 7}, {8, 15}}},  // no entry holds a byte of 0x80 or above
        {"Proyecto, equipo", {}},
        {"don't", {{0, 3}, {4, 5}}},
        {"abc123def 2026", {{0, 3}, {6, 9}}},
        {"plan\xE2\x80\x94team", {{0, 11}}},           // a typographic dash joins the two words
        {"plan \xE2\x80\x9C team", {{5, 8}}},          // a lone curly quote is a word of its own
        {"hola\xC2\xA0mundo", {{0, 11}}},              // so is a no-break space inside one
        {"", {}},
        {"teh end", {{0, 3}}},
        {"superlongwordthatnoentryholds", {{0, 29}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ranges_of(c.text), c.expected) << c.text;
    // An empty word counts as known, so it can't produce a mark.
    EXPECT_TRUE(is_known_word(""));
    EXPECT_FALSE(is_known_word("Hello"));  // callers lower first
    EXPECT_TRUE(is_known_word(to_lower_ascii("HELLO")));
    // The literals are split because a hex escape takes in every hex digit after it: "\x91A" would
    // be read as one character code.
    EXPECT_EQ(to_lower_ascii("\xC3\x91" "A\xC3\xB1" "Z"), "\xC3\x91" "a\xC3\xB1" "z");
    EXPECT_TRUE(is_known_word_any_case("KeStOvA"));
    EXPECT_FALSE(is_known_word_any_case("T\xC3\xADtulo"));
}

TEST(KnownWords, RangesFollowTheSwitchAndTheOffsets) {
    EXPECT_TRUE(ranges_of("xyzzy", 0, std::string::npos, false).empty());
    EXPECT_TRUE(ranges_of("xyzzy", 5, 99).empty());
    EXPECT_TRUE(ranges_of("xyzzy", 2, 2).empty());
    EXPECT_TRUE(ranges_of("xyzzy", 9, 3).empty());
    EXPECT_EQ(ranges_of("xyzzy qqq", 0, 999), (Ranges{{0, 5}, {6, 9}}));  // an end past the text is its end
    // The offsets returned count from the start of the text, not from `from`. Only the part inside
    // the limits is checked: "zzy" at 2 to 5 and "q" at 6 to 7.
    EXPECT_EQ(ranges_of("xyzzy qqq", 2, 7), (Ranges{{2, 5}, {6, 7}}));    // words cut at both offsets
    EXPECT_EQ(ranges_of("the xyzzy", 4, 9), (Ranges{{4, 9}}));
}

TEST(KnownWords, DistanceAndSuggestion) {
    struct Distance {
        const char* a;
        const char* b;
        uint32_t d;
    };
    // The distance counts bytes, not characters: "título" to "titulo" costs 2, as the two bytes of
    // "í" become one "i". Two swapped neighbours, as in "teh", also cost 2.
    for (const Distance& c : std::vector<Distance>{{"teh", "the", 2},
                                                   {"t\xC3\xADtulo", "titulo", 2},
                                                   {"kitten", "sitting", 3},
                                                   {"", "abc", 3},
                                                   {"abc", "", 3},
                                                   {"same", "same", 0},
                                                   {"flaw", "lawn", 2}})
        EXPECT_EQ(word_edit_distance(c.a, c.b), c.d) << c.a << " " << c.b;
    struct Suggestion {
        const char* word;
        const char* proposed;
    };
    // A suggestion may lie at distance 2, as "titulo" does for "título", but "xyzzy" has no entry
    // close enough and gets an empty string. The closer entry wins, so "teh" gives "ten" at 1
    // rather than "the" at 2.
    for (const Suggestion& c : std::vector<Suggestion>{{"teh", "ten"},  // the first entry at distance 1
                                                       {"wrold", "would"},
                                                       {"budjet", "budget"},
                                                       {"t\xC3\xADtulo", "titulo"},
                                                       {"xyzzy", ""},
                                                       {"", "a"}})
        EXPECT_EQ(suggest_correction(c.word), c.proposed) << c.word;
}

}  // namespace
}  // namespace kestova::slides::test

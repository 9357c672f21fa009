// The spelling dictionary of a UI language (a hunspell .aff/.dic pair) and the words of a
// paragraph as the spelling check sees them.
//
// Dictionaries are looked for in the folder named by KESTOVA_DICTIONARY_DIR when that variable
// is set (and only there), else in /usr/share/hunspell: "en" takes en_US, en_GB or en, "es" takes
// es_ES, es or the first es_* pair found. Each language's dictionary is opened once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::writer {

class SpellDictionary {
public:
    ~SpellDictionary();
    SpellDictionary(const SpellDictionary&) = delete;
    SpellDictionary& operator=(const SpellDictionary&) = delete;

    // The dictionary for "en" or "es" (any other language reads as "en"); null when none is
    // installed or it cannot be opened.
    static const SpellDictionary* for_language(const std::string& lang);

    // Opens the pair <folder>/<name>.aff and .dic; null when either is missing or unreadable.
    static std::unique_ptr<SpellDictionary> open(const std::string& folder, const std::string& name);

    // True when the dictionary accepts the word (UTF-8). A word the dictionary's own encoding
    // cannot hold is unknown.
    bool knows(std::string_view word) const;

    // The pair's name, as "en_US".
    const std::string& name() const { return name_; }

private:
    SpellDictionary() = default;
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string name_;
    std::string encoding_;  // the .aff's SET, "UTF-8" when absent
};

// A word of paragraph text: bytes [start, end).
struct WordSpan {
    size_t start = 0, end = 0;
    bool has_digit = false;  // a word with a digit ("A4", "mp3") is never questioned
};

// The words overlapping bytes [from, to) of the text. A word is a maximal run of letters (Unicode
// letters and marks), digits, and apostrophes (' or U+2019) that stand between two letters.
std::vector<WordSpan> spell_words(std::string_view text, size_t from = 0, size_t to = std::string_view::npos);

// The word lowered character by character (Unicode simple case), for the ignore list and the
// repeated-word test.
std::string spell_lowered(std::string_view word);

// The check's verdict on one word: with a dictionary, a word it does not know; without one, the
// length and vowel rule (is_suspicious_word). Words with digits pass.
bool questionable_word(const SpellDictionary* dictionary, std::string_view word, bool has_digit);

}  // namespace kestova::writer

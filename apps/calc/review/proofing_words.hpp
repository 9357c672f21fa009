// The spelling tools' built-in bilingual word list and the rules that cut a text into words and
// decide whether a word is known. Fixed data; nothing is read from files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestova::calc {

// The shared, read-only set of folded words (lower-case ASCII, Spanish without accents), built on
// the first call (safe against a second thread).
const std::unordered_set<std::string>& dictionary_words();

// The maximal runs of word bytes, in order: ASCII letters and digits, and two-byte UTF-8 sequences
// whose lead byte is 0xC3 (both bytes kept). Every other byte ends a word; a 0xC3 that is the last
// byte of the text ends it too. Words keep their spelling and case; none is empty.
std::vector<std::string> split_words(std::string_view text);

// The same words as byte offset and length into the text, so a word can be replaced where it
// stands.
struct WordSpan {
    size_t offset = 0, length = 0;
};
std::vector<WordSpan> word_spans(std::string_view text);

// A word is known when its folded form is shorter than 2 bytes, is made of digits only, or is in
// the word list.
bool is_known_word(const std::string& word);

// At most `limit` list words within edit distance 1 or 2 of the folded word, words whose length
// differs by more than 2 skipped unmeasured; nearest first, then in byte order. None for a word
// that folds to nothing.
std::vector<std::string> spelling_suggestions(const std::string& word, size_t limit);

// The synonyms of every thesaurus row whose headword is the folded word, row by row (the English
// row first where both languages have one), each as written with its accents.
std::vector<std::string> thesaurus_synonyms(const std::string& word);

}  // namespace kestova::calc

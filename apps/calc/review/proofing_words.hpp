// The spelling tools' built-in bilingual word list and the rules that cut a text into words and
// decide whether a word is known. Fixed data; nothing is read from files.
#pragma once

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

// A word is known when its folded form is shorter than 2 bytes, is made of digits only, or is in
// the word list.
bool is_known_word(const std::string& word);

}  // namespace kestova::calc

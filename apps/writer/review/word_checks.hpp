// The spelling review's word tests and its walk to the next questionable or repeated word, and the
// count of new items that document compare reports.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "kstv_doc.h"

namespace kestova::writer {

// Longer than 18 bytes, or 5 to 18 bytes without any of a e i o u (either case).
bool is_suspicious_word(const std::string& word);

// The lowered word (spell_lowered) is in the ignore-all list.
bool is_ignored(const std::unordered_set<std::string>& ignore_all, const std::string& word);

struct SuspectWord {
    int32_t paragraph = 0, offset = 0, length = 0;
    std::string word;
    bool repeated = false;
};

class SpellDictionary;

// From (paragraph, offset) to the document's end: the next repeated word (the second of two equal
// words with only white space between) or questionable word not ignored (one the dictionary does
// not know, or by the length and vowel rule without a dictionary). False at the end.
bool next_suspect(const kstv_text_document* doc, int32_t paragraph, int32_t offset,
                  const std::unordered_set<std::string>& ignore_all, const SpellDictionary* dictionary,
                  SuspectWord* out);

// Non-empty entries of `items` that do not occur exactly in `known`.
int32_t count_new_items(const std::vector<std::string>& items, const std::vector<std::string>& known);

}  // namespace kestova::writer

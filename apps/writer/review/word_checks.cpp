/*
 * Finds the next word a spelling check should stop at, and counts the entries of one list that are
 * missing from another. The walk in next_suspect cuts a paragraph into words with spell_words,
 * tests a word first as a repeat of its neighbour and then with questionable_word, and lets the
 * ignore list overrule both. Nothing is kept between calls: the caller passes the position to
 * start from.
 */
#include "word_checks.hpp"

#include <algorithm>
#include <cctype>

#include "spell_dictionary.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

bool has_vowel(const std::string& word) {
    return std::any_of(word.begin(), word.end(), [](char c) {
        const char l = text_bytes::char_lower(c);
        return l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u';
    });
}

}  // namespace

bool is_suspicious_word(const std::string& word) {
    if (word.size() > 18) return true;
    // Sizes are bytes, not letters: "html" (4) passes here, while "rhythm" (6, and y is no vowel
    // to has_vowel) goes on to be suspicious.
    if (word.size() <= 4) return false;
    return !has_vowel(word);
}

bool is_ignored(const std::unordered_set<std::string>& ignore_all, const std::string& word) {
    return ignore_all.count(spell_lowered(word)) != 0;
}

bool next_suspect(const kstv_text_document* doc, int32_t paragraph, int32_t offset,
                  const std::unordered_set<std::string>& ignore_all, const SpellDictionary* dictionary,
                  SuspectWord* out) {
    const int32_t count = kstv_text_document_paragraph_count(doc);
    for (int32_t p = std::max(paragraph, 0); p < count; ++p) {
        const std::string text = TextEditor::read_paragraph(doc, p);
        if (text.empty()) continue;
        // Words before the offset are still walked, though not reported, so that a word starting
        // right at the offset can be seen as a repeat of the one before it. A negative `paragraph`
        // matches no p, so its offset is dropped.
        const size_t min_start = p == paragraph ? static_cast<size_t>(std::max(offset, 0)) : 0;
        std::string previous;
        size_t previous_end = 0;
        bool has_previous = false;
        for (const WordSpan& span : spell_words(text)) {
            const size_t i = span.start, end = span.end;
            const std::string word = text.substr(i, end - i);
            const bool reportable = i >= min_start;
            const auto fill = [&](bool repeated) {
                *out = {p, static_cast<int32_t>(i), static_cast<int32_t>(end - i), word, repeated};
                return true;
            };
            // "the the" is a repeat, "the, the" is not: one byte other than white space in the gap
            // clears the flag.
            bool only_space = has_previous;
            for (size_t k = previous_end; only_space && k < i; ++k)
                only_space = std::isspace(static_cast<unsigned char>(text[k])) != 0;
            if (has_previous && word.size() >= 2 && spell_lowered(word) == spell_lowered(previous) &&
                !is_ignored(ignore_all, word) && only_space) {
                if (reportable) return fill(true);
            } else if (reportable && questionable_word(dictionary, word, span.has_digit) &&
                       !is_ignored(ignore_all, word)) {
                return fill(false);
            }
            previous = word;
            previous_end = end;
            has_previous = true;
        }
    }
    // `out` has not been written when the walk ends here.
    return false;
}

int32_t count_new_items(const std::vector<std::string>& items, const std::vector<std::string>& known) {
    int32_t n = 0;
    // A new item listed twice counts twice, since `items` is not reduced to distinct entries.
    for (const std::string& item : items)
        if (!item.empty() && std::find(known.begin(), known.end(), item) == known.end()) ++n;
    return n;
}

}  // namespace kestova::writer

// Keywords and the extractive summary.
#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>

#include "text_ops.hpp"

namespace kestova::ai {

namespace {

// English (47) and Spanish (45), compared byte for byte with normalised words.
constexpr std::array<std::string_view, 92> kStopWords = {
    "the",  "a",    "an",    "and",   "or",   "of",    "to",    "in",    "on",    "for",   "with",  "at",
    "by",   "is",   "are",   "was",   "were", "be",    "been",  "being", "it",    "its",   "this",  "that",
    "these", "those", "as",  "from",  "but",  "not",   "no",    "so",    "if",    "then",  "than",  "i",
    "you",  "he",   "she",   "we",    "they", "them",  "his",   "her",   "our",   "your",  "their",
    "el",   "la",   "los",   "las",   "un",   "una",   "unos",  "unas",  "y",     "o",     "de",    "del",
    "al",   "en",   "con",   "por",   "para", "que",   "se",    "su",    "sus",   "lo",    "le",    "les",
    "es",   "son",  "era",   "fue",   "ser",  "como",  "mas",   "m\xC3\xA1s", "pero", "si", "no", "ya",
    "muy",  "sobre", "este", "esta",  "estos", "estas", "eso",  "esa",   "ese"};

}  // namespace

// Works on bytes, so accented letters, stored in UTF-8 as bytes of 0x80 and above, keep their
// case. Dropping punctuation joins what it separated: "It's" becomes "its", a stop word, while
// "don't" becomes "dont", which is not in the list. A word of ASCII punctuation alone gives an
// empty string.
std::string normalize_token(std::string_view word) {
    std::string out;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z'))
            out += c;
        else if (byte >= 'A' && byte <= 'Z')
            out += static_cast<char>(byte + 32);
    }
    return out;
}

// Expects a word from normalize_token: the list is lower case without punctuation, so a raw "The"
// would not match.
bool is_keyword_stop_word(std::string_view normalized) {
    return std::find(kStopWords.begin(), kStopWords.end(), normalized) != kStopWords.end();
}

// Counts in one pass, then sorts: "red blue red green" gives the rows red 2, blue 1, green 1, and
// with a count of 2 the result is "red, blue".
std::string extract_keywords(std::string_view text, std::size_t count) {
    std::vector<std::pair<std::string, int>> table;  // in order of first appearance
    std::unordered_map<std::string, std::size_t> index;  // word -> its row in the table
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_ascii_space(static_cast<unsigned char>(text[i]))) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_ascii_space(static_cast<unsigned char>(text[i]))) ++i;
        if (i == start) continue;
        const std::string word = normalize_token(text.substr(start, i - start));
        // The length is in bytes, not letters: "él" takes three bytes and passes, while "ir" is
        // dropped.
        if (word.size() < 3 || is_keyword_stop_word(word)) continue;
        // For a known word emplace keeps the stored row; for a new one it records the table size
        // before the append, which is the row about to be added.
        const auto [row, added] = index.emplace(word, table.size());
        if (added) table.emplace_back(word, 0);
        ++table[row->second].second;
    }
    // Sorting moves the rows, so `index` must not be used after this point.
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string out;
    for (std::size_t k = 0; k < table.size() && k < count; ++k) {
        if (k > 0) out += ", ";
        out += table[k].first;
    }
    return out;
}

std::string extractive_summary(std::string_view text, std::size_t count) {
    const std::vector<std::string> sentences = split_sentences(text);
    std::vector<bool> selected(sentences.size(), sentences.size() <= count);
    if (sentences.size() > count && count > 0) {
        // Here there are more sentences than `count`, so sentence 0 exists and `others` holds at
        // least `count` entries.
        selected[0] = true;
        std::vector<std::size_t> others(sentences.size() - 1);
        std::iota(others.begin(), others.end(), 1);
        // Sorts sentence numbers by byte length, leaving the sentences in place so that the marks
        // can be read back in text order.
        std::stable_sort(others.begin(), others.end(),
                         [&](std::size_t a, std::size_t b) { return sentences[a].size() > sentences[b].size(); });
        // The first sentence takes one place: for a count of 3, k runs over 0 and 1.
        for (std::size_t k = 0; k + 1 < count; ++k) selected[others[k]] = true;
    }
    std::string out;
    for (std::size_t s = 0; s < sentences.size(); ++s) {
        if (!selected[s]) continue;
        if (!out.empty()) out += ' ';
        out += sentences[s];
    }
    return out;
}

}  // namespace kestova::ai

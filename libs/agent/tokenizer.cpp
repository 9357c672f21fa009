/*
 * Cuts text into words and classifies them. Trigger phrases and requests go through the same
 * tokenizer, so they can be compared by their normalized form while the raw form keeps what was
 * typed. The stop word and cell tests expect that normalized form and would miss upper-case input.
 */
#include "tokenizer.hpp"

#include <algorithm>
#include <array>

#include "kstv_platform/spanish_letters.hpp"

namespace kestova::agent {

namespace {

// Explicit ranges keep the result independent of the C locale, unlike isalnum.
bool is_word_byte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

char lower(unsigned char byte) { return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte); }

// Spanish and English, sorted for a binary search.
constexpr std::array<std::string_view, 63> kStopWords = {
    "a", "al", "an", "aqui", "can", "celda", "columna", "con", "could", "de", "del", "do", "el",
    "en", "esa", "eso", "esta", "este", "esto", "favor", "fila", "for", "hacer", "haz", "hazme",
    "hoja", "in", "it", "la", "las", "lo", "los", "make", "me", "mi", "my", "o", "of", "on", "para",
    "please", "podrias", "pon", "poner", "pongan", "ponla", "ponlo", "por", "puedes", "quiero",
    "rango", "set", "that", "the", "this", "to", "un", "una", "unas", "unos", "with", "y", "you",
};
// The binary search needs sorted input, so a word added out of order stops the build. Entries must
// be written as normalized tokens: lower case, without accents.
static_assert(std::is_sorted(kStopWords.begin(), kStopWords.end()));

}  // namespace

std::vector<WordToken> tokenize_words(std::string_view text) {
    std::vector<WordToken> tokens;
    WordToken open;
    auto flush_token = [&] {
        if (!open.normalized.empty()) tokens.push_back(std::move(open));
        // A moved-from string has an unspecified value, so the token is replaced before the next
        // word starts.
        open = WordToken{};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (is_word_byte(byte)) {
            open.raw += static_cast<char>(byte);
            open.normalized += lower(byte);
        } else if (byte == 0xC3 && i + 1 < text.size() &&
                   kstv::platform::fold_spanish_letter(static_cast<unsigned char>(text[i + 1])) != 0) {
            // 0xC3 leads a two-byte UTF-8 sequence. The raw form keeps both bytes and the
            // normalized form gets the single folded letter; the extra increment below then skips
            // the second byte.
            open.raw.append(text.substr(i, 2));
            open.normalized += kstv::platform::fold_spanish_letter(static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else if (byte == '$' || byte == '%') {
            // Ends the pending word first so the order is kept: "50%" gives "50" and then "%".
            flush_token();
            tokens.push_back({std::string(1, static_cast<char>(byte)), std::string(1, static_cast<char>(byte))});
        } else {
            flush_token();
        }
    }
    // A word that runs to the end of the text has no separator after it to close it.
    flush_token();
    return tokens;
}

bool is_stop_word(std::string_view normalized) {
    return std::binary_search(kStopWords.begin(), kStopWords.end(), normalized);
}

bool is_cell_reference(std::string_view normalized) {
    std::size_t letters = 0;
    while (letters < normalized.size() && normalized[letters] >= 'a' && normalized[letters] <= 'z') ++letters;
    // "b12" and "aa10" go on to the digit check, while "abc1" has too many letters and "ab" has no
    // digits. The last test matters because all_of is true for an empty range.
    if (letters < 1 || letters > 2 || letters == normalized.size()) return false;
    return std::all_of(normalized.begin() + static_cast<std::ptrdiff_t>(letters), normalized.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace kestova::agent

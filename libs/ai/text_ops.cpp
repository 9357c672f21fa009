/*
 * Implements the text operations as single passes over UTF-8 bytes, without a locale. Case changes
 * go through append_cased or the ASCII helpers and touch only ASCII letters and, in some
 * operations, the two-byte letters that begin with 0xC3; other bytes are copied. Bullets and
 * outline build on split_sentences, and the reading time builds on count_words. No state is kept
 * between calls.
 */
#include "text_ops.hpp"

namespace kestova::ai {

namespace {

// Vertical tab and form feed are not separators here, so they count as part of a word, unlike in
// is_ascii_space.
bool is_word_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_sentence_trim(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_terminator(char c) { return c == '.' || c == '!' || c == '?'; }
bool is_continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }
bool is_ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ascii_upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }
char ascii_lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// The second byte of a 0xC3 sequence stands for Latin-1 code point 0xC0 + its low six bits.
// Upper: à (0xE0) to þ (0xFE) but ÷ (0xF7) lose 0x20; lower: À (0xC0) to Þ (0xDE) but × (0xD7) gain 0x20.
unsigned char latin1_upper(unsigned char second) {
    // ÿ (0xBF) stays as it is, because its capital, U+0178, lies outside the 0xC3 sequences.
    // Example: ñ is C3 B1, and 0xB1 - 0x20 = 0x91 gives Ñ, C3 91.
    return second >= 0xA0 && second <= 0xBE && second != 0xB7 ? static_cast<unsigned char>(second - 0x20) : second;
}
unsigned char latin1_lower(unsigned char second) {
    // ß (0x9F) lies just past the range and stays unchanged.
    return second >= 0x80 && second <= 0x9E && second != 0x97 ? static_cast<unsigned char>(second + 0x20) : second;
}

// The length test comes before the read of the second byte, so a lone 0xC3 at the end of the text
// is no pair and is copied as a plain byte.
bool is_latin1_pair(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xC3 && i + 1 < text.size() &&
           is_continuation(static_cast<unsigned char>(text[i + 1]));
}

enum class Case { upper, lower };

// Appends the letter at `i` (one ASCII byte, or a 0xC3 pair) in `target` case; returns the bytes used.
std::size_t append_cased(std::string& out, std::string_view text, std::size_t i, Case target) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (is_latin1_pair(text, i)) {
        const auto second = static_cast<unsigned char>(text[i + 1]);
        out += static_cast<char>(0xC3);
        out += static_cast<char>(target == Case::upper ? latin1_upper(second) : latin1_lower(second));
        return 2;
    }
    // Bytes of other multi-byte characters are copied one at a time, which leaves those characters
    // intact.
    out += byte < 0x80 ? (target == Case::upper ? ascii_upper(byte) : ascii_lower(byte)) : static_cast<char>(byte);
    return 1;
}

// The step is the number of bytes used, so the second byte of a pair is never read as a letter of
// its own. Output and input have the same length, which makes the reservation exact.
std::string map_case(std::string_view text, Case target) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) i += append_cased(out, text, i, target);
    return out;
}

std::string_view trim_trailing(std::string_view text) {
    while (!text.empty() && is_sentence_trim(text.back())) text.remove_suffix(1);
    return text;
}

// The sentences without trailing blanks, empty ones dropped.
std::vector<std::string> trimmed_sentences(std::string_view text) {
    std::vector<std::string> out;
    for (const std::string& sentence : split_sentences(text)) {
        const std::string_view trimmed = trim_trailing(sentence);
        if (!trimmed.empty()) out.emplace_back(trimmed);
    }
    return out;
}

}  // namespace

// Collects bytes in `chunk` and closes it at a terminator followed by a blank or the end. "Pi is
// 3.14. Ok" gives "Pi is 3.14." and "Ok": the first point is followed by a digit and ends nothing.
// In "Wait... no" only the third point closes the chunk.
std::vector<std::string> split_sentences(std::string_view text) {
    std::vector<std::string> sentences;
    std::string chunk;
    auto end_chunk = [&] {
        std::size_t start = 0;
        while (start < chunk.size() && is_sentence_trim(chunk[start])) ++start;
        // A chunk of blanks alone adds no sentence.
        if (start < chunk.size()) sentences.push_back(chunk.substr(start));
        chunk.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        chunk += text[i];
        if (is_terminator(text[i]) && (i + 1 == text.size() || is_sentence_trim(text[i + 1]))) end_chunk();
    }
    // Stores a last sentence without a terminator; after a closed one the chunk is empty and
    // nothing is added.
    end_chunk();
    return sentences;
}

// Counts the changes from separator to word, so runs of separators and blanks at either end add
// nothing.
int32_t count_words(std::string_view text) {
    int32_t words = 0;
    bool in_word = false;
    for (const char c : text) {
        const bool separator = is_word_separator(c);
        if (!separator && !in_word) ++words;
        in_word = !separator;
    }
    return words;
}

// A paragraph is a run of lines that are not blank: "a\nb\n\nc" has two, since only the empty line
// resets `in_paragraph`. A line holding only white space counts as blank.
int32_t count_paragraphs(std::string_view text) {
    int32_t paragraphs = 0;
    bool in_paragraph = false;
    std::size_t i = 0;
    while (i < text.size()) {
        bool blank = true;
        while (i < text.size() && text[i] != '\n' && text[i] != '\r') {
            if (!is_ascii_space(static_cast<unsigned char>(text[i]))) blank = false;
            ++i;
        }
        if (!blank && !in_paragraph) ++paragraphs;
        in_paragraph = !blank;
        // CR LF is taken as one line end; read as two, it would put an empty line after every line
        // and split the paragraphs.
        if (i < text.size()) i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    }
    return paragraphs;
}

// Counts the bytes that begin a character: "día" has four bytes, one of them a continuation, and
// gives 3.
int32_t count_code_points(std::string_view text) {
    int32_t count = 0;
    for (const char c : text)
        if (!is_continuation(static_cast<unsigned char>(c))) ++count;
    return count;
}

int32_t reading_minutes(std::string_view text, int32_t words_per_minute) {
    const int32_t words = count_words(text);
    if (words == 0) return 0;
    // A rate below 1 is replaced, which also keeps the division below from dividing by zero.
    const int32_t rate = words_per_minute < 1 ? 200 : words_per_minute;
    // Rounds up: at 200 words per minute, 200 words give 399 / 200 = 1 and 201 words give 400 /
    // 200 = 2.
    return (words + rate - 1) / rate;
}

std::string to_upper_latin1(std::string_view text) { return map_case(text, Case::upper); }
std::string to_lower_latin1(std::string_view text) { return map_case(text, Case::lower); }

std::string to_title_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool word_start = true;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (is_ascii_space(byte)) {
            out += static_cast<char>(byte);
            word_start = true;
            ++i;
        } else if (byte < 0x80 || is_latin1_pair(text, i)) {
            // A digit or punctuation mark also ends the word start: "(hola" stays "(hola".
            i += append_cased(out, text, i, word_start ? Case::upper : Case::lower);
            word_start = false;
        } else {
            // Other bytes leave `word_start` as it is, so in "¿qué" the two bytes of the opening
            // mark pass and the q still becomes Q.
            out += static_cast<char>(byte);
            ++i;
        }
    }
    return out;
}

// A terminator needs no blank after it here, unlike in split_sentences: "a.b" becomes "A.B". The
// flag waits through digits and blanks until the next ASCII letter.
std::string to_sentence_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool capitalise = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_ascii_letter(byte)) {
            out += capitalise ? ascii_upper(byte) : ascii_lower(byte);
            capitalise = false;
        } else {
            // Latin-1 letters are copied as they are and count as no letter: "ADIÓS" -> "AdiÓs".
            out += c;
            if (is_terminator(c)) capitalise = true;
        }
    }
    return out;
}

std::string collapse_spaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (is_ascii_space(static_cast<unsigned char>(c))) {
            // Skips blanks before the first visible byte and all but the first of a run; at most
            // one is then left at the end to remove.
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string make_bullets(std::string_view text) {
    std::string out;
    for (const std::string& sentence : trimmed_sentences(text)) {
        if (!out.empty()) out += '\n';
        out += "- " + sentence;
    }
    return out;
}

// The first sentence stands as the heading without a dash: "A. B. C." gives "A.", "- B." and "-
// C." on three lines.
std::string make_outline(std::string_view text) {
    std::string out;
    bool first = true;
    for (const std::string& sentence : trimmed_sentences(text)) {
        if (!first) out += "\n- ";
        out += sentence;
        first = false;
    }
    return out;
}

}  // namespace kestova::ai

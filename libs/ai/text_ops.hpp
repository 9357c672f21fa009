// The rule-based text operations: pure functions of their input bytes.
//
// Three sets of blanks are used and are not interchangeable: word separators (space, TAB, LF,
// CR), ASCII white space (the C locale's six) and the sentence-trim characters (" \t\r\n").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::ai {

// Sentences end after '.', '!' or '?' followed by a blank or the end of the text; each keeps its
// terminator and loses leading blanks; only the last, unterminated one may keep trailing ones.
std::vector<std::string> split_sentences(std::string_view text);

int32_t count_words(std::string_view text);
int32_t count_paragraphs(std::string_view text);
int32_t count_code_points(std::string_view text);
int32_t reading_minutes(std::string_view text, int32_t words_per_minute);
// The reading speed the chat and the reading-time operation assume.
inline constexpr int32_t kWordsPerMinute = 200;

std::string to_upper_latin1(std::string_view text);
std::string to_lower_latin1(std::string_view text);
std::string to_title_case(std::string_view text);
std::string to_sentence_case(std::string_view text);
std::string collapse_spaces(std::string_view text);

std::string make_bullets(std::string_view text);
std::string make_outline(std::string_view text);

// ASCII letters and digits lower-cased, other ASCII bytes dropped, bytes of 128 and above kept.
std::string normalize_token(std::string_view word);
bool is_keyword_stop_word(std::string_view normalized);
// The most frequent words of 3 bytes or more that are not stop words, at most `count`, most
// frequent first (first appearance first among equals), joined by ", ".
std::string extract_keywords(std::string_view text, std::size_t count);

// The first sentence and the longest others, at most `count` in all, in text order.
std::string extractive_summary(std::string_view text, std::size_t count);

// True for the C locale's white space: space, TAB, LF, VT, FF, CR.
inline bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace kestova::ai

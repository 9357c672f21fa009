// The words of a request or a trigger phrase.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestova::agent {

struct WordToken {
    std::string raw;         // the bytes as typed, case and accents kept
    std::string normalized;  // ASCII letters lower-cased, Spanish accented letters folded
};

// Runs of ASCII letters, digits and Spanish accented letters; "$" and "%" are tokens of their
// own; every other byte (including each byte of other multi-byte characters) separates.
std::vector<WordToken> tokenize_words(std::string_view text);

// One of the request words that carry no meaning of their own ("pon", "de", "please", ...).
bool is_stop_word(std::string_view normalized);

// One or two letters "a" to "z" followed by at least one digit and nothing else ("b12").
bool is_cell_reference(std::string_view normalized);

}  // namespace kestova::agent

// Turning formula text into tokens, and the process-wide cache of lexed formulas.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "token.hpp"

namespace kestova::compute::internal {

using TokenVector = std::vector<Tok>;
using SharedTokens = std::shared_ptr<const TokenVector>;

// The one exception of the formula engine: a lexing failure, its message the text shown to the
// user ("unterminated string", "bad char: _", ...). Entry points catch it.
class LexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lexes text (no rewriting, no cache). The vector always ends with an End token. Throws LexError.
TokenVector tokenize(const std::string& text);

// The same into `out`, emptied first, so that its memory serves again.
void tokenize_into(const std::string& text, TokenVector& out);
// Where the number lexeme starting at i ends: digits with at most one point, then an exponent
// when digits follow its "e" (what the lexer hands to std::from_chars).
size_t number_lexeme_end(std::string_view text, size_t i);

// Rewrites whole columns (A:C to A$1:C$1048576) and whole rows (3:5 to $A3:$XFD5, $1:$3 to
// $A$1:$XFD$3), also after a sheet name (Data!B:B), outside strings, quoted sheet names and
// structured references.
std::string expand_whole_refs(const std::string& text);

// The cached tokens of text (keyed by the text as given). Lexes on a miss with the cache lock
// released; a miss that finds more than 8191 entries empties the cache first. Failed texts are
// never stored. Throws LexError.
SharedTokens tokenize_cached(const std::string& text);

// One lexing pass of text into `out` (emptied first), whole references expanded as
// tokenize_cached does, leaving the cache alone: for a text whose tokens are kept elsewhere or
// only compiled, such as a sheet's formula. Counted by lex_pass_count. Throws LexError.
void lex_once_into(const std::string& text, TokenVector& out);
// The cached tokens of text, entering `lexed` (what lex_once_into gave for it) when the cache
// has none yet.
SharedTokens cache_lexed(const std::string& text, TokenVector&& lexed);
// A private copy of the cached vector.
TokenVector tokens_of(const std::string& text);

// Whether text is a name a formula can use: it lexes as one name (letters of any script, digits,
// "_", "." and "\\", not starting with a digit or "."), is no cell reference (A1), no R1C1 form
// (R, C, RC, R1C1) and not TRUE or FALSE.
bool is_valid_name(const std::string& text);

// Lexing passes made by tokenize_cached since the process started.
uint64_t lex_pass_count();

// Entries in the cache now (for tests and diagnostics).
size_t token_cache_size();

}  // namespace kestova::compute::internal

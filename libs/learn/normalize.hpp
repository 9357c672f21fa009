// The normal form of a phrase or question: the text the store compares and hashes.
#pragma once

#include <string>
#include <string_view>

namespace kestova::learn {

// ASCII letters lower-cased, digits, "$" and "%" kept; the Spanish accented letters, ñ and ü
// folded to ASCII; every run of other bytes one space between words; no space at either end.
// Normalising a result again gives the same text.
std::string normalize_text(std::string_view text);

}  // namespace kestova::learn

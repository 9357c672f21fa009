// The offline thesaurus: one synonym table per interface language (the table is chosen by the
// UI language, not by the language of the text).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestova::slides {

struct SynonymEntry {
    const char* head;      // lower case; the Spanish table writes accents in UTF-8
    const char* synonyms;  // separated by ";"
};

// The 14 Spanish or the 16 English entries in their fixed order.
const std::vector<SynonymEntry>& synonym_table(bool spanish);

// The synonyms of a typed word: A-Z lowered (no other byte), leading and trailing spaces removed,
// matched against the head words exactly; the items of the first match in order, empty pieces
// dropped. Empty when no head word matches.
std::vector<std::string> find_synonyms(std::string_view typed, bool spanish);

}  // namespace kestova::slides

// AutoCorrect: the replacement list applied to a committed entry. Letter case is left as typed:
// cells hold addresses, codes and units (john@example.com, IDs, 5 MHz) that a case rule would
// change.
#include <utility>

#include "cell_grid.hpp"

namespace kestova::calc {

namespace {

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_autocorrect_word_byte(unsigned char c) { return is_letter(c) || (c >= '0' && c <= '9'); }

// Replaces each occurrence of `find` from the start, going on after the inserted text. A find
// text that begins (ends) with a letter or digit matches only where no letter or digit comes
// before (after) it, so "adn" leaves "madness" alone while "..." replaces anywhere. The result is
// built in one pass, so a long entry full of matches takes linear time.
bool replace_all(std::string& text, const std::string& find, const std::string& with) {
    const bool word_start = is_autocorrect_word_byte(static_cast<unsigned char>(find.front()));
    const bool word_end = is_autocorrect_word_byte(static_cast<unsigned char>(find.back()));
    std::string out;
    bool changed = false;
    size_t pos = 0, at = 0;
    while ((at = text.find(find, pos)) != std::string::npos) {
        out.append(text, pos, at - pos);
        const size_t end = at + find.size();
        // The byte before is the corrected text's last one: it may end an earlier replacement.
        const bool bounded_before = !word_start || out.empty() || !is_autocorrect_word_byte(static_cast<unsigned char>(out.back()));
        const bool bounded_after =
            !word_end || end == text.size() || !is_autocorrect_word_byte(static_cast<unsigned char>(text[end]));
        if (bounded_before && bounded_after) {
            out += with;
            pos = end;
            changed = true;
        } else {
            out += text[at];
            pos = at + 1;
        }
    }
    if (!changed) return false;
    out.append(text, pos, std::string::npos);
    text = std::move(out);
    return true;
}

}  // namespace

void CellGrid::ensure_default_corrections() {
    if (!autocorrect_list.empty()) return;
    autocorrect_list = {
        {"(c)", "\xC2\xA9"},          {"(r)", "\xC2\xAE"},        {"(tm)", "\xE2\x84\xA2"},
        {"-->", "\xE2\x86\x92"},      {"<--", "\xE2\x86\x90"},    {"...", "\xE2\x80\xA6"},
        {"teh", "the"},               {"adn", "and"},             {"recieve", "receive"},
        {"seperate", "separate"},     {"occured", "occurred"},
    };
}

bool CellGrid::apply_autocorrect(std::string& text) const {
    if (!autocorrect_enabled || text.empty() || text[0] == '=') return false;
    std::string out = text;
    for (const auto& [find, with] : autocorrect_list)
        if (!find.empty()) replace_all(out, find, with);
    if (out == text) return false;
    text = std::move(out);
    return true;
}

}  // namespace kestova::calc

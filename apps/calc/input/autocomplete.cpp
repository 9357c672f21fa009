// AutoComplete: the completion of a typed entry from the text cells above and below it in the
// active column, and taking the completion into the edit.
#include <algorithm>

#include "cell_grid.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kAutoCompleteReach = 4096;  // rows looked at above and below the active row

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_folded(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower_ascii(text[i]) != lower_ascii(prefix[i])) return false;
    return true;
}

}  // namespace

std::string CellGrid::autocomplete_suggestion() const {
    if (!autocomplete_enabled || !editing || sheet == nullptr || edit_text.empty() || edit_text[0] == '=') return {};
    const CellRect used = used_rect();
    const int32_t first = std::max(0, cursor_row - kAutoCompleteReach);
    const int32_t last = std::min({kMaxRow, cursor_row + kAutoCompleteReach, used.last_row});
    if (cursor_col > used.last_col) return {};
    std::string best;
    for (int32_t row = first; row <= last; ++row) {
        if (kstv_sheet_cell_kind(sheet, cursor_col, row) != 2) continue;
        std::string text = cell_input(cursor_col, row);
        if (text.size() > edit_text.size() && text.size() > best.size() && starts_with_folded(text, edit_text))
            best = std::move(text);
    }
    return best.empty() ? std::string() : best.substr(edit_text.size());
}

void CellGrid::accept_autocomplete() {
    if (editing) {
        const std::string completion = autocomplete_suggestion();
        if (!completion.empty()) edit_text += completion;
    }
    autocomplete_text.clear();
}

}  // namespace kestova::calc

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
    if (cursor_col > used.last_col) return {};
    // Nearest rows first: upward from the row above, then downward from the row below; a later
    // candidate wins only when it is longer, so the nearest one above wins a tie.
    std::string best;
    const auto consider = [&](int32_t row) {
        if (kstv_sheet_cell_kind(sheet, cursor_col, row) != 2) return;
        std::string text = cell_input(cursor_col, row);
        if (text.size() > edit_text.size() && text.size() > best.size() && starts_with_folded(text, edit_text))
            best = std::move(text);
    };
    for (int32_t row = std::min(cursor_row - 1, used.last_row); row >= std::max(0, cursor_row - kAutoCompleteReach); --row)
        consider(row);
    const int32_t last = std::min({kMaxRow, cursor_row + kAutoCompleteReach, used.last_row});
    for (int32_t row = cursor_row + 1; row <= last; ++row) consider(row);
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

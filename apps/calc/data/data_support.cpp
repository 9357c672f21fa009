// Shared steps of the data tools.
#include "data_support.hpp"

#include <algorithm>

#include "text_helpers.hpp"

namespace kestova::calc {

// Callers run this before reading or writing cells and return at once on false, leaving the user
// in the open entry.
bool commit_pending_entry(CellGrid& g) {
    g.commit_edit();
    return !(g.edit_rejected && g.editing);
}

CellRect clip_to_used(const CellGrid& g, const CellRect& r) {
    const CellRect used = g.used_rect();
    // An empty sheet gives a last column and row one below the first, so loops from first to last
    // do nothing.
    if (used.empty()) return CellRect{r.first_col, r.first_row, r.first_col - 1, r.first_row - 1};
    return CellRect{r.first_col, r.first_row, std::min(r.last_col, used.last_col), std::min(r.last_row, used.last_row)};
}

std::string column_choice_name(const CellGrid& g, int32_t col, int32_t header_row, char semicolon) {
    std::string name = g.cell_engine_display(col, header_row);
    if (name.empty()) name = column_letters(col);
    // The choice list is split at ";", so one left inside a name would make two choices and shift
    // the index of those after it.
    std::replace(name.begin(), name.end(), ';', semicolon);
    return name;
}

std::string join_choices(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ';';
        out += names[i];
    }
    return out;
}

std::string rect_reference(const CellRect& r) {
    std::string text = a1_reference(r.first_col, r.first_row);
    if (r.last_col != r.first_col || r.last_row != r.first_row) text += ":" + a1_reference(r.last_col, r.last_row);
    return text;
}

}  // namespace kestova::calc

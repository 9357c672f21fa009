/*
 * Parses A1-style references into zero-based rows and columns, with the letters read in one shared
 * helper that both the cell and the column parser check against the sheet's last column. Ranges
 * are two cell parses whose corners are then put in order.
 */
#include "xlsx_cell_ref.hpp"

#include <utility>

#include "ascii_class.hpp"

namespace kestova::ooxml {

namespace {

int letter_value(char c) { return (c >= 'a' ? c - 'a' : c - 'A') + 1; }

// Reads the letters at `i` in base 26, stopping the value at 16385 (one past XFD + 1) so long
// runs cannot overflow. Returns the count of letters read.
std::size_t read_letters(std::string_view text, std::size_t i, int32_t& value) {
    const std::size_t start = i;
    value = 0;
    for (; i < text.size() && is_letter(text[i]); ++i) {
        // "XFD" runs 24, then 24 * 26 + 6 = 630, then 630 * 26 + 4 = 16384, which is column 16383
        // from zero.
        value = value * 26 + letter_value(text[i]);
        if (value > 16385) value = 16385;
    }
    return i - start;
}

}  // namespace

bool parse_cell_ref(std::string_view text, CellRef& out) {
    int32_t column = 0;
    std::size_t i = read_letters(text, 0, column);
    if (i == 0 || column - 1 > kMaxCol) return false;
    int32_t row = 0;
    const std::size_t digits_start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        row = row * 10 + (text[i] - '0');
        // Checked at each digit, so a long run of digits is refused before it can overflow.
        if (row > kMaxRow + 1) return false;
    }
    if (i == digits_start || i != text.size() || row < 1) return false;
    out.row = row - 1;
    out.col = column - 1;
    return true;
}

int32_t column_index(std::string_view text) {
    int32_t column = 0;
    if (read_letters(text, 0, column) == 0 || column - 1 > kMaxCol) return -1;
    return column - 1;
}

bool parse_range_ref(std::string_view text, CellRef& first, CellRef& last) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (!parse_cell_ref(text, first)) return false;
        last = first;
        return true;
    }
    if (!parse_cell_ref(text.substr(0, colon), first) || !parse_cell_ref(text.substr(colon + 1), last)) return false;
    // Rows and columns are swapped separately, so "A4:C1" also becomes A1 to C4.
    if (last.row < first.row) std::swap(first.row, last.row);
    if (last.col < first.col) std::swap(first.col, last.col);
    return true;
}

}  // namespace kestova::ooxml

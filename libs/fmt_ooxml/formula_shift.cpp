/*
 * Rewrites a formula's text in one pass from left to right, without building a syntax tree. Quoted
 * runs go through copy_quoted, and at other positions shift_formula tries to read a cell
 * reference, moves its relative parts and writes the column back with append_column. Whatever is
 * not taken as a reference is copied as it stands.
 */
#include "formula_shift.hpp"

#include <cstdint>

#include "ascii_class.hpp"

namespace kestova::ooxml {

namespace {

// Column letters have no zero digit, hence the minus one: 28 gives B, then 27 / 26 = 1 gives A, so
// "AB". Letters come out last first and are reversed below.
void append_column(std::string& out, int64_t column) {
    char letters[8];
    int n = 0;
    while (column > 0) {
        const int64_t rem = (column - 1) % 26;
        letters[n++] = static_cast<char>('A' + rem);
        column = (column - 1) / 26;
    }
    while (n > 0) out += letters[--n];
}

// Copies a quoted run (string literal or quoted sheet name) starting at `i`; a doubled quote
// stays inside. Returns the index after the closing quote.
std::size_t copy_quoted(std::string_view f, std::size_t i, char quote, std::string& out) {
    out += f[i++];
    while (i < f.size()) {
        out += f[i];
        if (f[i] == quote) {
            if (i + 1 < f.size() && f[i + 1] == quote) {
                out += f[++i];
            } else {
                return i + 1;
            }
        }
        ++i;
    }
    // An unclosed quote copies the rest of the formula and ends the caller's loop.
    return i;
}

}  // namespace

std::string shift_formula(std::string_view f, int64_t dr, int64_t dc) {
    if (dr == 0 && dc == 0) return std::string(f);
    std::string out;
    out.reserve(f.size() + 8);
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '"' || c == '\'') {
            i = copy_quoted(f, i, c, out);
            continue;
        }
        // Candidate: [$] letters [$] digits.
        std::size_t j = i;
        const bool column_fixed = f[j] == '$';
        if (column_fixed) ++j;
        const std::size_t letters_start = j;
        while (j < f.size() && is_letter(f[j])) ++j;
        const std::size_t letter_count = j - letters_start;
        if (letter_count == 0) {
            out += c;
            ++i;
            continue;
        }
        const bool row_fixed = j < f.size() && f[j] == '$';
        std::size_t k = row_fixed ? j + 1 : j;
        const std::size_t digits_start = k;
        while (k < f.size() && is_digit(f[k])) ++k;
        const std::size_t digit_count = k - digits_start;
        const bool is_function = k < f.size() && f[k] == '(';
        // Three letters suffice for the last column, XFD.
        if (letter_count > 3 || digit_count == 0 || is_function) {
            // Not a reference: copy the candidate as it is (letters, and digits only when they
            // belong to it, so "LOG10(" stays whole).
            const std::size_t end = digit_count == 0 ? j : k;
            out.append(f.substr(i, end - i));
            i = end;
            continue;
        }
        int64_t column = 0;
        for (std::size_t p = letters_start; p < letters_start + letter_count; ++p)
            column = column * 26 + ((f[p] >= 'a' ? f[p] - 'a' : f[p] - 'A') + 1);
        int64_t row = 0;
        // Stopping once past the last row keeps a long run of digits from overflowing.
        for (std::size_t p = digits_start; p < k && row <= 1048576; ++p) row = row * 10 + (f[p] - '0');
        // A part marked "$" stays: moved by 1 row and 3 columns, $B2 becomes $B3 and B$2 becomes
        // E$2.
        const int64_t new_column = column_fixed ? column : column + dc;
        const int64_t new_row = row_fixed ? row : row + dr;
        // One part out of range keeps both, so A1 moved by -1 rows and 2 columns stays A1.
        if (new_column < 1 || new_column > 16384 || new_row < 1 || new_row > 1048576) {
            out.append(f.substr(i, k - i));
        } else {
            if (column_fixed) out += '$';
            append_column(out, new_column);
            if (row_fixed) out += '$';
            out += std::to_string(new_row);
        }
        i = k;
    }
    return out;
}

}  // namespace kestova::ooxml

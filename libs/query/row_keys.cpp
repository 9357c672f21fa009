/*
 * Builds the strings by which rows are compared, one part per key column in the order given. The
 * builders append without clearing, so a caller that reuses one buffer has to empty it between
 * rows.
 */
#include "row_keys.hpp"

#include <charconv>

#include "numbers.hpp"

namespace kestova::query {

void append_typed_row_key(std::string& out, const Row& row, const std::vector<int32_t>& columns) {
    for (int32_t column : columns) {
        const QueryCell* cell = cell_at(row, column);
        if (cell && cell->is_number) {
            char buf[40];
            // 17 significant digits keep different doubles apart, and the longest such text fits
            // in 40 bytes, so ec needs no check.
            const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, cell->number, std::chars_format::general, 17);
            out += "n:";
            out.append(buf, ptr);
        } else {
            out += "t:";
            if (cell)
                for (char c : cell->text) out.push_back(lower_byte(c));
        }
        // Without the separator ("ab", "c") and ("a", "bc") would share a key.
        out.push_back('\x1F');
    }
}

std::string typed_row_key(const Row& row, const std::vector<int32_t>& columns) {
    std::string key;
    append_typed_row_key(key, row, columns);
    return key;
}

void append_row_key_texts(std::string& out, const Row& row, const std::vector<int32_t>& columns) {
    for (int32_t column : columns) {
        if (const QueryCell* cell = cell_at(row, column)) out += cell->text;
        out.push_back('\x1F');
    }
}

}  // namespace kestova::query

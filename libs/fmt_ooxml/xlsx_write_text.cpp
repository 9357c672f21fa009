#include "xlsx_write_text.hpp"

#include <charconv>
#include <cmath>
#include <utility>

namespace kestova::ooxml {

namespace {

constexpr double kTwoTo53 = 9007199254740992.0;

// Significant digits of the shortest text that reads back as `value`: no precision below it can
// read back, so the search of number_text starts there.
int shortest_digits(double value) {
    char buffer[64];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    int digits = 0;
    for (const char* p = buffer; p < done.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') ++digits;
    return digits;
}

}  // namespace

void append_number_text(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += '0';
        return;
    }
    char buffer[64];
    if (value == std::floor(value) && std::fabs(value) < kTwoTo53) {
        const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
        out.append(buffer, done.ptr);
        return;
    }
    for (int precision = shortest_digits(value); precision <= 16; ++precision) {
        const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        double back = 0;
        std::from_chars(buffer, done.ptr, back);
        if (back == value) {
            out.append(buffer, done.ptr);
            return;
        }
    }
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    out.append(buffer, done.ptr);
}

std::string number_text(double value) {
    std::string out;
    append_number_text(out, value);
    return out;
}

void append_int(std::string& out, int64_t value) {
    char buffer[24];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, done.ptr);
}

void append_column_letters(std::string& out, int32_t col) {
    if (col < 0) return;
    char letters[8];
    int n = 0;
    for (int64_t rest = int64_t{col} + 1; rest > 0; rest = (rest - 1) / 26)
        letters[n++] = static_cast<char>('A' + (rest - 1) % 26);
    while (n > 0) out += letters[--n];
}

std::string column_letters(int32_t col) {
    std::string out;
    append_column_letters(out, col);
    return out;
}

void append_cell_ref(std::string& out, int32_t row, int32_t col) {
    append_column_letters(out, col);
    append_int(out, int64_t{row} + 1);
}

std::string cell_ref(int32_t row, int32_t col) {
    std::string out;
    append_cell_ref(out, row, col);
    return out;
}

std::string range_text(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col) {
    std::string out;
    append_cell_ref(out, first_row, first_col);
    out += ':';
    append_cell_ref(out, last_row, last_col);
    return out;
}

std::string absolute_range_text(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col) {
    std::string out;
    for (const auto& [row, col] : {std::pair{first_row, first_col}, std::pair{last_row, last_col}}) {
        if (!out.empty()) out += ':';
        out += '$';
        append_column_letters(out, col);
        out += '$';
        append_int(out, int64_t{row} + 1);
    }
    return out;
}

std::string rgb_hex(uint32_t color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    for (int i = 5; i >= 0; --i, color >>= 4) out[static_cast<std::size_t>(i)] = kDigits[color & 0xF];
    return out;
}

}  // namespace kestova::ooxml

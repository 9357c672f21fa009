#include "xlsx_write_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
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

// Lays out the scientific text [first, last) ("-d.ddde+XX") the way "%.*g" does at a precision
// of its digit count: fixed when the exponent is at least -4 and below that count, else as it
// is. False when the text is not of that form.
bool append_general_layout(std::string& out, const char* first, const char* last) {
    const char* e = std::find(first, last, 'e');
    if (e == last) return false;
    int exponent = 0;
    const auto parsed = std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), last, exponent);
    if (parsed.ec != std::errc() || parsed.ptr != last) return false;
    const bool negative = *first == '-';
    char digits[24];
    int count = 0;
    for (const char* p = negative ? first + 1 : first; p < e; ++p)
        if (*p != '.') {
            if (count == 24) return false;
            digits[count++] = *p;
        }
    if (count == 0) return false;
    if (exponent < -4 || exponent >= count) {
        out.append(first, last);
        return true;
    }
    if (negative) out += '-';
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits, static_cast<size_t>(count));
    } else {
        out.append(digits, static_cast<size_t>(exponent + 1));
        if (exponent + 1 < count) {
            out += '.';
            out.append(digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
        }
    }
    return true;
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
    // The shortest text's digits, as "%.*g" would lay them out at that precision. Unless the
    // significand is a power of two, the value's rounding interval is symmetric, so the correctly
    // rounded text of that many digits reads back as well and is the same text: the search below
    // would stop at its first step.
    const auto shortest = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0xFFFFFFFFFFFFFull) != 0 && append_general_layout(out, buffer, shortest.ptr)) return;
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

std::string area_text(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col) {
    if (first_row == last_row && first_col == last_col) {
        std::string out;
        append_cell_ref(out, first_row, first_col);
        return out;
    }
    return range_text(first_row, first_col, last_row, last_col);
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

std::string sheet_range_text(const std::string& sheet_name, int32_t first_row, int32_t first_col, int32_t last_row,
                             int32_t last_col) {
    std::string out = "'";
    for (const char c : sheet_name) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'!" + absolute_range_text(first_row, first_col, last_row, last_col);
}

std::string rgb_hex(uint32_t color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    for (int i = 5; i >= 0; --i, color >>= 4) out[static_cast<std::size_t>(i)] = kDigits[color & 0xF];
    return out;
}

}  // namespace kestova::ooxml

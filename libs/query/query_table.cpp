/*
 * Turns texts and numbers into cells and keeps the table of a kstv_query even. A cell's number
 * normally follows from its text: make_cell parses the text, while number_cell writes the text
 * first and then settles the number. An operation can test a planned size with the two fits
 * functions, build its headers and rows aside, and hand them to replace_table, which swaps them in
 * and evens the rows.
 */
#include "query_table.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "numbers.hpp"

namespace kestova::query {

void read_number(QueryCell& cell) {
    const auto value = parse_number_strict(cell.text);
    cell.is_number = value.has_value();
    cell.number = value.value_or(0.0);
}

QueryCell make_cell(std::string text) {
    QueryCell cell;
    cell.text = std::move(text);
    read_number(cell);
    return cell;
}

QueryCell make_cell(std::string_view text) { return make_cell(std::string(text)); }

QueryCell make_cell(const char* text) { return make_cell(std::string(text ? text : "")); }

QueryCell text_cell(std::string text) {
    QueryCell cell;
    cell.text = std::move(text);
    return cell;
}

QueryCell number_cell(double value) {
    QueryCell cell;
    append_number_text(cell.text, value);
    // Infinities and NaN keep their text but are not flagged as numbers.
    if (!std::isfinite(value)) return cell;
    // Whole values skip the read-back; the bound stays just below 2^63, about 9.22e18. Negative
    // zero is stored as plain 0.
    if (std::fabs(value) < 9.2e18 && value == std::trunc(value)) {
        cell.is_number = true;
        cell.number = value == 0 ? 0.0 : value;
        return cell;
    }
    double parsed = 0;
    // Other values are read back, so the stored number is the one the text spells even if writing
    // it rounded. Leftover characters send the text to make_cell instead.
    const auto [ptr, ec] = std::from_chars(cell.text.data(), cell.text.data() + cell.text.size(), parsed);
    if (ec == std::errc() && ptr == cell.text.data() + cell.text.size()) {
        cell.is_number = true;
        cell.number = parsed;
        return cell;
    }
    return make_cell(std::move(cell.text));
}

int32_t cell_state(const QueryCell& cell) {
    if (cell.text.empty()) return kStateEmpty;
    if (cell.text == kNullMarker) return kStateNull;
    if (cell.text == kErrorMarker) return kStateError;
    return kStateValue;
}

bool fail(kstv_query& q, std::string message) {
    q.last_error = std::move(message);
    return false;
}

void add_notice(kstv_query& q, const std::string& line) {
    if (!q.notice.empty()) q.notice += '\n';
    q.notice += line;
}

void record_step(kstv_query& q, const QueryStep& step) {
    if (q.recording) q.steps.push_back(step);
}

void normalize_row_widths(kstv_query& q) {
    const size_t width = q.headers.size();
    for (Row& row : q.rows)
        if (row.size() != width) row.resize(width);
}

std::string unique_column_name(const std::vector<std::string>& headers, const std::string& name) {
    if (std::find(headers.begin(), headers.end(), name) == headers.end()) return name;
    // One set of the names instead of a scan per candidate: many clashing names stay linear.
    const std::unordered_set<std::string> taken(headers.begin(), headers.end());
    // With headers "a" and "a_2", the name "a" becomes "a_3".
    for (uint64_t counter = 2;; ++counter) {
        std::string candidate = name + "_" + integer_text(static_cast<int64_t>(counter));
        if (!taken.count(candidate)) return candidate;
    }
}

bool loader_table_fits(uint64_t rows, uint64_t cols, uint64_t input_bytes) {
    const uint64_t limit = input_bytes * kCellsPerInputByte + kCellAllowance;
    // Dividing the limit avoids an overflow of rows * cols. For 100 input bytes the limit is 800 +
    // 1048576 = 1049376 cells, so 1000 columns allow 1049 rows.
    return cols == 0 || rows <= limit / cols;
}

bool step_result_fits(const kstv_query& q, uint64_t rows, uint64_t cols) {
    const uint64_t current = static_cast<uint64_t>(q.rows.size()) * q.headers.size();
    // A table of 20 million cells may grow to 80 million, since that exceeds the fixed 67108864.
    const uint64_t limit = std::max(kStepCellLimit, current * 4);
    return cols == 0 || rows <= limit / cols;
}

void keep_flagged_rows(kstv_query& q, const std::vector<char>& keep) {
    size_t out = 0;
    for (size_t r = 0; r < q.rows.size(); ++r)
        if (keep[r]) {
            // Kept rows slide down to the next free place; the test avoids moving a row onto
            // itself. `keep` needs a flag for every row.
            if (out != r) q.rows[out] = std::move(q.rows[r]);
            ++out;
        }
    q.rows.resize(out);
}

void replace_table(kstv_query& q, std::vector<std::string>&& headers, std::vector<Row>&& rows) {
    q.headers.swap(headers);
    q.rows.swap(rows);
    normalize_row_widths(q);
}

}  // namespace kestova::query

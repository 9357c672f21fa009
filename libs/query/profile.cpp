/*
 * Replaces the table with a summary of itself, one row per column. Each column's cells are
 * streamed through a ColumnProfile, which keeps running counts, extremes and type flags, and its
 * type is decided once the last cell has been added. The summary rows are built beside the old
 * table, which is still being read, and swapped in at the end.
 */
#include "profile.hpp"

#include <cmath>
#include <string>
#include <unordered_map>

#include "number_summary.hpp"
#include "numbers.hpp"
#include "text_helpers.hpp"
#include "typed_numbers.hpp"

namespace kestova::query {
namespace {

struct ColumnProfile {
    // count is every row, blanks included. An error text is counted in errors and still takes part
    // in the occurrences, extremes and type flags like other text.
    int64_t count = 0, empty = 0, errors = 0;
    std::unordered_map<std::string, int64_t> occurrences;
    bool has_text = false;
    std::string min_text, max_text;
    NumberSummary numbers;
    // The flags start true and can only be cleared, so they mean nothing until a text that is not
    // blank has been seen; type() and the Min/Max choice test has_text first for that reason.
    bool all_numbers = true, all_integral = true, all_boolean = true, all_dates = true;

    // cell is null when the row is shorter than the header list, and text is then empty. Blank
    // texts return early, so they neither spoil a type nor count as distinct.
    void add(const std::string& text, const QueryCell* cell) {
        ++count;
        if (is_null_or_blank_text(text)) {
            ++empty;
            return;
        }
        if (is_error_text(text)) ++errors;
        ++occurrences[text];
        // Texts compare byte by byte, so "10" sorts before "9". These extremes are shown only when
        // the column is not purely numeric.
        if (!has_text || text < min_text) min_text = text;
        if (!has_text || text > max_text) max_text = text;
        has_text = true;
        if (cell && cell->is_number) {
            const double x = cell->number;
            numbers.add(x);
            // Integral when the number equals its conversion to a 64-bit integer.
            const bool fits = x > -9.2e18 && x < 9.2e18;
            // The range test must come first, because converting a double outside the int64 range
            // is undefined. 2.5 converts to 2 and clears the flag, 3.0 keeps it.
            if (!fits || x != static_cast<double>(static_cast<int64_t>(x))) all_integral = false;
        } else {
            all_numbers = false;
            all_integral = false;
        }
        const std::string lowered = to_lower(text);
        if (lowered != "true" && lowered != "false") all_boolean = false;
        if (!looks_like_date_text(text)) all_dates = false;
    }

    // The narrower answer is tried first. One cell that is not a number rules out both numeric
    // types, and a column that fits no test is "text".
    const char* type() const {
        if (!has_text) return "empty";
        if (all_numbers) return all_integral ? "integer" : "number";
        if (all_boolean) return "boolean";
        if (all_dates) return "date";
        return "text";
    }
};

}  // namespace

bool profile_columns(kstv_query& q) {
    std::vector<Row> rows;
    rows.reserve(q.headers.size());
    for (size_t c = 0; c < q.headers.size(); ++c) {
        ColumnProfile p;
        static const std::string none;
        for (const Row& row : q.rows) {
            const QueryCell* cell = c < row.size() ? &row[c] : nullptr;
            p.add(cell ? cell->text : none, cell);
        }
        int64_t unique = 0;
        // Distinct counts different texts, Unique those that occur exactly once: "a", "a", "b"
        // give 2 and 1.
        for (const auto& [text, n] : p.occurrences) unique += n == 1 ? 1 : 0;
        Row out;
        out.push_back(make_cell(q.headers[c]));
        out.push_back(make_cell(std::string(p.type())));
        // The order here must match the Count to Unique headers below.
        for (int64_t n : {p.count, p.empty, p.errors, static_cast<int64_t>(p.occurrences.size()), unique})
            out.push_back(number_cell(static_cast<double>(n)));
        if (p.has_text && p.all_numbers) {
            out.push_back(number_cell(p.numbers.min()));
            out.push_back(number_cell(p.numbers.max()));
            out.push_back(number_cell(p.numbers.mean()));
        } else if (p.has_text) {
            out.push_back(text_cell(p.min_text));
            out.push_back(text_cell(p.max_text));
            // Text columns have no average, but the cell is still needed to keep the row at ten.
            out.push_back(QueryCell{});
        } else {
            // Adds three empty cells for Min, Max and Avg to the seven already there; the number
            // must follow the length of the header list.
            out.resize(10);
        }
        rows.push_back(std::move(out));
    }
    std::vector<std::string> headers{"Column", "Type", "Count", "Empty", "Error", "Distinct", "Unique", "Min", "Max", "Avg"};
    replace_table(q, std::move(headers), std::move(rows));
    return true;
}

}  // namespace kestova::query

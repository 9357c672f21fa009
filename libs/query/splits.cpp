/*
 * Cuts the texts of one column into several columns or several rows. The column splits go over the
 * rows twice: the first pass finds the largest number of pieces, which fixes how many columns are
 * made, and the second cuts the texts while replace_by_pieces builds the new table. The row split
 * counts its output rows first instead. In both cases the size is checked before rows are built,
 * and the old table stays in place until the new one is complete.
 */
#include "splits.hpp"

#include <algorithm>
#include <string>

#include "numbers.hpp"
#include "text_helpers.hpp"

namespace kestova::query {
namespace {

constexpr int32_t kKindSplit = 7;
constexpr int32_t kKindSplitAt = 25;

const std::string& text_at(const Row& row, int32_t column) { return cell_or_empty(row, column).text; }

// Replaces the column by `n` columns "name.1" ... "name.n" whose cells `pieces_of` gives per row
// (fewer pieces are padded with empty cells).
template <class Pieces>
bool replace_by_pieces(kstv_query& q, const char* operation, int32_t column, size_t n, Pieces pieces_of) {
    // One column goes and n come: splitting one of 5 columns into 3 leaves 5 - 1 + 3 = 7.
    if (!step_result_fits(q, q.rows.size(), q.headers.size() - 1 + n))
        return fail(q, std::string(operation) + ": table too large");
    const auto at = static_cast<std::ptrdiff_t>(column);
    const std::string base = q.headers[static_cast<size_t>(column)];
    std::vector<std::string> names;
    // The numbers start at 1, so "Name" cut in three gives "Name.1", "Name.2" and "Name.3".
    for (size_t i = 1; i <= n; ++i) names.push_back(base + "." + integer_text(static_cast<int64_t>(i)));
    std::vector<Row> rows;
    rows.reserve(q.rows.size());
    for (const Row& row : q.rows) {
        std::vector<std::string> pieces = pieces_of(text_at(row, column));
        // The min keeps the copied range inside a row that ends before the column.
        Row out(row.begin(), row.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(row.size())));
        for (size_t i = 0; i < n; ++i) out.push_back(i < pieces.size() ? make_cell(std::move(pieces[i])) : QueryCell{});
        if (static_cast<size_t>(column) < row.size()) out.insert(out.end(), row.begin() + at + 1, row.end());
        rows.push_back(std::move(out));
    }
    std::vector<std::string> headers(q.headers.begin(), q.headers.begin() + at);
    headers.insert(headers.end(), names.begin(), names.end());
    headers.insert(headers.end(), q.headers.begin() + at + 1, q.headers.end());
    // The texts handed to pieces_of come from the old rows, so these may be replaced only after
    // the loop.
    replace_table(q, std::move(headers), std::move(rows));
    return true;
}

// The needle must not be empty, or the search would never move on; the callers refuse empty
// delimiters. Matches do not overlap: "aaa" holds "aa" once.
size_t count_occurrences(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

// Cuts must rise and lie within the text, since substr throws for a start past the end. "abcdef"
// with cuts 2 and 5 gives "ab", "cde" and "f", one piece more than there are cuts.
std::vector<std::string> pieces_at(const std::string& text, const std::vector<int64_t>& cuts) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (int64_t cut : cuts) {
        pieces.push_back(text.substr(from, static_cast<size_t>(cut) - from));
        from = static_cast<size_t>(cut);
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

}  // namespace

bool split_column(kstv_query& q, int32_t column, const char* delimiter) {
    if (!valid_column(q, column) || !delimiter || !*delimiter) return fail(q, "split: bad args");
    const std::string d = delimiter;
    // Starts at 1 so that a table without rows still gets one column in place of the old one.
    size_t n = 1;
    for (const Row& row : q.rows) n = std::max(n, count_occurrences(text_at(row, column), d) + 1);
    const bool ok = replace_by_pieces(q, "split", column, n, [&](const std::string& text) {
        std::vector<std::string> pieces;
        size_t from = 0;
        // Leaves room for the last piece, which is added after the loop. As n covers the row with
        // the most delimiters, that piece holds none; with n = 3, "a,b" gives two pieces and is
        // padded.
        while (pieces.size() + 1 < n) {
            const size_t at = text.find(d, from);
            if (at == std::string::npos) break;
            pieces.push_back(text.substr(from, at - from));
            from = at + d.size();
        }
        pieces.push_back(text.substr(from));
        return pieces;
    });
    if (!ok) return false;
    QueryStep step;
    step.kind = kKindSplit;
    step.int_a = column;
    step.text_a = d;
    record_step(q, step);
    return true;
}

bool split_column_at(kstv_query& q, int32_t column, int32_t width, const int32_t* positions, int32_t count) {
    if (!valid_column(q, column)) return fail(q, "split_at: bad column");
    const bool positions_mode = positions && count > 0;
    if (!positions_mode && width <= 0) return fail(q, "split_at: width must be >= 1");
    std::vector<int32_t> kept;
    if (positions_mode) {
        for (int32_t i = 0; i < count; ++i)
            if (positions[i] > 0) kept.push_back(positions[i]);
        // The given order and repeats do not matter: 5, 2, 5, 0 ends up as 2, 5.
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    }
    // Positions given but none above 0 cut by the width, as cut_positions does.
    auto cuts_of = [&](const std::string& text) {
        // The length is in bytes, so a multi-byte UTF-8 character counts as several.
        return cut_positions(static_cast<int64_t>(text.size()), width, kept);
    };
    size_t n = 1;
    for (const Row& row : q.rows) n = std::max(n, cuts_of(text_at(row, column)).size() + 1);
    if (!replace_by_pieces(q, "split_at", column, n, [&](const std::string& text) { return pieces_at(text, cuts_of(text)); }))
        return false;
    QueryStep step;
    step.kind = kKindSplitAt;
    step.int_a = column;
    // An int_c of 1 tells the replay to cut by the list; otherwise it cuts by the width in int_b.
    if (positions_mode && !kept.empty()) {
        step.int_c = 1;
        step.int_list = kept;
    } else if (width > 0) {
        step.int_b = width;  // width mode, also when no given position was above 0
    } else {
        // No position kept and no width: recorded with the positions as given, which a replay
        // drops again, so the replayed step cuts nothing either.
        step.int_c = 1;
        step.int_list.assign(positions, positions + count);
    }
    record_step(q, step);
    return true;
}

bool split_to_rows(kstv_query& q, int32_t column, const char* delimiter) {
    if (!valid_column(q, column) || !delimiter || !*delimiter) return fail(q, "split_to_rows: bad args");
    const std::string d = delimiter;
    // Counted in 64 bits and checked before the reserve, so a result that is too large is refused
    // before memory is taken for it.
    uint64_t out_rows = 0;
    for (const Row& row : q.rows) out_rows += count_occurrences(text_at(row, column), d) + 1;
    if (!step_result_fits(q, out_rows, q.headers.size())) return fail(q, "split_to_rows: table too large");
    std::vector<Row> rows;
    rows.reserve(out_rows);
    for (const Row& row : q.rows) {
        for (std::string& piece : split_on_delimiter(text_at(row, column), d)) {
            // The whole source row is copied and then one cell replaced, so the other cells
            // repeat: ("x", "a,b") gives ("x", "a") and ("x", "b"). A text without the delimiter
            // gives one row.
            rows.push_back(row);
            rows.back()[static_cast<size_t>(column)] = make_cell(std::move(piece));
        }
    }
    std::vector<std::string> headers = q.headers;
    replace_table(q, std::move(headers), std::move(rows));
    return true;
}

}  // namespace kestova::query

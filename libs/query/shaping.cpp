/*
 * Picks, drops and renames columns, and reorders or drops rows. Column arguments are checked
 * before anything is changed, then the table is altered and the step recorded with the arguments a
 * replay needs. Selecting columns builds a new table and puts it in place of the old one, while
 * the other steps work on the existing rows.
 */
#include "shaping.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "numbers.hpp"
#include "text_helpers.hpp"

namespace kestova::query {
namespace {

constexpr int32_t kKindSort = 1;
constexpr int32_t kKindSelect = 2;
constexpr int32_t kKindRemove = 3;
constexpr int32_t kKindRename = 4;
constexpr int32_t kKindReverse = 23;
constexpr int32_t kKindRemoveBlank = 1012;

void record(kstv_query& q, QueryStep step) { record_step(q, step); }

QueryStep step_of(int32_t kind) {
    QueryStep step;
    step.kind = kind;
    return step;
}

// A row whose cells hold nothing but white space is blank, and so is a row without cells.
bool blank_row(const Row& row) {
    for (const QueryCell& cell : row)
        for (char c : cell.text)
            if (!is_space(static_cast<unsigned char>(c))) return false;
    return true;
}

// Puts the rows in the order of `order` (a permutation of their indexes) by moves only.
void permute_rows(kstv_query& q, const std::vector<size_t>& order) {
    std::vector<Row> sorted;
    sorted.reserve(order.size());
    // Each index may occur once only: a row named twice would already have been moved out the
    // second time.
    for (size_t i : order) sorted.push_back(std::move(q.rows[i]));
    q.rows.swap(sorted);
}

}  // namespace

bool select_columns(kstv_query& q, const int32_t* columns, int32_t count) {
    if (!columns || count <= 0) return fail(q, "select: no columns");
    // All indexes are checked before the first one is used below. A column may be listed more than
    // once and is then copied each time, in the order of the list.
    for (int32_t i = 0; i < count; ++i)
        if (!valid_column(q, columns[i])) return fail(q, "select: bad column");
    std::vector<std::string> headers;
    for (int32_t i = 0; i < count; ++i) headers.push_back(q.headers[static_cast<size_t>(columns[i])]);
    std::vector<Row> rows;
    rows.reserve(q.rows.size());
    for (const Row& row : q.rows) {
        Row picked;
        picked.reserve(static_cast<size_t>(count));
        // Reads without a width test, so rows must be as wide as the header here.
        for (int32_t i = 0; i < count; ++i) picked.push_back(row[static_cast<size_t>(columns[i])]);
        rows.push_back(std::move(picked));
    }
    replace_table(q, std::move(headers), std::move(rows));
    QueryStep step = step_of(kKindSelect);
    step.int_list.assign(columns, columns + count);
    record(q, step);
    return true;
}

bool remove_column(kstv_query& q, int32_t column) {
    if (!valid_column(q, column)) return fail(q, "remove: bad column");
    const auto at = static_cast<std::ptrdiff_t>(column);
    q.headers.erase(q.headers.begin() + at);
    for (Row& row : q.rows)
        if (static_cast<size_t>(column) < row.size()) row.erase(row.begin() + at);
    normalize_row_widths(q);
    QueryStep step = step_of(kKindRemove);
    step.int_a = column;
    record(q, step);
    return true;
}

bool rename_column(kstv_query& q, int32_t column, const char* name) {
    if (!valid_column(q, column) || !name) return fail(q, "rename: bad args");
    q.headers[static_cast<size_t>(column)] = name;
    QueryStep step = step_of(kKindRename);
    step.int_a = column;
    step.text_a = name;
    record(q, step);
    return true;
}

bool reverse_rows(kstv_query& q) {
    std::reverse(q.rows.begin(), q.rows.end());
    record(q, step_of(kKindReverse));
    return true;
}

bool remove_blank_rows(kstv_query& q) {
    std::vector<char> keep(q.rows.size());
    for (size_t r = 0; r < q.rows.size(); ++r) keep[r] = !blank_row(q.rows[r]);
    keep_flagged_rows(q, keep);
    record(q, step_of(kKindRemoveBlank));
    return true;
}

bool sort_rows(kstv_query& q, int32_t column, int32_t descending) {
    if (!valid_column(q, column)) return fail(q, "sort: bad column");
    const size_t c = static_cast<size_t>(column);
    // A single non-empty cell that is not a number puts the whole column in text order, where "10"
    // comes before "9". A column with only empty cells counts as numeric.
    const bool numeric = std::all_of(q.rows.begin(), q.rows.end(),
                                     [c](const Row& row) { return row[c].text.empty() || row[c].is_number; });
    // Indexes are sorted instead of rows, so the keys are made once per row and each row is moved
    // once at the end.
    std::vector<size_t> order(q.rows.size());
    std::iota(order.begin(), order.end(), 0);
    const bool down = descending != 0;
    if (numeric) {
        std::vector<double> keys(q.rows.size());
        // An empty cell sorts as 0, so in ascending order it falls after -1 and before 5, among
        // the zeros.
        for (size_t r = 0; r < keys.size(); ++r) keys[r] = q.rows[r][c].is_number ? q.rows[r][c].number : 0;
        // NaN sorts after every number and equals another NaN.
        auto compare = [&keys](size_t a, size_t b) {
            const double x = keys[a], y = keys[b];
            // With a plain < a NaN would seem equal to every number, although those numbers differ
            // from each other; std::stable_sort requires a consistent order.
            if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : std::isnan(x) ? 1 : -1;
            return x < y ? -1 : x > y ? 1 : 0;
        };
        // Descending turns the comparison round instead of reversing the sorted result, so rows
        // with equal keys keep their earlier order both ways. NaN then comes first.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return down ? compare(a, b) > 0 : compare(a, b) < 0; });
    } else {
        std::vector<std::string> keys(q.rows.size());
        for (size_t r = 0; r < keys.size(); ++r) keys[r] = to_lower(q.rows[r][c].text);
        // Swapping the operands gives the descending order and still leaves equal texts in place.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return down ? keys[b] < keys[a] : keys[a] < keys[b]; });
    }
    permute_rows(q, order);
    QueryStep step = step_of(kKindSort);
    step.int_a = column;
    step.int_b = down ? 1 : 0;
    record(q, step);
    return true;
}

}  // namespace kestova::query

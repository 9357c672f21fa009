/*
 * Drops rows by a rule or copies values along a column, working on the table in place. The
 * row-dropping steps first work out one flag per row from the unchanged table and then hand all
 * flags to keep_flagged_rows, so no row moves while it is still being tested. Arguments are
 * checked before the first change and the step is recorded last, so a refused call changes no row
 * and records nothing.
 */
#include "row_transforms.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "row_keys.hpp"
#include "text_helpers.hpp"
#include "typed_numbers.hpp"

namespace kestova::query {
namespace {

// The step-kind table finds the replay call by these numbers, so they have to match its entries: 5
// is dedupe there, and 1011 stands for both error steps.
constexpr int32_t kKindDedupe = 5;
constexpr int32_t kKindFillDown = 9;
constexpr int32_t kKindFillUp = 10;
constexpr int32_t kKindDedupeBy = 24;
constexpr int32_t kKindKeepRows = 1000;
constexpr int32_t kKindErrors = 1011;

// Empty cells take a copy of the last non-empty cell met walking in the given direction.
template <class Walk>
void carry_values(kstv_query& q, int32_t column, Walk walk) {
    // Points into the table's own rows, which holds because the walk assigns cells but adds and
    // removes none. It stays null until a non-empty cell is met, so empty cells before that stay
    // empty.
    const QueryCell* carried = nullptr;
    walk([&](Row& row) {
        // A row too short to have the column is passed over, and the carried value lives on for
        // the rows after it.
        if (static_cast<size_t>(column) >= row.size()) return;
        QueryCell& cell = row[static_cast<size_t>(column)];
        if (!cell.text.empty()) carried = &cell;
        else if (carried) cell = *carried;
    });
}

// The direction decides which gaps stay: "a", "", "b", "" becomes a, a, b, b going down, but a, b,
// b, "" going up, where nothing follows the last cell.
bool fill(kstv_query& q, int32_t column, bool down) {
    if (!valid_column(q, column)) return fail(q, down ? "fill_down: bad column" : "fill_up: bad column");
    if (down) {
        carry_values(q, column, [&](auto visit) {
            for (Row& row : q.rows) visit(row);
        });
    } else {
        carry_values(q, column, [&](auto visit) {
            for (auto it = q.rows.rbegin(); it != q.rows.rend(); ++it) visit(*it);
        });
    }
    QueryStep step;
    step.kind = down ? kKindFillDown : kKindFillUp;
    step.int_a = column;
    record_step(q, step);
    return true;
}

// Keeps the first row of each key, the keys held in a hash set.
template <class Key>
void keep_first_of_each_key(kstv_query& q, Key key_of) {
    std::unordered_set<std::string> seen;
    seen.reserve(q.rows.size());
    std::vector<char> keep(q.rows.size());
    std::string key;
    for (size_t r = 0; r < q.rows.size(); ++r) {
        // The buffer is shared by all rows and key_of appends to it, so a key left in place would
        // make the next one different from its true value.
        key.clear();
        key_of(q.rows[r], key);
        // insert reports false for a key already in the set, which flags later rows with that key
        // for removal.
        keep[r] = seen.insert(key).second;
    }
    keep_flagged_rows(q, keep);
}

// A negative column tests all cells of the row, and one error is enough. A row without the asked
// cell counts as having no error.
bool row_has_error(const Row& row, int32_t column) {
    if (column >= 0) {
        const QueryCell* cell = cell_at(row, column);
        return cell && is_error_cell_text(cell->text);
    }
    return std::any_of(row.begin(), row.end(), [](const QueryCell& c) { return is_error_cell_text(c.text); });
}

// Both error steps share one kind; int_b tells the replay whether to call keep_errors or
// remove_errors.
void record_errors_step(kstv_query& q, int32_t column, bool keep) {
    QueryStep step;
    step.kind = kKindErrors;
    step.int_a = column;
    step.int_b = keep ? 1 : 0;
    record_step(q, step);
}

}  // namespace

bool fill_down(kstv_query& q, int32_t column) { return fill(q, column, true); }
bool fill_up(kstv_query& q, int32_t column) { return fill(q, column, false); }

// Compares whole rows by their exact texts, so "A" and "a", or "1" and "1.0", are different here,
// unlike in the typed row keys.
bool dedupe(kstv_query& q) {
    keep_first_of_each_key(q, [](const Row& row, std::string& key) {
        for (const QueryCell& cell : row) {
            key += cell.text;
            key.push_back('\x1F');
        }
    });
    QueryStep step;
    step.kind = kKindDedupe;
    record_step(q, step);
    return true;
}

bool dedupe_by(kstv_query& q, const int32_t* columns, int32_t count) {
    if (!columns || count < 1) return fail(q, "dedupe_by: no columns");
    // One copy serves the checks, the key building and the recorded step.
    const std::vector<int32_t> keys(columns, columns + count);
    std::unordered_set<int32_t> listed;
    for (int32_t c : keys) {
        if (!valid_column(q, c)) return fail(q, "dedupe_by: bad column");
        if (!listed.insert(c).second) return fail(q, "dedupe_by: duplicate key column");
    }
    keep_first_of_each_key(q, [&](const Row& row, std::string& key) { append_row_key_texts(key, row, keys); });
    QueryStep step;
    step.kind = kKindDedupeBy;
    step.int_list = keys;
    record_step(q, step);
    return true;
}

bool keep_rows(kstv_query& q, const char* mode, int32_t offset, int32_t count) {
    if (!mode || !*mode) return fail(q, "keep_rows: empty mode");
    const std::string m = to_lower(mode);
    const int64_t n = static_cast<int64_t>(q.rows.size());
    // Negative arguments count as 0 and are recorded that way. The 64-bit type keeps o + c from
    // overflowing when both are near the int32_t limit.
    const int64_t o = std::max(offset, 0), c = std::max(count, 0);
    int64_t from = 0, to = n;  // the kept range [from, to), or every other row
    bool alternate = false;
    // With 10 rows and count 3, "first" keeps [0, 3), "last" [7, 10), "removefirst" [3, 10) and
    // "removelast" [0, 7); "range" with offset 4 keeps [4, 7). The min and max hold both ends
    // within the table.
    if (m == "first") to = std::min(c, n);
    else if (m == "last") from = n - std::min(c, n);
    else if (m == "range") from = std::min(o, n), to = std::min(o + c, n);
    else if (m == "removefirst" || m == "remove_first") from = std::min(c, n);
    else if (m == "removelast" || m == "remove_last") to = std::max<int64_t>(n - c, 0);
    else if (m == "alternate") alternate = true;
    else return fail(q, std::string("keep_rows: unknown mode '") + mode + "'");
    std::vector<char> keep(q.rows.size());
    // Alternate keeps rows 0, 2, 4 and so on, whatever the offset and count.
    for (int64_t r = 0; r < n; ++r) keep[static_cast<size_t>(r)] = alternate ? r % 2 == 0 : r >= from && r < to;
    keep_flagged_rows(q, keep);
    QueryStep step;
    step.kind = kKindKeepRows;
    step.text_a = m;
    step.int_a = static_cast<int32_t>(o);
    step.int_b = static_cast<int32_t>(c);
    record_step(q, step);
    return true;
}

bool keep_errors(kstv_query& q, int32_t column) {
    if (column >= 0 && !valid_column(q, column)) return fail(q, "keep_errors: bad column");
    std::vector<char> keep(q.rows.size());
    for (size_t r = 0; r < q.rows.size(); ++r) keep[r] = row_has_error(q.rows[r], column);
    keep_flagged_rows(q, keep);
    record_errors_step(q, column, true);
    return true;
}

bool remove_errors(kstv_query& q, int32_t column) {
    if (column >= 0 && !valid_column(q, column)) return fail(q, "remove_errors: bad column");
    std::vector<char> keep(q.rows.size());
    // The exact opposite of the test in keep_errors, so for the same column the two steps divide
    // the rows between them.
    for (size_t r = 0; r < q.rows.size(); ++r) keep[r] = !row_has_error(q.rows[r], column);
    keep_flagged_rows(q, keep);
    record_errors_step(q, column, false);
    return true;
}

}  // namespace kestova::query

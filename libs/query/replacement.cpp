/*
 * Rewrites cell texts in place, leaving the shape of the table alone. The text and value
 * replacements check their arguments, then go through rewrite_cells, which works out every new
 * text before it touches a cell. Error replacement and null marking write directly, as nothing can
 * be refused once their arguments have passed. Replaced cells go through make_cell, so their
 * number flag follows the new text. replace_text, replace_errors and set_cell_null end by
 * recording a step that keeps their arguments for a replay.
 */
#include "replacement.hpp"

#include <string>

#include "eval_budget.hpp"
#include "text_helpers.hpp"
#include "typed_numbers.hpp"

namespace kestova::query {
namespace {

constexpr int32_t kKindReplace = 18;
constexpr int32_t kKindSetNull = 1002;
constexpr int32_t kKindReplaceErrors = 1010;

// Every examined cell of the column (all cells for a negative column), row by row.
template <class Visit>
void for_each_examined(kstv_query& q, int32_t column, Visit visit) {
    for (Row& row : q.rows) {
        if (column >= 0) {
            if (static_cast<size_t>(column) < row.size()) visit(row[static_cast<size_t>(column)]);
        } else {
            for (QueryCell& cell : row) visit(cell);
        }
    }
}

// Many short matches and a long replacement could ask for far more than the cell held: a
// result above the languages' text budget fails the step instead.
bool replaced_fits(const std::string& text, const std::string& find, const std::string& replacement) {
    // A replacement that is no longer than the find text cannot grow the cell. This also keeps the
    // unsigned subtraction below from wrapping.
    if (replacement.size() <= find.size()) return true;
    uint64_t matches = 0;
    // Counts matches without overlap, jumping past each one. `find` must not be empty, or the
    // search would never advance.
    for (size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + find.size())) ++matches;
    // For "aaaa" with "a" replaced by "xyz" this gives 4 + 4 * (3 - 1) = 12 bytes.
    return text.size() + matches * (replacement.size() - find.size()) <= EvalBudget::kTextBytes;
}

// The new texts of the examined cells, made before any cell changes so a failure leaves the table.
template <class NewText>
bool rewrite_cells(kstv_query& q, int32_t column, const char* operation, NewText new_text) {
    // The pointers lead into q.rows and stay valid because no row or cell is added or removed
    // before the changes are applied.
    std::vector<std::pair<QueryCell*, std::string>> changes;
    bool too_large = false;
    for_each_examined(q, column, [&](QueryCell& cell) {
        // The walk has no early exit, so the cells after an oversized result are passed over here.
        if (too_large) return;
        std::string text;
        if (!new_text(cell, text, too_large)) return;
        changes.emplace_back(&cell, std::move(text));
    });
    if (too_large) return fail(q, std::string(operation) + ": result too large");
    // The number is read again from the new text: "12x" with "x" removed becomes the number 12.
    for (auto& [cell, text] : changes) *cell = make_cell(std::move(text));
    return true;
}

enum class ReplaceMode { Substring, WholeCell, EmptyCells };

bool lookup_replace_mode(const char* mode, ReplaceMode& out) {
    // A null mode counts as an empty one and selects substring replacement.
    const std::string m = mode ? to_lower(mode) : "";
    if (m.empty() || m == "substring" || m == "sub") out = ReplaceMode::Substring;
    else if (m == "wholecell" || m == "entire" || m == "whole") out = ReplaceMode::WholeCell;
    else if (m == "empty" || m == "blank" || m == "empties") out = ReplaceMode::EmptyCells;
    else return false;
    return true;
}

}  // namespace

bool replace_text(kstv_query& q, int32_t column, const char* find, const char* replacement) {
    if (!find || !*find) return fail(q, "replace: empty find");
    if (column >= 0 && !valid_column(q, column)) return fail(q, "replace: bad column");
    const std::string f = find, r = replacement ? replacement : "";
    const bool ok = rewrite_cells(q, column, "replace", [&](const QueryCell& cell, std::string& out, bool& too_large) {
        if (cell.text.find(f) == std::string::npos) return false;
        // Raises the flag that makes rewrite_cells fail the whole step, and returns false so that
        // this cell adds no change.
        if (!replaced_fits(cell.text, f, r)) return too_large = true, false;
        out = replace_all_text(cell.text, f, r);
        // An unchanged text is not rewritten, so a text_cell holding "12" stays a non-number when
        // find and replacement are equal.
        return out != cell.text;
    });
    if (!ok) return false;
    QueryStep step;
    step.kind = kKindReplace;
    step.int_a = column;
    step.text_a = f;
    step.text_b = r;
    // Tells a null replacement from an empty one, though both run as "". The step is recorded even
    // when no cell matched.
    step.int_c = replacement ? 1 : 0;
    record_step(q, step);
    return true;
}

bool replace_values(kstv_query& q, int32_t column, const char* find, const char* replacement, const char* mode) {
    ReplaceMode m;
    // `mode` is not null when the message is built, because the lookup accepts null.
    if (!lookup_replace_mode(mode, m)) return fail(q, std::string("replace_values: unknown mode '") + mode + "'");
    // Empty-cell mode ignores the find text, so only the other two modes require one.
    if (m != ReplaceMode::EmptyCells && (!find || !*find)) return fail(q, "replace_values: empty find");
    if (column >= 0 && !valid_column(q, column)) return fail(q, "replace_values: bad column");
    const std::string f = find ? find : "", r = replacement ? replacement : "";
    return rewrite_cells(q, column, "replace_values", [&](const QueryCell& cell, std::string& out, bool& too_large) {
        switch (m) {
            case ReplaceMode::Substring:
                if (cell.text.find(f) == std::string::npos) return false;
                if (!replaced_fits(cell.text, f, r)) return too_large = true, false;
                out = replace_all_text(cell.text, f, r);
                break;
            case ReplaceMode::WholeCell:
                // The whole text has to match exactly, including case and spaces: "abc" does not
                // match "abc ".
                if (cell.text != f) return false;
                out = r;
                break;
            case ReplaceMode::EmptyCells:
                if (!cell.text.empty()) return false;
                out = r;
                break;
        }
        return out != cell.text;
    });
}

bool replace_errors(kstv_query& q, int32_t column, const char* replacement) {
    if (column >= 0 && !valid_column(q, column)) return fail(q, "replace_errors: bad column");
    const std::string r = replacement ? replacement : "";
    for_each_examined(q, column, [&](QueryCell& cell) {
        // A replacement such as "0" turns the error into a number cell, since make_cell reads it.
        if (is_error_cell_text(cell.text)) cell = make_cell(r);
    });
    QueryStep step;
    step.kind = kKindReplaceErrors;
    step.int_a = column;
    step.text_a = r;
    step.int_c = replacement ? 1 : 0;
    record_step(q, step);
    return true;
}

bool set_cell_null(kstv_query& q, int32_t row, int32_t column) {
    // A negative column is refused here, unlike in the replacements above; only the row can stand
    // for all rows.
    if (!valid_column(q, column)) return fail(q, "set_cell_null: bad column");
    if (row >= 0 && static_cast<size_t>(row) >= q.rows.size()) return fail(q, "set_cell_null: bad row");
    auto set = [&](Row& r) {
        // The column was checked against the headers, not this row, so rows must already be as
        // wide as the header list.
        QueryCell& cell = r[static_cast<size_t>(column)];
        // The marker is written without make_cell, so the old number has to be cleared by hand;
        // cell_state then reports the cell as null.
        cell.text.assign(kNullMarker);
        cell.is_number = false;
        cell.number = 0;
    };
    if (row >= 0) set(q.rows[static_cast<size_t>(row)]);
    else
        for (Row& r : q.rows) set(r);
    QueryStep step;
    step.kind = kKindSetNull;
    step.int_a = row;
    step.int_b = column;
    record_step(q, step);
    return true;
}

}  // namespace kestova::query

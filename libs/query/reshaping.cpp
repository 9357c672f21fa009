/*
 * Changes the shape of the table or the texts in its columns. unpivot and transpose build new
 * headers and rows beside the old ones and swap them in with replace_table, so the old table stays
 * readable until the end. The text operations and the number conversion work on the cells in
 * place. Each operation checks its arguments before changing anything and records its step last,
 * except unpivot_cols, which only works out the id columns and leaves the rest to unpivot.
 */
#include "reshaping.hpp"

#include <string>
#include <unordered_set>

#include "numbers.hpp"
#include "text_helpers.hpp"
#include "word_table.hpp"

namespace kestova::query {
namespace {

constexpr int32_t kKindTrim = 6;
constexpr int32_t kKindTransformText = 13;
constexpr int32_t kKindUnpivot = 15;
constexpr int32_t kKindTranspose = 27;
constexpr int32_t kKindTryNumber = 1013;

enum class TextOp { Trim, Clean, Upper, Lower, Proper };

// Several words share one operation. Entries are in lower case because transform_text lowers the
// caller's word before the lookup.
constexpr NamedValue<TextOp> kTextOps[] = {
    {"trim", TextOp::Trim},       {"clean", TextOp::Clean}, {"upper", TextOp::Upper},   {"uppercase", TextOp::Upper},
    {"lower", TextOp::Lower},     {"lowercase", TextOp::Lower}, {"proper", TextOp::Proper}, {"title", TextOp::Proper}};

std::string transformed(TextOp op, const std::string& text) {
    switch (op) {
        case TextOp::Trim: return trim_whitespace(text);
        case TextOp::Clean: return clean_text(text);
        case TextOp::Upper: return to_upper(text);
        case TextOp::Lower: return to_lower(text);
        case TextOp::Proper: return proper_case(text);
    }
    return text;
}

// Every examined cell is rebuilt even if its text stays the same, so its number flag is read
// afresh from the text.
void rewrite_texts(kstv_query& q, int32_t column, TextOp op) {
    for (Row& row : q.rows) {
        if (column >= 0) {
            if (static_cast<size_t>(column) < row.size())
                row[static_cast<size_t>(column)] = make_cell(transformed(op, row[static_cast<size_t>(column)].text));
        } else {
            for (QueryCell& cell : row) cell = make_cell(transformed(op, cell.text));
        }
    }
}

}  // namespace

bool unpivot(kstv_query& q, const int32_t* id_columns, int32_t count, const char* attribute_name,
             const char* value_name) {
    // Null is accepted for the id columns when the count is zero; every column is then folded.
    if (count < 0 || (count > 0 && !id_columns)) return fail(q, "unpivot: bad args");
    std::vector<size_t> ids;
    std::unordered_set<int32_t> listed;
    for (int32_t i = 0; i < count; ++i) {
        if (!valid_column(q, id_columns[i])) return fail(q, "unpivot: bad id column");
        // insert reports false for a column already in the set, which is how a repeated id is
        // found.
        if (!listed.insert(id_columns[i]).second) return fail(q, "unpivot: duplicate id column");
        ids.push_back(static_cast<size_t>(id_columns[i]));
    }
    std::vector<size_t> folded;
    for (size_t c = 0; c < q.headers.size(); ++c)
        if (!listed.count(static_cast<int32_t>(c))) folded.push_back(c);
    if (folded.empty()) return fail(q, "unpivot: no columns to fold");
    // Each row yields one output row per folded column: 1000 rows with 2 ids and 3 folded columns
    // give 3000 rows of 4 cells. The check comes before anything is built.
    if (!step_result_fits(q, q.rows.size() * folded.size(), ids.size() + 2)) return fail(q, "unpivot: table too large");
    std::vector<std::string> headers;
    for (size_t c : ids) headers.push_back(q.headers[c]);
    headers.push_back(attribute_name && *attribute_name ? attribute_name : "Attribute");
    headers.push_back(value_name && *value_name ? value_name : "Value");
    std::vector<Row> rows;
    rows.reserve(q.rows.size() * folded.size());
    for (const Row& row : q.rows) {
        // Output stays grouped by source row, with the folded columns in table order.
        for (size_t v : folded) {
            Row out;
            out.reserve(ids.size() + 2);
            for (size_t c : ids) out.push_back(cell_or_empty(row, static_cast<int32_t>(c)));
            // The header becomes an ordinary cell, so a column named "2021" gives a number.
            out.push_back(make_cell(q.headers[v]));
            // The value is copied as a cell, keeping its number and any null or error marker; a
            // short row gives an empty cell.
            out.push_back(cell_or_empty(row, static_cast<int32_t>(v)));
            rows.push_back(std::move(out));
        }
    }
    replace_table(q, std::move(headers), std::move(rows));
    QueryStep step;
    step.kind = kKindUnpivot;
    step.int_list.assign(id_columns, id_columns + count);
    step.text_a = attribute_name ? attribute_name : "";
    step.text_b = value_name ? value_name : "";
    // Bit 1 marks a given attribute name and bit 2 a given value name, so null and "" stay apart
    // in the step even though both produce the default header. A null attribute name with value
    // name "" gives 2.
    step.int_c = (attribute_name ? 1 : 0) | (value_name ? 2 : 0);
    record_step(q, step);
    return true;
}

bool unpivot_cols(kstv_query& q, const int32_t* columns, int32_t count, int32_t fold_listed,
                  const char* attribute_name, const char* value_name) {
    if (count < 0 || (count > 0 && !columns)) return fail(q, "unpivot_cols: bad args");
    std::unordered_set<int32_t> listed;
    for (int32_t i = 0; i < count; ++i) {
        if (!valid_column(q, columns[i])) return fail(q, "unpivot_cols: bad column");
        if (!listed.insert(columns[i]).second) return fail(q, "unpivot_cols: duplicate column");
    }
    std::vector<int32_t> ids;
    // Keeps a column as an id when being listed differs from being folded. With four columns and 1
    // and 2 listed, a nonzero fold_listed gives ids 0 and 3, and zero gives 1 and 2. Ids come out
    // in table order, whatever order the caller used.
    for (int32_t c = 0; c < static_cast<int32_t>(q.headers.size()); ++c)
        if ((listed.count(c) != 0) != (fold_listed != 0)) ids.push_back(c);
    if (ids.size() == q.headers.size()) return fail(q, "unpivot_cols: no columns to fold");
    // Records a plain unpivot step with the ids found now, so a replay does not work out the
    // listed columns again.
    return unpivot(q, ids.empty() ? nullptr : ids.data(), static_cast<int32_t>(ids.size()), attribute_name, value_name);
}

// With headers A, B and rows (1, 2), (3, 4), taking the header along gives headers A, 1, 3 and the
// single row B, 2, 4. Without it the result has headers Column1, Column2 and rows (1, 3), (2, 4),
// and the names A and B are dropped.
bool transpose(kstv_query& q, int32_t headers_in_row) {
    const bool with_header = headers_in_row != 0;
    const size_t c = q.headers.size();
    // The grid of texts: the header row first when it takes part; number flags are left behind.
    std::vector<std::vector<std::string>> grid;
    grid.reserve(q.rows.size() + 1);
    if (with_header) grid.push_back(q.headers);
    for (const Row& row : q.rows) {
        // Sized to the header count up front, so a short row leaves empty texts and every grid
        // line can be indexed up to c.
        std::vector<std::string> texts(c);
        for (size_t j = 0; j < c && j < row.size(); ++j) texts[j] = row[j].text;
        grid.push_back(std::move(texts));
    }
    const size_t n = grid.size();
    std::vector<std::string> headers;
    std::vector<Row> rows;
    if (!with_header) {
        for (size_t i = 0; i < n; ++i) headers.push_back("Column" + integer_text(static_cast<int64_t>(i) + 1));
        for (size_t j = 0; j < c; ++j) {
            Row out;
            // Reads numbers again from the texts, as the grid carries no flags.
            for (size_t i = 0; i < n; ++i) out.push_back(make_cell(grid[i][j]));
            rows.push_back(std::move(out));
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            const std::string first = c > 0 ? grid[i][0] : std::string();
            // An empty first text falls back to its position counted from 1. With no columns at
            // all, every header gets such a name.
            headers.push_back(first.empty() ? "Column" + integer_text(static_cast<int64_t>(i) + 1) : first);
        }
        // Starts at 1 because the first column has already become the headers.
        for (size_t j = 1; j < c; ++j) {
            Row out;
            for (size_t i = 0; i < n; ++i) out.push_back(make_cell(grid[i][j]));
            rows.push_back(std::move(out));
        }
    }
    replace_table(q, std::move(headers), std::move(rows));
    QueryStep step;
    step.kind = kKindTranspose;
    step.int_a = with_header ? 1 : 0;
    record_step(q, step);
    return true;
}

bool transform_text(kstv_query& q, int32_t column, const char* operation) {
    if (column >= 0 && !valid_column(q, column)) return fail(q, "transform_text: bad column");
    if (!operation || !*operation) return fail(q, "transform_text: empty op");
    const std::string lowered = to_lower(operation);
    const auto op = lookup_word(kTextOps, lowered);
    // The message shows the caller's own spelling, while the step below keeps the lowered word.
    if (!op) return fail(q, std::string("transform_text: unknown op '") + operation + "'");
    rewrite_texts(q, column, *op);
    QueryStep step;
    step.kind = kKindTransformText;
    step.int_a = column;
    step.text_a = lowered;
    record_step(q, step);
    return true;
}

bool trim_column(kstv_query& q, int32_t column) {
    if (column >= 0 && !valid_column(q, column)) return fail(q, "trim: bad column");
    // Does the same work as transform_text with "trim", but is recorded under its own kind.
    rewrite_texts(q, column, TextOp::Trim);
    QueryStep step;
    step.kind = kKindTrim;
    step.int_a = column;
    record_step(q, step);
    return true;
}

bool try_otherwise_number(kstv_query& q, int32_t column, const char* fallback) {
    if (!valid_column(q, column)) return fail(q, "try_otherwise: bad column");
    const std::string other = fallback ? fallback : "";
    for (Row& row : q.rows) {
        if (static_cast<size_t>(column) >= row.size()) continue;
        QueryCell& cell = row[static_cast<size_t>(column)];
        // On success only the flag and number change and the text stays as it was, so a cell can
        // be a number here although make_cell would not read its text as one.
        if (const auto value = parse_number_lenient(cell.text)) {
            cell.is_number = true;
            cell.number = *value;
        } else {
            // The fallback goes through the strict reading of make_cell, so it may itself end up
            // as plain text or an empty cell.
            cell = make_cell(other);
        }
    }
    QueryStep step;
    step.kind = kKindTryNumber;
    step.int_a = column;
    step.text_a = other;
    // Keeps a null fallback apart from an empty one, since text_a is "" for both.
    step.int_c = fallback ? 1 : 0;
    record_step(q, step);
    return true;
}

}  // namespace kestova::query

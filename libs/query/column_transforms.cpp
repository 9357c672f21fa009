/*
 * Fills one new column per call from the cells already in the table. Each entry point checks its
 * arguments first and leaves through fail before any header or row has changed. The cell values
 * are then worked out row by row by small helpers that see one cell or one parsed date, gathered
 * in a vector and handed to append_new_column; the running index instead writes straight into the
 * rows at its position. Where a step is recorded, that comes last, with the arguments needed to
 * run it again.
 */
#include "column_transforms.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "dates.hpp"
#include "numbers.hpp"
#include "text_helpers.hpp"
#include "word_table.hpp"

namespace kestova::query {
namespace {

// These values go into QueryStep::kind and tell which operation a recorded step stands for, so a
// changed number would give recorded steps another meaning.
constexpr int32_t kKindAddColumn = 19;
constexpr int32_t kKindIndexColumn = 26;
constexpr int32_t kKindCombine = 12;

// Appends `cells` (one per row) as a new last column under a free form of `name`.
void append_new_column(kstv_query& q, const std::string& name, std::vector<QueryCell>&& cells) {
    // The free name is chosen while the headers still hold only the old columns.
    q.headers.push_back(unique_column_name(q.headers, name));
    // Indexing by row needs a cell for every row. The pushed cell lands under the new header when
    // the row was as wide as the headers were before the call.
    for (size_t r = 0; r < q.rows.size(); ++r) q.rows[r].push_back(std::move(cells[r]));
    normalize_row_widths(q);
}

enum class ColumnOp { Upper, Lower, Length, Round, Before, After, ToNumber, ToText };

// Keys are lower case because add_column lower-cases the word before the lookup. Several spellings
// share one operation, such as "len" and "length".
constexpr NamedValue<ColumnOp> kColumnOps[] = {
    {"upper", ColumnOp::Upper},       {"uppercase", ColumnOp::Upper},     {"lower", ColumnOp::Lower},
    {"lowercase", ColumnOp::Lower},   {"length", ColumnOp::Length},       {"len", ColumnOp::Length},
    {"round", ColumnOp::Round},       {"before", ColumnOp::Before},       {"extract_before", ColumnOp::Before},
    {"after", ColumnOp::After},       {"extract_after", ColumnOp::After}, {"tonumber", ColumnOp::ToNumber},
    {"number", ColumnOp::ToNumber},   {"totext", ColumnOp::ToText},       {"text", ColumnOp::ToText}};

// Halves away from zero at `places` decimals; an empty cell where the scaled value or the result
// is not finite (1e308 at two places), since "inf" would be a text.
QueryCell rounded_cell(double x, int32_t places) {
    // The sign is taken off before the half is added, so -2.5 at zero places gives floor(3.0) = 3
    // and then -3; adding the half to the signed value would give -2.
    double scale = 1;
    for (int32_t i = 0; i < places; ++i) scale *= 10;
    const double scaled = std::fabs(x) * scale;
    const double r = (x < 0 ? -1 : 1) * std::floor(scaled + 0.5) / scale;
    if (!std::isfinite(scaled) || !std::isfinite(r)) return QueryCell{};
    // The bound lies just under the largest 64-bit integer. A whole result below it is written by
    // query_number_text even when decimals were asked for, so 3.0 at two places does not go
    // through fixed_number_text.
    const bool integral = r == std::trunc(r) && std::fabs(r) < 9.2e18;
    return make_cell(places == 0 || integral ? query_number_text(r) : fixed_number_text(r, places));
}

// Only Before and After read `argument`, and only Round reads `places`. Round and ToNumber work
// from the stored number, so a cell that is not a number gives an empty cell, whatever its text
// looks like.
QueryCell column_op_cell(ColumnOp op, const QueryCell& cell, const std::string& argument, int32_t places) {
    const std::string& t = cell.text;
    switch (op) {
        case ColumnOp::Upper: return make_cell(to_upper(t));
        case ColumnOp::Lower: return make_cell(to_lower(t));
        // The size counts bytes, so a letter stored as two UTF-8 bytes adds 2.
        case ColumnOp::Length: return number_cell(static_cast<double>(t.size()));
        case ColumnOp::Round: return cell.is_number ? rounded_cell(cell.number, places) : QueryCell{};
        case ColumnOp::Before: {
            // The first match counts: "a-b-c" with "-" gives "a" here and "b-c" for After. Without
            // a match the two differ: Before keeps the whole text, After gives an empty one.
            const size_t at = t.find(argument);
            return make_cell(at == std::string::npos ? t : t.substr(0, at));
        }
        case ColumnOp::After: {
            const size_t at = t.find(argument);
            return make_cell(at == std::string::npos ? std::string() : t.substr(at + argument.size()));
        }
        case ColumnOp::ToNumber: return cell.is_number ? number_cell(cell.number) : QueryCell{};
        case ColumnOp::ToText: return text_cell(t);
    }
    return QueryCell{};
}

}  // namespace

bool add_column(kstv_query& q, const char* name, int32_t source, const char* op, const char* argument) {
    if (!name || !*name) return fail(q, "add_column: empty name");
    if (!valid_column(q, source)) return fail(q, "add_column: bad source column");
    if (!op || !*op) return fail(q, "add_column: empty op");
    const std::string lowered = to_lower(op);
    const auto found = lookup_word(kColumnOps, lowered);
    if (!found) return fail(q, std::string("add_column: unknown op '") + op + "'");
    const ColumnOp code = *found;
    const std::string arg = argument ? argument : "";
    // An empty delimiter would match at position 0 of each text, so Before would blank the cells
    // and After would copy them whole.
    if ((code == ColumnOp::Before || code == ColumnOp::After) && arg.empty())
        return fail(q, "add_column: '" + lowered + "' needs a delimiter argument");
    int32_t places = 0;
    if (code == ColumnOp::Round) {
        // An argument that is no number means zero places. The range is applied before the cast,
        // as converting a double outside int32 is undefined: 2.7 becomes 2, -3 becomes 0 and 40
        // becomes 15.
        const double d = parse_number_strict(arg).value_or(0.0);
        places = d >= 15 ? 15 : d < 1 ? 0 : static_cast<int32_t>(d);
    }
    std::vector<QueryCell> cells;
    cells.reserve(q.rows.size());
    for (const Row& row : q.rows) cells.push_back(column_op_cell(code, cell_or_empty(row, source), arg, places));
    append_new_column(q, name, std::move(cells));
    QueryStep step;
    step.kind = kKindAddColumn;
    step.int_a = source;
    step.text_a = name;
    // The step keeps the lower-cased word as the caller spelled it, so "len" is not turned into
    // "length".
    step.text_b = lowered;
    step.text_c = arg;
    // A null argument and an empty one both leave `arg` empty; this flag keeps them apart in the
    // step.
    step.int_c = argument ? 1 : 0;
    record_step(q, step);
    return true;
}

bool add_index_column(kstv_query& q, const char* name, double start, double step_size, int32_t position) {
    if (!name || !*name) return fail(q, "add_index_column: empty name");
    // A negative position means the front and one past the end means the last place. The index is
    // fixed before the header goes in, so the rows use the same one.
    const size_t at = position < 0 ? 0 : std::min(static_cast<size_t>(position), q.headers.size());
    q.headers.insert(q.headers.begin() + static_cast<std::ptrdiff_t>(at), unique_column_name(q.headers, name));
    for (size_t i = 0; i < q.rows.size(); ++i) {
        Row& row = q.rows[i];
        // Multiplying by the row index avoids the rounding error a running sum would gather. With
        // start 10 and step 5 the third row (i = 2) gets 20.
        QueryCell cell = number_cell(start + static_cast<double>(i) * step_size);
        // A row shorter than `at` takes the cell at its own end, because an insert position beyond
        // the end is undefined.
        row.insert(row.begin() + static_cast<std::ptrdiff_t>(std::min(at, row.size())), std::move(cell));
    }
    normalize_row_widths(q);
    QueryStep step;
    step.kind = kKindIndexColumn;
    // The position is recorded as given, not clamped, so running the step again fits it to the
    // width the table has then.
    step.int_a = position;
    step.text_a = name;
    // Number texts read back to the same doubles, so a replay computes exactly the same cells.
    step.text_b = query_number_text(start);
    step.text_c = query_number_text(step_size);
    record_step(q, step);
    return true;
}

bool combine_columns(kstv_query& q, const char* name, const int32_t* columns, int32_t count, const char* separator) {
    if (!name || !*name) return fail(q, "combine_columns: empty name");
    if (!columns || count < 1) return fail(q, "combine_columns: no columns");
    // All indexes are checked before any text is joined. The same column may be listed more than
    // once.
    for (int32_t i = 0; i < count; ++i)
        if (!valid_column(q, columns[i])) return fail(q, "combine_columns: bad column");
    const std::string sep = separator ? separator : "";
    std::vector<QueryCell> cells;
    cells.reserve(q.rows.size());
    for (const Row& row : q.rows) {
        std::string joined;
        for (int32_t i = 0; i < count; ++i) {
            // The separator depends on the place in the list, not on the content, so empty cells
            // keep theirs: "a", "" and "c" joined with "-" give "a--c".
            if (i) joined += sep;
            joined += cell_or_empty(row, columns[i]).text;
        }
        cells.push_back(make_cell(std::move(joined)));
    }
    append_new_column(q, name, std::move(cells));
    QueryStep step;
    step.kind = kKindCombine;
    step.text_a = name;
    step.text_b = sep;
    step.int_c = separator ? 1 : 0;
    // The indexes are copied, so the step does not depend on the caller's array after the return.
    step.int_list.assign(columns, columns + count);
    record_step(q, step);
    return true;
}

namespace {

enum class DatePart { Year, Month, Day, Quarter, Weekday, Week, Hour, Minute, Second, DayOfYear };

constexpr NamedValue<DatePart> kDateParts[] = {
    {"year", DatePart::Year},       {"month", DatePart::Month},     {"day", DatePart::Day},
    {"quarter", DatePart::Quarter}, {"weekday", DatePart::Weekday}, {"weekofyear", DatePart::Week},
    {"week", DatePart::Week},       {"hour", DatePart::Hour},       {"minute", DatePart::Minute},
    {"second", DatePart::Second},   {"dayofyear", DatePart::DayOfYear}};

// A text that did not parse as a date gives an empty cell instead of failing the step.
QueryCell date_part_cell(DatePart part, const DateTimeParts& d) {
    if (!d.ok) return QueryCell{};
    switch (part) {
        case DatePart::Year: return number_cell(d.year);
        case DatePart::Month: return number_cell(d.month);
        case DatePart::Day: return number_cell(d.day);
        // Integer division groups the months in threes: August gives (8 - 1) / 3 + 1 = 3.
        case DatePart::Quarter: return number_cell((d.month - 1) / 3 + 1);
        case DatePart::Weekday: return number_cell(iso_weekday(d.year, d.month, d.day));
        case DatePart::Week: return number_cell(iso_week(d.year, d.month, d.day));
        // A date without a time gives an empty cell, which keeps it apart from a real midnight
        // with hour 0.
        case DatePart::Hour: return d.has_time ? number_cell(d.hour) : QueryCell{};
        case DatePart::Minute: return d.has_time ? number_cell(d.minute) : QueryCell{};
        case DatePart::Second: return d.has_time ? number_cell(d.second) : QueryCell{};
        case DatePart::DayOfYear: return number_cell(day_of_year(d.year, d.month, d.day));
    }
    return QueryCell{};
}

}  // namespace

bool date_part(kstv_query& q, int32_t column, const char* part, const char* name, int32_t day_first) {
    if (!valid_column(q, column)) return fail(q, "date_part: bad column");
    if (!part || !*part) return fail(q, "date_part: empty part");
    if (!name || !*name) return fail(q, "date_part: empty name");
    const auto which = lookup_word(kDateParts, to_lower(part));
    if (!which) return fail(q, std::string("date_part: unknown part '") + part + "'");
    std::vector<QueryCell> cells;
    cells.reserve(q.rows.size());
    for (const Row& row : q.rows)
        cells.push_back(date_part_cell(*which, query_parse_date(cell_or_empty(row, column).text, day_first != 0)));
    append_new_column(q, name, std::move(cells));
    return true;
}

namespace {

enum class ExtractOp { First, Last, Range, Between, BeforeNth, AfterNth };

// A number argument truncated toward zero and held within int32; 0 when it is no number.
int32_t saturated_int(const std::string& text) {
    const auto value = parse_number_strict(text);
    if (!value) return 0;
    // Both limits are tested before the cast, which would be undefined for a larger value. "3.9"
    // gives 3, "-3.9" gives -3 and "3000000000" gives 2147483647.
    const double t = std::trunc(*value);
    if (t >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// First, Last and Range use the numbers, Between uses both texts, and the two delimiter operations
// use `a` with `nth`. Positions and lengths are bytes, and a piece that cannot be found is an
// empty text.
std::string extracted(ExtractOp op, const std::string& t, const std::string& a, const std::string& b, int32_t n1,
                      int32_t n2, int64_t nth) {
    const int64_t len = static_cast<int64_t>(t.size());
    switch (op) {
        case ExtractOp::First:
        case ExtractOp::Last:
            if (n1 <= 0) return std::string();
            if (n1 >= len) return t;
            // Here 0 < n1 < len holds, so both offsets are in range: "abcdef" with 2 gives "ab"
            // for First and, from offset 4, "ef" for Last.
            return op == ExtractOp::First ? t.substr(0, static_cast<size_t>(n1)) : t.substr(static_cast<size_t>(len - n1));
        case ExtractOp::Range: {
            const int64_t start = std::max<int32_t>(n1, 0);
            if (start >= len) return std::string();
            const int64_t rest = len - start;
            // A negative count means up to the end, and a larger one is cut to what is left:
            // "abcdef" from 2 with count 10 has 4 bytes left and gives "cdef". The start counts
            // from zero.
            const int64_t count = n2 < 0 || n2 > rest ? rest : n2;
            return t.substr(static_cast<size_t>(start), static_cast<size_t>(count));
        }
        case ExtractOp::Between: {
            const size_t open = t.find(a);
            if (open == std::string::npos) return std::string();
            const size_t inside = open + a.size();
            // The search begins after the opening delimiter, so the same text can serve as both:
            // "|x|" with "|" twice gives "x".
            const size_t close = t.find(b, inside);
            if (close == std::string::npos) return std::string();
            return t.substr(inside, close - inside);
        }
        case ExtractOp::BeforeNth:
        case ExtractOp::AfterNth: {
            const size_t at = find_nth_occurrence(t, a, nth);
            if (at == std::string::npos) return std::string();
            return op == ExtractOp::BeforeNth ? t.substr(0, at) : t.substr(at + a.size());
        }
    }
    return std::string();
}

}  // namespace

bool extract_piece(kstv_query& q, const char* name, int32_t source, const char* op, const char* first,
                   const char* second) {
    if (!name || !*name) return fail(q, "extract: empty name");
    if (!valid_column(q, source)) return fail(q, "extract: bad source column");
    if (!op || !*op) return fail(q, "extract: empty op");
    const std::string lowered = to_lower(op);
    static constexpr NamedValue<ExtractOp> ops[] = {
        {"first", ExtractOp::First},     {"last", ExtractOp::Last},
        {"range", ExtractOp::Range},     {"between", ExtractOp::Between},
        {"beforedelim_nth", ExtractOp::BeforeNth}, {"afterdelim_nth", ExtractOp::AfterNth}};
    const auto code = lookup_word(ops, lowered);
    if (!code) return fail(q, std::string("extract: unknown op '") + op + "'");
    const std::string a = first ? first : "", b = second ? second : "";
    // Both arguments are read as numbers whatever the operation is; a delimiter that is no number
    // simply becomes 0 and is not used.
    const int32_t n1 = saturated_int(a), n2 = saturated_int(b);
    if (*code == ExtractOp::Between && (a.empty() || b.empty()))
        return fail(q, "extract: 'between' needs open and close delimiters");
    int64_t nth = 1;
    if (*code == ExtractOp::BeforeNth || *code == ExtractOp::AfterNth) {
        if (a.empty()) return fail(q, "extract: '" + lowered + "' needs a delimiter argument");
        // Without a usable second argument the first occurrence is meant; zero and negative
        // numbers also end up as 1.
        if (!b.empty() && n2 != 0) nth = n2;
        if (nth < 1) nth = 1;
    }
    std::vector<QueryCell> cells;
    cells.reserve(q.rows.size());
    for (const Row& row : q.rows) cells.push_back(make_cell(extracted(*code, cell_or_empty(row, source).text, a, b, n1, n2, nth)));
    append_new_column(q, name, std::move(cells));
    return true;
}

}  // namespace kestova::query

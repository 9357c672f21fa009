/*
 * Changes the cells of one column in place: conversion to numbers, text or date and time values,
 * and rounding. Each step checks its arguments before it touches a cell, walks the column through
 * for_each_row_cell and records itself at the end. The conversions pass each cell's old text to a
 * ReadCount on the way, which then puts a notice on the handle if some values could not be read.
 */
#include "column_types.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "dates.hpp"
#include "kstv_platform/utf8.hpp"
#include "numbers.hpp"
#include "text_helpers.hpp"
#include "typed_numbers.hpp"

namespace kestova::query {
namespace {

// Stored in QueryStep::kind. kKindSetTypeEx is used only for the typed number kinds, since
// "number" and "text" are recorded as kKindSetType from either entry point.
constexpr int32_t kKindRound = 14;
constexpr int32_t kKindSetType = 22;
constexpr int32_t kKindSetDateTime = 29;
constexpr int32_t kKindSetTypeEx = 1001;

// A cell holding a canonical text and the value it stands for.
void convert(QueryCell& cell, std::string text, double value) {
    // All three fields change together, so a cell never shows a new text beside an old number.
    cell.text = std::move(text);
    cell.is_number = true;
    cell.number = value;
}

bool is_marker(const std::string& text) { return text == kNullMarker || text == kErrorMarker; }

// The values (non-empty cells that are no marker) a type step tried to read and those it could
// not, told in the handle's notice so that a step that succeeds never hides what it left.
class ReadCount {
public:
    // Call before the cell changes; `read` says whether the step could read it.
    void tried(size_t row, const std::string& text, bool read) {
        if (text.empty() || is_marker(text)) return;
        ++values_;
        if (read) return;
        // Only the first failure keeps its row and text; later ones just raise the count.
        if (unread_++ == 0) {
            first_row_ = row;
            // A cell may hold a whole file: the notice shows its start.
            constexpr size_t kShown = 40;
            const size_t cut = kstv::platform::utf8_prefix_length(text, kShown);
            first_text_ = text.substr(0, cut) + (cut < text.size() ? "\xE2\x80\xA6" : "");
        }
    }
    void report(kstv_query& q, const char* step, const char* kind) const {
        if (unread_ == 0) return;
        // Rows are stored from zero and shown from one, so an unread value in the first row is
        // reported as row 1.
        add_notice(q, std::string(step) + ": " + integer_text(unread_) + " of " + integer_text(values_) +
                          " values could not be read as " + kind + " (first: row " +
                          integer_text(static_cast<int64_t>(first_row_) + 1) + ", " + first_text_ + ")");
    }

private:
    int64_t values_ = 0, unread_ = 0;
    size_t first_row_ = 0;
    std::string first_text_;
};

// Visits the column's cells with their row index.
template <class Visit>
void for_each_row_cell(kstv_query& q, int32_t column, Visit visit) {
    // Rows too short for the column are skipped, not widened. Callers check the column first; a
    // negative index would turn into a huge size_t here and no cell would be visited.
    for (size_t r = 0; r < q.rows.size(); ++r)
        if (static_cast<size_t>(column) < q.rows[r].size()) visit(r, q.rows[r][static_cast<size_t>(column)]);
}

const char* typed_number_kind(ColumnNumberType type) {
    switch (type) {
        case ColumnNumberType::Currency: return "currency";
        case ColumnNumberType::Percentage: return "percentage";
        case ColumnNumberType::Integer: return "integer";
        default: return "decimal";
    }
}

}  // namespace

namespace {

// Shared by both type exports. `export_name` appears only in the notice, so that it names the call
// the user made.
bool set_column_type_as(kstv_query& q, const char* export_name, int32_t column, const char* type) {
    if (!valid_column(q, column)) return fail(q, "set_column_type: bad column");
    if (!type || !*type) return fail(q, "set_column_type: empty type");
    const auto kind = lookup_column_number_type(to_lower(type));
    // The lookup knows more types than this step takes, so the others are turned away here.
    if (!kind || (*kind != ColumnNumberType::Number && *kind != ColumnNumberType::Text))
        return fail(q, "set_column_type: type must be 'number' or 'text'");
    const bool number = *kind == ColumnNumberType::Number;
    ReadCount count;
    for_each_row_cell(q, column, [&](size_t row, QueryCell& cell) {
        if (!number) {
            // Turning to text drops the number but leaves the text as it stands.
            cell.is_number = false;
            cell.number = 0;
            return;
        }
        const auto value = parse_number_lenient(cell.text);
        // This must come before convert, which replaces the text the notice may quote. A value
        // that cannot be read keeps its cell unchanged.
        count.tried(row, cell.text, value.has_value());
        if (value) convert(cell, query_number_text(*value), *value);
    });
    count.report(q, export_name, "number");
    QueryStep step;
    step.kind = kKindSetType;
    step.int_a = column;
    step.text_a = number ? "number" : "text";
    record_step(q, step);
    return true;
}

}  // namespace

bool set_column_type(kstv_query& q, int32_t column, const char* type) {
    return set_column_type_as(q, "set_column_type", column, type);
}

bool set_column_type_ex(kstv_query& q, int32_t column, const char* type, int32_t strict) {
    if (!valid_column(q, column)) return fail(q, "set_column_type_ex: bad column");
    if (!type || !*type) return fail(q, "set_column_type_ex: empty type");
    const std::string lowered = to_lower(type);
    const auto kind = lookup_column_number_type(lowered);
    if (!kind) return fail(q, std::string("set_column_type_ex: unknown type '") + type + "'");
    // These two types go to the shared step, where `strict` plays no part.
    if (*kind == ColumnNumberType::Number) return set_column_type_as(q, "set_column_type_ex", column, "number");
    if (*kind == ColumnNumberType::Text) return set_column_type_as(q, "set_column_type_ex", column, "text");
    ReadCount count;
    for_each_row_cell(q, column, [&](size_t row, QueryCell& cell) {
        // Markers are left alone, so strict mode cannot turn a null marker into an error marker.
        if (is_marker(cell.text)) return;
        double value = 0;
        const int32_t status = parse_typed_number(cell.text, *kind, value);
        count.tried(row, cell.text, status == kTypedParsed);
        if (status == kTypedParsed) {
            // Strict mode overwrites a text that is not a number with the error marker; otherwise
            // the cell stays as it was. The same holds for any other status, in both modes.
            convert(cell, query_number_text(value), value);
        } else if (status == kTypedNotNumber && strict) {
            cell.text.assign(kErrorMarker);
            cell.is_number = false;
            cell.number = 0;
        }
    });
    count.report(q, "set_column_type_ex", typed_number_kind(*kind));
    QueryStep step;
    step.kind = kKindSetTypeEx;
    step.int_a = column;
    step.int_b = strict ? 1 : 0;
    step.text_a = lowered;
    record_step(q, step);
    return true;
}

bool set_column_datetime(kstv_query& q, int32_t column, const char* kind, int32_t day_first) {
    if (!valid_column(q, column)) return fail(q, "set_column_datetime: bad column");
    if (!kind || !*kind) return fail(q, "set_column_datetime: empty kind");
    const std::string k = to_lower(kind);
    // Different spellings lead to one kind and one recorded word, so "date/time" and "date time"
    // are both stored as "datetime".
    static const struct {
        const char* name;
        int32_t kind;
        const char* recorded;
    } kinds[] = {{"date", kTemporalDate, "date"},
                 {"time", kTemporalTime, "time"},
                 {"datetime", kTemporalDateTime, "datetime"},
                 {"date/time", kTemporalDateTime, "datetime"},
                 {"date time", kTemporalDateTime, "datetime"},
                 {"duration", kTemporalDuration, "duration"}};
    const auto* found = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& e) { return k == e.name; });
    if (found == std::end(kinds)) return fail(q, "set_column_datetime: kind must be date/time/datetime/duration");
    ReadCount count;
    for_each_row_cell(q, column, [&](size_t row, QueryCell& cell) {
        std::string canonical;
        double serial = 0;
        // `canonical` and `serial` are used only when the parse succeeds; other cells keep their
        // text and number.
        const bool read = parse_typed_value(cell.text, found->kind, day_first != 0, canonical, serial);
        count.tried(row, cell.text, read);
        if (read) convert(cell, std::move(canonical), serial);
    });
    count.report(q, "set_column_datetime", found->recorded);
    QueryStep step;
    step.kind = kKindSetDateTime;
    step.int_a = column;
    step.int_b = day_first ? 1 : 0;
    step.text_a = found->recorded;
    record_step(q, step);
    return true;
}

bool round_column(kstv_query& q, int32_t column, int32_t digits, const char* mode) {
    if (!valid_column(q, column)) return fail(q, "round_column: bad column");
    // A null mode means "round", so the error branch below that prints `mode` is reached only with
    // a real string.
    const std::string m = mode ? to_lower(mode) : "round";
    enum { Round, Floor, Ceil, Trunc } how;
    if (m == "round") how = Round;
    else if (m == "floor") how = Floor;
    else if (m == "ceil" || m == "ceiling") how = Ceil;
    else if (m == "trunc" || m == "truncate") how = Trunc;
    else return fail(q, std::string("round_column: unknown mode '") + mode + "'");
    const int32_t d = digits < -15 ? -15 : digits > 15 ? 15 : digits;
    double scale = 1;
    for (int32_t i = 0; i < (d < 0 ? -d : d); ++i) scale *= 10;
    // Negative digits turn the factor around: for -2 it is 0.01, so 1234 becomes 12.34, rounds to
    // 12 and is divided back to 1200.
    if (d < 0) scale = 1 / scale;
    for_each_row_cell(q, column, [&](size_t, QueryCell& cell) {
        if (!cell.is_number) return;
        const double v = cell.number * scale;
        double r = 0;
        switch (how) {
            // Halves go away from zero here, so -2.5 gives -3. For the same value Floor gives -3,
            // while Ceil and Trunc give -2.
            case Round: r = (v < 0 ? -1 : 1) * std::floor(std::fabs(v) + 0.5); break;
            case Floor: r = std::floor(v); break;
            case Ceil: r = std::ceil(v); break;
            case Trunc: r = std::trunc(v); break;
        }
        r /= scale;
        // 1e308 scaled by 100 is infinite: such a cell keeps its number rather than become "inf".
        if (!std::isfinite(v) || !std::isfinite(r)) return;
        const bool integral = r == std::trunc(r) && std::fabs(r) < 9.2e18;
        // The cell is rebuilt from the rounded text. Whole results below the 64-bit limit, and
        // those asked for without decimals, use the plain number text.
        cell = make_cell(d <= 0 || integral ? query_number_text(r) : fixed_number_text(r, d));
    });
    QueryStep step;
    step.kind = kKindRound;
    step.int_a = column;
    // The digits are recorded as given; a replay clamps them to -15..15 again and gets the same
    // scale.
    step.int_b = digits;
    step.text_a = m;
    record_step(q, step);
    return true;
}

}  // namespace kestova::query

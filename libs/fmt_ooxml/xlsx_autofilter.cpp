/*
 * Converts a worksheet's AutoFilter between its XML element and the record passed to callers. On
 * the way in, read_autofilter copies the texts into owned columns, confine_to can then narrow the
 * range, and record comes last because it builds the pointers into those texts. On the way out,
 * append_autofilter takes a caller's record and writes the conditions that pass the validity
 * check. Both directions keep at most one condition per column; reading also notes in left_out_
 * that something was dropped, while writing drops silently.
 */
#include "xlsx_autofilter.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "part_writer.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_write_text.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

namespace {

// The file's comparison operators, indexed by the record's codes (0 is none).
constexpr std::string_view kFilterOperators[] = {"", "equal", "notEqual", "greaterThan", "greaterThanOrEqual", "lessThan",
                                           "lessThanOrEqual"};
// The table has seven entries, so the last code is 6. Codes taken from a caller's record are
// checked against this bound before they index the table.
constexpr int32_t kLastFilterOperator = static_cast<int32_t>(std::size(kFilterOperators)) - 1;

// A comparison without an operator compares for equality; 0 for a name the format does not have.
int32_t filter_operator_code(pugi::xml_attribute attribute) {
    if (!attribute) return 1;
    for (int32_t i = 1; i <= kLastFilterOperator; ++i)
        if (kFilterOperators[i] == attribute.value()) return i;
    return 0;
}

// A missing attribute gives an empty text and so reads as false. The match is exact: "TRUE" is
// false as well.
bool filter_flag(pugi::xml_node node, const char* name) {
    const std::string_view v = node.attribute(name).value();
    return v == "1" || v == "true";
}

// A column offset as the file writes it: decimal digits only, below `width`; -1 otherwise.
int32_t filter_column_offset(pugi::xml_attribute attribute, int32_t width) {
    const std::string_view text = attribute.value();
    // Five digits at most keep the value under 100000, so the sum below cannot overflow. Leading
    // zeros count towards the length: "00003" reads as 3, "000003" is refused.
    if (text.empty() || text.size() > 5) return -1;
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    // With a width of 3 the offsets 0 to 2 pass and "3" gives -1, so a result that is not negative
    // can index a vector of `width` entries.
    return value < width ? value : -1;
}

// Only elements count: white space text or a comment inside the column does not make it a
// condition.
bool has_condition_element(pugi::xml_node node) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return true;
    return false;
}

// Guards the writer against a caller's record. Kind 1 needs listed values or the blank flag; kind
// 2 needs a first operator from 1 to 6, while a second operator of 0 means there is no second
// comparison. The operator bounds are what keep the table lookup in append_comparison in range.
bool filter_column_valid(const kstv_xlsx_filter_column& c, const kstv_xlsx_autofilter& f) {
    if (c.col < f.first_col || c.col > f.last_col) return false;
    if (c.kind == 1) return (c.value_count > 0 && c.values != nullptr) || c.blank != 0;
    if (c.kind != 2) return false;
    return c.op1 >= 1 && c.op1 <= kLastFilterOperator && c.op2 >= 0 && c.op2 <= kLastFilterOperator;
}

// A null text is written as an empty val attribute, so a comparison with no value still gives
// well-formed XML.
void append_filter_value(std::string& x, const char* value) {
    x += " val=\"";
    append_xml_escaped(x, value != nullptr ? value : "");
    x += '"';
}

void append_comparison(std::string& x, int32_t op, const char* value) {
    x += "<customFilter operator=\"";
    x += kFilterOperators[op];
    x += '"';
    append_filter_value(x, value);
    x += "/>";
}

// Expects a column that passed filter_column_valid, which is why anything but kind 1 is written as
// comparisons without another check.
void append_filter_column(std::string& x, const kstv_xlsx_filter_column& c, int32_t first_col) {
    x += "<filterColumn colId=\"";
    // The file counts columns from the filter's left edge, the record from the sheet's: column 4
    // in a filter starting at column 2 is written as 2. read_autofilter adds the edge back.
    append_int(x, int64_t{c.col} - first_col);
    x += "\">";
    if (c.kind == 1) {
        x += c.blank != 0 ? "<filters blank=\"1\">" : "<filters>";
        for (int32_t i = 0; i < c.value_count && c.values != nullptr; ++i) {
            // A null entry is skipped by itself; the values after it are still written.
            if (c.values[i] == nullptr) continue;
            x += "<filter";
            append_filter_value(x, c.values[i]);
            x += "/>";
        }
        x += "</filters>";
    } else {
        // The and attribute only has meaning between two comparisons, so a join_and set beside a
        // single one is not written.
        x += c.op2 != 0 && c.join_and != 0 ? "<customFilters and=\"1\">" : "<customFilters>";
        append_comparison(x, c.op1, c.value1);
        if (c.op2 != 0) append_comparison(x, c.op2, c.value2);
        x += "</customFilters>";
    }
    x += "</filterColumn>";
}

}  // namespace

// A null element returns a filter neither present nor left out. An element whose range does not
// parse is also not present, but has left_out set, so a caller can tell a lost filter from none.
// Conditions that cannot be held are dropped one by one and the rest of the filter is kept.
AutoFilterRead read_autofilter(pugi::xml_node element) {
    AutoFilterRead out;
    if (!element) return out;
    CellRef first, last;
    if (!parse_range_ref(element.attribute("ref").value(), first, last)) {
        out.left_out_ = true;
        return out;
    }
    out.present_ = true;
    out.filter_.first_row = first.row;
    out.filter_.first_col = first.col;
    out.filter_.last_row = last.row;
    out.filter_.last_col = last.col;
    // parse_range_ref has put the corners in order, so the width is at least 1: "B2:D9" gives 3.
    const int32_t width = last.col - first.col + 1;
    std::vector<bool> seen(static_cast<std::size_t>(width), false);
    for (pugi::xml_node fc : elements(element, kNsSpreadsheet, "filterColumn")) {
        const int32_t offset = filter_column_offset(fc.attribute("colId"), width);
        // The offset is tested for -1 before it is used as an index. Of two conditions for one
        // column the first one kept wins, and the later is reported as left out.
        if (offset < 0 || seen[static_cast<std::size_t>(offset)]) {
            out.left_out_ = true;
            continue;
        }
        AutoFilterRead::Column c;
        c.record.col = first.col + offset;
        if (const pugi::xml_node filters = child_element(fc, kNsSpreadsheet, "filters")) {
            // Dates chosen by year, month or day are groups, not texts a cell shows.
            if (child_element(filters, kNsSpreadsheet, "dateGroupItem")) {
                out.left_out_ = true;
                continue;
            }
            c.record.kind = 1;
            c.record.blank = filter_flag(filters, "blank") ? 1 : 0;
            for (pugi::xml_node f : elements(filters, kNsSpreadsheet, "filter")) c.values.emplace_back(f.attribute("val").value());
        } else if (const pugi::xml_node custom = child_element(fc, kNsSpreadsheet, "customFilters")) {
            std::vector<pugi::xml_node> list;
            for (pugi::xml_node f : elements(custom, kNsSpreadsheet, "customFilter")) {
                list.push_back(f);
                // A third comparison is already too many for the record, so the rest need not be
                // collected.
                if (list.size() > 2) break;
            }
            const int32_t op1 = list.empty() ? 0 : filter_operator_code(list[0].attribute("operator"));
            // Here -1 stands for no second comparison and 0 for an operator name that is unknown.
            // Keeping them apart lets the test below refuse the unknown name yet accept a single
            // comparison.
            const int32_t op2 = list.size() == 2 ? filter_operator_code(list[1].attribute("operator")) : -1;
            if (list.empty() || list.size() > 2 || op1 == 0 || op2 == 0) {
                out.left_out_ = true;
                continue;
            }
            c.record.kind = 2;
            c.record.op1 = op1;
            c.value1 = list[0].attribute("val").value();
            if (op2 > 0) {
                c.record.op2 = op2;
                c.value2 = list[1].attribute("val").value();
            }
            c.record.join_and = filter_flag(custom, "and") ? 1 : 0;
        } else {
            // Dynamic, top and bottom, colour and icon filters; a column with none only sets its button.
            if (has_condition_element(fc)) out.left_out_ = true;
            continue;
        }
        // Marked only once the condition is accepted, so a column whose first filterColumn was
        // left out can still take a later one.
        seen[static_cast<std::size_t>(offset)] = true;
        out.columns_.push_back(std::move(c));
    }
    return out;
}

// Columns hold sheet positions, not offsets, so those that stay need no change when the left edge
// moves. The record's column list is not rebuilt here; record has to be called afterwards.
void AutoFilterRead::confine_to(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col) {
    filter_.first_row = first_row;
    filter_.first_col = first_col;
    filter_.last_row = last_row;
    filter_.last_col = last_col;
    const auto outside = [&](const Column& c) { return c.record.col < first_col || c.record.col > last_col; };
    const auto kept_end = std::remove_if(columns_.begin(), columns_.end(), outside);
    if (kept_end != columns_.end()) left_out_ = true;
    columns_.erase(kept_end, columns_.end());
}

const kstv_xlsx_autofilter& AutoFilterRead::record(int32_t sheet) {
    // Sized before the loop, so the inner vectors stay in place while their data pointers are
    // handed to the records.
    value_pointers_.assign(columns_.size(), {});
    records_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        Column& c = columns_[i];
        // All pointers of a column are added before data() is taken below, since a growing vector
        // moves its storage.
        for (const std::string& v : c.values) value_pointers_[i].push_back(v.c_str());
        kstv_xlsx_filter_column r = c.record;
        r.values = value_pointers_[i].empty() ? nullptr : value_pointers_[i].data();
        r.value_count = static_cast<int32_t>(value_pointers_[i].size());
        r.value1 = c.value1.c_str();
        r.value2 = c.value2.c_str();
        records_.push_back(r);
    }
    filter_.sheet = sheet;
    // Taken after the last push_back for the same reason. The returned record is a member, so the
    // next call overwrites it.
    filter_.columns = records_.empty() ? nullptr : records_.data();
    filter_.column_count = static_cast<int32_t>(records_.size());
    return filter_;
}

// Has to hold before a filter is written: the functions below size a vector from last_col -
// first_col + 1, which a reversed range would make zero or negative. The sheet limits are
// zero-based and inclusive.
bool autofilter_range_valid(const kstv_xlsx_autofilter& f) {
    return f.first_row >= 0 && f.first_col >= 0 && f.last_row >= f.first_row && f.last_col >= f.first_col &&
           f.last_row <= kMaxRow && f.last_col <= kMaxCol;
}

namespace {

// The columns written: the first valid condition of each column, in column order.
std::vector<const kstv_xlsx_filter_column*> written_filter_columns(const kstv_xlsx_autofilter& f) {
    std::vector<const kstv_xlsx_filter_column*> columns;
    std::vector<bool> seen(static_cast<std::size_t>(f.last_col - f.first_col + 1), false);
    for (int32_t i = 0; i < f.column_count && f.columns != nullptr; ++i) {
        const kstv_xlsx_filter_column& c = f.columns[i];
        // The validity test comes first because it proves the column lies inside the range, and so
        // that the index into `seen` does too.
        if (!filter_column_valid(c, f) || seen[static_cast<std::size_t>(c.col - f.first_col)]) continue;
        seen[static_cast<std::size_t>(c.col - f.first_col)] = true;
        columns.push_back(&c);
    }
    std::stable_sort(columns.begin(), columns.end(), [](const auto* a, const auto* b) { return a->col < b->col; });
    return columns;
}

}  // namespace

bool autofilter_has_conditions(const kstv_xlsx_autofilter& f) { return !written_filter_columns(f).empty(); }

void append_autofilter(std::string& x, const kstv_xlsx_autofilter& f) {
    const std::vector<const kstv_xlsx_filter_column*> columns = written_filter_columns(f);
    x += "<autoFilter ref=\"";
    x += range_text(f.first_row, f.first_col, f.last_row, f.last_col);
    x += '"';
    // A filter without conditions is still written, as an empty element that carries the range
    // alone.
    if (columns.empty()) {
        x += "/>";
        return;
    }
    x += '>';
    for (const kstv_xlsx_filter_column* c : columns) append_filter_column(x, *c, f.first_col);
    x += "</autoFilter>";
}

std::string filter_database_names(const std::vector<std::string>& sheet_names,
                                  const std::vector<const kstv_xlsx_autofilter*>& filters) {
    std::string x;
    // The index is also the sheet's localSheetId, so null entries must keep their place in
    // `filters`. The shorter of the two lists ends the loop.
    for (std::size_t i = 0; i < filters.size() && i < sheet_names.size(); ++i) {
        const kstv_xlsx_autofilter* f = filters[i];
        if (f == nullptr) continue;
        const std::string text = sheet_range_text(sheet_names[i], f->first_row, f->first_col, f->last_row, f->last_col);
        x += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"";
        append_int(x, static_cast<int64_t>(i));
        x += "\" hidden=\"1\">";
        // Escaped as a whole after the reference is built, since a sheet name may hold characters
        // such as & that XML reserves.
        append_xml_escaped(x, text);
        x += "</definedName>";
    }
    return x;
}

}  // namespace kestova::ooxml

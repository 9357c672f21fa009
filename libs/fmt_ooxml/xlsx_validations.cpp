/*
 * Turns each <dataValidation> element into one record per range of its reference list, and on
 * export folds records that differ only in range back into one element. Codes in the records are
 * positions in the name tables below, which both directions use, so reordering a table changes the
 * meaning of stored codes. Reading hands each record to a callback at once and keeps nothing.
 * Writing makes two passes: it groups the records first, since the count and the joined ranges
 * must be known before an element is written.
 */
#include "xlsx_validations.hpp"

#include <iterator>
#include <map>
#include <string_view>
#include <tuple>

#include "lenient_number.hpp"
#include "part_writer.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_write_text.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

namespace {

// The file's names, indexed by the record's codes.
constexpr std::string_view kTypes[] = {"none", "whole", "decimal", "list", "date", "time", "textLength", "custom"};
constexpr std::string_view kOperators[] = {"between",  "notBetween",         "equal",       "notEqual",
                                           "lessThan", "lessThanOrEqual", "greaterThan", "greaterThanOrEqual"};
constexpr std::string_view kErrorStyles[] = {"stop", "warning", "information"};

// A linear search whose position is the code, so "decimal" in kTypes gives 2. An absent or unknown
// name gives the fallback; the reader passes 0, which means "none", "between" or "stop".
template <std::size_t N>
int32_t validation_code(const std::string_view (&names)[N], std::string_view name, int32_t fallback) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<int32_t>(i);
    return fallback;
}

// Only the lower-case word "true" is matched as text; any other value counts as set when it reads
// as a number other than zero, such as "1".
bool validation_flag(pugi::xml_node n, const char* name) {
    const std::string_view v = n.attribute(name).value();
    return v == "true" || lenient_double(v) != 0;
}

// A string_view must not be built from a null pointer; this also makes null and "" equal when
// records are grouped.
const char* or_empty(const char* s) { return s != nullptr ? s : ""; }

// What makes two records one element: everything but the sheet and the range.
auto validation_content(const kstv_xlsx_validation& v) {
    // The tuple holds views, not copies, so the record's strings must outlive it. Flags are
    // reduced to bool, so 1 and 2 do not split a group.
    return std::make_tuple(v.type, v.op, std::string_view(or_empty(v.formula1)), std::string_view(or_empty(v.formula2)),
                           v.allow_blank != 0, v.hide_dropdown != 0, v.show_input != 0, v.show_error != 0,
                           v.error_style, std::string_view(or_empty(v.error_title)), std::string_view(or_empty(v.error)),
                           std::string_view(or_empty(v.prompt_title)), std::string_view(or_empty(v.prompt)));
}

void append_text_attr(std::string& x, const char* name, const char* value) {
    if (value == nullptr || value[0] == '\0') return;
    x += ' ';
    x += name;
    x += "=\"";
    append_xml_escaped(x, value);
    x += '"';
}

// A record's formula may start with "=", the file's does not: "=SUM(A1:A3)" is written as
// SUM(A1:A3). Only one such sign is dropped, and a null or empty formula writes no element.
void append_formula(std::string& x, const char* name, const char* formula) {
    if (formula == nullptr || formula[0] == '\0') return;
    x += '<';
    x += name;
    x += '>';
    append_xml_escaped(x, formula[0] == '=' ? formula + 1 : formula);
    x += "</";
    x += name;
    x += '>';
}

}  // namespace

// The record and its strings are valid only during the callback; a receiver that keeps them must
// copy. The callback is called without a null check.
void read_validations(pugi::xml_node data_validations, int32_t sheet_index, const std::string& sheet_name,
                      ImportReport& report, kstv_xlsx_validation_fn on_validation, void* user) {
    // Counts across all elements of the sheet, not per element.
    std::size_t reported = 0;
    for (pugi::xml_node d : elements(data_validations, kNsSpreadsheet, "dataValidation")) {
        kstv_xlsx_validation v{};
        v.sheet = sheet_index;
        v.type = validation_code(kTypes, d.attribute("type").value(), 0);
        v.op = validation_code(kOperators, d.attribute("operator").value(), 0);
        // Copies that live until the element's last range is reported, as the record points into
        // them.
        const std::string f1 = child_element(d, kNsSpreadsheet, "formula1").child_value();
        const std::string f2 = child_element(d, kNsSpreadsheet, "formula2").child_value();
        v.formula1 = f1.c_str();
        v.formula2 = f2.c_str();
        v.allow_blank = validation_flag(d, "allowBlank");
        // The file's attribute works the opposite way to its name: showDropDown="1" hides the
        // list's arrow.
        v.hide_dropdown = validation_flag(d, "showDropDown");
        v.show_input = validation_flag(d, "showInputMessage");
        v.show_error = validation_flag(d, "showErrorMessage");
        v.error_style = validation_code(kErrorStyles, d.attribute("errorStyle").value(), 0);
        // These point into the parsed document; pugixml gives "" rather than null for an absent
        // attribute.
        v.error_title = d.attribute("errorTitle").value();
        v.error = d.attribute("error").value();
        v.prompt_title = d.attribute("promptTitle").value();
        v.prompt = d.attribute("prompt").value();
        // A reference list: ranges apart by spaces.
        std::string_view refs = d.attribute("sqref").value();
        // "A1:B2 D4" gives "A1:B2", then "D4". Doubled or trailing spaces give empty pieces, which
        // are passed over.
        while (!refs.empty()) {
            const std::size_t space = refs.find(' ');
            const std::string_view ref = refs.substr(0, space);
            refs = space == std::string_view::npos ? std::string_view() : refs.substr(space + 1);
            if (ref.empty()) continue;
            CellRef first, last;
            if (!parse_range_ref(ref, first, last)) {
                // A range that does not read costs only itself: the element's other ranges are
                // still reported, and it does not count toward the limit.
                report.skipped("validation at '" + std::string(ref) + "' of sheet '" + sheet_name + "'");
                continue;
            }
            // Counting before comparing lets exactly kMaxValidations ranges through; the next one
            // is noted once and ends the whole sheet.
            if (++reported > kMaxValidations) {
                report.skipped("validations of sheet '" + sheet_name + "' past " + std::to_string(kMaxValidations));
                return;
            }
            v.first_row = first.row;
            v.first_col = first.col;
            v.last_row = last.row;
            v.last_col = last.col;
            on_validation(&v, user);
        }
    }
}

void append_validations(std::string& x, const XlsxSheetSettings& settings) {
    // Records alike but for their ranges, in the order of the first of each.
    std::vector<std::pair<const kstv_xlsx_validation*, std::string>> groups;
    // Maps content to an index in groups, not a pointer, because groups moves its items as it
    // grows. The decltype operand is never evaluated, so no key refers to the temporary record.
    std::map<decltype(validation_content(kstv_xlsx_validation{})), std::size_t> group_of;
    for (const kstv_xlsx_validation* v : settings.validations) {
        // Records with a negative, reversed or off-grid range are dropped without a note.
        if (v->first_row < 0 || v->first_col < 0 || v->last_row < v->first_row || v->last_col < v->first_col ||
            v->last_row > kMaxRow || v->last_col > kMaxCol)
            continue;
        // The size before the append is the index the new group takes; for content already seen,
        // the stored index stays.
        const auto [it, fresh] = group_of.try_emplace(validation_content(*v), groups.size());
        if (fresh) groups.emplace_back(v, std::string());
        std::string& refs = groups[it->second].second;
        if (!refs.empty()) refs += ' ';
        refs += area_text(v->first_row, v->first_col, v->last_row, v->last_col);
    }
    // With no record left, no element is written at all. The count below is of groups, not of
    // records.
    if (groups.empty()) return;
    x += "<dataValidations count=\"";
    append_int(x, static_cast<int64_t>(groups.size()));
    x += "\">";
    for (const auto& [v, refs] : groups) {
        x += "<dataValidation";
        // Code 0 is left out because a missing attribute reads back as 0; codes outside the table
        // are left out too, which guards the index. The views cover whole literals, so data() is
        // null-terminated.
        if (v->type > 0 && v->type < static_cast<int32_t>(std::size(kTypes)))
            append_text_attr(x, "type", kTypes[v->type].data());
        if (v->error_style > 0 && v->error_style < 3) append_text_attr(x, "errorStyle", kErrorStyles[v->error_style].data());
        // Types that compare take an operator; "between" is written too, as producers do.
        const bool compares = v->type == 1 || v->type == 2 || v->type == 4 || v->type == 5 || v->type == 6;
        // An operator on a list or custom rule is dropped, and an op outside the table is not
        // written.
        if (compares && v->op >= 0 && v->op < static_cast<int32_t>(std::size(kOperators)))
            append_text_attr(x, "operator", kOperators[v->op].data());
        if (v->allow_blank) x += " allowBlank=\"1\"";
        if (v->hide_dropdown) x += " showDropDown=\"1\"";
        if (v->show_input) x += " showInputMessage=\"1\"";
        if (v->show_error) x += " showErrorMessage=\"1\"";
        append_text_attr(x, "errorTitle", v->error_title);
        append_text_attr(x, "error", v->error);
        append_text_attr(x, "promptTitle", v->prompt_title);
        append_text_attr(x, "prompt", v->prompt);
        x += " sqref=\"" + refs + "\">";
        // The schema wants formula1 ahead of formula2.
        append_formula(x, "formula1", v->formula1);
        append_formula(x, "formula2", v->formula2);
        x += "</dataValidation>";
    }
    x += "</dataValidations>";
}

}  // namespace kestova::ooxml

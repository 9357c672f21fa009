// The formula builders ("fx.dbfunc", "fx.dynarray"): a database function or a dynamic-array
// function put together from a list and a form, written next to the selection.
#include <algorithm>
#include <iterator>

#include "analysis_support.hpp"
#include "analysis_tools.hpp"
#include "dialog_form.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The position in this list is the function index: the dialog shows this same array, and
// run_database_function looks the chosen number up in it.
constexpr const char* kDatabaseFunctions[] = {"DSUM", "DAVERAGE", "DCOUNT", "DCOUNTA", "DMAX",
                                              "DMIN", "DGET", "DPRODUCT", "DSTDEV", "DVAR"};

// The values index kDynamicArrays, so both must keep the same order; the rules on required texts
// in run_dynamic_array are written with these names.
enum DynamicArrayFunction : int32_t { kFilter = 0, kSort, kUnique, kSortBy, kSequence };

// One function's name, used in the list and in the formula, with the label of the form's second
// field and the message shown when a required text is empty.
struct DynamicArrayEntry {
    const char* name;
    const char* english_label;
    const char* spanish_label;
    const char* english_missing;
    const char* spanish_missing;
};

constexpr DynamicArrayEntry kDynamicArrays[] = {
    {"FILTER", "Include (condition, e.g. B2:B9>10)", "Incluir (condición, p. ej. B2:B9>10)",
     "FILTER needs array and condition", "FILTER necesita matriz y condición"},
    {"SORT", "Sort index / order (e.g. 1 or 1,-1)", "Índice / orden (p. ej. 1 o 1,-1)", "SORT needs an array",
     "SORT necesita una matriz"},
    {"UNIQUE", "By column? (leave blank for rows)", "¿Por columna? (vacío = por filas)", "UNIQUE needs an array",
     "UNIQUE necesita una matriz"},
    {"SORTBY", "By array + order (e.g. C2:C9, -1)", "Matriz de orden (p. ej. C2:C9, -1)",
     "SORTBY needs array and by-array", "SORTBY necesita matriz y matriz de orden"},
    {"SEQUENCE", "Rows[, cols, start, step] (e.g. 5)", "Filas[, columnas, inicio, paso] (p. ej. 5)",
     "SEQUENCE needs at least the row count", "SEQUENCE necesita al menos el nº de filas"},
};

// The selection as "B2:C9", also for one cell ("B2:B2").
std::string selection_text(const CellRect& r) {
    return a1_reference(r.first_col, r.first_row) + ":" + a1_reference(r.last_col, r.last_row);
}

// A field of digits only is a column number; anything else not already quoted is a column name.
std::string field_argument(const std::string& field) {
    // all_of also holds for an empty text, so an empty field returns before front() would read
    // from it. A field such as 2B has a letter in it and becomes "2B" in quotes.
    const bool digits = std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits || field.front() == '"') return field;
    return "\"" + field + "\"";
}

// The count comes from the array type, so the dialog cannot be given a length that differs from
// the list. Callers take a negative result as nothing chosen.
template <size_t N>
int32_t choose_name(CellGrid& g, const char* title, const char* const (&names)[N]) {
    return kstv_ui_list_dialog(g.window, title, names, static_cast<int32_t>(N), 0, nullptr);
}

// Both builders end here once their checks have passed. The undo step is taken before the write,
// so it holds the cell's former content; the status line then shows the formula itself, which
// needs no translation.
void write_formula(CellGrid& g, int32_t col, int32_t row, const std::string& formula) {
    g.record_undo();
    write_cell(g.sheet, col, row, formula);
    g.set_active_cell(col, row);
    report(g, formula);
}

}  // namespace

void CellGrid::insert_database_function() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    const char* title = ui_text_c(spanish, "database_function");
    const int32_t chosen = choose_name(*this, title, kDatabaseFunctions);
    if (chosen < 0) return;
    // One copy of the selection serves as the suggested range and as the anchor of the output.
    // Typing another range into the form changes the formula's argument but not where the formula
    // goes.
    const CellRect selection = selection_rect();
    DialogForm form;
    form.text(ui_text_c(spanish, "database_range_with_headers"),
              selection_text(selection), 64);
    form.text(ui_text_c(spanish, "field_name_or_column"), "", 48);
    form.text(ui_text_c(spanish, "criteria_criteria_range"), "", 64);
    if (!form.run(window, title)) return;
    run_database_function(*this, selection, {chosen, form.text_of(0), form.text_of(1), form.text_of(2)});
}

void run_database_function(CellGrid& g, const CellRect& selection, const DatabaseFunctionSettings& settings) {
    // The sheet and the index are tested before protection is asked about, and the index test
    // keeps the lookup in kDatabaseFunctions within bounds.
    if (g.sheet == nullptr || settings.function < 0 ||
        settings.function >= static_cast<int32_t>(std::size(kDatabaseFunctions)) || g.blocked_by_protection())
        return;
    if (settings.database.empty() || settings.field.empty() || settings.criteria.empty())
        return report(g, ui_text(g.spanish, "database_missing_arguments"));
    // Function 0 with B2:D9, Sales and F1:F2 gives =DSUM(B2:D9, "Sales", F1:F2). Only the field is
    // quoted; the two ranges go in as typed.
    const std::string formula = std::string("=") + kDatabaseFunctions[settings.function] + "(" + settings.database +
                                ", " + field_argument(settings.field) + ", " + settings.criteria + ")";
    // A selection ending in row 9 puts the formula in row 11 of its first column, with one row
    // left blank. Near the bottom the row is held at the last one of the sheet.
    write_formula(g, selection.first_col, std::min(selection.last_row + 2, kMaxRow), formula);
}

void CellGrid::insert_dynamic_array() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    const char* title = ui_text_c(spanish, "dynamic_array");
    // The dialog needs a plain array of names, so they are copied out in table order and the
    // chosen index still fits kDynamicArrays. A new table entry must be added here as well.
    const char* const names[] = {kDynamicArrays[0].name, kDynamicArrays[1].name, kDynamicArrays[2].name,
                                 kDynamicArrays[3].name, kDynamicArrays[4].name};
    const int32_t chosen = choose_name(*this, title, names);
    if (chosen < 0 || chosen >= static_cast<int32_t>(std::size(kDynamicArrays))) return;
    const CellRect selection = selection_rect();
    const DynamicArrayEntry& entry = kDynamicArrays[chosen];
    DialogForm form;
    // SEQUENCE keeps this field although its text is not used, so that the argument is field 1 for
    // every function.
    form.text(chosen == kSequence ? ui_text_c(spanish, "sequence_takes_no_source")
                                  : ui_text_c(spanish, "source_array"),
              selection_text(selection), 64);
    form.text(spanish_text(entry.english_label, entry.spanish_label), "", 96);
    if (!form.run(window, title)) return;
    run_dynamic_array(*this, selection, {chosen, form.text_of(0), form.text_of(1)});
}

void run_dynamic_array(CellGrid& g, const CellRect& selection, const DynamicArraySettings& settings) {
    if (g.sheet == nullptr || settings.function < 0 ||
        settings.function >= static_cast<int32_t>(std::size(kDynamicArrays)) || g.blocked_by_protection())
        return;
    const DynamicArrayEntry& entry = kDynamicArrays[settings.function];
    const std::string& s = settings.source;
    const std::string& a = settings.argument;
    const bool needs_source = settings.function != kSequence;
    // FILTER and SORTBY need both texts, SORT and UNIQUE only the source, SEQUENCE only the
    // argument.
    const bool needs_argument = settings.function == kFilter || settings.function == kSortBy ||
                                settings.function == kSequence;
    if ((needs_source && s.empty()) || (needs_argument && a.empty()))
        return report(g, entry.english_missing, entry.spanish_missing);
    std::string formula = std::string("=") + entry.name + "(";
    // SORT of A2:A9 gives =SORT(A2:A9) when the argument is blank and =SORT(A2:A9, 1,-1) for
    // "1,-1". SEQUENCE with 5 gives =SEQUENCE(5), whatever the source field holds.
    if (settings.function == kSequence) formula += a;
    else formula += a.empty() ? s : s + ", " + a;
    formula += ")";
    // A selection ending in column C puts the formula in column E, level with the selection's
    // first row. Results spill right and down from there, away from the source; the column is held
    // at the last one of the sheet.
    write_formula(g, std::min(selection.last_col + 2, kMaxCol), selection.first_row, formula);
}

}  // namespace kestova::calc

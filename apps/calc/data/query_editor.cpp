/*
 * Lets the user add one step to a query: a list gives the kind of step, a picker the column and a
 * small form the remaining settings. These are collected in a QueryStepChoice, which
 * apply_query_step turns into a single engine call by mapping form indexes to engine keywords. The
 * tables here are tied together by position, so the order of the step kinds, the list entries, the
 * column prompts and the form choices must agree. The engine's answer decides whether the user
 * sees an error or an optional notice.
 */
#include "query_editor.hpp"

#include <iterator>
#include <vector>

#include "data_messages.hpp"
#include "dialog_form.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The index of the chosen line is used as the step kind, so the lines must stand in the order of
// the kStep constants.
constexpr TextPair kStepItems[kStepKinds] = {
    {"Filter rows…", "Filtrar filas…"},
    {"Sort…", "Ordenar…"},
    {"Keep or remove rows…", "Mantener o quitar filas…"},
    {"Remove column…", "Quitar columna…"},
    {"Rename column…", "Cambiar nombre de columna…"},
    {"Split column…", "Dividir columna…"},
    {"Transform text…", "Transformar texto…"},
    {"Column type…", "Tipo de columna…"},
    {"Computed column…", "Columna calculada…"},
    {"Index column", "Columna de índice"},
    {"Group by…", "Agrupar por…"},
    {"Remove duplicates", "Quitar duplicados"},
    {"Trim whitespace", "Recortar espacios"},
    {"Remove blank rows", "Quitar filas en blanco"},
};

// Keywords the engine takes, by the index of the form's choice.
constexpr const char* kFilterOperators[] = {"=", "<>", "<", "<=", ">", ">=", "contains", "startswith", "endswith"};
// Same order as the operations offered by the keep or remove form; the translated choice texts
// must not be reordered on their own.
constexpr const char* kKeepModes[] = {"first", "last", "range", "removefirst", "removelast", "alternate"};
constexpr const char* kTransforms[] = {"upper", "lower", "proper", "trim", "clean"};
constexpr const char* kTemporalKinds[] = {"date", "time", "datetime", "duration"};
// Minimum comes before maximum here, unlike in the pivot aggregation codes, so an index from one
// must not be used with the other.
constexpr const char* kGroupByKeywords[] = {"sum", "count", "avg", "min", "max"};
constexpr int32_t kColumnTypeChoices = 6;  // Number, Text, then the four temporal kinds

// The table's size is deduced from the array, and an index outside it gives the first entry, so an
// unset or odd option never reads past the end.
template <size_t N>
const char* keyword(const char* const (&table)[N], int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(N) ? table[index] : table[0];
}

}  // namespace

// Makes the one engine call that belongs to the kind and hands back its result, which the caller
// takes as failure when it is 0. An unknown kind also gives 0. Only the members that the kind uses
// are read.
int32_t apply_query_step(kstv_query* q, const QueryStepChoice& s, bool spanish) {
    switch (s.kind) {
        case kStepFilter: return kstv_query_filter(q, s.column, keyword(kFilterOperators, s.option), s.text1.c_str());
        case kStepSort: return kstv_query_sort(q, s.column, s.option == 1 ? 1 : 0);
        case kStepKeepRows:
            return kstv_query_keep_rows(q, keyword(kKeepModes, s.option), leading_int32(s.text1), leading_int32(s.text2));
        case kStepRemoveColumn: return kstv_query_remove_column(q, s.column);
        case kStepRename: return kstv_query_rename(q, s.column, s.text1.c_str());
        case kStepSplit: return kstv_query_split_column(q, s.column, s.text1.c_str());
        case kStepTransform: return kstv_query_transform_text(q, s.column, keyword(kTransforms, s.option));
        case kStepColumnType: {
            // Options 0 and 1 are the plain types, 2 to 5 the temporal ones, shifted down by two:
            // option 4 gives kTemporalKinds[2], "datetime". Anything else is treated as 0, number.
            const int32_t option = s.option >= 0 && s.option < kColumnTypeChoices ? s.option : 0;
            if (option < 2) return kstv_query_set_column_type(q, s.column, option == 0 ? "number" : "text");
            return kstv_query_set_column_datetime(q, s.column, kTemporalKinds[option - 2], spanish ? 1 : 0);
        }
        case kStepComputed: return kstv_query_add_computed(q, s.text1.c_str(), s.text2.c_str());
        // The new column's header becomes part of the data, and it is fixed in the interface
        // language at the time the step is added.
        case kStepIndex: return kstv_query_add_index_column(q, spanish ? "Índice" : "Index", 1, 1, 0);
        case kStepGroupBy:
            // column holds the grouping key and second_column the column to aggregate, in the
            // order in which the two pickers ask for them.
            return kstv_query_group_by(q, s.column, s.second_column, keyword(kGroupByKeywords, s.option));
        case kStepDedupe: return kstv_query_dedupe(q);
        case kStepTrim: return kstv_query_trim(q, -1);
        case kStepRemoveBlank: return kstv_query_remove_blank_rows(q);
        default: return 0;
    }
}

// Returns the zero-based column, or a negative value when there is none to use; callers stop on
// any negative value. The list position is the column index, so no header may be left out.
int32_t QueryEditor::pick_query_column(const char* prompt) {
    const int32_t n = kstv_query_cols(query_);
    if (n < 1) return -1;
    std::vector<std::string> items;
    for (int32_t i = 0; i < n; ++i) {
        const char* header = kstv_query_header(query_, i);
        // The number in front keeps columns with equal or empty headers apart.
        items.push_back(std::to_string(i + 1) + ": " + (header != nullptr ? header : ""));
    }
    return show_data_list(window_, prompt, items);
}

// Reads the reason from the query, so it has to be called before another engine call or the
// destruction of the query can take it away.
void QueryEditor::show_step_error() {
    const char* reason = kstv_query_error(query_);
    const std::string message = std::string(ui_text_c(spanish_, "step_failed")) +
                                (reason != nullptr && reason[0] != '\0' ? reason : ui_text_c(spanish_, "no_detail"));
    show_data_message(window_, title(), message.c_str());
}

// Meant for use after a successful step. Without a notice nothing is shown, so an ordinary step
// causes no extra message.
void QueryEditor::show_step_notice() {
    const char* notice = kstv_query_notice(query_);
    if (notice != nullptr && notice[0] != '\0') show_data_message(window_, title(), notice);
}

// Runs list, column picker, form and engine call in that order. Leaving at any stage before the
// call returns with the query unchanged, since the answers are held in a local choice until then.
void QueryEditor::add_query_step() {
    std::vector<std::string> items;
    for (const TextPair& item : kStepItems) items.push_back(text(item.english, item.spanish));
    QueryStepChoice step;
    step.kind = show_data_list(window_, ui_text_c(spanish_, "add_step_title"), items);
    // Covers a cancelled list too, and protects the lookup in kPrompts below.
    if (step.kind < 0 || step.kind >= kStepKinds) return;

    // The picker of the kind, if it has one; a cancelled picker or a table without columns ends.
    static constexpr TextPair kPrompts[kStepKinds] = {
        {"Filter: column", "Filtrar: columna"}, {"Sort: column", "Ordenar: columna"}, {nullptr, nullptr},
        {"Remove column", "Quitar columna"}, {"Rename: column", "Cambiar nombre: columna"},
        {"Split: column", "Dividir: columna"}, {"Transform: column", "Transformar: columna"},
        {"Type: column", "Tipo: columna"}, {nullptr, nullptr}, {nullptr, nullptr},
        {"Group by: key column", "Agrupar por: columna clave"}, {nullptr, nullptr}, {nullptr, nullptr},
        {nullptr, nullptr}};
    // A null prompt marks a kind that works without a column picker, such as removing duplicates
    // or a computed column.
    const TextPair& prompt = kPrompts[step.kind];
    if (prompt.english != nullptr) {
        step.column = pick_query_column(text(prompt.english, prompt.spanish));
        if (step.column < 0) return;
    }
    // Grouping is the one kind that needs two columns; the key has already been picked above.
    if (step.kind == kStepGroupBy) {
        step.second_column = pick_query_column(ui_text_c(spanish_, "group_by_aggregate_column"));
        if (step.second_column < 0) return;
    }

    // The form of the kind; the rows remember where the choice and the texts went.
    DialogForm form;
    // Stays null for kinds without settings, such as the index column or trimming, and the form is
    // then skipped altogether.
    const char* form_title = nullptr;
    size_t rows = 0;
    int32_t choice_row = -1, text1_row = -1, text2_row = -1;
    // Row numbers are taken from a running count, so they match the order in which the rows were
    // added to the form.
    const auto choice = [&](const char* label, const char* choices) {
        form.choice(label, choices, 0);
        choice_row = static_cast<int32_t>(rows++);
    };
    // The first call records text1 and the second text2; there is no place for a third. For a
    // computed column the name is therefore text1 and the expression text2.
    const auto field = [&](const char* label, const char* initial, int32_t capacity) {
        form.text(label, initial, capacity);
        (text1_row < 0 ? text1_row : text2_row) = static_cast<int32_t>(rows++);
    };
    // Each case adds its rows in the order that apply_query_step expects. Keep rows gets the
    // choice in row 0, the start in row 1 as text1 and the count in row 2 as text2.
    switch (step.kind) {
        case kStepFilter:
            form_title = ui_text_c(spanish_, "filter_rows");
            choice(ui_text_c(spanish_, "condition_title"), ui_text_c(spanish_, "contains_starts_with_ends"));
            field(ui_text_c(spanish_, "value_title"), "", 256);
            break;
        case kStepSort:
            form_title = ui_text_c(spanish_, "sort");
            choice(ui_text_c(spanish_, "direction"), ui_text_c(spanish_, "ascending_descending"));
            break;
        case kStepKeepRows:
            form_title = ui_text_c(spanish_, "keep_or_remove_rows");
            choice(ui_text_c(spanish_, "operation"), ui_text_c(spanish_, "keep_first_keep_last"));
            field(ui_text_c(spanish_, "keep_rows_from"), "0", 16);
            field(ui_text_c(spanish_, "count"), "10", 16);
            break;
        case kStepRename: {
            form_title = ui_text_c(spanish_, "rename_column");
            // The present name is offered for editing; a null header becomes an empty field.
            const char* header = kstv_query_header(query_, step.column);
            field(ui_text_c(spanish_, "column_new_name"), header != nullptr ? header : "", 128);
            break;
        }
        case kStepSplit:
            form_title = ui_text_c(spanish_, "split_column");
            field(ui_text_c(spanish_, "delimiter"), ",", 32);
            break;
        case kStepTransform:
            form_title = ui_text_c(spanish_, "transform_text");
            choice(ui_text_c(spanish_, "operation"), ui_text_c(spanish_, "uppercase_lowercase_proper_case"));
            break;
        case kStepColumnType:
            form_title = ui_text_c(spanish_, "column_type");
            choice(ui_text_c(spanish_, "type"), ui_text_c(spanish_, "number_text_date_time"));
            break;
        case kStepComputed:
            form_title = ui_text_c(spanish_, "computed_column");
            field(ui_text_c(spanish_, "name"), ui_text_c(spanish_, "computed"), 64);
            field(ui_text_c(spanish_, "computed_expression"), "", 512);
            break;
        case kStepGroupBy:
            form_title = ui_text_c(spanish_, "group_by");
            choice(ui_text_c(spanish_, "aggregation"), ui_text_c(spanish_, "sum_count_average_min"));
            break;
        default: break;
    }
    if (form_title != nullptr) {
        if (!form.run(window_, form_title)) return;
        // Only rows that were added are read; the other members keep the defaults of
        // QueryStepChoice.
        if (choice_row >= 0) step.option = form.selected(static_cast<size_t>(choice_row));
        if (text1_row >= 0) step.text1 = form.text_of(static_cast<size_t>(text1_row));
        if (text2_row >= 0) step.text2 = form.text_of(static_cast<size_t>(text2_row));
    }
    // A result of 0 means that the engine refused the step, and its reason is shown.
    if (apply_query_step(query_, step, spanish_) == 0) show_step_error();
    else show_step_notice();
}

}  // namespace kestova::calc

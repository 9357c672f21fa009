// The exported C functions of kstv_query: null handles, the last error, the scratch text and the
// catching of every exception; the work is done by the internals.
#include <exception>
#include <new>
#include <string>

#include "column_functions.hpp"
#include "column_transforms.hpp"
#include "column_type.hpp"
#include "column_types.hpp"
#include "computed_columns.hpp"
#include "fetchers.hpp"
#include "grouping.hpp"
#include "kstv_query.h"
#include "loaders.hpp"
#include "merges.hpp"
#include "pivots.hpp"
#include "profile.hpp"
#include "replacement.hpp"
#include "replay.hpp"
#include "reshaping.hpp"
#include "row_transforms.hpp"
#include "shaping.hpp"
#include "spec_parameters.hpp"
#include "splits.hpp"
#include "step_list.hpp"

namespace qi = kestova::query;

namespace {

// Builds messages such as "pivot: out of memory". Joining the strings can itself run out of
// memory, and since this runs inside exception handlers of C exports nothing may escape; the
// message is then empty and the return value alone reports the failure.
void store_failure(kstv_query& q, const char* operation, const char* reason) {
    try {
        q.last_error = std::string(operation) + ": " + reason;
    } catch (...) {
        q.last_error.clear();
    }
}

// Runs an export that changes the handle: empties the last error, and turns any exception into
// a failure with a message naming the operation.
template <class Body>
int32_t mutate(kstv_query* q, const char* operation, Body&& body) {
    if (!q) return 0;
    // Error and notice belong to the latest call, so both are emptied before the body runs. A
    // message obtained from kstv_query_error has to be copied before the next changing call.
    q->last_error.clear();
    q->notice.clear();
    try {
        // A body that returns false keeps whatever message it stored itself; store_failure is for
        // exceptions. Nothing is rolled back here, so a body should build its result aside and
        // swap it in last, as run_pivot does.
        return body(*q) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it must be caught first to get this fixed
        // wording instead of what().
        store_failure(*q, operation, "out of memory");
    } catch (const std::exception& e) {
        store_failure(*q, operation, e.what());
    } catch (...) {
        store_failure(*q, operation, "unknown failure");
    }
    return 0;
}

// Copies a text into the scratch text and returns it; NULL when the copy fails.
const char* scratch(kstv_query& q, const std::string& text) {
    // The handle has one scratch buffer, so the returned pointer is good until the next call that
    // returns text through it. A caller who needs two cells at once has to copy the first.
    try {
        q.scratch = text;
        return q.scratch.c_str();
    } catch (...) {
        return nullptr;
    }
}

// Tests the handle and the row, with negative rows refused before the conversion to size_t; the
// column goes to cell_at. The accessors below treat a null result as "no such cell" and each
// choose their own default.
const qi::QueryCell* find_cell(kstv_query* q, int32_t row, int32_t column) {
    if (!q || row < 0 || static_cast<size_t>(row) >= q->rows.size()) return nullptr;
    return qi::cell_at(q->rows[static_cast<size_t>(row)], column);
}

}  // namespace

// ---- Handle and table ----

KSTV_API kstv_query* kstv_query_create(void) {
    // No exception may cross the C boundary, so a failed allocation becomes NULL. There is no
    // handle yet to hold a message.
    try {
        return new kstv_query();
    } catch (...) {
        return nullptr;
    }
}

KSTV_API void kstv_query_destroy(kstv_query* q) {
    if (!q) return;
    try {
        // The fetcher is registered under the handle's address, so it is dropped before the memory
        // is freed; a later handle could get the same address and inherit it. A failure here is
        // swallowed so that the delete still runs.
        qi::forget_url_fetcher(q);
    } catch (...) {
    }
    delete q;
}

// Returns the stored message itself, not a scratch copy, so asking for the error leaves an earlier
// cell or header text readable. A null handle gives an empty string, where the other text getters
// give NULL.
KSTV_API const char* kstv_query_error(kstv_query* q) { return q ? q->last_error.c_str() : ""; }

// Unlike the error, the notice goes through the scratch text and so replaces the text returned
// before it.
KSTV_API const char* kstv_query_notice(kstv_query* q) { return q ? scratch(*q, q->notice) : nullptr; }

KSTV_API int32_t kstv_query_cols(kstv_query* q) { return q ? static_cast<int32_t>(q->headers.size()) : 0; }

KSTV_API int32_t kstv_query_rows(kstv_query* q) { return q ? static_cast<int32_t>(q->rows.size()) : 0; }

// An empty header gives an empty string, a bad column or null handle gives NULL, so callers can
// tell the two apart. last_error is left alone.
KSTV_API const char* kstv_query_header(kstv_query* q, int32_t column) {
    if (!q || !qi::valid_column(*q, column)) return nullptr;
    return scratch(*q, q->headers[static_cast<size_t>(column)]);
}

// Gives the stored text whatever the cell's state is; kstv_query_cell_display is the variant that
// hides nulls and errors.
KSTV_API const char* kstv_query_cell(kstv_query* q, int32_t row, int32_t column) {
    const qi::QueryCell* cell = find_cell(q, row, column);
    return cell ? scratch(*q, cell->text) : nullptr;
}

KSTV_API const char* kstv_query_cell_display(kstv_query* q, int32_t row, int32_t column) {
    const qi::QueryCell* cell = find_cell(q, row, column);
    if (!cell) return nullptr;
    // Null and error cells exist but show as an empty string; NULL is kept for a position outside
    // the table or a failed copy.
    const int32_t state = qi::cell_state(*cell);
    return scratch(*q, state == qi::kStateNull || state == qi::kStateError ? std::string() : cell->text);
}

KSTV_API int32_t kstv_query_cell_is_number(kstv_query* q, int32_t row, int32_t column) {
    const qi::QueryCell* cell = find_cell(q, row, column);
    // A position outside the table answers 0, the same as a cell that is not a number.
    return cell && cell->is_number ? 1 : 0;
}

KSTV_API double kstv_query_cell_number(kstv_query* q, int32_t row, int32_t column) {
    const qi::QueryCell* cell = find_cell(q, row, column);
    // The field is returned without looking at is_number, and a missing cell gives 0.0, so 0.0
    // alone proves nothing; kstv_query_cell_is_number has to be asked first.
    return cell ? cell->number : 0.0;
}

KSTV_API int32_t kstv_query_cell_state(kstv_query* q, int32_t row, int32_t column) {
    const qi::QueryCell* cell = find_cell(q, row, column);
    // A position outside the table reports the same state as an empty cell; compare with
    // kstv_query_rows and kstv_query_cols to tell them apart.
    return cell ? qi::cell_state(*cell) : qi::kStateEmpty;
}

KSTV_API const char* kstv_query_column_type(kstv_query* q, int32_t column) {
    if (!q || !qi::valid_column(*q, column)) return nullptr;
    // scratch catches its own failures, but the type name is worked out before scratch is entered,
    // so that call needs a guard here.
    try {
        return scratch(*q, qi::column_type_name(*q, column));
    } catch (...) {
        return nullptr;
    }
}

// ---- Loading ----

KSTV_API int32_t kstv_query_load_delimited(kstv_query* q, const char* text, int32_t delimiter, int32_t has_header) {
    // The pattern of the changing exports: mutate calls the lambda before it returns, so capturing
    // the arguments by reference is sound. The pointers are handed on as they come, and judging
    // null or odd values is left to the internal function.
    return mutate(q, "load_delimited", [&](kstv_query& h) { return qi::load_delimited(h, text, delimiter, has_header); });
}

// An exception is reported with the prefix "json", shorter than the export's name. Callers that
// match on messages depend on these operation strings.
KSTV_API int32_t kstv_query_load_json(kstv_query* q, const char* text) {
    return mutate(q, "json", [&](kstv_query& h) { return qi::load_json(h, text); });
}

KSTV_API void kstv_query_set_url_fetcher(kstv_query* q, kstv_url_fetch_fn fetch, void* user) {
    if (!q) return;
    try {
        // Registers by the handle pointer, with user handed on unchanged. Being void, the export
        // reports nothing if this throws, and last_error stays as it was.
        qi::set_url_fetcher(q, fetch, user);
    } catch (...) {
    }
}

KSTV_API int32_t kstv_query_load_url(kstv_query* q, const char* url, const char* format, int32_t delimiter,
                                     int32_t has_header) {
    // The same handle is both the table to fill and the key under which kstv_query_set_url_fetcher
    // registered its callback, so the fetcher has to be set on this handle before the load.
    return mutate(q, "load_url", [&](kstv_query& h) { return qi::load_url(h, url, format, delimiter, has_header); });
}

KSTV_API int32_t kstv_query_load_folder(kstv_query* q, const char* const* names, const char* const* texts,
                                        int32_t count, int32_t delimiter, int32_t has_header,
                                        const char* source_column) {
    // count is the sole length that comes with names and texts; neither array carries one of its
    // own.
    return mutate(q, "load_folder", [&](kstv_query& h) {
        return qi::load_folder(h, names, texts, count, delimiter, has_header, source_column);
    });
}

KSTV_API const char* kstv_query_source_text(kstv_query* q) {
    // NULL means that no source is held, while a source with empty text gives an empty string.
    if (!q || q->source_kind == qi::kSourceNone) return nullptr;
    return scratch(*q, q->source_text);
}

// ---- Combining tables ----

KSTV_API int32_t kstv_query_append(kstv_query* q, const kstv_query* other) {
    // The other handle is const: its error, notice and scratch text are not reset, and a failure
    // is reported on q alone. The same goes for the merges below.
    return mutate(q, "append", [&](kstv_query& h) { return qi::append_table(h, other); });
}

KSTV_API int32_t kstv_query_merge(kstv_query* q, const kstv_query* right, int32_t left_key, int32_t right_key,
                                  const char* how) {
    return mutate(q, "merge", [&](kstv_query& h) { return qi::merge(h, right, left_key, right_key, how); });
}

KSTV_API int32_t kstv_query_merge_multi(kstv_query* q, const kstv_query* right, const int32_t* left_keys,
                                        const int32_t* right_keys, int32_t count, const char* how) {
    // One count serves both key lists, so left_keys[i] and right_keys[i] go together and the lists
    // must be equally long.
    return mutate(q, "merge_multi",
                  [&](kstv_query& h) { return qi::merge_multi(h, right, left_keys, right_keys, count, how); });
}

KSTV_API int32_t kstv_query_merge_fuzzy(kstv_query* q, const kstv_query* right, int32_t left_key,
                                        int32_t right_key, const char* how, double threshold,
                                        const char* aggregate) {
    // The threshold is passed on without a range test at this level.
    return mutate(q, "merge_fuzzy", [&](kstv_query& h) {
        return qi::merge_fuzzy(h, right, left_key, right_key, how, threshold, aggregate);
    });
}

// ---- Computed columns and the row filter ----

KSTV_API int32_t kstv_query_add_computed(kstv_query* q, const char* name, const char* expression) {
    // Computed columns come in two kinds with separate entry points, add_computed and add_mlang;
    // the export chosen, not the expression text, decides which one handles the expression.
    return mutate(q, "add_computed", [&](kstv_query& h) { return qi::add_computed(h, name, expression); });
}

KSTV_API int32_t kstv_query_add_mlang(kstv_query* q, const char* name, const char* expression) {
    return mutate(q, "add_mlang", [&](kstv_query& h) { return qi::add_mlang(h, name, expression); });
}

KSTV_API int32_t kstv_query_conditional_column(kstv_query* q, const char* name, int32_t column, const char* op,
                                               const char* value, const char* then_text, const char* else_text) {
    return mutate(q, "conditional_column", [&](kstv_query& h) {
        return qi::conditional_column(h, name, column, op, value, then_text, else_text);
    });
}

KSTV_API int32_t kstv_query_filter(kstv_query* q, int32_t column, const char* op, const char* value) {
    return mutate(q, "filter", [&](kstv_query& h) { return qi::filter_rows(h, column, op, value); });
}

KSTV_API int32_t kstv_query_add_function_column(kstv_query* q, const char* name, const char* function,
                                                const int32_t* arg_is_column, const int32_t* arg_columns,
                                                const char* const* arg_literals, int32_t arg_count) {
    // The three argument arrays share arg_count, and position i in each describes the same
    // argument.
    return mutate(q, "add_function_column", [&](kstv_query& h) {
        return qi::add_function_column(h, name, function, arg_is_column, arg_columns, arg_literals, arg_count);
    });
}

// ---- Column-adding steps ----

KSTV_API int32_t kstv_query_add_column(kstv_query* q, const char* name, int32_t source, const char* op,
                                       const char* argument) {
    return mutate(q, "add_column", [&](kstv_query& h) { return qi::add_column(h, name, source, op, argument); });
}

KSTV_API int32_t kstv_query_add_index_column(kstv_query* q, const char* name, double start, double step,
                                             int32_t position) {
    return mutate(q, "add_index_column", [&](kstv_query& h) { return qi::add_index_column(h, name, start, step, position); });
}

KSTV_API int32_t kstv_query_combine_columns(kstv_query* q, const char* name, const int32_t* columns,
                                            int32_t count, const char* separator) {
    return mutate(q, "combine_columns",
                  [&](kstv_query& h) { return qi::combine_columns(h, name, columns, count, separator); });
}

KSTV_API int32_t kstv_query_date_part(kstv_query* q, int32_t column, const char* part, const char* name,
                                      int32_t day_first) {
    return mutate(q, "date_part", [&](kstv_query& h) { return qi::date_part(h, column, part, name, day_first); });
}

KSTV_API int32_t kstv_query_extract(kstv_query* q, const char* name, int32_t source, const char* op,
                                    const char* arg1, const char* arg2) {
    // The export is called extract while the internal function is extract_piece; messages from
    // exceptions use the public name.
    return mutate(q, "extract", [&](kstv_query& h) { return qi::extract_piece(h, name, source, op, arg1, arg2); });
}

// ---- Row steps ----

KSTV_API int32_t kstv_query_fill_down(kstv_query* q, int32_t column) {
    return mutate(q, "fill_down", [&](kstv_query& h) { return qi::fill_down(h, column); });
}

KSTV_API int32_t kstv_query_fill_up(kstv_query* q, int32_t column) {
    return mutate(q, "fill_up", [&](kstv_query& h) { return qi::fill_up(h, column); });
}

KSTV_API int32_t kstv_query_dedupe(kstv_query* q) {
    return mutate(q, "dedupe", [&](kstv_query& h) { return qi::dedupe(h); });
}

KSTV_API int32_t kstv_query_dedupe_by(kstv_query* q, const int32_t* columns, int32_t count) {
    return mutate(q, "dedupe_by", [&](kstv_query& h) { return qi::dedupe_by(h, columns, count); });
}

KSTV_API int32_t kstv_query_keep_rows(kstv_query* q, const char* mode, int32_t offset, int32_t count) {
    return mutate(q, "keep_rows", [&](kstv_query& h) { return qi::keep_rows(h, mode, offset, count); });
}

KSTV_API int32_t kstv_query_keep_errors(kstv_query* q, int32_t column) {
    return mutate(q, "keep_errors", [&](kstv_query& h) { return qi::keep_errors(h, column); });
}

KSTV_API int32_t kstv_query_remove_errors(kstv_query* q, int32_t column) {
    return mutate(q, "remove_errors", [&](kstv_query& h) { return qi::remove_errors(h, column); });
}

KSTV_API int32_t kstv_query_remove_blank_rows(kstv_query* q) {
    return mutate(q, "remove_blank_rows", [&](kstv_query& h) { return qi::remove_blank_rows(h); });
}

KSTV_API int32_t kstv_query_reverse_rows(kstv_query* q) {
    return mutate(q, "reverse_rows", [&](kstv_query& h) { return qi::reverse_rows(h); });
}

KSTV_API int32_t kstv_query_sort(kstv_query* q, int32_t column, int32_t descending) {
    return mutate(q, "sort", [&](kstv_query& h) { return qi::sort_rows(h, column, descending); });
}

// ---- Column shaping ----

KSTV_API int32_t kstv_query_select(kstv_query* q, const int32_t* columns, int32_t count) {
    return mutate(q, "select", [&](kstv_query& h) { return qi::select_columns(h, columns, count); });
}

KSTV_API int32_t kstv_query_remove_column(kstv_query* q, int32_t column) {
    // The message prefix is "remove", without "column"; rename below follows the same pattern.
    return mutate(q, "remove", [&](kstv_query& h) { return qi::remove_column(h, column); });
}

KSTV_API int32_t kstv_query_rename(kstv_query* q, int32_t column, const char* name) {
    return mutate(q, "rename", [&](kstv_query& h) { return qi::rename_column(h, column, name); });
}

// ---- Grouping and pivots ----

KSTV_API int32_t kstv_query_group_by(kstv_query* q, int32_t key_column, int32_t value_column, const char* aggregate) {
    return mutate(q, "group_by", [&](kstv_query& h) { return qi::group_by(h, key_column, value_column, aggregate); });
}

KSTV_API int32_t kstv_query_group_by_multi(kstv_query* q, const int32_t* keys, int32_t key_count,
                                           const int32_t* value_columns, const char* const* aggregates,
                                           const char* const* output_names, int32_t aggregate_count) {
    // Two counts are in play: key_count belongs to keys, aggregate_count to the value columns,
    // aggregates and output names. Swapping them would still compile, as both are int32_t.
    return mutate(q, "group_by_multi", [&](kstv_query& h) {
        return qi::group_by_multi(h, keys, key_count, value_columns, aggregates, output_names, aggregate_count);
    });
}

KSTV_API int32_t kstv_query_group_nested(kstv_query* q, const int32_t* keys, int32_t key_count,
                                         const char* count_name, const int32_t* value_columns,
                                         const char* const* aggregates, const char* const* output_names,
                                         int32_t aggregate_count, const char* rows_name) {
    return mutate(q, "group_nested", [&](kstv_query& h) {
        return qi::group_nested(h, keys, key_count, count_name, value_columns, aggregates, output_names,
                                aggregate_count, rows_name);
    });
}

KSTV_API int32_t kstv_query_pivot(kstv_query* q, int32_t key_column, int32_t attribute_column, int32_t value_column) {
    // On success the columns are renumbered: the key is column 0 and the attribute values follow
    // from 1 in order of first appearance. Indexes and names a caller read earlier no longer
    // apply.
    return mutate(q, "pivot", [&](kstv_query& h) { return qi::pivot(h, key_column, attribute_column, value_column); });
}

KSTV_API int32_t kstv_query_pivot_agg(kstv_query* q, int32_t key_column, int32_t attribute_column,
                                      int32_t value_column, const char* aggregate) {
    return mutate(q, "pivot_agg", [&](kstv_query& h) {
        // Takes count, sum, avg, min or max in either case. A null aggregate fails with
        // "pivot_agg: bad args" and an unknown one with a message that quotes it; the table is
        // unchanged in both cases.
        return qi::pivot_agg(h, key_column, attribute_column, value_column, aggregate);
    });
}

KSTV_API int32_t kstv_query_pivot_adv(kstv_query* q, int32_t key_column, int32_t attribute_column,
                                      int32_t value_column, const char* aggregate) {
    return mutate(q, "pivot_adv", [&](kstv_query& h) {
        // Same checks and layout as pivot_agg, but the names come from the larger aggregate list,
        // so a name that is refused there may be accepted here.
        return qi::pivot_adv(h, key_column, attribute_column, value_column, aggregate);
    });
}

KSTV_API int32_t kstv_query_unpivot(kstv_query* q, const int32_t* id_columns, int32_t count,
                                    const char* attribute_name, const char* value_name) {
    return mutate(q, "unpivot",
                  [&](kstv_query& h) { return qi::unpivot(h, id_columns, count, attribute_name, value_name); });
}

KSTV_API int32_t kstv_query_unpivot_cols(kstv_query* q, const int32_t* columns, int32_t count, int32_t fold_listed,
                                         const char* attribute_name, const char* value_name) {
    // fold_listed travels with the column list and says how that list is to be read; unpivot above
    // has no such switch and takes id columns.
    return mutate(q, "unpivot_cols", [&](kstv_query& h) {
        return qi::unpivot_cols(h, columns, count, fold_listed, attribute_name, value_name);
    });
}

KSTV_API int32_t kstv_query_transpose(kstv_query* q, int32_t headers_in_row) {
    return mutate(q, "transpose", [&](kstv_query& h) { return qi::transpose(h, headers_in_row); });
}

KSTV_API int32_t kstv_query_profile_columns(kstv_query* q) {
    // Replaces the data with its profile and adds no step, so the step list does not show that it
    // ran. A caller who still needs the rows should profile a separate handle.
    return mutate(q, "profile_columns", [&](kstv_query& h) { return qi::profile_columns(h); });
}

// ---- Cell rewriting ----

KSTV_API int32_t kstv_query_replace(kstv_query* q, int32_t column, const char* find, const char* replacement) {
    return mutate(q, "replace", [&](kstv_query& h) { return qi::replace_text(h, column, find, replacement); });
}

KSTV_API int32_t kstv_query_replace_values(kstv_query* q, int32_t column, const char* find,
                                           const char* replacement, const char* mode) {
    return mutate(q, "replace_values",
                  [&](kstv_query& h) { return qi::replace_values(h, column, find, replacement, mode); });
}

KSTV_API int32_t kstv_query_replace_errors(kstv_query* q, int32_t column, const char* replacement) {
    return mutate(q, "replace_errors", [&](kstv_query& h) { return qi::replace_errors(h, column, replacement); });
}

KSTV_API int32_t kstv_query_set_cell_null(kstv_query* q, int32_t row, int32_t column) {
    return mutate(q, "set_cell_null", [&](kstv_query& h) { return qi::set_cell_null(h, row, column); });
}

KSTV_API int32_t kstv_query_transform_text(kstv_query* q, int32_t column, const char* operation) {
    return mutate(q, "transform_text", [&](kstv_query& h) { return qi::transform_text(h, column, operation); });
}

KSTV_API int32_t kstv_query_trim(kstv_query* q, int32_t column) {
    return mutate(q, "trim", [&](kstv_query& h) { return qi::trim_column(h, column); });
}

KSTV_API int32_t kstv_query_try_otherwise_number(kstv_query* q, int32_t column, const char* fallback) {
    // Exceptions are reported as "try_otherwise", without the "_number" of the export's name.
    return mutate(q, "try_otherwise", [&](kstv_query& h) { return qi::try_otherwise_number(h, column, fallback); });
}

// ---- Column types and rounding ----

KSTV_API int32_t kstv_query_set_column_type(kstv_query* q, int32_t column, const char* type) {
    return mutate(q, "set_column_type", [&](kstv_query& h) { return qi::set_column_type(h, column, type); });
}

KSTV_API int32_t kstv_query_set_column_type_ex(kstv_query* q, int32_t column, const char* type, int32_t strict) {
    // The plain set_column_type has its own internal function and takes no strict flag; this one
    // hands the flag on as a plain int32_t.
    return mutate(q, "set_column_type_ex", [&](kstv_query& h) { return qi::set_column_type_ex(h, column, type, strict); });
}

KSTV_API int32_t kstv_query_set_column_datetime(kstv_query* q, int32_t column, const char* kind, int32_t day_first) {
    return mutate(q, "set_column_datetime",
                  [&](kstv_query& h) { return qi::set_column_datetime(h, column, kind, day_first); });
}

KSTV_API int32_t kstv_query_round_column(kstv_query* q, int32_t column, int32_t digits, const char* mode) {
    return mutate(q, "round_column", [&](kstv_query& h) { return qi::round_column(h, column, digits, mode); });
}

// ---- Splits ----

KSTV_API int32_t kstv_query_split_column(kstv_query* q, int32_t column, const char* delimiter) {
    return mutate(q, "split", [&](kstv_query& h) { return qi::split_column(h, column, delimiter); });
}

KSTV_API int32_t kstv_query_split_column_at(kstv_query* q, int32_t column, int32_t width, const int32_t* positions,
                                            int32_t count) {
    // Both a width and a position list are passed through; choosing between them is up to
    // split_column_at.
    return mutate(q, "split_at", [&](kstv_query& h) { return qi::split_column_at(h, column, width, positions, count); });
}

KSTV_API int32_t kstv_query_split_to_rows(kstv_query* q, int32_t column, const char* delimiter) {
    return mutate(q, "split_to_rows", [&](kstv_query& h) { return qi::split_to_rows(h, column, delimiter); });
}

// ---- Steps and specs ----

KSTV_API int32_t kstv_query_step_count(kstv_query* q) { return q ? static_cast<int32_t>(q->steps.size()) : 0; }

// Steps count from 0 up to kstv_query_step_count. The label is built on demand into the scratch
// text, so it replaces the text returned before, and a failure gives NULL without touching
// last_error.
KSTV_API const char* kstv_query_step_label(kstv_query* q, int32_t index) {
    if (!q || index < 0 || static_cast<size_t>(index) >= q->steps.size()) return nullptr;
    try {
        return scratch(*q, qi::step_label_text(q->steps[static_cast<size_t>(index)]));
    } catch (...) {
        return nullptr;
    }
}

KSTV_API const char* kstv_query_steps_serialize(kstv_query* q) {
    if (!q) return nullptr;
    // Does by hand what mutate does for the others, because the result is a text and not a flag.
    // The notice is kept, as the table does not change.
    q->last_error.clear();
    try {
        // The text is complete before scratch is assigned, so a failed serialization leaves the
        // earlier scratch text in place.
        q->scratch = qi::serialize_steps(*q);
        return q->scratch.c_str();
    } catch (...) {
        store_failure(*q, "steps_serialize", "out of memory");
        return nullptr;
    }
}

KSTV_API int32_t kstv_query_apply_spec(kstv_query* q, const char* spec) {
    // mutate does not write to the scratch text, so entering this call does not by itself
    // invalidate a spec obtained from kstv_query_steps_serialize.
    return mutate(q, "apply_spec", [&](kstv_query& h) { return qi::apply_spec(h, spec); });
}

KSTV_API int32_t kstv_query_refresh(kstv_query* q, const char* text) {
    return mutate(q, "refresh", [&](kstv_query& h) { return qi::refresh(h, text); });
}

// ---- Parameters ----

KSTV_API const char* kstv_query_bind_parameters(kstv_query* q, const char* spec, const char* const* names,
                                                const char* const* values, const int32_t* numeric, int32_t count) {
    // A null spec gives NULL and leaves last_error as it was, so an older message may still be
    // there.
    if (!q || !spec) return nullptr;
    q->last_error.clear();
    try {
        // With a count of zero or less the spec comes back unchanged and the arrays are not looked
        // at, so they may be null. spec may itself point into this handle's scratch text, because
        // the new string is finished before the old one is replaced.
        q->scratch = count > 0 ? qi::apply_spec_parameters(spec, names, values, numeric, count) : std::string(spec);
        return q->scratch.c_str();
    } catch (const std::bad_alloc&) {
        store_failure(*q, "bind_parameters", "out of memory");
    } catch (const std::exception& e) {
        store_failure(*q, "bind_parameters", e.what());
    }
    // Reached after a caught exception, whose message is already stored. The table and steps are
    // unaffected either way, since binding works on the text alone.
    return nullptr;
}

KSTV_API int32_t kstv_query_invoke_function(kstv_query* q, const char* spec, const char* const* names,
                                            const char* const* values, const int32_t* numeric, int32_t count) {
    // Takes the same parameter arrays as kstv_query_bind_parameters but works on the handle, so it
    // goes through mutate and answers 1 or 0 instead of a text.
    return mutate(q, "invoke_function",
                  [&](kstv_query& h) { return qi::invoke_function(h, spec, names, values, numeric, count); });
}

KSTV_API int32_t kstv_query_reference(kstv_query* q, const char* base_spec, const char* const* names,
                                      const char* const* values, const int32_t* numeric, int32_t count) {
    // count is passed on as it is, with no shortcut here for zero; reference_spec receives the
    // arrays even when there are no parameters.
    return mutate(q, "reference",
                  [&](kstv_query& h) { return qi::reference_spec(h, base_spec, names, values, numeric, count); });
}

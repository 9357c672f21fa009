/*
 * kstv_query.h: the data query engine of Kestova.
 *
 * A kstv_query handle holds one in-memory table (column names and rows of text cells, each of
 * which may also read as a number), the source text it was last loaded from and the list of
 * transformation steps applied since. The steps can be written as a spec text, applied again to
 * a fresh handle and replayed on new data. The library reaches no file and no network: the host
 * hands it texts, and fetches URLs through a callback it registers.
 *
 * Conventions of the whole interface:
 *   - Handles are plain pointers (not checked against a registry). Every function accepts a null
 *     handle: exports that change a handle return 0 and store nothing, getters return their empty
 *     answer (NULL, 0, 0.0, state 1).
 *   - Exports that change a handle return 1 on success and 0 on failure. They first empty the
 *     handle's last error; on failure the message (English, naming the operation first, as in
 *     "merge: bad left key") stays readable through kstv_query_error until the next such export.
 *     Unless said otherwise a failure leaves the table and the step list unchanged. No exception
 *     leaves the library: running out of memory fails with "<operation>: out of memory".
 *   - Text getters return a pointer into one scratch text per handle, valid until the next call
 *     on that handle that returns a text (or the handle's destruction): copy it at once.
 *   - Texts are NUL-terminated UTF-8 byte strings; lengths and positions count bytes. Numbers are
 *     read and written in the C locale whatever locale the process has set. Loaders repair what
 *     is not UTF-8: every byte of a malformed sequence (overlong forms and encoded surrogates
 *     included) becomes one U+FFFD, so every name and cell of a table is well-formed UTF-8.
 *   - Rows and columns are 0-based int32; after every operation each row has exactly as many
 *     cells as there are columns.
 *   - A handle may be used by one thread at a time; different handles are independent. The
 *     fetcher registry is process-wide and guarded by its own lock.
 *
 * Cells: a cell is a number when its text reads as a decimal number (optional spaces or tabs
 * around it, no hexadecimal, no inf or nan, finite). Two reserved texts mark cells that are not
 * values: the byte 0x1F followed by "KSTVQ_NULL" (null) and 0x1F followed by "KSTVQ_ERR"
 * (error). Computed numbers are written as integers when integral and below 9.2e18 in
 * magnitude, else as the shortest text that reads back to the same double ("123456789.03",
 * "0.30000000000000004", "1e+20", "1e-04"); only round_column and add_column's "round" write
 * fixed places. Sums and averages carry the rounding error of each addition along (compensated
 * summation), so long columns of amounts total what one rounding of the exact sum gives.
 *
 * Limits against hostile input: loaders refuse tables of more than 8 cells per input byte plus
 * 2^20 ("... table too large"); steps that multiply rows or columns (merges, splits, pivots,
 * unpivot) refuse results above 2^26 cells that are also more than four times the cells of the
 * table they start from; expressions hold at most 65536 bytes and nest at most 256 levels; while
 * one row is evaluated an expression may make at most 64 MiB of text and 2^20 list and record items
 * ("... evaluation exceeds memory limit"); JSON nests at most 65 levels.
 */
#ifndef KSTV_QUERY_H
#define KSTV_QUERY_H

#include <stdint.h>

#include "kstv_common.h"

typedef struct kstv_query kstv_query;

/* Cell states of kstv_query_cell_state. */
typedef enum kstv_query_cell_status {
    KSTV_QUERY_CELL_VALUE = 0, /* a non-empty text that is neither marker */
    KSTV_QUERY_CELL_EMPTY = 1, /* an empty text, or no such cell */
    KSTV_QUERY_CELL_NULL = 2,  /* the null marker */
    KSTV_QUERY_CELL_ERROR = 3  /* the error marker */
} kstv_query_cell_status;

/* ---- Handle and table ------------------------------------------------------------------------ */

/* A new empty handle (no columns, no source, no steps, recording on), or NULL when memory runs
 * out. Free it with kstv_query_destroy. */
KSTV_API kstv_query* kstv_query_create(void);

/* Frees the handle, everything it owns and its URL fetcher registration. NULL is ignored. */
KSTV_API void kstv_query_destroy(kstv_query* q);

/* The message of the last failed export (not the scratch text); "" when there is none and for a
 * NULL handle. Valid until the next export that changes the handle. */
KSTV_API const char* kstv_query_error(kstv_query* q);

/* What the last export that changes the handle would have the user know although it succeeded
 * (scratch text): "" when there is nothing to say, else one English line per note, such as
 * "set_column_datetime: 2 of 3 values could not be read as date (first: row 2, 2024-02-30)" (rows
 * counted from 1). Every such export, a load or a step, replaces it; a refresh or an applied spec
 * keeps the notes of the steps it replays. NULL for a NULL handle. */
KSTV_API const char* kstv_query_notice(kstv_query* q);

/* Numbers of columns and of rows. */
KSTV_API int32_t kstv_query_cols(kstv_query* q);
KSTV_API int32_t kstv_query_rows(kstv_query* q);

/* The column's name (scratch text), or NULL for a column outside the table. Names need not be
 * unique. */
KSTV_API const char* kstv_query_header(kstv_query* q, int32_t column);

/* The cell's raw text, markers included (scratch text); NULL when there is no such cell. */
KSTV_API const char* kstv_query_cell(kstv_query* q, int32_t row, int32_t column);

/* The text to show: "" for a null or an error cell, else the raw text (numbers are not
 * formatted); NULL when there is no such cell. */
KSTV_API const char* kstv_query_cell_display(kstv_query* q, int32_t row, int32_t column);

/* 1 when the cell exists and reads as a number, else 0. */
KSTV_API int32_t kstv_query_cell_is_number(kstv_query* q, int32_t row, int32_t column);

/* The cell's number; 0.0 for a cell that is not a number and when there is no such cell. */
KSTV_API double kstv_query_cell_number(kstv_query* q, int32_t row, int32_t column);

/* A kstv_query_cell_status value; KSTV_QUERY_CELL_EMPTY when there is no such cell. */
KSTV_API int32_t kstv_query_cell_state(kstv_query* q, int32_t row, int32_t column);

/* "text", "number", "date", "time", "datetime" or "duration" (scratch text): "number" when every
 * non-blank cell is a number, one of the temporal names when every non-blank cell is a number
 * whose text is the canonical text of that kind ("2024-01-05", "07:30:00",
 * "2024-01-05 07:30:00", "1.02:03:04"), "text" otherwise and for a column without such cells.
 * NULL for a column outside the table. */
KSTV_API const char* kstv_query_column_type(kstv_query* q, int32_t column);

/* ---- Loading ---------------------------------------------------------------------------------
 * Each loader replaces the whole table. The delimited and JSON loaders remember their text (as
 * given) as the source and empty the step list, so a failed load leaves an empty table with the
 * new source remembered and no steps; a quote that never closes is the exception, refused before
 * anything of the handle changes.
 */

/* Delimited text. `delimiter`: its low byte, or 0 to pick the most frequent of ',', tab, ';' and
 * '|' outside quotes on the first line. Quotes may open anywhere in a field and "" inside quotes
 * is one quote; CR outside quotes is dropped; blank lines give no row. With `has_header` the
 * first record names the columns (trimmed; an empty name becomes "Column" and its 1-based
 * position), else the columns are Column1, Column2, ...; the widest record sets the column count.
 * A leading byte-order mark (EF BB BF) is dropped. Failures: "null input" (table unchanged),
 * "load_delimited: unterminated quote starting at line N" (N counted from 1 at each LF up to the
 * quote; table, source and steps unchanged), "no rows", "load_delimited: table too large". */
KSTV_API int32_t kstv_query_load_delimited(kstv_query* q, const char* text, int32_t delimiter, int32_t has_header);

/* A JSON array of objects: one row per object, one column per key in order of first appearance
 * (keys compared byte for byte). Scalars become cells (null an empty cell, booleans "true" and
 * "false", numbers with their literal text); arrays and objects are kept as compact JSON text.
 * Failures: "null input" (table unchanged), "json: " and the reader's message (such as
 * "json: unexpected end", "json: nesting too deep"), "json: expected an array of objects",
 * "json: array element is not an object", "json: table too large". */
KSTV_API int32_t kstv_query_load_json(kstv_query* q, const char* text);

/* The host's fetch callback: gets the URL, the user pointer of the registration and two places,
 * both NULL on entry, for a body text and an error text. It returns non-zero with the body
 * (NULL counts as "") or zero with an optional error text. Both texts stay the host's; they must
 * live until the callback returns, when the library copies them. It runs on the thread that
 * called kstv_query_load_url, with no library lock held. */
typedef int32_t (*kstv_url_fetch_fn)(const char* url, void* user, const char** out_body, const char** out_error);

/* Registers (or replaces, or with a NULL callback removes the use of) the handle's fetcher. The
 * registration lasts until kstv_query_destroy; the last error is not touched. */
KSTV_API void kstv_query_set_url_fetcher(kstv_query* q, kstv_url_fetch_fn fetch, void* user);

/* Fetches `url` through the handle's callback and loads the body. `format` (NULL or "" means
 * "auto"; case ignored): "json", "csv" (the given delimiter, or ','), "tsv" (tab), "delimited" or
 * "text" (the given delimiter, 0 sniffs), "auto" (JSON when the body starts with '[' or '{' after
 * white space, else delimited). The body, not the URL, is remembered as the source. Failures with
 * the table unchanged: "load_url: empty url", "load_url: no fetch callback set (host must register
 * one)", "load_url: unknown format '<format>' (use auto/csv/tsv/json/delimited)", "load_url: "
 * and the host's error text (or "host fetch failed"); after a fetch, the loader's own messages. */
KSTV_API int32_t kstv_query_load_url(kstv_query* q, const char* url, const char* format, int32_t delimiter,
                                     int32_t has_header);

/* Stacks `count` named delimited texts (each sniffed when `delimiter` is 0) into one table whose
 * first column (`source_column`, or "Source.Name" when NULL or "") holds each row's source name;
 * columns are matched by name; each text drops a leading byte-order mark. On success the combined
 * table is remembered as comma-separated source text and the step list emptied. Failures, table
 * unchanged: "load_folder: no sources", "load_folder: null source", "load_folder: unterminated
 * quote starting at line N of '<name>'", "load_folder: table too large". */
KSTV_API int32_t kstv_query_load_folder(kstv_query* q, const char* const* names, const char* const* texts,
                                        int32_t count, int32_t delimiter, int32_t has_header,
                                        const char* source_column);

/* The remembered source text (scratch text), or NULL when nothing is remembered. */
KSTV_API const char* kstv_query_source_text(kstv_query* q);

/* ---- Combining tables ------------------------------------------------------------------------
 * The right (other) handle is only read and may be the handle itself. Append and the exact merges
 * record the second table as comma-separated text inside their step, so a refresh repeats them
 * without it; the fuzzy merge records nothing.
 */

/* Stacks the other table's rows below, matching columns by name (new names are added at the
 * end). Failures: "append: null table", "append: table has no columns". */
KSTV_API int32_t kstv_query_append(kstv_query* q, const kstv_query* other);

/* Joins on one key pair. `how`: "inner" (NULL), "left", "right" or "full", case ignored. Number
 * keys match by value, text keys without regard to ASCII case, never a number with a text. The
 * result has the left columns, then the right non-key columns (a clashing name gets "_2", "_3",
 * ...); unmatched right rows carry their key in the left key column. Failures: "merge: null right
 * table", "merge: bad left key", "merge: bad right key", "merge: how must be 'inner','left',
 * 'right' or 'full'", "merge: table too large". */
KSTV_API int32_t kstv_query_merge(kstv_query* q, const kstv_query* right, int32_t left_key, int32_t right_key,
                                  const char* how);

/* As kstv_query_merge on `count` key pairs. Failures: "merge_multi: null right table",
 * "merge_multi: no key columns", "merge_multi: how must be ...", "merge: bad left key",
 * "merge: bad right key". */
KSTV_API int32_t kstv_query_merge_multi(kstv_query* q, const kstv_query* right, const int32_t* left_keys,
                                        const int32_t* right_keys, int32_t count, const char* how);

/* Joins rows whose keys (trimmed, ASCII lower-cased) have a similarity of at least `threshold`
 * (1 - edit distance / length of the longer key, both counted in code points: "Zürich" against
 * "Zurich" is 5/6; 1 means equal keys, 0 every pair). `how` also takes "leftanti" and
 * "rightanti" (or with "_" or "-"). A non-empty `aggregate` ("first",
 * "last", "count", "sum", "avg"/"average"/"mean", "min", "max", "concat"/"join") folds the matches
 * of each left row into one row. Records no step. Failures: "merge_fuzzy: null right table",
 * "merge_fuzzy: bad left key", "merge_fuzzy: bad right key", "merge_fuzzy: how must be ...",
 * "merge_fuzzy: threshold must be in [0,1]" (NaN too), "merge_fuzzy: unknown agg '<name>'",
 * "merge_fuzzy: agg is not valid with an anti-join", "merge_fuzzy: table too large". */
KSTV_API int32_t kstv_query_merge_fuzzy(kstv_query* q, const kstv_query* right, int32_t left_key,
                                        int32_t right_key, const char* how, double threshold,
                                        const char* aggregate);

/* ---- Computed columns and the row filter -----------------------------------------------------
 * A new column is appended under the given name made unique ("Total", then "Total_2", ...); the
 * step records the name as given. Every check and parse runs before the table changes.
 */

/* Adds a column from the expression language: numbers, "text" (two quotes for one), [Column]
 * (trimmed, case-sensitive), + - * / (division by 0 gives 0), & (concatenation, looser than +),
 * unary signs, parentheses, upper(), lower(), len() and round(x[, digits]). Text that is no
 * number counts as 0. Failures: "add_computed: empty name", "add_computed: empty expression",
 * "add_computed: expression too long", the parser's "expr: ..." message, "add_computed:
 * unexpected trailing characters", "add_computed: evaluation exceeds memory limit". */
KSTV_API int32_t kstv_query_add_computed(kstv_query* q, const char* name, const char* expression);

/* Adds a column from the M-like language: let a = ..., b = ... in ...; if ... then ... else ...;
 * and, or, not; = <> < <= > >=; & + - * /; records [a = 1] and field access r[a]; lists {1, 2} and
 * indexing l{0}; each; true and false; [Column]; upper, lower, len/length, trim, round, abs,
 * number/tonumber, text/totext, if(c, a, b), sum, min, max, count, average/avg. Keywords and
 * function names ignore case, names do not. Failures: "add_mlang: empty name", "add_mlang: empty
 * expression", "add_mlang: expression too long", "add_mlang: " and the parser's message (such as
 * "let: expected 'in'", "nesting too deep"), "add_mlang: unexpected trailing characters",
 * "add_mlang: evaluation exceeds memory limit". */
KSTV_API int32_t kstv_query_add_mlang(kstv_query* q, const char* name, const char* expression);

/* Adds a column holding `then_text` where the row's cell passes the comparison, else `else_text`
 * (NULL texts are empty; a then-text may not hold the byte 0x1F). Operators, case ignored:
 * "contains", "startswith", "endswith" (on lower-cased texts), "=", "<>", "<", "<=", ">", ">="
 * (numbers compared as numbers when both sides are numbers, else lower-cased texts byte by byte).
 * Failures: "conditional_column: empty name", "conditional_column: bad column",
 * "conditional_column: empty op", "conditional_column: text may not contain 0x1F",
 * "conditional_column: unknown op '<op>'". */
KSTV_API int32_t kstv_query_conditional_column(kstv_query* q, const char* name, int32_t column, const char* op,
                                               const char* value, const char* then_text, const char* else_text);

/* Keeps the rows whose cell passes the comparison; the operator is taken exactly as given (lower
 * case). Failures: "filter: bad args", "filter: unknown op '<op>'". */
KSTV_API int32_t kstv_query_filter(kstv_query* q, int32_t column, const char* op, const char* value);

/* Adds a column of one library function per row. `function`, full or short name, case ignored:
 * text.upper, text.lower, text.proper, text.trim, text.clean, text.length, text.start (n),
 * text.end (n), text.middle (start[, count]), text.combine (a, b[, separator]), text.replace
 * (find, replacement), text.contains, number.round, number.rounddown, number.roundup ([digits]),
 * number.abs, number.sign, number.mod, number.integerdivide, number.power, number.from, date.year,
 * date.month, date.day, date.quarter, date.dayofweek, date.dayofyear, list.sum, list.average,
 * list.min, list.max, list.count (any number of columns). Argument i is a column when
 * `arg_is_column[i]` is non-zero (always for the list functions), read from `arg_columns[i]`, else
 * the literal `arg_literals[i]` (NULL means ""). The arrays must hold `arg_count` entries where
 * they are read. Failures: "add_function_column: empty name", "... empty function", "... unknown
 * function '<name>'", "... wrong argument count for '<name>'", "... null column args",
 * "... bad column", "... evaluation exceeds memory limit". */
KSTV_API int32_t kstv_query_add_function_column(kstv_query* q, const char* name, const char* function,
                                                const int32_t* arg_is_column, const int32_t* arg_columns,
                                                const char* const* arg_literals, int32_t arg_count);

/* ---- Column-adding steps --------------------------------------------------------------------
 * A new column goes last (the index column at its position) under the given name made unique.
 */

/* A column from one source column. `op`, case ignored: "upper"/"uppercase", "lower"/"lowercase",
 * "length"/"len", "round" (`argument` the decimal places, 0 to 15; halves away from zero; a
 * number whose rounding is not finite gives an empty cell), "before"/"extract_before" and
 * "after"/"extract_after" (the part before or after the first `argument`), "tonumber"/"number",
 * "totext"/"text" (a text cell even when it reads as a number). Failures: "add_column: empty
 * name", "add_column: bad source column", "add_column: empty op", "add_column: unknown op
 * '<op>'", "add_column: '<op>' needs a delimiter argument". */
KSTV_API int32_t kstv_query_add_column(kstv_query* q, const char* name, int32_t source, const char* op,
                                       const char* argument);

/* Inserts a running number start + i * step at `position` (negative means 0, clamped to the
 * column count). The step records start and step as the shortest texts that read back exactly.
 * Failure: "add_index_column: empty name". */
KSTV_API int32_t kstv_query_add_index_column(kstv_query* q, const char* name, double start, double step,
                                             int32_t position);

/* Joins the texts of `count` columns (in list order, repeats allowed) with `separator` (NULL is
 * ""). Failures: "combine_columns: empty name", "combine_columns: no columns",
 * "combine_columns: bad column". */
KSTV_API int32_t kstv_query_combine_columns(kstv_query* q, const char* name, const int32_t* columns,
                                            int32_t count, const char* separator);

/* A part of each cell read as a date: "year", "month", "day", "quarter", "weekday" (ISO, Monday
 * 1), "weekofyear"/"week" (ISO), "hour", "minute", "second" (empty without a time), "dayofyear".
 * Dates are Y-M-D, or D-M-Y (`day_first` set) or M-D-Y with "-", "." or "/", optionally with a time
 * after a space or "T". Records no step. Failures: "date_part: bad column", "date_part: empty
 * part", "date_part: empty name", "date_part: unknown part '<part>'". */
KSTV_API int32_t kstv_query_date_part(kstv_query* q, int32_t column, const char* part, const char* name,
                                      int32_t day_first);

/* A piece of each text: "first" and "last" (`arg1` bytes), "range" (from byte `arg1`, `arg2`
 * bytes or, when negative, the rest), "between" (the text between `arg1` and the next `arg2`),
 * "beforedelim_nth" and "afterdelim_nth" (around the `arg2`-th occurrence of `arg1`, the first
 * when absent). Records no step. Failures: "extract: empty name", "extract: bad source column",
 * "extract: empty op", "extract: unknown op '<op>'", "extract: 'between' needs open and close
 * delimiters", "extract: '<op>' needs a delimiter argument". */
KSTV_API int32_t kstv_query_extract(kstv_query* q, const char* name, int32_t source, const char* op,
                                    const char* arg1, const char* arg2);

/* ---- Row steps -------------------------------------------------------------------------------- */

/* Empty cells take a copy of the last non-empty cell above (below for fill_up). Failures:
 * "fill_down: bad column", "fill_up: bad column". */
KSTV_API int32_t kstv_query_fill_down(kstv_query* q, int32_t column);
KSTV_API int32_t kstv_query_fill_up(kstv_query* q, int32_t column);

/* Keeps the first of rows whose texts are equal in every column (dedupe) or in the listed key
 * columns (dedupe_by). Failures: "dedupe_by: no columns", "dedupe_by: bad column", "dedupe_by:
 * duplicate key column". */
KSTV_API int32_t kstv_query_dedupe(kstv_query* q);
KSTV_API int32_t kstv_query_dedupe_by(kstv_query* q, const int32_t* columns, int32_t count);

/* Keeps rows by position. `mode`, case ignored: "first", "last", "range" (from `offset`),
 * "removefirst"/"remove_first", "removelast"/"remove_last", "alternate" (rows 0, 2, 4, ...);
 * negative numbers count as 0. Failures: "keep_rows: empty mode", "keep_rows: unknown mode
 * '<mode>'". */
KSTV_API int32_t kstv_query_keep_rows(kstv_query* q, const char* mode, int32_t offset, int32_t count);

/* Keeps (or removes) the rows whose cell in `column` (any cell for a negative column) is an error
 * text of loaded data: "#ERR!" or "#ERR!:" and a reason; the error marker is not one. Failures:
 * "keep_errors: bad column", "remove_errors: bad column". */
KSTV_API int32_t kstv_query_keep_errors(kstv_query* q, int32_t column);
KSTV_API int32_t kstv_query_remove_errors(kstv_query* q, int32_t column);

/* Drops the rows whose cells are all empty or white space. */
KSTV_API int32_t kstv_query_remove_blank_rows(kstv_query* q);

/* Reverses the row order. */
KSTV_API int32_t kstv_query_reverse_rows(kstv_query* q);

/* Stable sort on one column: by number when every non-empty cell is a number (empty cells count
 * as 0, NaN last), else by ASCII lower-cased text byte by byte. Failure: "sort: bad column". */
KSTV_API int32_t kstv_query_sort(kstv_query* q, int32_t column, int32_t descending);

/* ---- Column shaping ------------------------------------------------------------------------- */

/* Keeps the listed columns in list order (repeats allowed). Failures: "select: no columns",
 * "select: bad column". */
KSTV_API int32_t kstv_query_select(kstv_query* q, const int32_t* columns, int32_t count);

/* Failure: "remove: bad column". */
KSTV_API int32_t kstv_query_remove_column(kstv_query* q, int32_t column);

/* Any name is accepted, "" and duplicates too. Failure: "rename: bad args". */
KSTV_API int32_t kstv_query_rename(kstv_query* q, int32_t column, const char* name);

/* ---- Grouping and pivots -------------------------------------------------------------------- */

/* One row per distinct key text: the key and the aggregate ("count", "sum", "avg", "min" or "max",
 * case ignored) of the value column's numbers, named "count" or "<agg>_of_<value header>".
 * Failures: "group_by: bad args", "group_by: unknown agg '<agg>'". */
KSTV_API int32_t kstv_query_group_by(kstv_query* q, int32_t key_column, int32_t value_column, const char* aggregate);

/* One row per distinct combination of key texts: the key cells, then per aggregate (sum, count,
 * avg/average/mean, min, max, median, stddev/std/stdev (sample), first, last,
 * distinctcount/countdistinct) its result under its output name, or "count" / "<agg>_of_<value
 * header>", made unique. Records no step. Failures: "group_by_multi: no key columns",
 * "group_by_multi: no aggregates", "group_by_multi: bad key column", "group_by_multi: bad
 * aggregate column", "group_by_multi: null aggregate", "group_by_multi: unknown agg '<agg>'". */
KSTV_API int32_t kstv_query_group_by_multi(kstv_query* q, const int32_t* keys, int32_t key_count,
                                           const int32_t* value_columns, const char* const* aggregates,
                                           const char* const* output_names, int32_t aggregate_count);

/* As group_by_multi, with a row count column when `count_name` is not NULL ("count" when "") and
 * a column holding each group's rows as comma-separated text when `rows_name` is not NULL
 * ("AllRows" when ""). Failures: "group_nested: no key columns", "... bad key column", "... no
 * output requested", "... no aggregates", "... bad aggregate column", "... null aggregate",
 * "... unknown agg '<agg>'", "group_nested: name may not contain 0x1F". */
KSTV_API int32_t kstv_query_group_nested(kstv_query* q, const int32_t* keys, int32_t key_count,
                                         const char* count_name, const int32_t* value_columns,
                                         const char* const* aggregates, const char* const* output_names,
                                         int32_t aggregate_count, const char* rows_name);

/* Pivots: one row per distinct key text, one column per distinct attribute text (both in order of
 * first appearance), filled from the value column: as they are (the last value wins), with
 * pivot_agg's "count", "sum", "avg", "min", "max", or pivot_adv's "none"/"dontaggregate",
 * "sum", "count", "avg"/"average"/"mean", "min", "max", "median", "distinctcount". Failures:
 * "<step>: bad column", "<step>: attribute and key are the same column", "<step>: bad args" (NULL
 * aggregate), "<step>: unknown agg '<agg>'", "<step>: table too large". */
KSTV_API int32_t kstv_query_pivot(kstv_query* q, int32_t key_column, int32_t attribute_column, int32_t value_column);
KSTV_API int32_t kstv_query_pivot_agg(kstv_query* q, int32_t key_column, int32_t attribute_column,
                                      int32_t value_column, const char* aggregate);
KSTV_API int32_t kstv_query_pivot_adv(kstv_query* q, int32_t key_column, int32_t attribute_column,
                                      int32_t value_column, const char* aggregate);

/* Folds every column but the identifier columns into rows of identifier cells, the folded
 * column's name (`attribute_name`, else "Attribute") and its cell (`value_name`, else "Value").
 * Failures: "unpivot: bad args", "unpivot: bad id column", "unpivot: duplicate id column",
 * "unpivot: no columns to fold", "unpivot: table too large". */
KSTV_API int32_t kstv_query_unpivot(kstv_query* q, const int32_t* id_columns, int32_t count,
                                    const char* attribute_name, const char* value_name);

/* As unpivot, folding the listed columns (`fold_listed` set) or every column but them; recorded
 * as the unpivot it makes. Failures: "unpivot_cols: bad args", "unpivot_cols: bad column",
 * "unpivot_cols: duplicate column", "unpivot_cols: no columns to fold". */
KSTV_API int32_t kstv_query_unpivot_cols(kstv_query* q, const int32_t* columns, int32_t count, int32_t fold_listed,
                                         const char* attribute_name, const char* value_name);

/* Rows become columns. Without `headers_in_row` the new columns are Column1..N; with it the
 * header row takes part and the first column names the new columns. Never fails. */
KSTV_API int32_t kstv_query_transpose(kstv_query* q, int32_t headers_in_row);

/* Replaces the table by one row per column: "Column", "Type" (empty, integer, number, boolean,
 * date or text), "Count", "Empty", "Error", "Distinct", "Unique", "Min", "Max", "Avg". Records no
 * step. */
KSTV_API int32_t kstv_query_profile_columns(kstv_query* q);

/* ---- Cell rewriting -------------------------------------------------------------------------
 * A negative column means every column. Rewritten cells are made again from their texts.
 */

/* Every occurrence of `find`, left to right, by `replacement` (NULL is ""). Failures: "replace:
 * empty find", "replace: bad column", "replace: result too large" (a cell past 64 MiB). */
KSTV_API int32_t kstv_query_replace(kstv_query* q, int32_t column, const char* find, const char* replacement);

/* `mode`, case ignored: "substring"/"sub" (NULL or ""), "wholecell"/"entire"/"whole" (cells equal to
 * `find`), "empty"/"blank"/"empties" (empty cells; `find` unused). Records no step. Failures:
 * "replace_values: unknown mode '<mode>'", "replace_values: empty find", "replace_values: bad
 * column", "replace_values: result too large". */
KSTV_API int32_t kstv_query_replace_values(kstv_query* q, int32_t column, const char* find,
                                           const char* replacement, const char* mode);

/* Cells holding error texts of loaded data ("#ERR!", "#ERR!:reason") become `replacement`.
 * Failure: "replace_errors: bad column". */
KSTV_API int32_t kstv_query_replace_errors(kstv_query* q, int32_t column, const char* replacement);

/* Writes the null marker into one cell (every row for a negative row). Failures: "set_cell_null:
 * bad column", "set_cell_null: bad row". */
KSTV_API int32_t kstv_query_set_cell_null(kstv_query* q, int32_t row, int32_t column);

/* "upper"/"uppercase", "lower"/"lowercase", "proper"/"title", "trim", "clean" (bytes below 32
 * removed), case ignored. Failures: "transform_text: bad column", "transform_text: empty op",
 * "transform_text: unknown op '<op>'". */
KSTV_API int32_t kstv_query_transform_text(kstv_query* q, int32_t column, const char* operation);

/* White space off both ends. Failure: "trim: bad column". */
KSTV_API int32_t kstv_query_trim(kstv_query* q, int32_t column);

/* Cells that read as numbers with "," or "." as separators keep their text and become numbers;
 * the others become `fallback` (NULL is ""). Failure: "try_otherwise: bad column". */
KSTV_API int32_t kstv_query_try_otherwise_number(kstv_query* q, int32_t column, const char* fallback);

/* ---- Column types and rounding -------------------------------------------------------------- */

/* "number" ("numeric", "num"): cells that read as numbers (separators allowed, "1.234,5") get
 * their canonical number text; "text" ("string", "str"): number flags cleared. Failures:
 * "set_column_type: bad column", "set_column_type: empty type", "set_column_type: type must be
 * 'number' or 'text'". The values "number" cannot read (non-empty cells that are no marker) are
 * counted in kstv_query_notice. */
KSTV_API int32_t kstv_query_set_column_type(kstv_query* q, int32_t column, const char* type);

/* Adds "currency"/"money"/"cur" (a sign or three-letter code stripped), "decimal"/"real"/"double",
 * "percentage"/"percent"/"pct" (a final "%" divides by 100) and "int"/"integer"/"whole" (cut
 * toward zero); with `strict` an unreadable cell becomes the error marker. Markers and empty
 * cells stay. "number" and "text" act as kstv_query_set_column_type. The values it cannot read
 * are counted in kstv_query_notice. Failures: "set_column_type_ex: bad column", "... empty
 * type", "... unknown type '<type>'". */
KSTV_API int32_t kstv_query_set_column_type_ex(kstv_query* q, int32_t column, const char* type, int32_t strict);

/* Reads the column as "date", "time", "datetime" ("date/time", "date time") or "duration": a
 * readable cell becomes a number (days from 1899-12-30, the time as the fraction) with the
 * canonical text ("2024-01-05", "07:30:00", "2024-01-05 07:30:00", "1.02:03:04"); the others stay
 * and are counted in kstv_query_notice. Failures: "set_column_datetime: bad column", "... empty
 * kind", "... kind must be date/time/datetime/duration". */
KSTV_API int32_t kstv_query_set_column_datetime(kstv_query* q, int32_t column, const char* kind, int32_t day_first);

/* Rounds the number cells at `digits` (-15 to 15) places: `mode` "round" (NULL; halves away from
 * zero), "floor", "ceil"/"ceiling", "trunc"/"truncate". A number whose rounding is not finite
 * stays as it is. Failures: "round_column: bad column", "round_column: unknown mode '<mode>'". */
KSTV_API int32_t kstv_query_round_column(kstv_query* q, int32_t column, int32_t digits, const char* mode);

/* ---- Splits ----------------------------------------------------------------------------------- */

/* Cuts each text at `delimiter` into as many columns "<name>.1", "<name>.2", ... as the longest
 * needs. Failures: "split: bad args", "split: table too large". */
KSTV_API int32_t kstv_query_split_column(kstv_query* q, int32_t column, const char* delimiter);

/* Cuts each text at the given byte positions (above 0, sorted, repeats dropped), or, without
 * positions, every `width` bytes. Failures: "split_at: bad column", "split_at: width must be
 * >= 1", "split_at: table too large". */
KSTV_API int32_t kstv_query_split_column_at(kstv_query* q, int32_t column, int32_t width, const int32_t* positions,
                                            int32_t count);

/* One row per piece of each text at `delimiter`. Records no step. Failures: "split_to_rows: bad
 * args", "split_to_rows: table too large". */
KSTV_API int32_t kstv_query_split_to_rows(kstv_query* q, int32_t column, const char* delimiter);

/* ---- Steps and specs -------------------------------------------------------------------------
 * The saved query: lines ending in LF, fields separated by 0x1F. "KSTVQSPEC", "1"; "SRC", source
 * kind (0 none, 1 delimited, 2 JSON), delimiter byte, header flag, source text; "NSTEPS", count;
 * then one twelve-field line per step. Text fields escape backslash, LF, CR and 0x1F as "\\",
 * "\n", "\r" and "\u".
 */

/* Number of recorded steps. */
KSTV_API int32_t kstv_query_step_count(kstv_query* q);

/* One line describing step `index` (scratch text, at most 159 bytes), such as "sort col 2 desc";
 * NULL for an index outside the list. */
KSTV_API const char* kstv_query_step_label(kstv_query* q, int32_t index);

/* The handle's spec text (scratch text). Empties the last error. */
KSTV_API const char* kstv_query_steps_serialize(kstv_query* q);

/* Installs a spec text: the source and the step list are replaced, the source is loaded and the
 * steps replayed. A spec without a source gives an empty table and the parsed steps. Failures
 * with the handle unchanged: "apply_spec: null spec", "apply_spec: empty spec", "apply_spec: not a
 * query spec" (also a number out of the int32 range on its first lines), "apply_spec: malformed
 * step record" (fewer than twelve fields, or a number out of range), "apply_spec: step count
 * mismatch". A failed load or step leaves an empty table with the new source and steps in place,
 * with the loader's message or "refresh: step N failed: " and the step's message. */
KSTV_API int32_t kstv_query_apply_spec(kstv_query* q, const char* spec);

/* Reloads the remembered source (or `text` in its place, which then becomes the remembered text
 * on success) and replays the step list without recording it again. Failures: "refresh: no
 * remembered source" (table unchanged); the loader's message or "refresh: step N failed: ...",
 * with an empty table and the steps and remembered text unchanged. */
KSTV_API int32_t kstv_query_refresh(kstv_query* q, const char* text);

/* ---- Parameters ------------------------------------------------------------------------------
 * A spec may hold placeholders "@{name}". Each named parameter in order replaces every
 * placeholder of its name (case-sensitive) by its value, escaped as a spec field; a numeric one
 * (flag non-zero) is first written in canonical number form ("2.50" becomes "2.5"). NULL arrays
 * and entries mean: no name (skipped), "" and not numeric.
 */

/* The filled-in spec (scratch text), or NULL for a NULL spec. Empties the last error and changes
 * nothing else. */
KSTV_API const char* kstv_query_bind_parameters(kstv_query* q, const char* spec, const char* const* names,
                                                const char* const* values, const int32_t* numeric, int32_t count);

/* Fills in the saved query and applies it as kstv_query_apply_spec does. Failures: "invoke_function:
 * null function spec" and those of kstv_query_apply_spec. kstv_query_reference does the same
 * for another query's spec ("reference: null base spec"). */
KSTV_API int32_t kstv_query_invoke_function(kstv_query* q, const char* spec, const char* const* names,
                                            const char* const* values, const int32_t* numeric, int32_t count);
KSTV_API int32_t kstv_query_reference(kstv_query* q, const char* base_spec, const char* const* names,
                                      const char* const* values, const int32_t* numeric, int32_t count);

#endif /* KSTV_QUERY_H */

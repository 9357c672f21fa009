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
 *     read and written in the C locale whatever locale the process has set.
 *   - Rows and columns are 0-based int32; after every operation each row has exactly as many
 *     cells as there are columns.
 *   - A handle may be used by one thread at a time; different handles are independent. The
 *     fetcher registry is process-wide and guarded by its own lock.
 *
 * Cells: a cell is a number when its text reads as a decimal number (optional spaces or tabs
 * around it, no hexadecimal, no inf or nan, finite). Two reserved texts mark cells that are not
 * values: the byte 0x1F followed by "KSTVQ_NULL" (null) and 0x1F followed by "KSTVQ_ERR"
 * (error). Computed numbers are written as integers when integral and below 9.2e18 in
 * magnitude, else as printf "%.10g" would.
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
 * Each loader replaces the whole table. The delimited and JSON loaders remember their text as the
 * source and empty the step list before they parse, so a failed load leaves an empty table with
 * the new source remembered and no steps.
 */

/* Delimited text. `delimiter`: its low byte, or 0 to pick the most frequent of ',', tab, ';' and
 * '|' outside quotes on the first line. Quotes may open anywhere in a field and "" inside quotes
 * is one quote; CR outside quotes is dropped; blank lines give no row. With `has_header` the
 * first record names the columns (trimmed; an empty name becomes "Column" and its 1-based
 * position), else the columns are Column1, Column2, ...; the widest record sets the column count.
 * Failures: "null input" (table unchanged), "no rows", "load_delimited: table too large". */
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
 * columns are matched by name. On success the combined table is remembered as comma-separated
 * source text and the step list emptied. Failures, table unchanged: "load_folder: no sources",
 * "load_folder: null source", "load_folder: table too large". */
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
 * (1 - edit distance in bytes / longer length; 1 means equal keys, 0 every pair). `how` also
 * takes "leftanti" and "rightanti" (or with "_" or "-"). A non-empty `aggregate` ("first",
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

/* ---- Steps and specs -------------------------------------------------------------------------
 * The spec text: lines ending in LF, fields separated by 0x1F. "KSTVQSPEC", "1"; "SRC", source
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

/* Fills in the spec and applies it as kstv_query_apply_spec does. Failures: "invoke_function:
 * null function spec" and those of kstv_query_apply_spec. */
KSTV_API int32_t kstv_query_invoke_function(kstv_query* q, const char* spec, const char* const* names,
                                            const char* const* values, const int32_t* numeric, int32_t count);

#endif /* KSTV_QUERY_H */

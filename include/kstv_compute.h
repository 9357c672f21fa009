/*
 * kstv_compute.h: the formula engine and sheet engine of Kestova.
 *
 * The formula language (values, tokens, the evaluating parser, the built-in functions) lives
 * inside the library; programs reach it through the plain C functions below.
 */
#ifndef KSTV_COMPUTE_H
#define KSTV_COMPUTE_H

#include <stddef.h>

#include "kstv_common.h"

/* ---- Version -------------------------------------------------------------------------------- */

/* The interface version of this library: 5. */
KSTV_API int32_t kstv_compute_abi_version(void);

/* ---- References ----------------------------------------------------------------------------- */

/* Parses one A1 reference (letters of either case then digits, nothing else: no "$", blanks or
 * sheet name; at most XFD1048576, row 0 refused) into a zero-based column and row.
 * KSTV_OK on success; KSTV_ERR_INVALID_ARG for a null argument or any other text, with the
 * outputs untouched. */
KSTV_API kstv_result kstv_compute_parse_ref(const char* text, int32_t* out_col, int32_t* out_row);

/* ---- Host services -------------------------------------------------------------------------- */

/* The host's answer to the formula functions TRANSLATE, COPILOT and IMAGE, registered per sheet.
 *   service  "translate", "copilot" or "image"
 *   arg      the main text: the text to translate, the prompt, the image source
 *   option   translate: FROM|TO; copilot: the context text; image: ALT|SIZING|HEIGHT|WIDTH|COL|ROW,
 *            COL and ROW the zero-based cell evaluated (-1 outside one). The last two fields are
 *            always the column and row; ALT may itself hold "|", so split from the right.
 *   out      null on the first call; on the second a buffer of the size announced
 *   io_len   first call: points to 0 and receives the size the answer needs, terminator
 *            included; second call: holds the capacity and receives the answer's length
 * Returns 0 on success, 6 while the answer is still being produced (the cell shows "#BUSY!" and
 * is asked again on a later recalculation of volatile cells), anything else for a failure
 * ("#VALUE!"). A size below 2 on the first call is the empty answer. The engine keeps no cache:
 * every evaluation asks again. The callback runs on the evaluating thread inside the sheet call,
 * with the sheet locked: it must answer at once and never call back into the same sheet.
 *
 * The engine sends cell texts as they are. Asking the user's consent before any cell text leaves
 * the machine, and checking the addresses IMAGE is given (schemes, local files, private hosts),
 * are the host's duty. */
typedef int32_t (*kstv_host_service_fn)(void* user, const char* service, const char* arg,
                                        const char* option, char* out, uint64_t* io_len);

/* ---- Formatting ----------------------------------------------------------------------------- */

/* Formats a serial date-time (days since 30 December 1899, the fraction the time of day) under a
 * date-time code: d dd ddd dddd, m mm mmm mmmm mmmmm (minutes after h or before s), yy yyyy,
 * h hh, s ss, AM/PM and A/P (12-hour clock), [h] [m] [s] elapsed, "quoted" and \x literals; a
 * code is always read as a date-time code (0.00 is copied as text). A null format is the empty
 * code. A serial whose day count is out of range (NaN, infinities, 1e308) is written as a plain
 * number. Day and month names are English; the result does not depend on the locale.
 * When buf is not null and *len (the capacity) is at least the length + 1, writes the text and a
 * terminating zero and sets *len to the length; otherwise writes nothing and sets *len to the
 * length + 1. Returns 2 (KSTV_ERR_INVALID_ARG) when len is null, else 0, also when the buffer
 * was too small: compare *len with the capacity passed. */
KSTV_API int32_t kstv_format_date(double serial, const char* format, char* buf, size_t* len);

/* ---- Sheets ---------------------------------------------------------------------------------
 *
 * A kstv_sheet is an opaque handle, valid from kstv_sheet_create until kstv_sheet_destroy and
 * never reused afterwards in the process: every call checks it, and an unknown handle fails
 * softly as each call states. Columns and rows are zero-based (A1 is 0, 0). Calls that take a
 * kstv_error write it only on failure (zero it before the call).
 *
 * Text getters (kstv_sheet_cell_display, _cell_input, _cell_num_fmt, and the listing calls of
 * names, tables, measures and relationships) copy only when out is not null and *io_len is at
 * least the length + 1: then the text and a NUL are written and *io_len becomes the length.
 * Otherwise nothing is copied, *io_len becomes the length + 1, and the result is still 0: ask
 * with a null buffer, allocate *io_len bytes, ask again. Unknown handle: 5 "no sheet"; null
 * io_len: 2 "null size".
 *
 * Locks: a workbook-wide reader/writer lock, one process-wide registry mutex and one mutex per
 * sheet, always taken in that order, and never two sheet mutexes at once. Every call that
 * evaluates formulas (set_cell outside a bulk update, end_bulk, recalc_all, recalc_volatiles,
 * row and column edits, naming a sheet, defining names, tables, measures and relationships,
 * destroying a sheet) holds the workbook lock exclusively: a formula reading other sheets' cells
 * therefore never meets a writer of those cells. Calls that change cells without evaluating
 * (set_cell inside a bulk update, set_cell_format) and the walking getters (used_bounds,
 * next_cell) hold it shared, so bulk loads of different sheets run side by side; the other getters
 * take only their sheet's mutex. A bulk update holds it shared on the thread that opened it from
 * begin_bulk to the end_bulk that closes it (or the sheet's destruction), so that the calls of a
 * load take no lock of their own: that thread closes it itself, and while it is open does not
 * wait for another thread's call that evaluates (that call waits for the bulk update to end).
 * Otherwise any call may come from any thread at any time; calls that evaluate run one at a time.
 * A call made from inside another on the same thread (a host service calling another sheet)
 * keeps the lock its caller holds; the host service must never call back into the sheet it is
 * called for. */

typedef struct kstv_sheet kstv_sheet;

/* Creates an empty sheet. */
KSTV_API kstv_sheet* kstv_sheet_create(void);
/* Destroys a sheet with its cells and rules; names and tables on it stay and read "#REF!".
 * Formulas of other sheets that read it keep their values until evaluated again ("#REF!"). */
KSTV_API void kstv_sheet_destroy(kstv_sheet* sheet);
/* Names a sheet for references such as Name!A1 (case-insensitive; a later sheet given the same
 * name takes it). Null or empty removes the name. Formulas writing the old or the new name are
 * registered and evaluated again. */
KSTV_API void kstv_sheet_set_name(kstv_sheet* sheet, const char* name);
/* Installs (or with a null fn removes) the host service of a sheet. */
KSTV_API void kstv_sheet_set_host_service(kstv_sheet* sheet, kstv_host_service_fn fn, void* user);
/* Opens one bulk-update level: inputs are stored and dependencies recorded, nothing is
 * evaluated until the kstv_sheet_end_bulk that closes the last level recalculates the sheet. */
KSTV_API void kstv_sheet_begin_bulk(kstv_sheet* sheet);
/* Closes one level (recalculates when none is left, also when none was open, together with the
 * formulas of other sheets that read it); 2 unknown handle. */
KSTV_API kstv_result kstv_sheet_end_bulk(kstv_sheet* sheet);
/* Raised by each accepted set_cell, row or column edit, recalc_all of a sheet with formulas and
 * recalc_volatiles of a sheet with volatile formulas; 0 for an unknown handle. */
KSTV_API uint64_t kstv_sheet_data_revision(kstv_sheet* sheet);
/* Highest column and row of a non-empty cell and their count; -1, -1, 0 when none or unknown.
 * Cells that only carry a number format do not count. Null outputs are skipped. */
KSTV_API void kstv_sheet_used_bounds(kstv_sheet* sheet, int32_t* out_max_col, int32_t* out_max_row,
                                     int32_t* out_count);
/* Walks the cells kstv_sheet_used_bounds counts within the rectangle first_col..last_col,
 * first_row..last_row (clipped to the grid), in row order: row by row, each row by column. Start
 * with *io_col = *io_row = -1 (any negative row starts over; a negative column starts its row);
 * each call moves them to the next such cell after (*io_col, *io_row) and returns 1, or returns
 * 0 with them untouched when none is left, for an empty rectangle, an unknown handle or a null
 * pointer. Keeps no state: the sheet may change between calls, and a cell emptied meanwhile is
 * not answered. A walk costs by the cells present, not by the area. */
KSTV_API int32_t kstv_sheet_next_cell(kstv_sheet* sheet, int32_t first_col, int32_t first_row, int32_t last_col,
                                      int32_t last_row, int32_t* io_col, int32_t* io_row);
/* One cell of a kstv_sheet_next_cells batch: its place, kind (as kstv_sheet_cell_kind), the type
 * of its value (as kstv_sheet_cell_value_type) and number (as kstv_sheet_cell_number). */
typedef struct kstv_sheet_cell_entry {
    int32_t col;
    int32_t row;
    int32_t kind;
    int32_t value_type;
    double number;
} kstv_sheet_cell_entry;
/* kstv_sheet_next_cell for up to `capacity` cells in one call, for readers that change nothing
 * while they walk: writes the next cells after (*io_col, *io_row) into out[0..n) in row order,
 * moves *io_col and *io_row to the last one written and returns n; 0 with them untouched when none
 * is left, for an empty rectangle, an unknown handle, a null pointer or a capacity below 1. */
KSTV_API int32_t kstv_sheet_next_cells(kstv_sheet* sheet, int32_t first_col, int32_t first_row, int32_t last_col,
                                       int32_t last_row, int32_t* io_col, int32_t* io_row, kstv_sheet_cell_entry* out,
                                       int32_t capacity);

/* ---- Cells ---- */

/* Sets a cell from typed text, first match wins: "" empties it; "=..." is a formula; "'..." is
 * the text after the apostrophe; [+-](digits[.digits]|.digits)[(e|E)[+-]digits] with white space
 * around is a number (no hex, inf, nan, percent or separators; out-of-range refused); M/D/Y,
 * M-D-Y (two-digit years: below 30 20xx) or Y-M-D of a real day is a date serial with format
 * "m/d/yyyy"; anything else is text. Dependents and volatile formulas are re-evaluated, also on
 * other sheets, unless a bulk update is open. 2 "bad sheet/coords". */
KSTV_API kstv_result kstv_sheet_set_cell(kstv_sheet* sheet, int32_t col, int32_t row, const char* text,
                                         kstv_error* err);
/* Sets a cell to the logical constant TRUE (value not 0) or FALSE, as a workbook file's boolean
 * cell holds it: formulas read a logical (ISLOGICAL is TRUE; in arithmetic TRUE is 1), the kind is
 * 1 with the number 1 or 0, and the display and the input are "TRUE" or "FALSE". The text "TRUE"
 * given to kstv_sheet_set_cell stays a text; a host that reads typed TRUE and FALSE as logicals
 * calls this instead. Evaluates like kstv_sheet_set_cell; 2 "bad sheet/coords". */
KSTV_API kstv_result kstv_sheet_set_cell_logical(kstv_sheet* sheet, int32_t col, int32_t row, int32_t value,
                                                 kstv_error* err);
/* Sets the number format code of a cell (creating an empty cell if needed). */
KSTV_API kstv_result kstv_sheet_set_cell_format(kstv_sheet* sheet, int32_t col, int32_t row,
                                                const char* format, kstv_error* err);
/* 0 empty or missing, 1 number (a logical constant too), 2 text, 3 formula, 4 error (formula error
 * or spilled error). */
KSTV_API int32_t kstv_sheet_cell_kind(kstv_sheet* sheet, int32_t col, int32_t row);
/* The type of the value a cell holds, a formula's result and a spill member's value included:
 * 0 empty or missing, 1 number, 2 text, 3 logical, 4 error. Tells a formula giving TRUE from one
 * giving the text "TRUE", which display and number alone cannot. */
KSTV_API int32_t kstv_sheet_cell_value_type(kstv_sheet* sheet, int32_t col, int32_t row);
/* The number of a number or logical cell, numeric formula result (TRUE 1) or numeric spill
 * member; else 0. */
KSTV_API double kstv_sheet_cell_number(kstv_sheet* sheet, int32_t col, int32_t row);
/* The text shown: error text, formatted number, text, TRUE/FALSE. */
KSTV_API kstv_result kstv_sheet_cell_display(kstv_sheet* sheet, int32_t col, int32_t row, char* out,
                                             size_t* io_len, kstv_error* err);
/* The text last set (a formula with its "="); empty for spill members and missing cells. */
KSTV_API kstv_result kstv_sheet_cell_input(kstv_sheet* sheet, int32_t col, int32_t row, char* out,
                                           size_t* io_len, kstv_error* err);
KSTV_API kstv_result kstv_sheet_cell_num_fmt(kstv_sheet* sheet, int32_t col, int32_t row, char* out,
                                             size_t* io_len, kstv_error* err);

/* ---- Spills ---- */

/* 1 anchor of a spill with members, 2 spill member, else 0. */
KSTV_API int32_t kstv_sheet_cell_spill_role(kstv_sheet* sheet, int32_t col, int32_t row);
/* The rectangle of the spill the cell belongs to; 5 when it belongs to none. */
KSTV_API kstv_result kstv_sheet_cell_spill_range(kstv_sheet* sheet, int32_t col, int32_t row,
                                                 int32_t* out_first_col, int32_t* out_first_row,
                                                 int32_t* out_last_col, int32_t* out_last_row);

/* ---- Recalculation ---- */

/* Evaluates every formula of the sheet in dependency order ("#CYCLE!" on and below a cycle),
 * then the formulas of other sheets that read it. 2 unknown handle. */
KSTV_API kstv_result kstv_sheet_recalc_all(kstv_sheet* sheet);
/* Re-evaluates the volatile formulas (TODAY, NOW, RAND..., IMAGE) and their dependents. */
KSTV_API kstv_result kstv_sheet_recalc_volatiles(kstv_sheet* sheet);
/* Re-evaluates one cell's formula and its dependents, also on other sheets, as recalc_volatiles
 * does for each volatile cell; a cell without a formula evaluates nothing. 2 unknown handle or
 * negative coordinates. */
KSTV_API kstv_result kstv_sheet_recalc_cell(kstv_sheet* sheet, int32_t col, int32_t row);
/* Called from inside a host service: the zero-based column and row of the cell whose formula
 * asks, so that the host can re-evaluate just that cell once its answer is ready; -1, -1 on any
 * other call or thread, or when the formula belongs to no cell. Null outputs are skipped. */
KSTV_API void kstv_sheet_host_asking_cell(int32_t* out_col, int32_t* out_row);

/* ---- Rows and columns ---- */

/* Insert or delete COUNT rows or columns at zero-based AT. Cells move, and everything that names
 * them moves with them: the sheet's own formulas, other sheets' references into it (Sheet1!E1,
 * 'My Sheet'!A:A), whole columns and rows, defined names and tables over it, its conditional-format
 * rules and validations. A single reference into a deleted span becomes "#REF!" (Sheet1!#REF!
 * from another sheet), a range keeps its surviving part ("#REF!" only when all of it is gone); a
 * table takes in rows inserted under its header or above its totals row and columns inserted
 * between its own, and goes when all its rows or columns go.
 * 2 for count <= 0, at < 0, an unknown handle, or an insertion that would push a non-empty cell
 * past column XFD or row 1048576 (nothing changes); a reference pushed past the grid becomes
 * "#REF!". */
KSTV_API kstv_result kstv_sheet_insert_rows(kstv_sheet* sheet, int32_t at, int32_t count);
KSTV_API kstv_result kstv_sheet_insert_cols(kstv_sheet* sheet, int32_t at, int32_t count);
KSTV_API kstv_result kstv_sheet_delete_rows(kstv_sheet* sheet, int32_t at, int32_t count);
KSTV_API kstv_result kstv_sheet_delete_cols(kstv_sheet* sheet, int32_t at, int32_t count);
/* Moves the relative parts of a formula's references (without its "=") by dcols and drows;
 * strings, sheet-qualified references, structured references, whole columns and rows, and
 * function names stay; a reference moved off the grid becomes "#REF!". Output: when out is not
 * null and *io_len > 0, copies at most *io_len - 1 bytes and a NUL, sets *io_len to the bytes
 * copied, and answers 0 when all fitted, 2 when cut; otherwise sets *io_len to length + 1 and
 * answers 0. 2 when formula or io_len is null. */
KSTV_API kstv_result kstv_formula_shift_refs(const char* formula, int32_t dcols, int32_t drows, char* out,
                                             size_t* io_len);
/* A formula kept beside the cells (a validation's, a rule's; without "=") with its references moved
 * as the row or column edit above moves the cells' own: `cols` 1 for columns, 0 for rows; `count`
 * lines inserted at `at` (count > 0) or deleted from it (count < 0). With `on_sheet` 1 the formula
 * belongs to the edited sheet, named `sheet`: references without a sheet and those naming it move;
 * with 0 it belongs to another sheet and only references naming `sheet` move. A reference into a
 * deleted span becomes "#REF!". Output and results as kstv_formula_shift_refs; also 2 for a null
 * sheet, count 0 or at < 0. */
KSTV_API kstv_result kstv_formula_shift_for_edit(const char* formula, const char* sheet, int32_t on_sheet, int32_t cols,
                                                 int32_t at, int32_t count, char* out, size_t* io_len);

/* ---- Defined names ----------------------------------------------------------------------------
 *
 * The names of the workbook: one registry for the process, shared by every sheet. A name belongs
 * to the workbook or to one sheet; a sheet's own name is what that sheet's formulas mean by it
 * (before a workbook name of the same spelling), and other sheets reach it as Sheet!name. Names
 * compare without regard to case. Formulas using a name are evaluated again when it changes. */

/* Whether text is a name formulas can use: letters of any script, digits, "_", "." and "\",
 * beginning with a letter, "_" or "\"; never a cell reference (A1, TAX2023) nor R1C1 style (R,
 * C, RC, R1C1), and not TRUE or FALSE. 1 or 0 (0 also for null). */
KSTV_API int32_t kstv_compute_is_valid_name(const char* text);

/* Binds NAME, a workbook name, to a cell or block (A1 or A1:B2, "$" allowed, any "Sheet!" part
 * ignored) of SHEET; an empty ref removes it. Bad input is ignored; the name's form is not
 * checked. */
KSTV_API void kstv_sheet_define_name(kstv_sheet* sheet, const char* name, const char* ref);
/* Defines, replaces or (empty or null DEFINITION) removes NAME in SCOPE (null: the workbook; else
 * a name of that sheet). DEFINITION is a formula, a leading "=" optional, as a workbook file keeps
 * it: a reference naming its sheet (Data!$B$2:$B$4, Data!$A:$A, 'My Sheet'!$1:$3), a constant
 * (0.2) or any formula, evaluated where the name is used. It is stored as given, also when it
 * does not read as a formula (a list of areas): the name then gives "#VALUE!". HIDDEN marks a
 * name a program keeps but does not list. 0; 2 for a null name, a name kstv_compute_is_valid_name
 * refuses or an unknown scope. */
KSTV_API kstv_result kstv_sheet_define_name_v2(kstv_sheet* scope, const char* name, const char* definition,
                                               int32_t hidden);
/* The block of the workbook name NAME: its sheet and corners (a definition that is one reference
 * of a named sheet counts). 0 found, 5 absent or no block, 2 null or empty name. Null outputs are
 * skipped. */
KSTV_API int32_t kstv_sheet_lookup_name(const char* name, kstv_sheet** sheet, int32_t* first_col,
                                        int32_t* first_row, int32_t* last_col, int32_t* last_row);
/* The number of names, every scope and hidden ones included; the names of a sheet destroyed since
 * are neither counted nor listed by the calls below. */
KSTV_API int32_t kstv_sheet_name_count(void);
/* The name at index, lower-cased, with its block's sheet and reference text (A1 or A1:B2); for a
 * name that stands for a constant or another formula, a null sheet and its definition. 2 out of
 * range. */
KSTV_API int32_t kstv_sheet_name_at(int32_t index, char* name_buf, size_t* name_len, kstv_sheet** sheet,
                                    char* ref_buf, size_t* ref_len);
/* The name at index as defined: its spelling, its scope (null for the workbook), its definition
 * (a block bound by kstv_sheet_define_name written with its sheet's name, 'Data'!$A$1:$B$2) and
 * whether it is hidden. Texts by the text-getter rule; null outputs are skipped. 2 out of range. */
KSTV_API int32_t kstv_sheet_name_at_v2(int32_t index, char* name_buf, size_t* name_len, kstv_sheet** scope,
                                       char* definition_buf, size_t* definition_len, int32_t* hidden);

/* ---- Tables (process-wide) ----
 *
 * A table is a named block of a sheet: an optional header row, data rows and an optional totals
 * row, with one named column per sheet column. Structured references: Table[Col], Table[[A]:[C]]
 * (the columns from A to C), Table[#Data] (the default: data rows only), Table[#Headers],
 * Table[#Totals], Table[#All] (header to totals row), sections together as [[#Headers],[#Data]],
 * Table[@Col] and Table[[#This Row],[Col]] (the row of the formula, a data row); [Col] alone
 * names the table the formula stands in. Names compare without regard to case. */

/* Defines a table: header row, first column, data rows first_data_row..last_row, and the
 * comma-separated column names (trimmed, empty pieces kept). Empty headers remove it. */
KSTV_API void kstv_sheet_define_table(kstv_sheet* sheet, const char* name, int32_t first_col,
                                      int32_t header_row, int32_t first_data_row, int32_t last_row,
                                      const char* headers);
/* Defines or replaces the table NAME over its whole range: columns from FIRST_COL, one per entry
 * of COLUMNS (their names as the header shows them), rows FIRST_ROW..LAST_ROW, the first of them
 * the header row when HEADER_ROWS is 1 and the last the totals row when TOTALS_ROWS is 1; no
 * columns remove it. 0; 2 for a null name, a name kstv_compute_is_valid_name refuses, an unknown
 * sheet, a range off the grid, header or totals rows other than 0 or 1 or more than the range
 * holds, or null columns with a count above 0. */
KSTV_API kstv_result kstv_sheet_define_table_v2(kstv_sheet* sheet, const char* name, int32_t first_col,
                                                int32_t first_row, int32_t last_row, int32_t header_rows,
                                                int32_t totals_rows, const char* const* columns,
                                                int32_t column_count);
KSTV_API int32_t kstv_sheet_table_count(void);
/* The table at index: its name as defined, its sheet, its whole range (header and totals rows
 * included) and whether it has a header and a totals row. Null outputs are skipped; the name by
 * the text-getter rule. 2 out of range. */
KSTV_API int32_t kstv_sheet_table_at(int32_t index, char* name_buf, size_t* name_len, kstv_sheet** sheet,
                                     int32_t* first_col, int32_t* first_row, int32_t* last_col, int32_t* last_row,
                                     int32_t* header_rows, int32_t* totals_rows);
/* The name of column COLUMN (from 0) of the table at index, as defined. 2 out of range. */
KSTV_API int32_t kstv_sheet_table_column_at(int32_t index, int32_t column, char* name_buf, size_t* name_len);

/* ---- Measures and relationships (process-wide) ---- */

KSTV_API void kstv_sheet_define_measure(const char* name, const char* expression);
KSTV_API int32_t kstv_sheet_measure_count(void);
KSTV_API int32_t kstv_sheet_measure_at(int32_t index, char* name_buf, size_t* name_len, char* expr_buf,
                                       size_t* expr_len);
/* Adds a relationship or replaces, in place, the one with the same from table and column. */
KSTV_API void kstv_sheet_add_relationship(const char* from_table, const char* from_column,
                                          const char* to_table, const char* to_column);
KSTV_API void kstv_sheet_clear_relationships(void);
KSTV_API int32_t kstv_sheet_relationship_count(void);
KSTV_API int32_t kstv_sheet_relationship_at(int32_t index, char* from_table, size_t* from_table_len,
                                            char* from_column, size_t* from_column_len, char* to_table,
                                            size_t* to_table_len, char* to_column, size_t* to_column_len);

/* ---- Conditional formats ---- */

/* Conditions: 0 >, 1 <, 2 =, 3 <>, 4 >=, 5 <= operand1; 6 between, 7 outside operand1..operand2;
 * 8 top N, 9 bottom N (N = operand1 rounded); 10 duplicate, 11 unique value; 12 display text
 * contains text. Rules move with their cells on row and column edits (one wholly deleted goes). */
typedef uint32_t kstv_cf_op;
/* 2 for an unknown sheet, style 0, a negative coordinate or op above 12. */
KSTV_API int32_t kstv_sheet_add_cf_rule(kstv_sheet* sheet, int32_t first_col, int32_t first_row,
                                        int32_t last_col, int32_t last_row, kstv_cf_op op, double operand1,
                                        double operand2, const char* text, int32_t style);
/* The style of the first matching rule, else 0. */
KSTV_API int32_t kstv_sheet_cf_match(kstv_sheet* sheet, int32_t col, int32_t row);
KSTV_API int32_t kstv_sheet_cf_rule_count(kstv_sheet* sheet);
KSTV_API void kstv_sheet_clear_cf_rules(kstv_sheet* sheet);

/* ---- Validation ---- */

/* 0 none (removes), 1 list, 2 whole number, 3 decimal, 4 text length (UTF-8 characters),
 * 5 date (a serial, or Y-M-D of a real day). Bounds inclusive, in either order. */
typedef uint32_t kstv_validation_kind;
KSTV_API int32_t kstv_sheet_set_validation(kstv_sheet* sheet, int32_t col, int32_t row,
                                           kstv_validation_kind kind, double bound1, double bound2,
                                           const char* list);
KSTV_API int32_t kstv_sheet_has_validation(kstv_sheet* sheet, int32_t col, int32_t row);
/* *valid 1 when the cell has no rule or the text passes; 2 for a null valid or unknown sheet. */
KSTV_API int32_t kstv_sheet_validate(kstv_sheet* sheet, int32_t col, int32_t row, const char* text,
                                     int32_t* valid);

#endif /* KSTV_COMPUTE_H */

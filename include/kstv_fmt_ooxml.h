/*
 * kstv_fmt_ooxml.h: Office Open XML packages (.xlsx, .docx, .pptx) read into and written from the
 * callers' own models.
 *
 * The library keeps no model of its own. Readers walk a package once and hand what they find to
 * the caller's callbacks, synchronously on the calling thread, in a fixed order; writers take
 * flat arrays of records. Every pointer a reader hands to a callback (texts, arrays, picture
 * bytes) belongs to the library and is valid only until that callback returns. Texts are
 * NUL-terminated UTF-8, paths included.
 *
 * Every entry point takes an optional kstv_error record as its last argument (NULL allowed) and
 * writes it on every return: code 0 and an empty message on a clean success. A package that was
 * read only in part (a part refused by the size limits, missing or not well-formed, a table cut
 * short) still returns 0, with a message beginning "partial import:" that names what was skipped;
 * callers that only look at the code are unaffected, and a caller about to save over the original
 * should show that message first.
 *
 * Packages may come from anywhere. Every part is read whole under a cap of 256 MiB of declared
 * uncompressed size and a budget of 1 GiB per call (each import, also one started from inside a
 * callback, has its own budget); relationship targets are only ever looked up as entries of the
 * same archive; XML entity declarations are never expanded; data never becomes a formula unless
 * the file stores it as one.
 *
 * Messages about refused parts go to the logging library's default logger, not to the runtime's
 * daily file.
 */
#ifndef KSTV_FMT_OOXML_H
#define KSTV_FMT_OOXML_H

#include <stdint.h>

#include "kstv_common.h"
#include "kstv_format.h"

#define KSTV_FMT_OOXML_ABI_VERSION 14

/* Always KSTV_FMT_OOXML_ABI_VERSION. */
KSTV_API int32_t kstv_fmt_ooxml_abi_version(void);

/* ---- Workbook records --------------------------------------------------------------------------
 * Shared by the .xlsx reader and writers. Rows and columns are zero-based everywhere: rows 0 to
 * 1048575, columns 0 to 16383 (row 0 is the sheet's row 1, column 0 is column A). Colours are
 * 0xFFRRGGBB as the reader hands them out (writers use the low 24 bits); 0 means no colour.
 *
 * Number-format kinds (`num_fmt`): 0 General, 1 Number, 2 Currency, 3 Percent, 4 Thousands,
 * 5 Date, 6 Day-Month ("d-mmm"). Border side styles: 0 none, 1 thin, 2 medium, 3 thick,
 * 4 double, 5 dashed, 6 dotted.
 */

/* The style block of one cell. The reader leaves every field 0 (and `font_name` NULL) for a cell
 * without a style; the font fields stay 0 for the workbook's default font (its first font, whose
 * name and size kstv_fmt_import_xlsx_styled_v10 reports; 11 points when it gives no size). */
typedef struct kstv_xlsx_style {
    const char* font_name; /* typeface; NULL for the default or a font without a name */
    double font_size;      /* points; 0 for the default, and as read for the default font's size */
    int32_t bold;          /* 1 or 0 */
    int32_t italic;        /* 1 or 0 */
    uint32_t font_color;   /* 0 none */
    uint32_t fill_color;   /* foreground of a solid fill; 0 none */
    int32_t h_align;       /* 0 general, 1 left, 2 center, 3 right, 4 justify */
    int32_t border_all;    /* reader: 1 when all four sides below have a style */
    int32_t underline;     /* 0 none, 1 single, 2 double, 3 single accounting, 4 double accounting */
    int32_t strike;        /* 1 or 0 */
    int32_t v_align;       /* 0 not given, 1 top, 2 center, 3 bottom */
    int32_t wrap;          /* 1 for wrapped text or shrink-to-fit */
    int32_t indent;        /* indent level 1 to 254; 0 none */
    int32_t border_left;   /* side styles as above */
    int32_t border_right;
    int32_t border_top;
    int32_t border_bottom;
    int32_t script;   /* 0 baseline, 1 superscript, 2 subscript */
    int32_t rotation; /* degrees, -90 to 90, positive counter-clockwise; stacked text is 90 */
    uint32_t border_left_color; /* colour of each side's line; 0 automatic (black) */
    uint32_t border_right_color;
    uint32_t border_top_color;
    uint32_t border_bottom_color;
    /* What the file says beyond the coarse fields above, 0 where it says nothing more. The writer
     * writes these in their place. */
    int32_t fill_pattern;        /* a fill of a pattern other than solid, in the file's order:
                                  * 2 mediumGray, 3 darkGray, 4 lightGray, 5 darkHorizontal,
                                  * 6 darkVertical, 7 darkDown, 8 darkUp, 9 darkGrid,
                                  * 10 darkTrellis, 11 lightHorizontal, 12 lightVertical,
                                  * 13 lightDown, 14 lightUp, 15 lightGrid, 16 lightTrellis,
                                  * 17 gray125, 18 gray0625; `fill_color` is then 0 */
    uint32_t pattern_color;      /* the pattern's colour (its fgColor); 0 automatic (black) */
    uint32_t pattern_background; /* the colour behind it (its bgColor); 0 none */
    /* Theme colours as named: the theme index + 1 (0 none) and the tint, for the font colour,
     * the fill colour (a pattern's colour for a pattern) and a pattern's background. The
     * colour fields hold what they resolve to. */
    int32_t font_theme;
    double font_tint;
    int32_t fill_theme;
    double fill_tint;
    int32_t background_theme;
    double background_tint;
    int32_t h_align_file; /* 5 fill, 6 centerContinuous, 7 distributed (h_align then 1, 2, 2) */
    int32_t v_align_file; /* 4 justify, 5 distributed (v_align then 2) */
    int32_t shrink;       /* 1 shrink to fit without wrapped text (wrap is then 1 too) */
    int32_t stacked;      /* 1 stacked letters (rotation then 90) */
    /* Theme colours of the border sides, as for the font (the side colours hold what they
     * resolve to). */
    int32_t border_left_theme;
    int32_t border_right_theme;
    int32_t border_top_theme;
    int32_t border_bottom_theme;
    double border_left_tint;
    double border_right_tint;
    double border_top_tint;
    double border_bottom_tint;
} kstv_xlsx_style;

/* One cell of a sheet. Value types (`type`): 0 text, 1 number, 2 logical (`number` 1 for TRUE,
 * 0 for FALSE), 3 error (`text` holds it, as "#DIV/0!").
 *
 * Reading: type 1 for numbers and dates read as serials, type 2 for the file's boolean cells
 * (`text` "TRUE" or "FALSE" besides `number`), type 0 for everything else. The reader fills
 * exactly one of `text` and `formula` for type 0: `formula` ("=" first) only for a cell the file
 * stores as a formula, whose cached result is not passed on; `text` for every other value
 * (strings, also those beginning with "=", "TRUE" and "FALSE" stored as strings, error texts such
 * as "#DIV/0!", dates that could not be read).
 *
 * Writing: `type` is the value, or for a formula cell its cached result, so that readers showing
 * cached values see what the formula gave: text as a formula string (text cells otherwise go to
 * the shared strings), logicals as booleans, errors as the file format's error values (an error
 * the format does not know, such as "#ERROR!", is written "#VALUE!"). Any other type is a number. */
typedef struct kstv_xlsx_cell_ms {
    int32_t sheet; /* position in the workbook's sheet list */
    int32_t row;
    int32_t col;
    int32_t type;
    double number;       /* the value for types 1 and 2, else 0 */
    const char* text;    /* see above; NULL otherwise */
    const char* formula; /* see above; NULL otherwise */
    int32_t num_fmt;     /* number-format kind of the cell's style */
    kstv_xlsx_style style;
    /* Dynamic arrays: 1 for the anchor of one (its formula's result spills from this cell over
     * `spill_rows` x `spill_cols` cells, itself included), 2 for a cell of such a spill other than
     * its anchor (its value is the cached one; the anchor computes it), else 0. The writer stores
     * an anchor as an array formula over its range with the file's dynamic-array marking, and a
     * member as a value without formula (a text as a formula string). */
    int32_t spill;
    int32_t spill_rows;
    int32_t spill_cols;
    /* The number format's code. Reading: the code of the cell's style, built-in formats (ids 0
     * to 49) as their codes; NULL for General and for a cell without a style. Writing: when not
     * NULL or empty, written as it is (a built-in code under its id, any other as a format of the
     * workbook) in place of `num_fmt`'s. */
    const char* num_fmt_code;
} kstv_xlsx_cell_ms;

/* A span of columns with the same settings. On reading, numbers are held to the sheet and the
 * format: a span starting past column XFD is dropped, `last` is at most 16383 (and `first` when
 * max is below min), widths (and the default width) 0 to 255, outline levels 0 to 7. Spans do not
 * overlap: a span starting on a column an earlier one gave is dropped, and one running into such
 * a column ends before it, so a sheet reports at most 16384 spans. */
typedef struct kstv_xlsx_col {
    int32_t first;
    int32_t last;
    double width; /* character units as stored; 0 when absent */
    int32_t hidden;
    int32_t outline_level;
    /* The format the span gives its cells (its style index, resolved as a cell's); `styled` 0
     * when it names none or the first cell format. */
    int32_t styled;
    int32_t num_fmt;
    const char* num_fmt_code;
    kstv_xlsx_style style;
} kstv_xlsx_col;

/* A row that has its own height, visibility, outline level or format. On reading, a row past 1048576 is
 * dropped, heights (and the default height) are 0 to 409.5, outline levels 0 to 7, and a sheet
 * reports at most 1048576 rows. Font sizes of the styles are 1 to 409 points (0 none); a cell's
 * style index outside the styles part reads as no style. */
typedef struct kstv_xlsx_row {
    int32_t row;
    double height; /* points; 0 when the row gives none */
    int32_t hidden;
    int32_t custom_height;
    int32_t outline_level;
    /* The format the row gives its cells (its style index where the row marks it custom),
     * resolved as a cell's; `styled` 0 for none. */
    int32_t styled;
    int32_t num_fmt;
    const char* num_fmt_code;
    kstv_xlsx_style style;
} kstv_xlsx_row;

/* A merged range, columns before rows; a single cell has last equal to first. */
typedef struct kstv_xlsx_merge {
    int32_t first_col;
    int32_t first_row;
    int32_t last_col;
    int32_t last_row;
} kstv_xlsx_merge;

/* The page setup of one sheet; what the file does not give is 0, the print area -1. */
typedef struct kstv_xlsx_pagesetup {
    int32_t orientation; /* 0 not given, 1 portrait, 2 landscape */
    int32_t scale;       /* percent, 10 to 400; 0 when absent or outside */
    int32_t paper_size;  /* paper-size code 1 to 255; 0 when absent or outside */
    double margin_left;  /* inches */
    double margin_right;
    double margin_top;
    double margin_bottom;
    double margin_header;
    double margin_footer;
    int32_t h_centered;
    int32_t v_centered;
    int32_t print_first_col; /* print area from the workbook's defined names; -1 none */
    int32_t print_first_row;
    int32_t print_last_col;
    int32_t print_last_row;
    int32_t frozen_rows; /* rows and columns held by a frozen pane of the first sheet view; 0 none */
    int32_t frozen_cols;
    int32_t fit_to_page; /* 1 when the sheet prints fitted to pages (pageSetUpPr fitToPage) */
    int32_t fit_width;   /* pages across and down as given, 0 no limit; -1 when not given */
    int32_t fit_height;
    int32_t zoom;      /* the first sheet view's zoom in percent, 10 to 400; 0 when not given */
    int32_t hide_grid; /* 1 when that view hides the gridlines */
} kstv_xlsx_pagesetup;

/* One picture anchored on a sheet. Cells are clamped to the sheet (columns 0 to 16383, rows 0 to
 * 1048575), offsets and extents to 0 or more. */
typedef struct kstv_xlsx_image {
    const uint8_t* data; /* the picture file's bytes as stored in the package */
    int32_t size;
    const char* format; /* lower-case extension of the part name ("png", "jpeg", "wmf"); "" if none */
    int32_t from_col;
    int32_t from_row;
    int32_t from_col_off; /* EMU, 914400 per inch */
    int32_t from_row_off;
    int32_t to_col; /* two-cell anchors only; 0 otherwise */
    int32_t to_row;
    int32_t to_col_off;
    int32_t to_row_off;
    int32_t width_emu; /* 0 when not given */
    int32_t height_emu;
    int32_t two_cell; /* 1 for a two-cell anchor */
} kstv_xlsx_image;

/* One conditional-format rule over a range of a sheet. kind: 0 two-colour scale, 1 data bar,
 * 2 icon set, 3 greater than `value`, 4 three-colour scale, 5 top `n`, 6 bottom `n`, 7 above
 * average, 8 below average, 9 duplicate values, 10 the comparison in `text` (">=5", "<>0"; one of
 * > >= < <= = <> != and a number). `n`: the rank of kinds 5 and 6; for icon sets 1 traffic
 * lights, 0 arrows. Colours (ARGB): low, mid and high of scales (mid unused by kind 0), the bar
 * colour of data bars in `low`. Ranges are zero-based and inclusive. */
typedef struct kstv_xlsx_cf_rule {
    int32_t sheet;
    int32_t first_row;
    int32_t first_col;
    int32_t last_row;
    int32_t last_col;
    int32_t kind;
    double value;
    int32_t n;
    const char* text; /* kind 10; NULL or "" otherwise */
    uint32_t low, mid, high;
    /* The format the highlighting kinds (3, 5 to 10) give their cells: a fill and a font colour
     * (ARGB, 0 none). Reading: from the rule's differential format; writing: both 0 give a light
     * red fill. */
    uint32_t fill;
    uint32_t font_color;
} kstv_xlsx_cf_rule;

/* ---- Reading workbooks ---------------------------------------------------------------------------
 * Per sheet, in workbook order, the styled reader calls: the sheet callback; then, when the
 * sheet's part could be read, the column, merge and row callbacks (one array each, NULL and 0
 * when empty), the page-setup callback and the cell callback once per cell. Only the cell
 * callback is required; a NULL callback skips the work that feeds it. `user` is handed back
 * unchanged. The sheet count, when asked for, is stored before the first callback. At most 4096
 * sheets are read; further `<sheet>` entries make a partial import.
 *
 * Results: 0 after the package was opened (see "partial import:" above);
 * KSTV_ERR_INVALID_ARG "null arg" without a path or the required callback;
 * KSTV_ERR_NOT_FOUND "cannot open .xlsx as zip".
 */

typedef void (*kstv_xlsx_sheet_fn)(int32_t sheet_index, const char* sheet_name, void* user);
typedef void (*kstv_xlsx_cell_fn)(int32_t row, int32_t col, int32_t type, double number, const char* text,
                                  void* user);
typedef void (*kstv_xlsx_sheet_cell_fn)(int32_t sheet_index, int32_t row, int32_t col, int32_t type, double number,
                                        const char* text, void* user);
typedef void (*kstv_xlsx_cell_ms_fn)(const kstv_xlsx_cell_ms* cell, void* user);
typedef void (*kstv_xlsx_cols_fn)(int32_t sheet_index, const kstv_xlsx_col* cols, int32_t count,
                                  double default_col_width, void* user);
typedef void (*kstv_xlsx_merges_fn)(int32_t sheet_index, const kstv_xlsx_merge* merges, int32_t count, void* user);
typedef void (*kstv_xlsx_rows_fn)(int32_t sheet_index, const kstv_xlsx_row* rows, int32_t count,
                                  double default_row_height, void* user);
typedef void (*kstv_xlsx_pagesetup_fn)(int32_t sheet_index, const kstv_xlsx_pagesetup* setup, void* user);
typedef void (*kstv_xlsx_image_fn)(int32_t sheet_index, const kstv_xlsx_image* image, void* user);
/* One rule of a sheet's <conditionalFormatting> elements, after its page setup: a range list
 * ("A1:B4 D2") gives one rule per range; rule types the spreadsheet does not draw are skipped.
 * `text` is valid during the call only. At most 65536 rules per sheet are reported. */
typedef void (*kstv_xlsx_cf_rule_fn)(const kstv_xlsx_cf_rule* rule, void* user);

/* The first worksheet's cells without styles. `text` is the type-0 text: formulas with their "=",
 * a string that itself begins with "=" behind an apostrophe ("'=A1"), so that it stays text, and
 * logical values as "TRUE" and "FALSE" (types are 0 and 1 only).
 * Also KSTV_ERR_NOT_FOUND "first worksheet not found" when that sheet's part is missing,
 * refused or empty. */
KSTV_API kstv_result kstv_fmt_import_xlsx(const char* path, kstv_xlsx_cell_fn on_cell, void* user, kstv_error* error);

/* Every worksheet's cells without styles; texts as for kstv_fmt_import_xlsx. */
KSTV_API kstv_result kstv_fmt_import_xlsx_multi(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                kstv_xlsx_sheet_cell_fn on_cell, void* user, int32_t* out_sheet_count,
                                                kstv_error* error);

/* kstv_fmt_import_xlsx_styled_v8 with sheet and cell callbacks only. */
KSTV_API kstv_result kstv_fmt_import_xlsx_styled(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                 kstv_xlsx_cell_ms_fn on_cell, void* user, int32_t* out_sheet_count,
                                                 kstv_error* error);

/* kstv_fmt_import_xlsx_styled_v8 without the page-setup callback. */
KSTV_API kstv_result kstv_fmt_import_xlsx_styled_v7(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                    kstv_xlsx_cell_ms_fn on_cell, kstv_xlsx_cols_fn on_cols,
                                                    kstv_xlsx_merges_fn on_merges, kstv_xlsx_rows_fn on_rows,
                                                    void* user, int32_t* out_sheet_count, kstv_error* error);

/* The full reader: every sheet with its cells and resolved styles, columns, merges, rows and page
 * setup (print areas included), in the order described above. */
KSTV_API kstv_result kstv_fmt_import_xlsx_styled_v8(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                    kstv_xlsx_cell_ms_fn on_cell, kstv_xlsx_cols_fn on_cols,
                                                    kstv_xlsx_merges_fn on_merges, kstv_xlsx_rows_fn on_rows,
                                                    kstv_xlsx_pagesetup_fn on_page_setup, void* user,
                                                    int32_t* out_sheet_count, kstv_error* error);

/* kstv_fmt_import_xlsx_styled_v8 that also reports conditional formats (`on_cf_rule`, optional). */
KSTV_API kstv_result kstv_fmt_import_xlsx_styled_v9(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                    kstv_xlsx_cell_ms_fn on_cell, kstv_xlsx_cols_fn on_cols,
                                                    kstv_xlsx_merges_fn on_merges, kstv_xlsx_rows_fn on_rows,
                                                    kstv_xlsx_pagesetup_fn on_page_setup,
                                                    kstv_xlsx_cf_rule_fn on_cf_rule, void* user,
                                                    int32_t* out_sheet_count, kstv_error* error);

/* The pictures of every worksheet's first drawing, in sheet order and drawing order; sheet
 * indices match those of the cell readers. Charts and shapes are not reported. A picture placed
 * twice is read (and counted against the budget) twice. Drawings are read by namespace, as by
 * kstv_fmt_import_xlsx_styled_v10, which reports pictures with the rest of a workbook. */
KSTV_API kstv_result kstv_fmt_import_xlsx_images(const char* path, kstv_xlsx_image_fn on_image, void* user,
                                                 kstv_error* error);

/* ---- Reading whole workbooks ------------------------------------------------------------------
 * kstv_fmt_import_xlsx_styled_v10 reads what the styled reader does and what a sheet holds beside
 * its cells, in one pass: the workbook's default font first, then per sheet its tab colour and
 * AutoFilter (before its cells), and after its cells its notes (the comments part), data
 * validations, hyperlinks and the objects of its first drawing (pictures with their bytes as
 * stored, charts with their part, shapes and text boxes). Elements
 * of drawings, charts and notes are found by namespace, whatever prefix the file gives them. An
 * item that cannot be read (a picture whose part is missing, a chart part that is not well-formed,
 * a note at a cell outside the sheet) is left out and named in the "partial import:" message; the
 * rest of the sheet is read. The records below also serve the writer, which reads the fields
 * marked for it.
 */

/* Workbook-wide facts, reported once before the first sheet. */
typedef struct kstv_xlsx_book {
    const char* default_font_name; /* typeface of the workbook's first font; "" when it names none */
    double default_font_size;      /* its size in points; 0 when it gives none */
    /* The theme part (xl/theme/theme1.xml) as stored, when it reads as XML; NULL and 0 otherwise.
     * Theme colours of the styles name its colours. */
    const uint8_t* theme_part;
    int32_t theme_part_size;
} kstv_xlsx_book;

/* The note of one cell. */
typedef struct kstv_xlsx_note {
    int32_t sheet;
    int32_t row;
    int32_t col;
    const char* text;   /* the note's runs joined */
    const char* author; /* "" when none */
} kstv_xlsx_note;

/* A data validation over a range. Types: 0 any value, 1 whole number, 2 decimal, 3 list, 4 date,
 * 5 time, 6 text length, 7 custom formula. Operators: 0 between, 1 not between, 2 equal, 3 not
 * equal, 4 less than, 5 less than or equal, 6 greater than, 7 greater than or equal. Formulas
 * stand as the file stores them, without "=": a number, a reference, or for a list its items in
 * double quotes separated by ",". */
typedef struct kstv_xlsx_validation {
    int32_t sheet;
    int32_t first_row;
    int32_t first_col;
    int32_t last_row;
    int32_t last_col;
    int32_t type;
    int32_t op;
    const char* formula1; /* "" when absent */
    const char* formula2;
    int32_t allow_blank;
    int32_t hide_dropdown; /* a list shows no button on its cells */
    int32_t show_input;
    int32_t show_error;
    int32_t error_style; /* 0 stop, 1 warning, 2 information */
    const char* error_title;
    const char* error;
    const char* prompt_title;
    const char* prompt;
} kstv_xlsx_validation;

/* A hyperlink over a range: an address outside the workbook, a place inside it, or both. */
typedef struct kstv_xlsx_link {
    int32_t sheet;
    int32_t first_row;
    int32_t first_col;
    int32_t last_row;
    int32_t last_col;
    const char* target;   /* the address; "" for a place in the workbook only */
    const char* location; /* a place in the workbook ("Sheet2!A1") or the address's fragment; "" none */
    const char* tooltip;  /* "" none */
} kstv_xlsx_link;

/* Where a drawing object lies: from a cell's corner with offsets in EMU (914400 per inch), to a
 * second cell (two-cell anchors) or over an extent. Cells are clamped to the sheet, offsets and
 * extents to 0 or more. */
typedef struct kstv_xlsx_anchor {
    int32_t from_col;
    int32_t from_row;
    int32_t from_col_off;
    int32_t from_row_off;
    int32_t to_col; /* two-cell anchors only */
    int32_t to_row;
    int32_t to_col_off;
    int32_t to_row_off;
    int32_t width_emu; /* 0 when not given */
    int32_t height_emu;
    int32_t two_cell; /* 1 for a two-cell anchor */
} kstv_xlsx_anchor;

/* A picture: its file's bytes as stored in the package, written back the same. */
typedef struct kstv_xlsx_picture {
    int32_t sheet;
    const uint8_t* data;
    int32_t size;
    const char* format; /* lower-case extension of its part name ("png", "jpeg", "emf"); "" when none */
    const char* name;   /* "" when none */
    kstv_xlsx_anchor anchor;
    int32_t order; /* place among the drawing's pictures and shapes, drawn lowest first */
} kstv_xlsx_picture;

/* A part a chart's own relationships name (its style, colours, embedded data), kept with it. */
typedef struct kstv_xlsx_related_part {
    const char* id;     /* the relationship's id, which the chart's text refers to */
    const char* type;   /* relationship type */
    const char* target; /* external targets: the address; else unused by the writer */
    const char* content_type;
    const uint8_t* data; /* the part's bytes; NULL with size 0 for an external target */
    int32_t size;
    int32_t external;
} kstv_xlsx_related_part;

/* A chart. Kinds: 0 column, 1 line, 2 pie, 3 bar, 4 area, 5 scatter, 6 doughnut, 7 bubble,
 * 8 radar, -1 any other (a combination of kinds included). The range is the block of cells the
 * chart reads, on its own sheet, with the categories in its first column when
 * `first_col_labels` is set; -1 in all four when the series are no such block. Reading, `part`
 * holds the chart part's bytes; writing, a given `part` is written as it is, with `related`, and
 * otherwise the chart is made from the kind, range, title and legend. */
typedef struct kstv_xlsx_chart {
    int32_t sheet;
    int32_t kind;
    int32_t first_row;
    int32_t first_col;
    int32_t last_row;
    int32_t last_col;
    int32_t first_col_labels;
    const char* title; /* "" when none */
    int32_t show_legend;
    kstv_xlsx_anchor anchor;
    const uint8_t* part;
    int32_t part_size;
    const kstv_xlsx_related_part* related;
    int32_t related_count;
} kstv_xlsx_chart;

/* A shape or text box of a drawing. */
typedef struct kstv_xlsx_shape {
    int32_t sheet;
    const char* geometry; /* preset geometry ("rect", "ellipse", "rightArrow"); "" for a free form */
    int32_t text_box;     /* 1 for a text box */
    const char* text;     /* its paragraphs joined by line feeds; "" none */
    uint32_t fill;        /* solid fill 0xFFRRGGBB; 0 none or not solid */
    uint32_t line;        /* outline colour; 0 none */
    kstv_xlsx_anchor anchor;
    int32_t order; /* as for pictures */
} kstv_xlsx_shape;

typedef void (*kstv_xlsx_book_fn)(const kstv_xlsx_book* book, void* user);
typedef void (*kstv_xlsx_note_fn)(const kstv_xlsx_note* note, void* user);
typedef void (*kstv_xlsx_validation_fn)(const kstv_xlsx_validation* validation, void* user);
typedef void (*kstv_xlsx_link_fn)(const kstv_xlsx_link* link, void* user);
typedef void (*kstv_xlsx_picture_fn)(const kstv_xlsx_picture* picture, void* user);
typedef void (*kstv_xlsx_chart_fn)(const kstv_xlsx_chart* chart, void* user);
typedef void (*kstv_xlsx_shape_fn)(const kstv_xlsx_shape* shape, void* user);
/* Content the reader found and does not read, once per sheet and kind (sheet -1 for the workbook):
 * 1 grouped shapes, 2 connectors, 3 embedded objects and controls, 4 pivot tables, 5 macros,
 * 6 linked pictures, 7 diagrams (SmartArt), 8 threaded comments, 9 AutoFilter conditions (see
 * kstv_xlsx_autofilter), 10 a tab colour that does not read. */
typedef void (*kstv_xlsx_unread_fn)(int32_t sheet_index, int32_t what, void* user);

/* The paper a sheet prints on: the file format's paper-size code (1 Letter, 5 Legal, 9 A4 ...;
 * 1 to 255). */
typedef struct kstv_xlsx_paper_ms {
    int32_t sheet;
    int32_t paper_size;
} kstv_xlsx_paper_ms;

/* Whether a sheet is hidden: state 0 visible, 1 hidden, 2 very hidden. */
typedef struct kstv_xlsx_sheet_state {
    int32_t sheet;
    int32_t state;
} kstv_xlsx_sheet_state;

/* The colour of a sheet's tab, 0xFFRRGGBB; theme and indexed colours are resolved through the
 * workbook's theme and the standard palette, as cell colours are. */
typedef struct kstv_xlsx_tab_color {
    int32_t sheet;
    uint32_t color;
} kstv_xlsx_tab_color;

/* The condition of one column of an AutoFilter. Kinds: 1 values: a row passes when its cell shows
 * one of `values` (texts as the cell shows them), or is empty and `blank` is 1; 2 comparisons:
 * `op1` with `value1`, and when `op2` is not 0 also `op2` with `value2`, joined by AND when
 * `join_and` is 1, else by OR. Operators: 1 equal, 2 not equal, 3 greater than, 4 greater than or
 * equal, 5 less than, 6 less than or equal. Texts of comparisons may hold the file's wildcards:
 * "*" any run, "?" any character, "~" before either (or itself) for the character itself. */
typedef struct kstv_xlsx_filter_column {
    int32_t col; /* the sheet's column, inside the filter's range */
    int32_t kind;
    const char* const* values; /* kind 1 */
    int32_t value_count;
    int32_t blank;
    int32_t op1; /* kind 2 */
    const char* value1;
    int32_t op2; /* 0 for a single comparison */
    const char* value2;
    int32_t join_and;
} kstv_xlsx_filter_column;

/* A sheet's AutoFilter: its range (the header row first; rows and columns inclusive) and its
 * columns' conditions, at most one per column. Reading, a column the reader cannot hold (dynamic
 * filters, top and bottom items, colour and icon filters, dates by groups, an operator it does not
 * know, a column outside the range or given twice) is left out and reported as unread kind 9, as
 * is an AutoFilter whose range does not read; a range of one row has no data rows. A sheet without
 * an AutoFilter of its own reports that of its first table whose filter has a condition that
 * reads, over the table's header and data rows; the conditions of its other tables, and of any
 * table on a sheet with its own AutoFilter, are reported as unread kind 9. */
typedef struct kstv_xlsx_autofilter {
    int32_t sheet;
    int32_t first_row;
    int32_t first_col;
    int32_t last_row;
    int32_t last_col;
    const kstv_xlsx_filter_column* columns;
    int32_t column_count;
} kstv_xlsx_autofilter;

/* A sheet's tab colour, after its page setup, when the file gives one that reads. */
typedef void (*kstv_xlsx_tab_color_fn)(const kstv_xlsx_tab_color* tab, void* user);
/* A sheet's AutoFilter, after its tab colour; texts and lists are valid during the call only. */
typedef void (*kstv_xlsx_autofilter_fn)(const kstv_xlsx_autofilter* filter, void* user);
/* A sheet the workbook hides, right after its sheet callback: state 1 hidden, 2 very hidden (only
 * a program's code shows it again). Visible sheets are not reported. */
typedef void (*kstv_xlsx_sheet_state_fn)(int32_t sheet_index, int32_t state, void* user);

/* What a sheet prints beside its cells: gridlines, row and column headings, and its headers and
 * footers in the code language of kstv_xlsx_headerfooter_ms (odd pages, or every page; even pages
 * when `different_odd_even`; the first page when `different_first`). Reading: reported after the
 * sheet's page setup when any of it is set; texts are "" when absent and valid during the call only.
 * Writing: the last entry of a sheet wins; NULL or "" texts are not written, and a header or footer
 * of kstv_xlsx_headerfooter_ms for the sheet takes the place of the odd one. */
typedef struct kstv_xlsx_sheet_print {
    int32_t sheet;
    int32_t grid_lines; /* 1 or 0 */
    int32_t headings;   /* 1 or 0 */
    int32_t different_odd_even;
    int32_t different_first;
    const char* odd_header;
    const char* odd_footer;
    const char* even_header;
    const char* even_footer;
    const char* first_header;
    const char* first_footer;
} kstv_xlsx_sheet_print;

typedef void (*kstv_xlsx_sheet_print_fn)(const kstv_xlsx_sheet_print* print, void* user);

/* A sheet's protection as its file states it (<sheetProtection>): the element's attributes, names
 * and values as read (a password as the file's hash). Reading: after the sheet's print record, at
 * most 64 attributes; writing: the last entry of a sheet wins, and an attribute whose name is not
 * letters only is not written. */
typedef struct kstv_xlsx_sheet_protection {
    int32_t sheet;
    const char* const* names;
    const char* const* values;
    int32_t count;
} kstv_xlsx_sheet_protection;

typedef void (*kstv_xlsx_sheet_protection_fn)(const kstv_xlsx_sheet_protection* protection, void* user);

/* The callbacks of kstv_fmt_import_xlsx_styled_v10; `size` is sizeof(kstv_xlsx_read_callbacks) as
 * the caller knows it (later members are taken as NULL). Only `cell` is required. */
typedef struct kstv_xlsx_read_callbacks {
    int32_t size;
    kstv_xlsx_sheet_fn sheet;
    kstv_xlsx_cell_ms_fn cell;
    kstv_xlsx_cols_fn cols;
    kstv_xlsx_merges_fn merges;
    kstv_xlsx_rows_fn rows;
    kstv_xlsx_pagesetup_fn page_setup;
    kstv_xlsx_cf_rule_fn cf_rule;
    kstv_xlsx_book_fn book;
    kstv_xlsx_note_fn note;
    kstv_xlsx_validation_fn validation;
    kstv_xlsx_link_fn link;
    kstv_xlsx_picture_fn picture;
    kstv_xlsx_chart_fn chart;
    kstv_xlsx_shape_fn shape;
    kstv_xlsx_unread_fn unread;
    kstv_xlsx_tab_color_fn tab_color;
    kstv_xlsx_autofilter_fn autofilter;
    kstv_xlsx_sheet_state_fn sheet_state;
    kstv_xlsx_sheet_print_fn sheet_print;
    kstv_xlsx_sheet_protection_fn sheet_protection;
    /* Cells that hold no value but a format of their own (a style index other than 0), which the
     * cell callback does not get: type 0, `text` and `formula` NULL, the style as for cells. */
    kstv_xlsx_cell_ms_fn blank;
} kstv_xlsx_read_callbacks;

/* The whole reader, as described above. Results as for the styled reader; KSTV_ERR_INVALID_ARG
 * "null arg" also without a callbacks record or with a `size` too small to hold `cell`. */
KSTV_API kstv_result kstv_fmt_import_xlsx_styled_v10(const char* path, const kstv_xlsx_read_callbacks* callbacks,
                                                     void* user, int32_t* out_sheet_count, kstv_error* error);

/* ---- Writing workbooks -----------------------------------------------------------------------
 * The writers take flat arrays of records and write one complete .xlsx package: the workbook,
 * one worksheet per sheet, and a styles part and a shared-strings part when the cells need them.
 * Records are read during the call only; the library keeps no pointer into them. Records whose
 * `sheet` lies outside 0 to sheet_count - 1 are ignored; ranges with a negative first row or
 * column or a last row or column before the first, widths and heights not above 0 and negative
 * columns or rows are skipped without a message.
 *
 * How a cell is written: a non-empty `formula` ("=" first or not) makes a formula cell whose cached
 * value follows `type` (a type-0 result without `text` is cached as 0). Without a formula the
 * cell is a value of its type; a type-0 cell is a shared text (a NULL `text` is an empty text). Cells at a negative row or column are not written; of two records
 * at one position the later one wins. A workbook holding any formula asks readers to recalculate
 * it when they open it. `num_fmt` and `style` choose the cell's format; an all-zero style block
 * with `num_fmt` 0 is the unformatted cell. On export `border_all` with four zero sides gives
 * four thin sides, `rotation` is clamped to -90 to 90, and colours use their low 24 bits.
 *
 * Sheet names: a NULL array, or a NULL or empty entry, names sheet i "Sheet" + (i + 1). Names are
 * made valid for spreadsheet programs, the same way on every call: the characters : \ / ? * [ ]
 * become "_", as does a leading or trailing apostrophe; a name is cut at 31 characters (UTF-16
 * units, never inside a character); a name equal to an earlier one, ignoring case, gets " (2)",
 * " (3)" ... with its base cut so that the whole fits in 31 characters. Texts are UTF-8: invalid
 * sequences are written as U+FFFD, control characters other than tab, CR and LF are dropped.
 *
 * Saves never harm the previous file: the package is built in memory, written to a fresh sibling
 * of the target and renamed over it only when every part was written.
 *
 * Results: 0, with the error record cleared; KSTV_ERR_INVALID_ARG "null arg" (nothing is touched)
 * when `path` is NULL, `sheet_count` is below 1, a count is negative, or an array is NULL while its
 * count is above 0; KSTV_ERR_IO when the target cannot be created (an unwritable folder, a folder
 * at the path), with the zip writer's own code and message left in the record; KSTV_ERR_IO
 * "failed writing xlsx parts" when a part could not be added, or "failed writing xlsx parts: "
 * and the zip writer's reason when the archive could not be finished ("rename failed: File name
 * too long"). On
 * success one info line goes to the logging library's default logger.
 */

/* One cell of the single-sheet export: kstv_xlsx_cell_ms without `sheet`. */
typedef struct kstv_xlsx_cell {
    int32_t row;
    int32_t col;
    int32_t type;
    double number;
    const char* text;
    const char* formula;
    int32_t num_fmt;
    kstv_xlsx_style style;
} kstv_xlsx_cell;

/* A range of one sheet, corners inclusive: merged ranges and print areas. */
typedef struct kstv_xlsx_range_ms {
    int32_t sheet;
    int32_t first_row;
    int32_t first_col;
    int32_t last_row;
    int32_t last_col;
} kstv_xlsx_range_ms;

/* The width of one column in characters; for one column the last entry wins. */
typedef struct kstv_xlsx_colw_ms {
    int32_t sheet;
    int32_t col;
    double width;
} kstv_xlsx_colw_ms;

/* The height of one row in points; for one row the last entry wins. */
typedef struct kstv_xlsx_rowh_ms {
    int32_t sheet;
    int32_t row;
    double height;
} kstv_xlsx_rowh_ms;

/* The page setup of one sheet; a later entry for the sheet replaces an earlier one. */
typedef struct kstv_xlsx_pagesetup_ms {
    int32_t sheet;
    int32_t orientation;         /* 1 portrait, 2 landscape; other values leave it unwritten */
    int32_t scale;               /* percent; 0 or less leaves it unwritten */
    int32_t fit_width;           /* pages across; 0 or less leaves it unwritten */
    int32_t fit_height;          /* pages down; 0 or less leaves it unwritten */
    int32_t center_horizontally; /* non-zero centres the print */
    int32_t center_vertically;
    int32_t has_margins; /* non-zero writes the six margins */
    double margin_left;  /* inches */
    double margin_right;
    double margin_top;
    double margin_bottom;
    double margin_header;
    double margin_footer;
} kstv_xlsx_pagesetup_ms;

/* Frozen rows at the top and columns at the left; a later entry for the sheet replaces an earlier
 * one, and nothing is frozen when both are 0 or less. */
typedef struct kstv_xlsx_freeze_ms {
    int32_t sheet;
    int32_t rows;
    int32_t cols;
} kstv_xlsx_freeze_ms;

/* Header and footer in the code language of spreadsheet files ("&C" centres a section, "&P" the
 * page number, "&N" the page count). Entries apply in order, text by text: a NULL text keeps what
 * an earlier entry set. Nothing is written for a sheet whose two texts are empty. */
typedef struct kstv_xlsx_headerfooter_ms {
    int32_t sheet;
    const char* header;
    const char* footer;
} kstv_xlsx_headerfooter_ms;

/* One sheet named `sheet_name` (NULL or empty: "Sheet1"), also with `count` 0. */
KSTV_API kstv_result kstv_fmt_export_xlsx(const char* path, const char* sheet_name, const kstv_xlsx_cell* cells,
                                          int32_t count, kstv_error* error);

/* `sheet_count` sheets with styled cells and nothing else. */
KSTV_API kstv_result kstv_fmt_export_xlsx_multi(const char* path, const char* const* sheet_names, int32_t sheet_count,
                                                const kstv_xlsx_cell_ms* cells, int32_t cell_count, kstv_error* error);

/* kstv_fmt_export_xlsx_styled_v3 without frozen panes, headers and footers. */
KSTV_API kstv_result kstv_fmt_export_xlsx_styled_v2(
    const char* path, const char* const* sheet_names, int32_t sheet_count, const kstv_xlsx_cell_ms* cells,
    int32_t cell_count, const kstv_xlsx_range_ms* merges, int32_t merge_count, const kstv_xlsx_colw_ms* col_widths,
    int32_t col_width_count, const kstv_xlsx_rowh_ms* row_heights, int32_t row_height_count,
    const kstv_xlsx_pagesetup_ms* page_setups, int32_t page_setup_count, const kstv_xlsx_range_ms* print_areas,
    int32_t print_area_count, kstv_error* error);

/* The full writer: cells, merged ranges, column widths, row heights, page setups, print areas
 * (written under the sheet's adjusted name; of several valid ranges for one sheet the last one),
 * frozen panes and headers and footers. */
KSTV_API kstv_result kstv_fmt_export_xlsx_styled_v3(
    const char* path, const char* const* sheet_names, int32_t sheet_count, const kstv_xlsx_cell_ms* cells,
    int32_t cell_count, const kstv_xlsx_range_ms* merges, int32_t merge_count, const kstv_xlsx_colw_ms* col_widths,
    int32_t col_width_count, const kstv_xlsx_rowh_ms* row_heights, int32_t row_height_count,
    const kstv_xlsx_pagesetup_ms* page_setups, int32_t page_setup_count, const kstv_xlsx_range_ms* print_areas,
    int32_t print_area_count, const kstv_xlsx_freeze_ms* freezes, int32_t freeze_count,
    const kstv_xlsx_headerfooter_ms* header_footers, int32_t header_footer_count, kstv_error* error);
/* kstv_fmt_export_xlsx_styled_v3 with conditional formats: one <conditionalFormatting> per rule
 * with a valid range, in list order (the first rule has priority 1); a kind-10 rule whose text is
 * no comparison is not written. */
KSTV_API kstv_result kstv_fmt_export_xlsx_styled_v4(
    const char* path, const char* const* sheet_names, int32_t sheet_count, const kstv_xlsx_cell_ms* cells,
    int32_t cell_count, const kstv_xlsx_range_ms* merges, int32_t merge_count, const kstv_xlsx_colw_ms* col_widths,
    int32_t col_width_count, const kstv_xlsx_rowh_ms* row_heights, int32_t row_height_count,
    const kstv_xlsx_pagesetup_ms* page_setups, int32_t page_setup_count, const kstv_xlsx_range_ms* print_areas,
    int32_t print_area_count, const kstv_xlsx_freeze_ms* freezes, int32_t freeze_count,
    const kstv_xlsx_headerfooter_ms* header_footers, int32_t header_footer_count, const kstv_xlsx_cf_rule* cf_rules,
    int32_t cf_rule_count, kstv_error* error);
/* ---- Names and tables of a workbook ----------------------------------------------------------
 * The workbook's defined names (xl/workbook.xml) and its tables (the table parts each worksheet
 * reaches through its relationships), read in a pass of their own and written beside the cells
 * of an export. Formulas in them are as the cells' formulas: read without the file's function
 * prefixes (_xlfn.CONCAT as CONCAT, _xlfn.ANCHORARRAY(A1) as A1#), written with them.
 */

/* One defined name. Built-in names keep their "_xlnm." (_xlnm.Print_Area, _xlnm.Print_Titles,
 * _xlnm._FilterDatabase). */
typedef struct kstv_xlsx_defined_name {
    const char* name;
    int32_t sheet;          /* the sheet the name belongs to (position in the sheet list); -1 for the workbook */
    const char* definition; /* the formula without "=" */
    int32_t hidden;         /* 1 or 0 */
} kstv_xlsx_defined_name;

/* One column of a table. */
typedef struct kstv_xlsx_table_column {
    const char* name;            /* the header text the column goes by */
    const char* totals_function; /* of the totals row: "sum", "average", "count" ...; "" none */
    const char* totals_label;    /* a text in the totals row instead; "" none */
} kstv_xlsx_table_column;

/* One table. Its range holds the header row (when it has one), the data rows and the totals row
 * (when it has one); rows and columns are zero-based and inclusive. */
typedef struct kstv_xlsx_table {
    int32_t sheet;
    const char* name; /* the name formulas use (the file's displayName) */
    int32_t first_col;
    int32_t first_row;
    int32_t last_col;
    int32_t last_row;
    int32_t header_rows; /* 1 or 0 */
    int32_t totals_rows; /* 1 or 0 */
    const kstv_xlsx_table_column* columns; /* one per column of the range, left to right */
    int32_t column_count;
    const char* style; /* the table style's name; "" none */
    int32_t show_first_column, show_last_column, show_row_stripes, show_column_stripes; /* 1 or 0 */
    int32_t autofilter; /* 1 when the table has its filter buttons */
} kstv_xlsx_table;

typedef void (*kstv_xlsx_defined_name_fn)(const kstv_xlsx_defined_name* name, void* user);
typedef void (*kstv_xlsx_table_fn)(const kstv_xlsx_table* table, void* user);

/* Every defined name in file order, then every table, sheet by sheet in workbook order; sheet
 * indices match those of the cell readers. Either callback may be NULL. A name whose localSheetId
 * names no sheet belongs to the workbook; a table whose range or columns do not read, or whose
 * column count differs from its range's width, is skipped (a "partial import:" message). At most
 * 65536 names and 4096 tables per sheet are read. Results as for the cell readers. */
KSTV_API kstv_result kstv_fmt_import_xlsx_names(const char* path, kstv_xlsx_defined_name_fn on_name,
                                                kstv_xlsx_table_fn on_table, void* user, kstv_error* error);

/* Hands names and tables to the next workbook export made on this thread (any of the
 * kstv_fmt_export_xlsx_* writers): the names go into the workbook part after the print areas (a
 * name given twice in one scope, ignoring case, is written once; a _xlnm.Print_Area of a sheet
 * that has a print area record is left out), and each table becomes a table part of its sheet.
 * The records are copied; the slot stays armed until kstv_xlsx_export_names_disarm. Names and
 * tables of sheets outside the export, names formulas cannot use and tables whose range or column
 * count is not valid are skipped. */
KSTV_API void kstv_xlsx_export_names_arm(const kstv_xlsx_defined_name* names, int32_t name_count,
                                         const kstv_xlsx_table* tables, int32_t table_count);
KSTV_API void kstv_xlsx_export_names_disarm(void);


/* A hidden row or column of the full writer. */
typedef struct kstv_xlsx_hidden_ms {
    int32_t sheet;
    int32_t axis; /* 0 a row, 1 a column */
    int32_t index;
} kstv_xlsx_hidden_ms;

/* The format a whole row (axis 0) or column (axis 1) gives its cells, written on its <row> or
 * <col> element; the last entry of a line wins. Cells of the line carry their own formats. */
typedef struct kstv_xlsx_line_style {
    int32_t sheet;
    int32_t axis;
    int32_t index;
    int32_t num_fmt;
    const char* num_fmt_code;
    kstv_xlsx_style style;
} kstv_xlsx_line_style;

/* A sheet's view: its zoom in percent (10 to 400; other values are not written) and whether it
 * hides the gridlines. The last entry of a sheet wins. */
typedef struct kstv_xlsx_sheet_view {
    int32_t sheet;
    int32_t zoom;
    int32_t hide_grid;
} kstv_xlsx_sheet_view;

/* A sheet printed fitted to pages: `fit_to_page` non-zero marks it; pages across and down are
 * written when 0 or more (0: no limit). The last entry of a sheet wins over the page setup's
 * fit fields. */
typedef struct kstv_xlsx_fit_ms {
    int32_t sheet;
    int32_t fit_to_page;
    int32_t fit_width;
    int32_t fit_height;
} kstv_xlsx_fit_ms;

/* What kstv_fmt_export_xlsx_styled_v5 writes beside the cells and sheet settings; `size` is
 * sizeof(kstv_xlsx_export_extras) as the caller knows it (later members count as absent). Lists
 * follow the rules of the writers above (a record of a sheet outside the workbook is ignored).
 * Notes go to each sheet's comments part with the drawing that shows them; links to its
 * hyperlinks (an address through the sheet's relationships); charts, then pictures and shapes
 * by their order, to its drawing. Pictures keep their bytes; a chart with its own part keeps that
 * part byte for byte. */
typedef struct kstv_xlsx_export_extras {
    int32_t size;
    const char* default_font_name; /* the workbook's first font; NULL or "" Calibri */
    double default_font_size;      /* points; 0 or less 11 */
    const kstv_xlsx_hidden_ms* hidden;
    int32_t hidden_count;
    const kstv_xlsx_note* notes;
    int32_t note_count;
    const kstv_xlsx_validation* validations;
    int32_t validation_count;
    const kstv_xlsx_link* links;
    int32_t link_count;
    const kstv_xlsx_picture* pictures;
    int32_t picture_count;
    const kstv_xlsx_chart* charts;
    int32_t chart_count;
    const kstv_xlsx_shape* shapes;
    int32_t shape_count;
    /* Tab colours (0 none; the last entry of a sheet wins) and AutoFilters (the last valid one of
     * a sheet wins). A filter is written with the hidden _xlnm._FilterDatabase name over its range,
     * which replaces any such name of the sheet among the armed names; one that overlaps a table of
     * its sheet (the first in the armed list) gives its conditions to the table's own filter, which
     * covers the table's header and data rows, and is not written itself. A condition of a column
     * outside the range (or the table), a column given twice or kind 1 with nothing to pass is not
     * written. Rows the filter hides are the caller's hidden rows. */
    const kstv_xlsx_tab_color* tab_colors;
    int32_t tab_color_count;
    const kstv_xlsx_autofilter* autofilters;
    int32_t autofilter_count;
    /* Sheets the workbook hides: states as the reader reports them (1 hidden, 2 very hidden; the
     * last entry of a sheet wins, 0 shows it). Other programs open on the first sheet left
     * visible; when every sheet would be hidden, the first is written visible. */
    const kstv_xlsx_sheet_state* sheet_states;
    int32_t sheet_state_count;
    /* Paper sizes (the last valid entry of a sheet wins; codes outside 1 to 255 are skipped). */
    const kstv_xlsx_paper_ms* papers;
    int32_t paper_count;
    /* Print options, headers and footers (kstv_xlsx_sheet_print). */
    const kstv_xlsx_sheet_print* prints;
    int32_t print_count;
    /* Protections as files state them (kstv_xlsx_sheet_protection). */
    const kstv_xlsx_sheet_protection* protections;
    int32_t protection_count;
    /* Formats of whole rows and columns (kstv_xlsx_line_style), sheet views and page fits. */
    const kstv_xlsx_line_style* line_styles;
    int32_t line_style_count;
    const kstv_xlsx_sheet_view* views;
    int32_t view_count;
    const kstv_xlsx_fit_ms* fits;
    int32_t fit_count;
    /* The workbook's theme part, written as it is when not empty (a theme a workbook file had,
     * whose colours the styles' theme colours name). */
    const uint8_t* theme_part;
    int32_t theme_part_size;
} kstv_xlsx_export_extras;

/* kstv_fmt_export_xlsx_styled_v4 with the extras (NULL for none). Also KSTV_ERR_INVALID_ARG
 * "null arg" for an extras list that is NULL with a count above 0 or has a negative count. */
KSTV_API kstv_result kstv_fmt_export_xlsx_styled_v5(
    const char* path, const char* const* sheet_names, int32_t sheet_count, const kstv_xlsx_cell_ms* cells,
    int32_t cell_count, const kstv_xlsx_range_ms* merges, int32_t merge_count, const kstv_xlsx_colw_ms* col_widths,
    int32_t col_width_count, const kstv_xlsx_rowh_ms* row_heights, int32_t row_height_count,
    const kstv_xlsx_pagesetup_ms* page_setups, int32_t page_setup_count, const kstv_xlsx_range_ms* print_areas,
    int32_t print_area_count, const kstv_xlsx_freeze_ms* freezes, int32_t freeze_count,
    const kstv_xlsx_headerfooter_ms* header_footers, int32_t header_footer_count, const kstv_xlsx_cf_rule* cf_rules,
    int32_t cf_rule_count, const kstv_xlsx_export_extras* extras, kstv_error* error);
/* ---- Text documents (.docx) ---------------------------------------------------------------------
 * A package is read into a new document tree of kstv_format (kstv_format.h), and a tree is written
 * back as a package. Codes and units are those of the tree: paragraph styles 0 normal, 1 title,
 * 2 to 7 heading levels 1 to 6, 8 quote, 9 list paragraph; colours as read 0xFF000000 plus the
 * 0xRRGGBB value (so explicit black is 0xFF000000), 0 none; sizes in half-points; indents and
 * spacing in twentieths of a point, line spacing in 240ths of a line; pictures in pixels at 9525
 * EMU per pixel. List kinds: 0 none, 1 bulleted, 2 numbered, counted by the tree's paragraph
 * index (image blocks take no paragraph index).
 *
 * Run texts keep their spaces; a tab stays a tab character in its place and a line break becomes
 * a line feed, and the writer turns both back into tab and break elements. Text inside insertions,
 * content controls, smart tags, custom XML and simple fields is read; deleted and moved-away text
 * is not. A table is kept to 1,000,000 cells (rows times columns): further rows are dropped with
 * a warning and a "partial import:" message. Pictures keep their bytes as stored (PNG, JPEG ...);
 * the writer names each picture part by the type its bytes show.
 */

/* Called once per list paragraph, right after the paragraph is added to the tree and before its
 * runs are: the paragraph index and the kind (2 numbered, 1 for any other list). */
typedef void (*kstv_docx_list_fn)(int32_t paragraph, int32_t list_kind, void* user);

/* The default header and footer of the document's last section, built for one callback. */
typedef struct kstv_docx_section_info {
    const char* header_text; /* the header part's paragraphs joined by line feeds; NULL: no header */
    const char* footer_text; /* likewise; NULL: no footer */
    int32_t has_page_field;  /* 1 when either part holds a PAGE field */
} kstv_docx_section_info;

/* Called at most once, after the body was read, when a header or a footer part was found. */
typedef void (*kstv_docx_section_fn)(const kstv_docx_section_info* info, void* user);

/* kstv_ooxml_import_docx_v2 without callbacks. */
KSTV_API kstv_result kstv_ooxml_import_docx(const char* path, kstv_doctree** out, kstv_error* error);

/* Reads the package at `path` into a new tree stored in *out, which the caller destroys with
 * kstv_doctree_destroy. The numbering part is read only when `on_list` is given, the header and
 * footer only when `on_section` is. Results: 0 (see "partial import:" above);
 * KSTV_ERR_INVALID_ARG "null arg"; KSTV_ERR_NOT_FOUND "cannot open .docx as zip",
 * "word/document.xml not found"; KSTV_ERR_IO "word/document.xml too large",
 * "read document.xml failed", or the XML parser's description of a part that is not well-formed;
 * KSTV_ERR_CREATE_FAILED "document.xml allocation failed", "doctree create". On failure *out is not
 * written and no tree is left behind. */
KSTV_API kstv_result kstv_ooxml_import_docx_v2(const char* path, kstv_doctree** out, kstv_docx_list_fn on_list,
                                               kstv_docx_section_fn on_section, void* user, kstv_error* error);

/* kstv_ooxml_import_docx_v2 with flags: KSTV_DOCX_IMPORT_REVISIONS also reads deleted and
 * moved-away text, as runs marked deleted (kstv_doctree_run_revision); without it that text is
 * left out, as it is not part of the text as it reads now. */
#define KSTV_DOCX_IMPORT_REVISIONS 0x1u
KSTV_API kstv_result kstv_ooxml_import_docx_v3(const char* path, kstv_doctree** out, kstv_docx_list_fn on_list,
                                               kstv_docx_section_fn on_section, void* user, uint32_t flags,
                                               kstv_error* error);

/* Fills the caller's buffers with the texts of docProps/core.xml: title, creator, subject,
 * keywords, category, content status, created, modified (timestamps as stored). A buffer that is
 * NULL or has a capacity of 0 or less is skipped; every other one is emptied first and receives
 * at most capacity - 1 bytes, cut at a character boundary, and a zero byte. A package without the
 * part is a success with empty buffers. Results: 0; KSTV_ERR_INVALID_ARG "null path";
 * KSTV_ERR_NOT_FOUND "cannot open .docx as zip"; KSTV_ERR_IO "docProps/core.xml too large",
 * "read core.xml failed", "core.xml parse failed"; KSTV_ERR_CREATE_FAILED "core.xml allocation failed". */
KSTV_API kstv_result kstv_ooxml_read_core_props(const char* path, char* title, int32_t title_cap, char* creator,
                                                int32_t creator_cap, char* subject, int32_t subject_cap,
                                                char* keywords, int32_t keywords_cap, char* category,
                                                int32_t category_cap, char* content_status,
                                                int32_t content_status_cap, char* created, int32_t created_cap,
                                                char* modified, int32_t modified_cap, kstv_error* error);

/* Header, footer and page number of an export; NULL means none of them. */
typedef struct kstv_docx_export_options {
    const char* header_text; /* NULL or "" for none; line feeds separate paragraphs */
    const char* footer_text; /* likewise */
    int32_t page_numbers;    /* nonzero: a PAGE field, in the footer (in the header under preset 1) */
} kstv_docx_export_options;

/* Document properties of an export; each NULL text is absent. The record's presence alone writes
 * the two property parts. Timestamps absent or empty become the current time in UTC. */
typedef struct kstv_docx_core_props {
    const char* title;
    const char* creator;
    const char* subject;
    const char* keywords;
    const char* category;
    const char* content_status;
    const char* created;  /* written as given, e.g. "2026-01-31T09:05:00Z" */
    const char* modified;
} kstv_docx_core_props;

/* kstv_ooxml_export_docx_v4 with no lists, options, properties or styles. */
KSTV_API kstv_result kstv_ooxml_export_docx(const kstv_doctree* tree, const char* path, kstv_error* error);

/* kstv_ooxml_export_docx_v4 without properties and styles. */
KSTV_API kstv_result kstv_ooxml_export_docx_v2(const kstv_doctree* tree, const char* path, const int32_t* list_kinds,
                                               int32_t list_kind_count, const kstv_docx_export_options* options,
                                               kstv_error* error);

/* kstv_ooxml_export_docx_v4 without styles. */
KSTV_API kstv_result kstv_ooxml_export_docx_v3(const kstv_doctree* tree, const char* path, const int32_t* list_kinds,
                                               int32_t list_kind_count, const kstv_docx_export_options* options,
                                               const kstv_docx_core_props* props, kstv_error* error);

/* Writes the tree as a .docx package at `path`. `list_kinds` holds one kind per paragraph index
 * (used when non-NULL and the count is above 0; later paragraphs have none). `style_preset` 0
 * writes no styles part; any other value writes the fixed manuscript styles (Times New Roman
 * 12 pt, double spacing), and 1 also moves the page number into the header, right-aligned. The
 * package is built beside the target and replaces it only when complete: after a failure the
 * previous file is untouched. Results: 0; KSTV_ERR_INVALID_ARG "null arg"; KSTV_ERR_IO with the
 * zip writer's message when the archive cannot be created, or "failed writing docx parts". */
KSTV_API kstv_result kstv_ooxml_export_docx_v4(const kstv_doctree* tree, const char* path, const int32_t* list_kinds,
                                               int32_t list_kind_count, const kstv_docx_export_options* options,
                                               const kstv_docx_core_props* props, int32_t style_preset,
                                               kstv_error* error);
/* ---- Presentations ------------------------------------------------------------------------------ */
#include "kstv_fmt_pptx.h"

#endif /* KSTV_FMT_OOXML_H */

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

#define KSTV_FMT_OOXML_ABI_VERSION 13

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
 * without a style; the font fields stay 0 for the workbook's default font. */
typedef struct kstv_xlsx_style {
    const char* font_name; /* typeface; NULL for the default or a font without a name */
    double font_size;      /* points; 0 for the default, and for exactly 11 as read */
    int32_t bold;          /* 1 or 0 */
    int32_t italic;        /* 1 or 0 */
    uint32_t font_color;   /* 0 none */
    uint32_t fill_color;   /* foreground of a solid fill; 0 none */
    int32_t h_align;       /* 0 general, 1 left, 2 center, 3 right */
    int32_t border_all;    /* reader: 1 when all four sides below have a style */
    int32_t underline;     /* 1 or 0 */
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
} kstv_xlsx_style;

/* One cell of a sheet. `type` 1: the value is `number` (numbers, and dates read as serials);
 * type 0: the value is text. The reader fills exactly one of `text` and `formula` for type 0:
 * `formula` ("=" first) only for a cell the file stores as a formula, whose cached result is not
 * passed on; `text` for every other value (strings, also those beginning with "=", "TRUE" and
 * "FALSE" for booleans, error texts such as "#DIV/0!", dates that could not be read). */
typedef struct kstv_xlsx_cell_ms {
    int32_t sheet; /* position in the workbook's sheet list */
    int32_t row;
    int32_t col;
    int32_t type;
    double number;       /* the value for type 1, else 0 */
    const char* text;    /* see above; NULL otherwise */
    const char* formula; /* see above; NULL otherwise */
    int32_t num_fmt;     /* number-format kind of the cell's style */
    kstv_xlsx_style style;
} kstv_xlsx_cell_ms;

/* A span of columns with the same settings. */
typedef struct kstv_xlsx_col {
    int32_t first;
    int32_t last;
    double width; /* character units as stored; 0 when absent */
    int32_t hidden;
    int32_t outline_level;
} kstv_xlsx_col;

/* A row that has its own height, visibility or outline level. */
typedef struct kstv_xlsx_row {
    int32_t row;
    double height; /* points; 0 when the row gives none */
    int32_t hidden;
    int32_t custom_height;
    int32_t outline_level;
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

/* The first worksheet's cells without styles. `text` is the type-0 text: formulas with their "=",
 * and a string that itself begins with "=" behind an apostrophe ("'=A1"), so that it stays text.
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

/* The pictures of every worksheet's first drawing, in sheet order and drawing order; sheet
 * indices match those of the cell readers. Charts and shapes are not reported. A picture placed
 * twice is read (and counted against the budget) twice. */
KSTV_API kstv_result kstv_fmt_import_xlsx_images(const char* path, kstv_xlsx_image_fn on_image, void* user,
                                                 kstv_error* error);

/* ---- Presentations ------------------------------------------------------------------------------ */
#include "kstv_fmt_pptx.h"

#endif /* KSTV_FMT_OOXML_H */

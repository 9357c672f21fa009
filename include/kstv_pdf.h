/*
 * kstv_pdf.h: writing PDF files page by page, and reading the text of existing PDF files.
 *
 * This library does not use kstv_result or kstv_error: its calls return nothing, a handle, or
 * 1 for success and 0 for failure. A writer may be used from any thread, one thread at a time.
 * The faces text is drawn with are opened once per process and shared by every writer (behind a
 * lock); the text extractor takes no lock.
 */
#ifndef KSTV_PDF_H
#define KSTV_PDF_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

/* ---- The writer -----------------------------------------------------------------------------
 * A writer makes one PDF 1.7 file with a classic cross-reference table and Flate-compressed
 * streams. Every caller follows one sequence: create; optionally set_info; for each page
 * begin_page, drawing calls, end_page; finish; destroy. A writer made with kstv_pdf_create keeps
 * the file in memory, and finish hands it over (ask for the size, then the bytes). One made with
 * kstv_pdf_create_file writes each page into the file as the page ends, so that only the open
 * page stays in memory; finish writes the end of the file and puts it in place of the target.
 *
 * Coordinates and lengths are points (1/72 inch) with the origin at the page's top-left corner
 * and y growing downwards. Colours of the older calls are 0xRRGGBB (the top byte is ignored);
 * the calls that name an `argb` colour take 0xAARRGGBB and honour its alpha (0xFF opaque).
 * Text is UTF-8 and is drawn with the faces the screen uses: a family (or the interface face)
 * found through the installed fonts, each character the face lacks from the installed face that
 * has it, and the missing-glyph box of the face for a character no face has. Every face is
 * embedded as a subset with the widths it was measured with and a map back to the text, so the
 * text prints and extracts as it was given. The same picture drawn again is stored once.
 * Drawing calls do nothing without an open page, with a null handle or with the invalid
 * arguments each comment names.
 */

typedef struct kstv_pdf kstv_pdf; /* opaque; a plain pointer owned by the caller */

/* kstv_pdf_text_flags: bits of the `flags` argument of the text calls; others are ignored. */
#define KSTV_PDF_TEXT_BOLD          1
#define KSTV_PDF_TEXT_ITALIC        2
#define KSTV_PDF_TEXT_UNDERLINE     4
#define KSTV_PDF_TEXT_STRIKETHROUGH 8
/* The four standard Helvetica faces (not embedded, WinAnsi widths) for a text whose every
 * character has a WinAnsi byte; any other text is drawn as without this flag. */
#define KSTV_PDF_TEXT_STANDARD      16

/* A new writer for pages of width x height points that keeps the file in memory, with no page
 * yet. NULL when either size is not greater than 0 (NaN included) or memory is short. Free it
 * with kstv_pdf_destroy. */
KSTV_API kstv_pdf* kstv_pdf_create(double width, double height);

/* A new writer that writes the file at `path` (UTF-8) as it goes, through a temporary file in
 * the same folder that replaces `path` at finish; destroying the writer before a successful
 * finish removes the temporary file and leaves `path` as it was. NULL for a null path, a size
 * not greater than 0, or a temporary file that cannot be made (missing folder, no permission). */
KSTV_API kstv_pdf* kstv_pdf_create_file(const char* path, double width, double height);

/* Frees the writer and everything it holds, the finished bytes included. NULL is ignored. */
KSTV_API void kstv_pdf_destroy(kstv_pdf* pdf);

/* Closes the open page, if any (kept even when empty), and opens a new empty one of the size
 * given at creation. */
KSTV_API void kstv_pdf_begin_page(kstv_pdf* pdf);

/* The same with a page of its own size (a landscape section); a size not greater than 0 takes
 * the size given at creation. */
KSTV_API void kstv_pdf_begin_page_size(kstv_pdf* pdf, double width, double height);

/* Closes the open page, if any; a file writer writes it out. */
KSTV_API void kstv_pdf_end_page(kstv_pdf* pdf);

/* Stores the document title and producer (UTF-8; NULL counts as empty). An empty value is left
 * out of the file; with both empty the file has no information dictionary. */
KSTV_API void kstv_pdf_set_info(kstv_pdf* pdf, const char* title, const char* producer);

/* Finishes the file (closing the open page; a document without pages gets one blank page).
 * Memory writer: unless nothing changed since the last finish, the file is completed again; with
 * destination NULL, *length receives the file size; otherwise min(size, *length) bytes are
 * copied to destination and *length receives that count: a short buffer gets a prefix and the
 * call still returns 1, so ask twice. The bytes stay owned by the writer. The writer stays
 * usable: later pages are added after the earlier ones and the next finish completes it all.
 * File writer: the end of the file is written and the file replaces its target; destination is
 * not used and *length receives the file's size. Later calls change nothing.
 * A size of 0 means the file could not be made (memory, a failed write). Returns 0 only for a
 * null handle or length pointer. */
KSTV_API int kstv_pdf_finish(kstv_pdf* pdf, void* destination, size_t* length);

/* ---- Text and measuring --------------------------------------------------------------------- */

/* Draws one line of text in the interface face: x is the left end of the baseline, y the top of
 * the line box (the baseline lies the face's ascent lower; 0.718 x size in the standard faces).
 * Flags choose the style (bold, italic) and add an underline or a strike bar. Nothing for a
 * null or empty text or size <= 0. */
KSTV_API void kstv_pdf_text(kstv_pdf* pdf, double x, double y, double size, int flags,
                            uint32_t rgb, const char* text);

/* The width in points of `text` as kstv_pdf_text draws it. 0 for a null text or size <= 0;
 * needs no writer. */
KSTV_API double kstv_pdf_text_width(double size, int flags, const char* text);

/* Draws `length` bytes of `text` (a negative length: to its NUL) in the face the screen uses for
 * `family` in the style the flags give (NULL or "": the interface face; a family that is not
 * installed also takes the interface face). x is the left end and `baseline` the baseline.
 * Underline and strike bars follow the face's own metrics. Nothing for a null or empty text, a
 * size <= 0 or a colour whose alpha is 0. */
KSTV_API void kstv_pdf_draw_text(kstv_pdf* pdf, double x, double baseline, double size, int flags,
                                 uint32_t argb, const char* family, const char* text,
                                 int32_t length);

/* The advance in points of the text as kstv_pdf_draw_text draws it; needs no writer. */
KSTV_API double kstv_pdf_measure_text(double size, int flags, const char* family, const char* text,
                                      int32_t length);

/* The ascent and descent (both positive, points) of the face kstv_pdf_draw_text uses for the
 * family and style; either pointer may be NULL. 0 when no face can be had. */
KSTV_API void kstv_pdf_font_metrics(double size, int flags, const char* family, double* ascent,
                                    double* descent);

/* ---- Shapes and paths ----------------------------------------------------------------------- */

/* Strokes a segment; a width <= 0 draws width 1. */
KSTV_API void kstv_pdf_line(kstv_pdf* pdf, double x1, double y1, double x2, double y2,
                            double width, uint32_t rgb);

/* Fills and/or strokes the rectangle whose top-left corner is (x, y). A stroke width <= 0 draws
 * 0.5. Nothing when width or height is not greater than 0. */
KSTV_API void kstv_pdf_rect(kstv_pdf* pdf, double x, double y, double width, double height,
                            int fill, uint32_t fill_rgb, int stroke, uint32_t stroke_rgb,
                            double stroke_width);

/* Fills the closed polygon of `count` points (nonzero winding). Nothing for null arrays, fewer
 * than 3 points or a coordinate that is not finite. */
KSTV_API void kstv_pdf_polygon_fill(kstv_pdf* pdf, const double* xs, const double* ys,
                                    int count, uint32_t rgb);

/* Strokes the polyline of `count` points, closed when `closed` is not 0. A width that is not a
 * positive finite number draws 1. Nothing for null arrays, fewer than 2 points or a coordinate
 * that is not finite. */
KSTV_API void kstv_pdf_polygon_stroke(kstv_pdf* pdf, const double* xs, const double* ys,
                                      int count, double width, uint32_t rgb, int closed);

/* Path verbs: a move and a line take one point, a cubic Bezier three (two controls and the end),
 * a close none. */
#define KSTV_PDF_PATH_MOVE  0
#define KSTV_PDF_PATH_LINE  1
#define KSTV_PDF_PATH_CUBIC 2
#define KSTV_PDF_PATH_CLOSE 3

/* Fills the path of `verb_count` verbs over `point_count` points (x, y pairs), by the nonzero
 * winding rule or, when even_odd is not 0, the even-odd rule. Nothing when the verbs do not
 * start with a move, ask for more points than given, or a coordinate is not finite. */
KSTV_API void kstv_pdf_fill_path(kstv_pdf* pdf, const uint8_t* verbs, int32_t verb_count,
                                 const double* points, int32_t point_count, uint32_t argb,
                                 int even_odd);

/* Strokes the path (as kstv_pdf_fill_path reads it) with `width` points, or the thinnest line
 * the device draws when width is not a positive finite number. cap: 1 round, 2 square, else
 * butt; join: 1 round, 2 bevel, else miter (limit 4). */
KSTV_API void kstv_pdf_stroke_path(kstv_pdf* pdf, const uint8_t* verbs, int32_t verb_count,
                                   const double* points, int32_t point_count, uint32_t argb,
                                   double width, int cap, int join);

/* ---- Graphics state ---------------------------------------------------------------------------
 * Each drawing call saves and restores the state around what it draws, so no call depends on an
 * earlier one; these calls are the exception: a clip or a transform holds for every later call
 * until the kstv_pdf_restore that matches the kstv_pdf_save before it, or the end of the page. */

KSTV_API void kstv_pdf_save(kstv_pdf* pdf);
/* Undoes the state to the last unmatched kstv_pdf_save; nothing when there is none. */
KSTV_API void kstv_pdf_restore(kstv_pdf* pdf);

/* Applies m (x' = m[0] x + m[2] y + m[4], y' = m[1] x + m[3] y + m[5], in page coordinates)
 * before the current transform. Nothing for a null matrix or one with a value that is not
 * finite or without an inverse. */
KSTV_API void kstv_pdf_transform(kstv_pdf* pdf, const double* m);

/* Narrows the clip to the inside of the path (as kstv_pdf_fill_path reads it). */
KSTV_API void kstv_pdf_clip_path(kstv_pdf* pdf, const uint8_t* verbs, int32_t verb_count,
                                 const double* points, int32_t point_count, int even_odd);

/* ---- Images ----------------------------------------------------------------------------------- */

/* Places an image of pixel_width x pixel_height pixels 0xAARRGGBB (straight alpha, rows top to
 * bottom, no padding) scaled into the box at (x, y); a negative width or height mirrors it. The
 * pixels are Flate compressed into the file; a soft mask carries the alpha when some alpha is
 * not 255. Nothing for null pixels, a size of 0, or an image too large for memory. */
KSTV_API void kstv_pdf_image(kstv_pdf* pdf, double x, double y, double width, double height,
                             const uint32_t* pixels, int pixel_width, int pixel_height);

/* The same with rows `row_bytes` apart (0: pixel_width x 4), for a block of a larger image. */
KSTV_API void kstv_pdf_image_v2(kstv_pdf* pdf, double x, double y, double width, double height,
                                const uint32_t* pixels, int pixel_width, int pixel_height,
                                int row_bytes);

/* Places the JPEG file of `length` bytes unchanged (a DCTDecode image) into the box at (x, y).
 * Returns 1 when placed; 0, drawing nothing, for a null handle or data, no open page, a size of
 * 0, or a file PDF readers cannot decode as it is: not a JPEG, a header cut short, lossless,
 * arithmetic or 12-bit coding, or more than 2^28 pixels. */
KSTV_API int kstv_pdf_image_jpeg(kstv_pdf* pdf, double x, double y, double width, double height,
                                 const void* data, size_t length);

/* Whether kstv_pdf_image_jpeg places this file (1) or refuses it (0); with 1, *width and *height
 * (either may be NULL) receive its size in pixels. Needs no writer. */
KSTV_API int kstv_pdf_jpeg_size(const void* data, size_t length, int* width, int* height);

/* ---- Text extraction ------------------------------------------------------------------------
 * Reads the text of a PDF file as UTF-8, page by page in file order, one line break per page.
 * It is a tolerant scanner meant for files the user did not make: damaged structures give
 * partial or empty text, never an error, and the work and memory of one call are bounded.
 * Text that looks like garbage (mostly punctuation, e.g. from encrypted files) comes out empty.
 */

/* path: UTF-8 file path. buf: output buffer or NULL. *len: its capacity on entry.
 * Returns 0 for a null path or len, or a file that cannot be opened or read (*len unchanged).
 * Otherwise returns 1 and sets *len to the text length plus one; when buf is not NULL and the
 * capacity is at least 1 the text, cut to capacity - 1 bytes (possibly inside a character),
 * is copied followed by a zero byte. A file not starting with "%PDF" gives the empty text. */
KSTV_API int kstv_pdf_extract_text_file(const char* path, char* buf, size_t* len);

#endif /* KSTV_PDF_H */

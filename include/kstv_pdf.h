/*
 * kstv_pdf.h: writing PDF files page by page, and reading the text of existing PDF files.
 *
 * This library does not use kstv_result or kstv_error: its calls return nothing, a handle, or
 * 1 for success and 0 for failure. It keeps no global state: a writer may be used from any
 * thread, one thread at a time, and the text extractor takes no lock.
 */
#ifndef KSTV_PDF_H
#define KSTV_PDF_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

/* ---- The writer -----------------------------------------------------------------------------
 * A writer makes one PDF 1.7 file (classic cross-reference table, nothing compressed, no
 * embedded font) whose pages all have the size given at creation. Every caller follows one
 * sequence: create; optionally set_info; for each page begin_page, drawing calls, end_page;
 * finish with a null destination to learn the size, again into a buffer of that size; destroy.
 * The caller writes the bytes to disk itself.
 *
 * Coordinates and lengths are points (1/72 inch) with the origin at the page's top-left corner
 * and y growing downwards. Colours are 0xRRGGBB (the top byte is ignored). Text is UTF-8 and is
 * drawn in the four standard Helvetica faces, converted to WinAnsi (one byte per character,
 * "?" for characters outside it). Drawing calls do nothing without an open page, with a null
 * handle or with the invalid arguments each comment names.
 */

typedef struct kstv_pdf kstv_pdf; /* opaque; a plain pointer owned by the caller */

/* kstv_pdf_text_flags: bits of the `flags` argument of the text calls; others are ignored. */
#define KSTV_PDF_TEXT_BOLD          1
#define KSTV_PDF_TEXT_ITALIC        2
#define KSTV_PDF_TEXT_UNDERLINE     4
#define KSTV_PDF_TEXT_STRIKETHROUGH 8

/* A new writer for pages of width x height points, with no page yet. NULL when either size is
 * not greater than 0 (NaN included) or memory is short. Free it with kstv_pdf_destroy. */
KSTV_API kstv_pdf* kstv_pdf_create(double width, double height);

/* Frees the writer and everything it holds, the finished bytes included. NULL is ignored. */
KSTV_API void kstv_pdf_destroy(kstv_pdf* pdf);

/* Closes the open page, if any (kept even when empty), and opens a new empty one. */
KSTV_API void kstv_pdf_begin_page(kstv_pdf* pdf);

/* Closes the open page, if any. */
KSTV_API void kstv_pdf_end_page(kstv_pdf* pdf);

/* Stores the document title and producer (UTF-8; NULL counts as empty). An empty value is left
 * out of the file; with both empty the file has no information dictionary. */
KSTV_API void kstv_pdf_set_info(kstv_pdf* pdf, const char* title, const char* producer);

/* Assembles the file (closing the open page) unless nothing changed since the last finish.
 * With destination NULL, *length receives the file size. Otherwise min(size, *length) bytes are
 * copied to destination and *length receives that count: a short buffer gets a prefix and the
 * call still returns 1, so ask twice. The bytes stay owned by the writer. A size of 0 means
 * assembly failed (memory). Returns 0 only for a null handle or length pointer. A writer stays
 * usable: later pages are added after the earlier ones and the next finish assembles it all. */
KSTV_API int kstv_pdf_finish(kstv_pdf* pdf, void* destination, size_t* length);

/* ---- Drawing and measuring ------------------------------------------------------------------ */

/* Draws one line of text: x is the left end of the baseline, y the top of the line box (the
 * baseline lies 0.718 x size lower). Flags choose the face (bold, italic) and add an underline
 * or a strike bar at least 0.4 points thick. Nothing for a null or empty text or size <= 0. */
KSTV_API void kstv_pdf_text(kstv_pdf* pdf, double x, double y, double size, int flags,
                            uint32_t rgb, const char* text);

/* The width in points of `text` as kstv_pdf_text draws it, from the built-in Helvetica and
 * Helvetica-Bold widths (only the bold bit matters). 0 for a null text or size <= 0. */
KSTV_API double kstv_pdf_text_width(double size, int flags, const char* text);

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

/* Places an image of pixel_width x pixel_height pixels 0xAARRGGBB (rows top to bottom, no
 * padding) scaled into the box at (x, y). The pixels are copied; a soft mask is written when
 * some alpha is not 255. Nothing for null pixels, a size not greater than 0, or an image too
 * large for memory. */
KSTV_API void kstv_pdf_image(kstv_pdf* pdf, double x, double y, double width, double height,
                             const uint32_t* pixels, int pixel_width, int pixel_height);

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

/*
 * kstv_format.h: the document tree, the exchange model of word-processing content.
 *
 * A tree is an ordered sequence of blocks (paragraphs, tables, images). Paragraphs hold runs of
 * equally formatted UTF-8 text; tables hold rows x cols cells, each a list of paragraphs (not
 * reachable through the paragraph and run functions); images hold their encoded bytes (PNG,
 * JPEG ... exactly as stored in the package) and a size in pixels. Every add call appends one
 * block, so block order is call order, and the n-th paragraph, table or image block refers to
 * paragraph, table or image n. Content is only appended or changed in place.
 *
 * The library stores values as given and never interprets them; their meaning is a convention
 * between producers and consumers:
 *   style     0 normal, 1 title, 2..7 heading 1..6, 8 quote, 9 list paragraph
 *   align     0 not set, 1 left, 2 centred, 3 right, 4 justified
 *   indents and spacing before and after in twentieths of a point (a negative first-line indent
 *             is a hanging indent); line spacing in 240ths of a line (240 is single)
 *   sizes     in half-points, 0 not set; image sizes in pixels at 96 per inch
 *   colours   a 32-bit value stored unchanged (the .docx reader passes ARGB with alpha 0xFF, the
 *             word processor 0xRRGGBB); 0 is automatic colour or no highlight
 *
 * Texts and bytes come back without a terminating zero: when buffer is not NULL and *io_len is
 * at least the full length the bytes are copied, *io_len always receives the full length, and
 * the result is KSTV_OK whether or not they fitted. A failed call changes nothing (and leaves
 * *io_len as it was).
 *
 * Handles are checked against a process-wide table on every call; a handle value is never
 * handed out twice in the process, so a destroyed handle stays unknown for good and answers like
 * an empty tree: counts 0, kinds 0, indices -1, code KSTV_ERR_NOT_FOUND. Numbering starts at 0.
 * One tree must be used by one thread at a time; different trees may be used concurrently.
 */
#ifndef KSTV_FORMAT_H
#define KSTV_FORMAT_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

#define KSTV_FORMAT_ABI_VERSION 6

typedef struct kstv_doctree kstv_doctree; /* opaque handle */

/* Block kinds. */
typedef int32_t kstv_doctree_block_type;
#define KSTV_DOCTREE_BLOCK_PARAGRAPH 0
#define KSTV_DOCTREE_BLOCK_TABLE     1
#define KSTV_DOCTREE_BLOCK_IMAGE     2

/* Run flags. */
typedef uint32_t kstv_run_flags;
#define KSTV_RUN_BOLD          0x01u
#define KSTV_RUN_ITALIC        0x02u
#define KSTV_RUN_UNDERLINE     0x04u
#define KSTV_RUN_STRIKETHROUGH 0x08u

/* Paragraph properties that are explicitly set. A consumer writes a property only when its bit
 * is set; bit 0x80 is the only store of the page break. Indent bits are always set together
 * (0x0E), spacing bits too (0x70). */
typedef uint32_t kstv_ppr_fields;
#define KSTV_PPR_ALIGN             0x01u
#define KSTV_PPR_INDENT_LEFT       0x02u
#define KSTV_PPR_INDENT_RIGHT      0x04u
#define KSTV_PPR_INDENT_FIRST_LINE 0x08u
#define KSTV_PPR_SPACING_BEFORE    0x10u
#define KSTV_PPR_SPACING_AFTER     0x20u
#define KSTV_PPR_SPACING_LINE      0x40u
#define KSTV_PPR_PAGE_BREAK_BEFORE 0x80u

/* KSTV_FORMAT_ABI_VERSION. */
KSTV_API int32_t kstv_format_abi_version(void);

/* ---- Life cycle ---------------------------------------------------------------------------- */

/* A new empty tree; NULL when it cannot be created. Release it with kstv_doctree_destroy. */
KSTV_API kstv_doctree* kstv_doctree_create(void);

/* Forgets the handle and frees the tree with all its content; NULL and unknown are ignored. */
KSTV_API void kstv_doctree_destroy(kstv_doctree* tree);

/* ---- Building ------------------------------------------------------------------------------ */

/* Appends a paragraph (any style value, stored unchanged; no runs, every property 0, no ppr bit)
 * and its block. Returns the paragraph index, or -1 for an unknown handle. */
KSTV_API int32_t kstv_doctree_add_paragraph(kstv_doctree* tree, int32_t style);

/* Appends a run of len bytes of text (negative len: zero-terminated; 0: an empty run) with the
 * flags and nothing else set. KSTV_OK, KSTV_ERR_NOT_FOUND "paragraph not found" (unknown handle
 * or paragraph), or KSTV_ERR_INVALID_ARG "null text", checked in that order. */
KSTV_API kstv_result kstv_doctree_add_run(kstv_doctree* tree, int32_t paragraph, const char* text, int32_t len,
                                          kstv_run_flags flags, kstv_error* error);

/* Appends a table of rows x cols empty cells and its block. Returns the table index, or -1 for
 * an unknown handle or rows or cols <= 0. */
KSTV_API int32_t kstv_doctree_add_table(kstv_doctree* tree, int32_t rows, int32_t cols);

/* Appends an image holding a copy of len bytes, with negative sizes stored as 0, and its block.
 * Returns the image index, or -1 for an unknown handle, NULL bytes or len <= 0. */
KSTV_API int32_t kstv_doctree_add_image(kstv_doctree* tree, const void* bytes, int32_t len, int32_t width,
                                        int32_t height);

/* The setters below return KSTV_OK, or KSTV_ERR_NOT_FOUND (no error record) for an unknown
 * handle, a paragraph outside the top-level paragraphs or a run outside the paragraph. */

/* Stores align; sets KSTV_PPR_ALIGN when align is not 0 and clears it when it is. */
KSTV_API kstv_result kstv_doctree_set_paragraph_align(kstv_doctree* tree, int32_t paragraph, int32_t align);

/* Stores the three indents and sets the three indent bits (also for zeros). */
KSTV_API kstv_result kstv_doctree_set_paragraph_indent(kstv_doctree* tree, int32_t paragraph, int32_t left,
                                                       int32_t right, int32_t first_line);

/* Stores spacing before, after and line and sets the three spacing bits (also for zeros). */
KSTV_API kstv_result kstv_doctree_set_paragraph_spacing(kstv_doctree* tree, int32_t paragraph, int32_t before,
                                                        int32_t after, int32_t line);

/* Sets KSTV_PPR_PAGE_BREAK_BEFORE when on is not 0, else clears it. */
KSTV_API kstv_result kstv_doctree_set_paragraph_page_break(kstv_doctree* tree, int32_t paragraph, int32_t on);

/* Stores the text colour and the highlight colour unchanged. */
KSTV_API kstv_result kstv_doctree_set_run_color(kstv_doctree* tree, int32_t paragraph, int32_t run, uint32_t color,
                                                uint32_t highlight);

/* Stores the zero-terminated family (NULL: empty) and the size, values <= 0 stored as 0. */
KSTV_API kstv_result kstv_doctree_set_run_font(kstv_doctree* tree, int32_t paragraph, int32_t run,
                                               const char* family, int32_t size_half_points);

/* Stores len bytes of href as the link target (negative len: zero-terminated); NULL clears it. */
KSTV_API kstv_result kstv_doctree_set_run_href(kstv_doctree* tree, int32_t paragraph, int32_t run, const char* href,
                                               int32_t len);

/* Replaces the cell's content with one paragraph (style 0, nothing set) holding one run of the
 * text (negative len: zero-terminated) and flags. KSTV_OK, KSTV_ERR_NOT_FOUND "table not found",
 * KSTV_ERR_INVALID_ARG "cell out of range", KSTV_ERR_INVALID_ARG "null text", in that order. */
KSTV_API kstv_result kstv_doctree_table_set_cell_text(kstv_doctree* tree, int32_t table, int32_t row, int32_t col,
                                                      const char* text, int32_t len, kstv_run_flags flags,
                                                      kstv_error* error);

/* ---- Blocks -------------------------------------------------------------------------------- */

/* Number of blocks; 0 for an unknown handle. */
KSTV_API int32_t kstv_doctree_block_count(const kstv_doctree* tree);

/* The block's kind; 0 for an unknown handle or a block outside the tree, so check the index
 * against kstv_doctree_block_count first. */
KSTV_API kstv_doctree_block_type kstv_doctree_block_kind(const kstv_doctree* tree, int32_t block);

/* The paragraph, table or image index the block refers to; -1 when the block is of another
 * kind or the arguments are bad. */
KSTV_API int32_t kstv_doctree_block_paragraph(const kstv_doctree* tree, int32_t block);
KSTV_API int32_t kstv_doctree_block_table(const kstv_doctree* tree, int32_t block);
KSTV_API int32_t kstv_doctree_block_image(const kstv_doctree* tree, int32_t block);

/* ---- Paragraphs and runs ------------------------------------------------------------------- */

/* Number of top-level paragraphs; 0 for an unknown handle. */
KSTV_API int32_t kstv_doctree_paragraph_count(const kstv_doctree* tree);

/* Style, alignment and ppr bits of a paragraph; 0 when the handle or index is bad. */
KSTV_API int32_t kstv_doctree_paragraph_style(const kstv_doctree* tree, int32_t paragraph);
KSTV_API int32_t kstv_doctree_paragraph_align(const kstv_doctree* tree, int32_t paragraph);
KSTV_API kstv_ppr_fields kstv_doctree_paragraph_ppr_fields(const kstv_doctree* tree, int32_t paragraph);

/* Write the stored values into each non-NULL pointer. KSTV_OK, or KSTV_ERR_NOT_FOUND when bad. */
KSTV_API kstv_result kstv_doctree_paragraph_indent(const kstv_doctree* tree, int32_t paragraph, int32_t* left,
                                                   int32_t* right, int32_t* first_line);
KSTV_API kstv_result kstv_doctree_paragraph_spacing(const kstv_doctree* tree, int32_t paragraph, int32_t* before,
                                                    int32_t* after, int32_t* line);

/* The texts of all the paragraph's runs, with nothing between them. KSTV_ERR_INVALID_ARG
 * "null io_size" (checked first), KSTV_ERR_NOT_FOUND "paragraph not found". */
KSTV_API kstv_result kstv_doctree_paragraph_text(const kstv_doctree* tree, int32_t paragraph, void* buffer,
                                                 size_t* io_len, kstv_error* error);

/* Number of runs of the paragraph; 0 when bad. */
KSTV_API int32_t kstv_doctree_run_count(const kstv_doctree* tree, int32_t paragraph);

/* The run's text, and its flags into *flags when flags is not NULL. KSTV_ERR_INVALID_ARG
 * "null io_size" (checked first), KSTV_ERR_NOT_FOUND "paragraph not found" or "run not found". */
KSTV_API kstv_result kstv_doctree_run_text(const kstv_doctree* tree, int32_t paragraph, int32_t run, void* buffer,
                                           size_t* io_len, kstv_run_flags* flags, kstv_error* error);

/* Writes the text colour and the highlight colour into each non-NULL pointer. KSTV_OK, or
 * KSTV_ERR_NOT_FOUND when bad. */
KSTV_API kstv_result kstv_doctree_run_color(const kstv_doctree* tree, int32_t paragraph, int32_t run,
                                            uint32_t* color, uint32_t* highlight);

/* Writes the size in half-points when size_half_points is not NULL; then returns KSTV_OK at
 * once when io_len is NULL, else reads the family name (empty when not set). Fails with
 * KSTV_ERR_NOT_FOUND "paragraph not found" or "run not found" before writing anything. */
KSTV_API kstv_result kstv_doctree_run_font(const kstv_doctree* tree, int32_t paragraph, int32_t run, void* buffer,
                                           size_t* io_len, int32_t* size_half_points, kstv_error* error);

/* The link target (empty when none). A NULL io_len returns KSTV_OK at once with nothing
 * written; else KSTV_ERR_NOT_FOUND "paragraph not found" or "run not found". */
KSTV_API kstv_result kstv_doctree_run_href(const kstv_doctree* tree, int32_t paragraph, int32_t run, void* buffer,
                                           size_t* io_len, kstv_error* error);

/* One run as kstv_doctree_paragraph_runs hands it. The pointers point into the tree and stay
 * valid until the tree is next changed or destroyed; the texts have no terminating zero (their
 * lengths stand beside them) and an empty text may come with a NULL pointer. */
typedef struct kstv_doctree_run_info {
    const char* text;
    size_t text_len;
    kstv_run_flags flags;
    uint32_t color;
    uint32_t highlight;
    int32_t size_half_points;
    const char* font_family; /* empty when not set */
    size_t font_family_len;
    const char* href; /* empty when none */
    size_t href_len;
} kstv_doctree_run_info;

/* A paragraph's runs from run `first` on, at most `capacity` of them, into runs[0..], with one
 * handle lookup for all of them (the per-run getters give the same values one call each).
 * *count receives the number written: 0 when first is at or past the last run. KSTV_ERR_INVALID_ARG
 * "null count" (checked first), "bad range" for a negative first or capacity, "null runs" for a
 * NULL runs with capacity above 0; KSTV_ERR_NOT_FOUND "paragraph not found". On failure *count
 * is 0 when count is not NULL. */
KSTV_API kstv_result kstv_doctree_paragraph_runs(const kstv_doctree* tree, int32_t paragraph, int32_t first,
                                                 kstv_doctree_run_info* runs, int32_t capacity, int32_t* count,
                                                 kstv_error* error);

/* ---- Tables -------------------------------------------------------------------------------- */

/* Rows and columns of a table; 0 when bad. */
KSTV_API int32_t kstv_doctree_table_rows(const kstv_doctree* tree, int32_t table);
KSTV_API int32_t kstv_doctree_table_cols(const kstv_doctree* tree, int32_t table);

/* The texts of all the cell's paragraphs joined with nothing between them (empty for a cell
 * never set). KSTV_ERR_INVALID_ARG "null io_size" (checked first), KSTV_ERR_NOT_FOUND
 * "table not found", KSTV_ERR_INVALID_ARG "cell out of range". */
KSTV_API kstv_result kstv_doctree_table_cell_text(const kstv_doctree* tree, int32_t table, int32_t row, int32_t col,
                                                  void* buffer, size_t* io_len, kstv_error* error);

/* ---- Images -------------------------------------------------------------------------------- */

/* Writes width and height in pixels into each non-NULL pointer. KSTV_OK, or KSTV_ERR_NOT_FOUND. */
KSTV_API kstv_result kstv_doctree_image_size(const kstv_doctree* tree, int32_t image, int32_t* width,
                                             int32_t* height);

/* The image's encoded bytes. KSTV_ERR_INVALID_ARG "null io_size" (checked first),
 * KSTV_ERR_NOT_FOUND "image not found". */
KSTV_API kstv_result kstv_doctree_image_bytes(const kstv_doctree* tree, int32_t image, void* buffer, size_t* io_len,
                                              kstv_error* error);

#endif /* KSTV_FORMAT_H */

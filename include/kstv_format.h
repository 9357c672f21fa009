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
 *   style     0 normal, 1 title, 2..7 heading 1..6, 8 quote, 9 list paragraph, 10 intense quote,
 *             11 subtitle; the style id a file gave a paragraph is kept beside the code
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

#define KSTV_FORMAT_ABI_VERSION 12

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
#define KSTV_RUN_SUPERSCRIPT   0x10u
#define KSTV_RUN_SUBSCRIPT     0x20u
#define KSTV_RUN_DOUBLE_UNDERLINE 0x40u /* w:u w:val="double"; always with KSTV_RUN_UNDERLINE */
#define KSTV_RUN_SMALL_CAPS    0x80u
#define KSTV_RUN_SHADOW        0x100u

/* Paragraph properties that are explicitly set. A consumer writes a property only when its bit
 * is set; bits 0x80, 0x100, 0x200 and 0x400 are the only store of the page break, of keeping the
 * paragraph with the next one and its lines together, and of a picture's section. Indent bits
 * are always set together (0x0E), spacing bits too (0x70). */
typedef uint32_t kstv_ppr_fields;
#define KSTV_PPR_ALIGN             0x01u
#define KSTV_PPR_INDENT_LEFT       0x02u
#define KSTV_PPR_INDENT_RIGHT      0x04u
#define KSTV_PPR_INDENT_FIRST_LINE 0x08u
#define KSTV_PPR_SPACING_BEFORE    0x10u
#define KSTV_PPR_SPACING_AFTER     0x20u
#define KSTV_PPR_SPACING_LINE      0x40u
#define KSTV_PPR_PAGE_BREAK_BEFORE 0x80u
#define KSTV_PPR_KEEP_NEXT         0x100u /* w:keepNext */
#define KSTV_PPR_KEEP_LINES        0x200u /* w:keepLines */
/* An empty paragraph that only carries the section ending at the picture block before it (a
 * w:p of a picture alone with a w:sectPr): written back as that picture's paragraph. */
#define KSTV_PPR_PICTURE_SECTION   0x400u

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

/* Sets or clears KSTV_PPR_KEEP_NEXT and KSTV_PPR_KEEP_LINES by whether each value is not 0. */
KSTV_API kstv_result kstv_doctree_set_paragraph_keep(kstv_doctree* tree, int32_t paragraph, int32_t with_next,
                                                     int32_t lines_together);

/* Sets KSTV_PPR_PICTURE_SECTION when on is not 0, else clears it. */
KSTV_API kstv_result kstv_doctree_set_paragraph_picture_section(kstv_doctree* tree, int32_t paragraph, int32_t on);

/* Stores the text colour and the highlight colour unchanged. */
KSTV_API kstv_result kstv_doctree_set_run_color(kstv_doctree* tree, int32_t paragraph, int32_t run, uint32_t color,
                                                uint32_t highlight);

/* Stores the zero-terminated family (NULL: empty) and the size, values <= 0 stored as 0. */
KSTV_API kstv_result kstv_doctree_set_run_font(kstv_doctree* tree, int32_t paragraph, int32_t run,
                                               const char* family, int32_t size_half_points);

/* Stores len bytes of href as the link target (negative len: zero-terminated); NULL clears it.
 * A target inside the document is "#" followed by the bookmark's name. */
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

/* ---- Document structure ------------------------------------------------------------------
 * What a word-processing file holds besides its body blocks, so that it can be written back:
 * paragraph style ids and list membership, the list levels of the numbering, section page
 * settings with their headers and footers, footnotes and endnotes with the runs that refer to
 * them, comments anchored in the body, tracked insertions and deletions on runs, table grids,
 * spans and fills, parts of the package kept as they were, and a count of what a reader met but
 * could not keep. Records handed out point into the tree and stay valid until the tree is next
 * changed or destroyed; their texts have no terminating zero. Setters return KSTV_OK or
 * KSTV_ERR_NOT_FOUND (no error record) for an unknown handle or an index out of range; the add
 * calls return the new record's index, or -1 for an unknown handle or a NULL record.
 */

/* A paragraph's style id as its file wrote it ("ListBullet", "Heading1"); NULL or "" clears it.
 * A writer uses it in place of the id of the style code. */
KSTV_API kstv_result kstv_doctree_set_paragraph_style_id(kstv_doctree* tree, int32_t paragraph, const char* id);
/* The style id (empty when none). KSTV_ERR_INVALID_ARG "null io_size" (checked first),
 * KSTV_ERR_NOT_FOUND "paragraph not found". */
KSTV_API kstv_result kstv_doctree_paragraph_style_id(const kstv_doctree* tree, int32_t paragraph, void* buffer,
                                                     size_t* io_len, kstv_error* error);

/* The list a paragraph belongs to: the numbering definition's number as the file names it (0
 * none) and the level, 0 to 8 (stored clamped). */
KSTV_API kstv_result kstv_doctree_set_paragraph_list(kstv_doctree* tree, int32_t paragraph, int32_t num_id,
                                                     int32_t level);
KSTV_API kstv_result kstv_doctree_paragraph_list(const kstv_doctree* tree, int32_t paragraph, int32_t* num_id,
                                                 int32_t* level);

/* A tab stop of a paragraph: its position in twentieths of a point from the text's left edge,
 * its alignment (0 left, 1 centre, 2 right, 3 decimal) and leader (0 none, 1 dots, 2 hyphens,
 * 3 underline). */
typedef struct kstv_doctree_tab {
    int32_t position;
    int32_t alignment;
    int32_t leader;
} kstv_doctree_tab;
/* Replaces the paragraph's tab stops with the first count of tabs (none when tabs is NULL or
 * count is below 1; at most 64 are kept), in the order given. */
KSTV_API kstv_result kstv_doctree_set_paragraph_tabs(kstv_doctree* tree, int32_t paragraph, const kstv_doctree_tab* tabs,
                                                     int32_t count);
/* Writes up to capacity tab stops into tabs; returns the number the paragraph has (0 when none
 * or bad). */
KSTV_API int32_t kstv_doctree_paragraph_tabs(const kstv_doctree* tree, int32_t paragraph, kstv_doctree_tab* tabs,
                                             int32_t capacity);

/* The paragraph is the last one of section `section` (an index of kstv_doctree_add_section; -1
 * none). The section after the last such paragraph runs to the end of the body. */
KSTV_API kstv_result kstv_doctree_set_paragraph_section(kstv_doctree* tree, int32_t paragraph, int32_t section);
/* The section the paragraph ends, or -1 (also for bad arguments). */
KSTV_API int32_t kstv_doctree_paragraph_section(const kstv_doctree* tree, int32_t paragraph);

/* A tracked change of a run: inserted (1) or deleted (2) text, with its author and date as the
 * file wrote them. A deleted run's text is not part of the text as it reads now. */
#define KSTV_REVISION_NONE     0
#define KSTV_REVISION_INSERTED 1
#define KSTV_REVISION_DELETED  2
typedef struct kstv_doctree_revision {
    int32_t kind;
    const char* author;
    size_t author_len;
    const char* date; /* e.g. "2026-01-02T03:04:05Z"; empty when none */
    size_t date_len;
} kstv_doctree_revision;
/* Marks a run; NULL texts store empty ones. */
KSTV_API kstv_result kstv_doctree_set_run_revision(kstv_doctree* tree, int32_t paragraph, int32_t run, int32_t kind,
                                                   const char* author, const char* date);
/* The run's tracked change (kind 0 when none). KSTV_ERR_INVALID_ARG for a NULL out,
 * KSTV_ERR_NOT_FOUND for bad arguments. */
KSTV_API kstv_result kstv_doctree_run_revision(const kstv_doctree* tree, int32_t paragraph, int32_t run,
                                               kstv_doctree_revision* out);

/* ---- Lists: the levels of the numbering definitions ---- */
#define KSTV_LIST_NONE        0 /* a level that draws no label */
#define KSTV_LIST_BULLET      1
#define KSTV_LIST_DECIMAL     2
#define KSTV_LIST_UPPER_ROMAN 3
#define KSTV_LIST_LOWER_ROMAN 4
#define KSTV_LIST_UPPER_LETTER 5
#define KSTV_LIST_LOWER_LETTER 6
typedef struct kstv_doctree_list_level {
    int32_t num_id; /* the numbering definition paragraphs name */
    int32_t level;  /* 0 to 8 */
    int32_t format; /* KSTV_LIST_* */
    int32_t start;  /* the first number */
    const char* text; /* the label: "%1." with %1 .. %9 for the numbers of levels 1 .. 9; a bullet's character */
    size_t text_len;
    const char* font; /* the label's font ("Symbol" for bullets written in its code points); may be empty */
    size_t font_len;
    int32_t indent_left; /* twentieths of a point */
    int32_t hanging;
} kstv_doctree_list_level;
KSTV_API int32_t kstv_doctree_add_list_level(kstv_doctree* tree, const kstv_doctree_list_level* level);
KSTV_API int32_t kstv_doctree_list_level_count(const kstv_doctree* tree);
/* KSTV_OK, KSTV_ERR_INVALID_ARG for a NULL out, KSTV_ERR_NOT_FOUND for a bad index. */
KSTV_API kstv_result kstv_doctree_list_level_at(const kstv_doctree* tree, int32_t index, kstv_doctree_list_level* out);

/* ---- Sections ---- */
#define KSTV_SECTION_NEXT_PAGE  0
#define KSTV_SECTION_CONTINUOUS 1
#define KSTV_SECTION_EVEN_PAGE  2
#define KSTV_SECTION_ODD_PAGE   3
#define KSTV_SECTION_NEXT_COLUMN 4
typedef struct kstv_doctree_section {
    int32_t page_width, page_height; /* twentieths of a point; 0 when the file gave none */
    int32_t landscape;
    int32_t has_margins;
    int32_t margin_top, margin_right, margin_bottom, margin_left, margin_header, margin_footer, margin_gutter;
    int32_t break_kind; /* KSTV_SECTION_*: how the section starts */
    int32_t title_page; /* the first page has headers and footers of its own */
    int32_t columns;    /* text columns; 0 or 1 for one */
    int32_t headers[3]; /* stories for the default, first and even pages; -1 none (the section before's) */
    int32_t footers[3];
} kstv_doctree_section;
KSTV_API int32_t kstv_doctree_add_section(kstv_doctree* tree, const kstv_doctree_section* section);
KSTV_API int32_t kstv_doctree_section_count(const kstv_doctree* tree);
KSTV_API kstv_result kstv_doctree_section_at(const kstv_doctree* tree, int32_t index, kstv_doctree_section* out);

/* ---- Stories: headers and footers ----
 * A story's text holds its paragraphs separated by line feeds and a line break inside a paragraph
 * as KSTV_LINE_BREAK; a field stands in it as the byte KSTV_FIELD_BEGIN, its instruction
 * (" PAGE "), KSTV_FIELD_SEPARATE, the result as last shown and KSTV_FIELD_END (bytes that no XML
 * text can hold). `xml`, when given, is the part as read: a
 * writer may write it back unchanged while the text is the same. */
#define KSTV_STORY_HEADER 1
#define KSTV_STORY_FOOTER 2
#define KSTV_FIELD_BEGIN    '\x01'
#define KSTV_FIELD_SEPARATE '\x02'
#define KSTV_FIELD_END      '\x03'
#define KSTV_LINE_BREAK     '\x0B' /* a line break of a story's, a note's or a comment's paragraph */
typedef struct kstv_doctree_story {
    int32_t kind;
    const char* text;
    size_t text_len;
    const char* xml; /* empty when none */
    size_t xml_len;
} kstv_doctree_story;
/* len and xml_len as for runs (negative: zero-terminated); xml may be NULL. */
KSTV_API int32_t kstv_doctree_add_story(kstv_doctree* tree, int32_t kind, const char* text, int32_t len,
                                        const char* xml, int32_t xml_len);
KSTV_API int32_t kstv_doctree_story_count(const kstv_doctree* tree);
KSTV_API kstv_result kstv_doctree_story_at(const kstv_doctree* tree, int32_t index, kstv_doctree_story* out);

/* ---- Footnotes and endnotes ---- */
#define KSTV_NOTE_FOOTNOTE 1
#define KSTV_NOTE_ENDNOTE  2
typedef struct kstv_doctree_note {
    int32_t kind;
    const char* text; /* paragraphs separated by line feeds, line breaks as KSTV_LINE_BREAK */
    size_t text_len;
} kstv_doctree_note;
KSTV_API int32_t kstv_doctree_add_note(kstv_doctree* tree, int32_t kind, const char* text, int32_t len);
KSTV_API int32_t kstv_doctree_note_count(const kstv_doctree* tree);
KSTV_API kstv_result kstv_doctree_note_at(const kstv_doctree* tree, int32_t index, kstv_doctree_note* out);
/* The run is the reference mark of note `note` (-1 none); its text is the mark as shown. */
KSTV_API kstv_result kstv_doctree_set_run_note(kstv_doctree* tree, int32_t paragraph, int32_t run, int32_t note);
/* The note the run refers to, or -1 (also for bad arguments). */
KSTV_API int32_t kstv_doctree_run_note(const kstv_doctree* tree, int32_t paragraph, int32_t run);

/* ---- Comments ---- */
typedef struct kstv_doctree_comment {
    const char* author;
    size_t author_len;
    const char* initials;
    size_t initials_len;
    const char* date;
    size_t date_len;
    const char* text; /* paragraphs separated by line feeds, line breaks as KSTV_LINE_BREAK */
    size_t text_len;
    int32_t paragraph;     /* where its range starts: top-level paragraph and byte offset */
    int32_t offset;
    int32_t end_paragraph; /* where it ends */
    int32_t end_offset;
    int32_t resolved;
} kstv_doctree_comment;
/* NULL texts store empty ones; lengths are those of the given texts. */
KSTV_API int32_t kstv_doctree_add_comment(kstv_doctree* tree, const kstv_doctree_comment* comment);
KSTV_API int32_t kstv_doctree_comment_count(const kstv_doctree* tree);
KSTV_API kstv_result kstv_doctree_comment_at(const kstv_doctree* tree, int32_t index, kstv_doctree_comment* out);

/* ---- Bookmarks ----
 * A named place or range of the body, from (paragraph, offset) to (end_paragraph, end_offset):
 * top-level paragraphs and byte offsets of their text; a place has its end equal to its start.
 * Names are kept as given (a file may repeat one); a writer gives each bookmark its own id. */
typedef struct kstv_doctree_bookmark {
    const char* name;
    size_t name_len;
    int32_t paragraph;
    int32_t offset;
    int32_t end_paragraph;
    int32_t end_offset;
} kstv_doctree_bookmark;
/* A NULL name stores an empty one. */
KSTV_API int32_t kstv_doctree_add_bookmark(kstv_doctree* tree, const kstv_doctree_bookmark* bookmark);
KSTV_API int32_t kstv_doctree_bookmark_count(const kstv_doctree* tree);
KSTV_API kstv_result kstv_doctree_bookmark_at(const kstv_doctree* tree, int32_t index, kstv_doctree_bookmark* out);

/* ---- Page borders ----
 * The border a section draws around its pages. The fields describe it as far as one line around
 * the page can: the sides drawn, and the line of the first of them. `xml`, when given, is the
 * w:pgBorders element as a file held it: a writer writes it back in place of the fields. */
#define KSTV_BORDER_SIDE_TOP    1
#define KSTV_BORDER_SIDE_LEFT   2
#define KSTV_BORDER_SIDE_BOTTOM 4
#define KSTV_BORDER_SIDE_RIGHT  8
#define KSTV_BORDER_LINE_SINGLE 1
#define KSTV_BORDER_LINE_DOUBLE 2
#define KSTV_BORDER_LINE_DOTTED 3
#define KSTV_BORDER_LINE_DASHED 4
#define KSTV_BORDER_LINE_THICK  5
#define KSTV_BORDER_LINE_OTHER  6 /* a line of another kind, or a picture border */
typedef struct kstv_doctree_page_border {
    int32_t sides;         /* KSTV_BORDER_SIDE_* bits; 0 no border */
    int32_t line;          /* KSTV_BORDER_LINE_* */
    int32_t width_eighths; /* the line's width in eighths of a point */
    uint32_t color;        /* 0xFFRRGGBB; 0 automatic */
    int32_t space;         /* points between the line and the text (or the page's edge) */
    int32_t from_edge;     /* 1: space measured from the page's edge */
    int32_t uniform;       /* 1: every drawn side has the same line, width, colour and space */
    const char* xml;       /* empty when none */
    size_t xml_len;
} kstv_doctree_page_border;
/* Replaces the section's border; NULL or sides 0 with no xml removes it. */
KSTV_API kstv_result kstv_doctree_set_section_page_border(kstv_doctree* tree, int32_t section,
                                                          const kstv_doctree_page_border* border);
/* The section's border, all 0 when it has none. KSTV_ERR_INVALID_ARG for a NULL out,
 * KSTV_ERR_NOT_FOUND for a bad section. */
KSTV_API kstv_result kstv_doctree_section_page_border(const kstv_doctree* tree, int32_t section,
                                                      kstv_doctree_page_border* out);

/* ---- Watermark ----
 * A line of text drawn large and pale behind the text of every page of the last section (a file
 * holds it as a shape in that section's headers); empty for none. */
KSTV_API kstv_result kstv_doctree_set_watermark(kstv_doctree* tree, const char* text, int32_t len);
/* KSTV_ERR_INVALID_ARG "null io_size" (checked first), KSTV_ERR_NOT_FOUND for a bad handle. */
KSTV_API kstv_result kstv_doctree_watermark(const kstv_doctree* tree, void* buffer, size_t* io_len, kstv_error* error);

/* ---- Table layout ---- */
/* The widths of the table's grid columns in twentieths of a point, count of them (stored up to
 * the table's column count). */
KSTV_API kstv_result kstv_doctree_set_table_grid(kstv_doctree* tree, int32_t table, const int32_t* widths,
                                                 int32_t count);
/* Writes up to capacity widths; returns the number the table has (0 when none or bad). */
KSTV_API int32_t kstv_doctree_table_grid(const kstv_doctree* tree, int32_t table, int32_t* widths, int32_t capacity);
/* A block of merged cells is given at its first cell (col_span n wide, row_span m high); the
 * other cells of its first row have col_span 0; in the rows below, the cell under the first one
 * has row_span 0 and col_span n, the rest col_span 0 and row_span 0. */
typedef struct kstv_doctree_cell {
    int32_t col_span; /* n >= 2: the first cell of a block n columns wide; 0 covered by one; 1 plain */
    int32_t row_span; /* m >= 2: the first cell of a block m rows high; 0 below the first row of one */
    uint32_t fill;    /* background 0xFFRRGGBB; 0 none */
} kstv_doctree_cell;
KSTV_API kstv_result kstv_doctree_set_table_cell(kstv_doctree* tree, int32_t table, int32_t row, int32_t col,
                                                 const kstv_doctree_cell* cell);
/* A cell never set reads as spans 1 and no fill. */
KSTV_API kstv_result kstv_doctree_table_cell(const kstv_doctree* tree, int32_t table, int32_t row, int32_t col,
                                             kstv_doctree_cell* out);
/* The cell's w:tc element (or its w:tcPr alone) as a file held it (NULL or an empty text clears
 * it): a writer writes back what of its properties the cell's fields do not give (borders,
 * margins, vertical alignment ...), and its paragraphs in place of the cell's text while that is
 * still their text. The reader: KSTV_OK (empty when none), KSTV_ERR_INVALID_ARG "null io_size",
 * KSTV_ERR_NOT_FOUND "table not found", KSTV_ERR_INVALID_ARG "cell out of range". */
KSTV_API kstv_result kstv_doctree_set_table_cell_xml(kstv_doctree* tree, int32_t table, int32_t row, int32_t col,
                                                     const char* xml, int32_t len);
KSTV_API kstv_result kstv_doctree_table_cell_xml(const kstv_doctree* tree, int32_t table, int32_t row, int32_t col,
                                                 void* buffer, size_t* io_len, kstv_error* error);
/* The table's w:tblPr element as a file held it (NULL or an empty text clears it): a writer writes
 * back what of it the table's fields do not give (its style, look, alignment, indent, cell
 * margins ...). The reader: as kstv_doctree_table_cell_xml's. */
KSTV_API kstv_result kstv_doctree_set_table_xml(kstv_doctree* tree, int32_t table, const char* xml, int32_t len);
KSTV_API kstv_result kstv_doctree_table_xml(const kstv_doctree* tree, int32_t table, void* buffer, size_t* io_len,
                                            kstv_error* error);
typedef struct kstv_doctree_table_info {
    int32_t borders;      /* 0 none, 1 single lines around and between the cells */
    int32_t header_rows;  /* leading rows repeated on each page */
    int32_t width;        /* twentieths of a point; 0 automatic */
} kstv_doctree_table_info;
KSTV_API kstv_result kstv_doctree_set_table_props(kstv_doctree* tree, int32_t table,
                                                  const kstv_doctree_table_info* props);
KSTV_API kstv_result kstv_doctree_table_props(const kstv_doctree* tree, int32_t table, kstv_doctree_table_info* out);
/* A row's minimum height in twentieths of a point (0 automatic). */
KSTV_API kstv_result kstv_doctree_set_table_row_height(kstv_doctree* tree, int32_t table, int32_t row,
                                                       int32_t height);
KSTV_API int32_t kstv_doctree_table_row_height(const kstv_doctree* tree, int32_t table, int32_t row);

/* The size runs have when they give none (the document's default), in half-points; 0 not set. */
KSTV_API kstv_result kstv_doctree_set_default_size(kstv_doctree* tree, int32_t size_half_points);
KSTV_API int32_t kstv_doctree_default_size(const kstv_doctree* tree);

/* ---- Parts kept as read ---- */
/* Keeps len bytes under the part's name ("word/styles.xml"), replacing what was kept under it. */
KSTV_API kstv_result kstv_doctree_set_kept_part(kstv_doctree* tree, const char* name, const void* bytes, int32_t len);
/* The bytes kept under the name. KSTV_ERR_INVALID_ARG "null io_size" (checked first),
 * KSTV_ERR_NOT_FOUND "part not kept". */
KSTV_API kstv_result kstv_doctree_kept_part(const kstv_doctree* tree, const char* name, void* buffer, size_t* io_len,
                                            kstv_error* error);

/* ---- What a reader could not keep ---- */
#define KSTV_UNKEPT_CONTENT_CONTROLS 1 /* content controls (their text is kept) */
#define KSTV_UNKEPT_FIELDS           2 /* fields of the body (their results are kept as text; header and footer fields are kept) */
#define KSTV_UNKEPT_DRAWINGS         3 /* floating pictures, shapes, charts, text boxes and embedded objects */
#define KSTV_UNKEPT_STORY_FORMATS    4 /* formatting and pictures inside headers, footers, notes and comments */
#define KSTV_UNKEPT_NESTED_TABLES    5 /* tables inside table cells (their text is kept as lines of the cell) */
#define KSTV_UNKEPT_CELL_FORMATS     6 /* formatting and pictures inside table cells (their text is kept) */
#define KSTV_UNKEPT_RUN_EFFECTS      7 /* all capitals, double strikethrough, hidden text, outline, emboss, engrave */
#define KSTV_UNKEPT_WATERMARK        8 /* a watermark that is not one line of text (a picture, a shape) */
#define KSTV_UNKEPT_KINDS            9
/* Adds count to what was met of that kind (1 .. KSTV_UNKEPT_KINDS - 1). */
KSTV_API kstv_result kstv_doctree_note_unkept(kstv_doctree* tree, int32_t what, int32_t count);
/* How many of that kind were met; 0 when none or bad. */
KSTV_API int32_t kstv_doctree_unkept(const kstv_doctree* tree, int32_t what);

#endif /* KSTV_FORMAT_H */

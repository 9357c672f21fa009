/*
 * kstv_text.h: font faces, text shaping and line wrapping.
 *
 * A font face is made from one font file read whole into memory, named by path or found by
 * family name through the system's font configuration (fontconfig) with fallbacks. Shaping turns
 * UTF-8 text at a point size into positioned glyphs, kept as a shaped run behind a checked
 * handle. Wrapping splits text into lines no wider than a given width.
 *
 * All measures are pixels at 96 pixels per inch. Text is UTF-8; invalid bytes are shaped as
 * replacement characters. A length below zero means the text runs to its terminating zero.
 *
 * Unlike most Kestova libraries, these functions write the kstv_error record only on failure:
 * on success it is left as the caller passed it. Every function accepts a null record.
 *
 * Threads: loads, shaping and run calls may come from any thread, but a face is shaped with by
 * one thread at a time (shaping sets the face's size).
 */
#ifndef KSTV_TEXT_H
#define KSTV_TEXT_H

#include "kstv_common.h"

#define KSTV_TEXT_ABI_VERSION 1

/* Sizes above this many points are refused like sizes of 0 or less. */
#define KSTV_TEXT_MAX_SIZE_PT 10000.0f

/* Font files larger than this are refused. */
#define KSTV_TEXT_MAX_FONT_BYTES (256u * 1024u * 1024u)

/* Returns KSTV_TEXT_ABI_VERSION. */
KSTV_API int32_t kstv_text_abi_version(void);

/* ---- Font faces ---------------------------------------------------------------------------- */

typedef struct kstv_font_face kstv_font_face; /* opaque, a plain pointer owned by the caller */

/* Loads face `face_index` of the font file at `path`. Only regular files are read (a folder,
 * FIFO or device is refused at once). Returns 0 with *out set; 2 "null arg" when path or out is
 * null; 5 with a message for every other failure ("cannot open <path>", "read failed",
 * "FT_New_Memory_Face error <n>", ...). *out is not written on failure. */
KSTV_API kstv_result kstv_font_load_file(const char* path, int32_t face_index, kstv_font_face** out,
                                         kstv_error* error);

/* Loads the face fontconfig matches for `family`. The family is only ever a name, never a path.
 * The match counts when its family equals `family` (ignoring case). Otherwise fontconfig's face
 * for "Arial" (usually Liberation Sans) is loaded with the warning "kstv_text: family '<family>'
 * not found, using Arial"; failing that, any scalable font, with "kstv_text: family '<family>' not
 * found, using <path>" (warnings go to the default spdlog logger). With no font at all: 5 "font
 * family '<family>' not found and no fallback available". The reserved arguments have no effect.
 * Results as kstv_font_load_file. */
KSTV_API kstv_result kstv_font_load_family(const char* family, int32_t reserved_value, int32_t reserved_flag,
                                           kstv_font_face** out, kstv_error* error);

/* Drops the caller's reference; the face, its file bytes and the shaping memory it keeps between
 * calls are freed with the last one. Runs shaped with the face stay valid. A null face is
 * ignored. */
KSTV_API void kstv_font_face_release(kstv_font_face* face);

/* ---- Shaped runs --------------------------------------------------------------------------- */

/* One shaped glyph, six 32-bit fields. */
typedef struct kstv_glyph {
    uint32_t glyph_id;  /* glyph index in the font */
    float x_advance;    /* pixels */
    float y_advance;
    float x_offset;     /* from the pen position */
    float y_offset;
    uint32_t cluster;   /* byte offset in the shaped text of the glyph's cluster */
} kstv_glyph;

/* A handle checked against a table of live runs on every call: a handle never issued, or already
 * released, gives 0 results and writes nothing. Handle values are never reused in the process. */
typedef struct kstv_shaped_run kstv_shaped_run;

/* Shapes `length` bytes of `text` (left to right, Common script, language "en") with `face` at
 * `size_pt` points, whole pixels: the pixel size is trunc(size_pt x 96 / 72 + 0.5). On success the
 * caller owns *out and frees it with kstv_shaped_run_release. Returns 0; 2 "null arg" when face,
 * text or out is null; 2 "size_pt must be > 0" when the size is not a number above 0 and at
 * most KSTV_TEXT_MAX_SIZE_PT; 1 "null face" for a face that is not loaded; 1 with a message when
 * shaping fails (for example out of memory). */
KSTV_API kstv_result kstv_text_shape(kstv_font_face* face, float size_pt, const char* text, int32_t length,
                                     kstv_shaped_run** out, kstv_error* error);

/* Number of glyphs of the run. */
KSTV_API int32_t kstv_shaped_run_glyph_count(kstv_shaped_run* run);

/* Copies the first min(count, capacity) glyphs into out and returns how many; 0 when out is null
 * or capacity is below 1. */
KSTV_API int32_t kstv_shaped_run_get_glyphs(kstv_shaped_run* run, kstv_glyph* out, int32_t capacity);

/* Sum of the glyphs' x advances, in pixels. */
KSTV_API float kstv_shaped_run_advance(kstv_shaped_run* run);

/* The face's ascent and descent (both positive) and line gap at the run's size; each non-null
 * pointer receives its value. */
KSTV_API void kstv_shaped_run_metrics(kstv_shaped_run* run, float* ascent, float* descent, float* line_gap);

/* Frees the run; an unknown handle does nothing. */
KSTV_API void kstv_shaped_run_release(kstv_shaped_run* run);

/* ---- Line wrapping ------------------------------------------------------------------------- */

/* Splits text into lines no wider than max_width pixels and writes the byte offset at which each
 * line after the first begins into breaks[0..capacity-1], in strictly increasing order. A line
 * that overflows breaks after its last space (0x20 only; the space stays on the line); without
 * one it breaks before the cluster that overflows (never inside a cluster). A line is broken only when it is strictly
 * wider than max_width; when the very first glyph is already too wide the first break is 0.
 * Returns the number of breaks written (at most capacity); 0 for a null face, text or breaks,
 * a capacity below 1, a size refused by kstv_text_shape, or a failed shaping. */
KSTV_API int32_t kstv_text_wrap(kstv_font_face* face, float size_pt, const char* text, int32_t length,
                                float max_width, int32_t* breaks, int32_t capacity);

#endif /* KSTV_TEXT_H */

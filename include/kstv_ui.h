/*
 * kstv_ui.h: the UI toolkit.
 *
 * Every program of the suite draws its whole interface itself. This header gathers the toolkit's
 * calls by topic: the canvas that paint callbacks draw on, vector paths, rendering a paint
 * callback without a window, and image files (decode, probe, encode, plain-language description).
 *
 * Conventions of every group below:
 * - Coordinates and sizes are floats in the canvas's current coordinate system (back-buffer pixels
 *   transformed by the current matrix). Rectangles are x, y, width, height.
 * - Colours are uint32 0xAARRGGBB, alpha in the top byte, not premultiplied.
 * - Anti-aliasing flags are int32: non-zero switches anti-aliasing on for that call.
 * - Text is UTF-8 with an int32 byte length; a negative length means "up to the NUL".
 * - Pixel buffers are 4 bytes per pixel in the byte order blue, green, red, alpha.
 */
#ifndef KSTV_UI_H
#define KSTV_UI_H

#include <stddef.h>

#include "kstv_common.h"

/* ---- Canvas ----------------------------------------------------------------------------------
 * The drawing context handed to a paint callback, valid only during that call. Callers never
 * create or free one. A NULL canvas makes every drawing call do nothing; the measuring calls
 * ignore the canvas and may be given NULL. Matrix and clip changes last until the matching
 * kstv_canvas_restore, so wrap every translate, scale, rotate, transform and clip in a
 * save/restore pair. A canvas is used only on the thread running its paint; the measuring calls
 * may run on any thread.
 */
typedef struct kstv_canvas kstv_canvas;

/* Text style flags of the text calls. Bold and italic select the typeface; underline and
 * strike-through are drawn as filled rectangles across the text's advance width. */
#define KSTV_TEXT_BOLD      1
#define KSTV_TEXT_ITALIC    2
#define KSTV_TEXT_UNDERLINE 4
#define KSTV_TEXT_STRIKE    8

/* Fills the rectangle, never anti-aliased. */
KSTV_API void kstv_canvas_fill_rect(kstv_canvas* canvas, float x, float y, float w, float h, uint32_t color);

/* Strokes the segment with butt caps. Width 0 (or below, or NaN) draws a hairline one device
 * pixel wide whatever the current matrix. */
KSTV_API void kstv_canvas_draw_line(kstv_canvas* canvas, float x0, float y0, float x1, float y1,
                                    uint32_t color, float width, int32_t antialias);

/* The ellipse inscribed in the rectangle: filled when the fill colour's alpha is not 0, then
 * outlined when the stroke width is above 0 (0, negative or NaN: no outline). */
KSTV_API void kstv_canvas_draw_ellipse(kstv_canvas* canvas, float x, float y, float w, float h,
                                       uint32_t fill_color, uint32_t stroke_color, float stroke_width,
                                       int32_t antialias);

/* The polyline through `count` points (x, y pairs), closed when `closed` is non-zero; filled and
 * outlined as the ellipse. Needs at least 2 points. */
KSTV_API void kstv_canvas_draw_polygon(kstv_canvas* canvas, const float* points, int32_t count, int32_t closed,
                                       uint32_t fill_color, uint32_t stroke_color, float stroke_width,
                                       int32_t antialias);

/* Draws a width x height block of straight-alpha BGRA pixels scaled into the rectangle with
 * Mitchell cubic resampling (B = C = 1/3). Rows are `row_bytes` apart, or width x 4 when
 * row_bytes is 0 or less. The pixels are only read during the call. */
KSTV_API void kstv_canvas_draw_image(kstv_canvas* canvas, const void* pixels, int32_t width, int32_t height,
                                     int32_t row_bytes, float x, float y, float w, float h);

/* Text in the UI typeface, regular, its baseline origin at (x, y), size in pixels of the current
 * coordinate system. Glyphs come from the font's character map with their own advances (no
 * kerning, ligatures or per-character fallback), so the drawn advance equals the measured one.
 * Any finite size above 0 draws, in every text call: glyphs of 32,768 device pixels or more
 * (beyond what the font rasteriser makes) are filled from their outlines. */
KSTV_API void kstv_canvas_draw_text(kstv_canvas* canvas, const char* text, int32_t length, float x, float y,
                                    float size, uint32_t color);

/* As kstv_canvas_draw_text, with the KSTV_TEXT_* style flags. */
KSTV_API void kstv_canvas_draw_text_styled(kstv_canvas* canvas, const char* text, int32_t length, float x,
                                           float y, float size, uint32_t color, int32_t style);

/* As kstv_canvas_draw_text_styled in the named family. A NULL, empty or unknown family draws in
 * the UI typeface; a family resolves to itself or to a metric-compatible alias the system's font
 * configuration names for it ("Arial" to "Liberation Sans", "Calibri" to "Carlito"). */
KSTV_API void kstv_canvas_draw_text_font(kstv_canvas* canvas, const char* text, int32_t length, float x,
                                         float y, float size, uint32_t color, int32_t style, const char* family);

/* kstv_canvas_draw_text_styled rotated by `degrees` (clockwise on screen) about (x, y). */
KSTV_API void kstv_canvas_draw_text_rotated(kstv_canvas* canvas, const char* text, int32_t length, float x,
                                            float y, float size, uint32_t color, int32_t style, float degrees);

/* Advance width of the text in the UI typeface, regular; 0 for NULL or empty text. */
KSTV_API float kstv_canvas_measure_text(kstv_canvas* canvas, const char* text, int32_t length, float size);

/* Advance width in the UI typeface with bold and italic taken from the style flags. */
KSTV_API float kstv_canvas_measure_text_styled(kstv_canvas* canvas, const char* text, int32_t length,
                                               float size, int32_t style);

/* Advance width in the named family (resolved as kstv_canvas_draw_text_font). */
KSTV_API float kstv_canvas_measure_text_font(kstv_canvas* canvas, const char* text, int32_t length, float size,
                                             int32_t style, const char* family);

/* The regular UI typeface's ascent (above the baseline) and descent (below it) at `size`, both
 * positive. Either pointer may be NULL. */
KSTV_API void kstv_canvas_font_metrics(kstv_canvas* canvas, float size, float* ascent, float* descent);

/* Intersects the clip with the rectangle (anti-aliased edges). */
KSTV_API void kstv_canvas_clip_rect(kstv_canvas* canvas, float x, float y, float w, float h);

/* Saves matrix and clip. */
KSTV_API void kstv_canvas_save(kstv_canvas* canvas);

/* Undoes the latest kstv_canvas_save of this canvas; an unmatched restore does nothing. */
KSTV_API void kstv_canvas_restore(kstv_canvas* canvas);

/* Pre-concatenate a translation, a scale, a rotation in degrees about (px, py) (clockwise on
 * screen), or the affine matrix m = {a, b, c, d, e, f} mapping (x, y) to (a x + c y + e,
 * b x + d y + f); transform with m NULL does nothing. A matrix made singular (a zero scale)
 * draws nothing until the save that precedes it is restored. */
KSTV_API void kstv_canvas_translate(kstv_canvas* canvas, float dx, float dy);
KSTV_API void kstv_canvas_scale(kstv_canvas* canvas, float sx, float sy);
KSTV_API void kstv_canvas_rotate(kstv_canvas* canvas, float degrees, float px, float py);
KSTV_API void kstv_canvas_transform(kstv_canvas* canvas, const float* m);

/* ---- Paths -----------------------------------------------------------------------------------
 * A vector shape of lines and curves with a fill rule, owned by the caller (a plain pointer that
 * is not checked). Every call does nothing, or answers NULL or zeros, for a NULL path.
 */
typedef struct kstv_path kstv_path;

/* A new empty path with non-zero winding; NULL when memory is exhausted. Free it with
 * kstv_path_destroy. */
KSTV_API kstv_path* kstv_path_create(void);
KSTV_API void kstv_path_destroy(kstv_path* path);

KSTV_API void kstv_path_move_to(kstv_path* path, float x, float y);
KSTV_API void kstv_path_line_to(kstv_path* path, float x, float y);
KSTV_API void kstv_path_quad_to(kstv_path* path, float cx, float cy, float x, float y);
KSTV_API void kstv_path_cubic_to(kstv_path* path, float c1x, float c1y, float c2x, float c2y, float x, float y);
KSTV_API void kstv_path_close(kstv_path* path);

/* A closed rectangle contour, clockwise on screen from its top-left corner. */
KSTV_API void kstv_path_add_rect(kstv_path* path, float x, float y, float w, float h);

/* A closed ellipse contour inscribed in the rectangle, clockwise on screen from its rightmost point. */
KSTV_API void kstv_path_add_oval(kstv_path* path, float x, float y, float w, float h);

/* Removes every contour and sets non-zero winding again. */
KSTV_API void kstv_path_reset(kstv_path* path);

/* 1 selects even-odd; any other value non-zero winding. */
KSTV_API void kstv_path_set_fill_rule(kstv_path* path, int32_t rule);

/* Left, top, width and height of all points, control points included; zeros for an empty path.
 * Each pointer may be NULL. */
KSTV_API void kstv_path_bounds(const kstv_path* path, float* x, float* y, float* w, float* h);

/* A new path holding a op b: 0 union, 1 intersection, 2 difference (a minus b), 3 exclusive or,
 * each input filled with its own rule; curves are flattened. The result has non-zero winding and
 * belongs to the caller. NULL when a path is NULL, op is out of range, a coordinate is NaN,
 * infinite or beyond +-1e9, or the operation fails. An empty result is an empty path, not NULL. */
KSTV_API kstv_path* kstv_path_op(const kstv_path* a, const kstv_path* b, int32_t op);

/* Fills the path with its fill rule. */
KSTV_API void kstv_canvas_fill_path(kstv_canvas* canvas, const kstv_path* path, uint32_t color, int32_t antialias);

/* Strokes the path. cap: 1 round, 2 square, else butt. join: 1 round, 2 bevel, else miter (limit 4).
 * Width 0 (or below, or NaN) draws a one-device-pixel hairline. */
KSTV_API void kstv_canvas_stroke_path(kstv_canvas* canvas, const kstv_path* path, uint32_t color, float width,
                                      int32_t cap, int32_t join, int32_t antialias);

/* ---- Canvases that hand their drawing on ----------------------------------------------------
 * A canvas made by kstv_canvas_create_sink draws nothing itself: every drawing call hands its
 * geometry to the sink's functions, in the canvas's coordinates with the transform in force
 * (m maps (x, y) to (m[0] x + m[2] y + m[4], m[1] x + m[3] y + m[5])), so that a painter made for
 * the screen paints the same into another output, such as a PDF page. Rectangles, lines, ellipses
 * and polygons arrive as paths; a path is `verb_count` verbs (0 move and 1 line with one point,
 * 2 cubic with three, 3 close with none) over `point_count` x, y pairs. Saves and restores arrive
 * as they are made; a clip holds until the restore that matches the save before it. Text arrives
 * as the UTF-8 bytes, the baseline origin, the size, the colour, the style bits bold and italic
 * (underline and strike bars arrive as fills) and the family asked for (NULL: the UI face).
 * Measuring works as on any canvas. Every function pointer may be NULL.
 */
typedef struct kstv_canvas_sink {
    void* user;
    void (*save)(void* user);
    void (*restore)(void* user);
    void (*clip)(void* user, const double* m, const uint8_t* verbs, int32_t verb_count, const double* points,
                 int32_t point_count, int32_t even_odd);
    void (*fill)(void* user, const double* m, const uint8_t* verbs, int32_t verb_count, const double* points,
                 int32_t point_count, uint32_t color, int32_t even_odd);
    /* width 0: the thinnest line the output draws. cap and join as kstv_canvas_stroke_path. */
    void (*stroke)(void* user, const double* m, const uint8_t* verbs, int32_t verb_count, const double* points,
                   int32_t point_count, uint32_t color, float width, int32_t cap, int32_t join);
    void (*text)(void* user, const double* m, const char* text, int32_t length, float x, float y, float size,
                 uint32_t color, int32_t style, const char* family);
    /* Pixels 0xAARRGGBB with straight alpha, rows row_bytes apart, into the rectangle (x, y, w, h). */
    void (*image)(void* user, const double* m, const void* pixels, int32_t width, int32_t height, int32_t row_bytes,
                  float x, float y, float w, float h);
} kstv_canvas_sink;

/* A canvas that hands its drawing to `sink` (copied; its user pointer must outlive the canvas).
 * NULL for a NULL sink or when memory is short. Free it with kstv_canvas_destroy_sink. */
KSTV_API kstv_canvas* kstv_canvas_create_sink(const kstv_canvas_sink* sink);
/* Frees a canvas made by kstv_canvas_create_sink; any other canvas, and NULL, is ignored. */
KSTV_API void kstv_canvas_destroy_sink(kstv_canvas* canvas);

/* ---- Off-screen rendering --------------------------------------------------------------------
 * Runs a paint callback on a temporary back buffer instead of a window: the buffer starts opaque
 * black, the callback gets (canvas, 0, 0, width, height, scale, user), and saves it leaves open
 * are undone silently. Sides above 32767 pixels cannot be made (result 3). Neither call takes a
 * window or a lock; the callback runs on the calling thread.
 */

/* The paint callback: fill the rectangle (x, y, width, height) of the canvas; `scale` converts
 * 96-DPI units to pixels. */
typedef void (*kstv_paint_fn)(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                              float scale, void* user);

/* Renders into `out`, width x height pixels, rows 4 x width bytes apart, premultiplied BGRA: the
 * frame is drawn there directly (no copy), so `out` holds it as it grows while the callback runs.
 * Returns 2 when out is NULL (checked first), fn is NULL or a side is below 1 (out untouched);
 * 3 when the buffer cannot be made (out untouched); else 0. */
KSTV_API kstv_result kstv_ui_render_to_pixels(kstv_paint_fn fn, int32_t width, int32_t height, float scale,
                                              void* user, uint32_t* out);

/* Renders and saves the frame as a PNG file at the UTF-8 `path`. Returns 2 and 3 as
 * kstv_ui_render_to_pixels (path NULL first), else what kstv_ui_image_save_png answers. */
KSTV_API kstv_result kstv_ui_render_to_png(kstv_paint_fn fn, int32_t width, int32_t height, float scale,
                                           void* user, const char* path);

/* ---- Image files -----------------------------------------------------------------------------
 * Decoding gives a library-allocated buffer of width x height straight-alpha BGRA pixels, rows
 * width x 4 bytes apart, freed with kstv_ui_image_free. PNG (every colour type and bit depth,
 * transparency chunks, interlacing), JPEG (colour, grey, CMYK), GIF (first frame), BMP (every bit
 * depth, rows bottom-up or top-down, alpha from its masks), TIFF (the first image: RGB, palette,
 * grey, CMYK; LZW, Deflate, PackBits) and WebP (lossy, lossless, alpha; still images) decode;
 * anything else gives 4. Images above 2^28 pixels are refused with 3 before any large allocation.
 * Results: 0 success, 2 invalid argument, 3 buffer too large or not allocated, 4 unreadable file,
 * unknown format or corrupt data. The calls may run on any thread.
 */

/* Decodes the file at the UTF-8 `path`. With every argument given, the outputs are set to
 * NULL, 0, 0 before any work and hold the image on success. */
KSTV_API kstv_result kstv_ui_image_decode_file(const char* path, uint32_t** out_pixels, int32_t* out_width,
                                               int32_t* out_height);

/* Decodes `length` bytes read during the call only. data NULL, length 0 or less or an output NULL
 * gives 2 with the outputs untouched; otherwise as kstv_ui_image_decode_file. */
KSTV_API kstv_result kstv_ui_image_decode_memory(const void* data, int32_t length, uint32_t** out_pixels,
                                                 int32_t* out_width, int32_t* out_height);

/* Frees a buffer from a decode call; NULL is allowed. */
KSTV_API void kstv_ui_image_free(uint32_t* pixels);

/* Writes straight-alpha BGRA pixels (rows `stride` bytes apart, width x 4 when stride is below 1)
 * as an 8-bit RGBA PNG. The file is written beside the target and renamed over it only when
 * complete, so a failed save leaves an earlier file as it was. Returns 2 for a NULL path or
 * pixels or a side below 1, 4 when the file cannot be written, else 0. */
KSTV_API kstv_result kstv_ui_image_save_png(const char* path, const void* pixels, int32_t width, int32_t height,
                                            int32_t stride);

/* The bytes kstv_ui_image_save_png would write, into the caller's buffer. On entry *io_len is the
 * capacity of out; on return it is the PNG's size in bytes, and the bytes are copied only when
 * they fit. out NULL asks for the size (0). Returns 2 for NULL pixels or io_len or a side below 1
 * (*io_len untouched), 2 with the size when out is too small (nothing copied), 3 when memory runs
 * out, else 0. Every call encodes the image anew. */
KSTV_API kstv_result kstv_ui_image_encode_png(const void* pixels, int32_t width, int32_t height, int32_t stride,
                                              void* out, size_t* io_len);

/* The size a decode would give, read from the file's header alone: no pixel is decoded and
 * nothing the size of the image is allocated, so a size above the decoders' 2^28-pixel limit is
 * answered too (decoding it would give 3). For GIF it is the logical screen's size. With every
 * argument given, *width and *height are set to 0 before any work. Results as
 * kstv_ui_image_decode_file: 2 invalid argument, 4 unreadable file, unknown format, or a header
 * that is truncated or corrupt. */
KSTV_API kstv_result kstv_ui_image_probe_file(const char* path, int32_t* width, int32_t* height);

/* As kstv_ui_image_probe_file over `length` bytes, read during the call only. data NULL, length 0
 * or less or an output NULL gives 2 with the outputs untouched. */
KSTV_API kstv_result kstv_ui_image_probe_memory(const void* data, int32_t length, int32_t* width, int32_t* height);

/* As kstv_ui_image_save_png, as a baseline JPEG: alpha is dropped and quality is clamped to 1..100. */
KSTV_API kstv_result kstv_ui_image_save_jpeg(const char* path, const void* pixels, int32_t width, int32_t height,
                                             int32_t stride, int32_t quality);

/* ---- Image description -----------------------------------------------------------------------
 * A short paragraph about an image file (size, orientation, brightness, contrast, dominant
 * colours, saturation, detail, transparency and the kind of picture) that assistants put into a
 * request so a text-only model can take the picture into account.
 */

/* Describes the image at `path` in Spanish (language 1) or English (any other value). On entry
 * *length is the capacity of `out`; on return it is the paragraph's length + 1. When out is not
 * NULL and the capacity not 0, the paragraph is copied, cut at a character boundary when it does
 * not fit, and NUL-terminated. An undecodable file gives a one-sentence paragraph. Returns 2 when
 * path or length is NULL, else 0. */
KSTV_API kstv_result kstv_ui_image_describe(const char* path, int32_t language, char* out, size_t* length);

/* ---- Ribbon ----------------------------------------------------------------------------------
 * The band at the top of every window: a strip of tabs and, below it, the groups of the active
 * tab with their buttons, combo boxes and style boxes. A program builds it once while creating its
 * window, before showing it: attach the tab captions, then add groups and items tab by tab. A
 * click on an item, a group launcher, the corner button or an entry of a collapsed group's menu
 * reaches the program as the item's command text through the window's command callback; a click
 * on a tab switches tabs and tells the program nothing. When the groups do not fit the window they
 * are compressed, then collapsed from the last one into buttons that open a menu of their
 * commands.
 *
 * Every call takes the window first and answers KSTV_ERR_INVALID_ARG for bad arguments and
 * KSTV_ERR_NOT_FOUND for an unknown window (-1 from the calls that answer an index). A tab or
 * group index out of range changes nothing and still answers KSTV_OK. A NULL string counts as ""
 * except in kstv_ui_ribbon_add_button. Every text is copied. Icons are indices 1..65 of the
 * toolkit's icon table (only the low 16 bits are kept; 0 is none) or icon file names. Widths are
 * pixels at scale 1; 0 or less picks the default (combo 90, style box 60, big button 72). Rows:
 * 1 is the lower of a group's two rows, anything else the upper. Make these calls on the UI
 * thread.
 */
typedef struct kstv_ui_window kstv_ui_window;

/* Replaces the tabs with tab_count captions (a NULL caption is "") and empties every group; the
 * active tab is initial_tab kept within the tabs. A NULL window, a negative count, or a positive
 * count with NULL captions gives KSTV_ERR_INVALID_ARG and "invalid ribbon args" in err (when given);
 * err is not written otherwise. Repaints the window. */
KSTV_API kstv_result kstv_ui_attach_ribbon(kstv_ui_window* window, const char* const* tab_captions,
                                           int32_t tab_count, int32_t initial_tab, kstv_error* err);

/* The active tab's index; -1 for an unknown window. */
KSTV_API int32_t kstv_ui_get_active_tab(kstv_ui_window* window);

/* Makes the tab active, kept within the tabs (0 without tabs), and repaints the window. */
KSTV_API kstv_result kstv_ui_set_active_tab(kstv_ui_window* window, int32_t tab);

/* Appends an empty group with the caption to the tab and answers its index within the tab; -1 for
 * a tab out of range or an unknown window. */
KSTV_API int32_t kstv_ui_ribbon_add_group(kstv_ui_window* window, int32_t tab, const char* caption);

/* A big button spanning both rows, with icon and label; dropdown non-zero draws an arrow. The
 * _named form shows the icon file `icon_name` (the fallback bar when it has no file). */
KSTV_API kstv_result kstv_ui_ribbon_add_big_button(kstv_ui_window* window, int32_t tab, int32_t group,
                                                   const char* command, int32_t icon, const char* label,
                                                   int32_t width, int32_t dropdown);
KSTV_API kstv_result kstv_ui_ribbon_add_big_button_named(kstv_ui_window* window, int32_t tab, int32_t group,
                                                         const char* command, const char* icon_name,
                                                         const char* label, int32_t width, int32_t dropdown);

/* A small icon button in one row; its label is not drawn. */
KSTV_API kstv_result kstv_ui_ribbon_add_icon_button(kstv_ui_window* window, int32_t tab, int32_t group,
                                                    const char* command, int32_t icon, int32_t row, int32_t dropdown);
KSTV_API kstv_result kstv_ui_ribbon_add_icon_button_named(kstv_ui_window* window, int32_t tab, int32_t group,
                                                          const char* command, const char* icon_name, int32_t row,
                                                          int32_t dropdown);

/* A small text button in the upper row: its label is drawn and sizes it (the label also names it
 * in a collapsed group's menu; an empty label draws the fallback bar). While the band has room,
 * every group is at least as wide as its whole caption. A NULL command or label gives
 * KSTV_ERR_INVALID_ARG before the window is looked up. Repaints the window. */
KSTV_API kstv_result kstv_ui_ribbon_add_button(kstv_ui_window* window, int32_t tab, int32_t group,
                                               const char* command, const char* label);

/* A combo box showing `text`, with its drop-down arrow. */
KSTV_API kstv_result kstv_ui_ribbon_add_combo(kstv_ui_window* window, int32_t tab, int32_t group,
                                              const char* command, const char* text, int32_t width, int32_t row);

/* A style box spanning both rows, showing its label. */
KSTV_API kstv_result kstv_ui_ribbon_add_stylebox(kstv_ui_window* window, int32_t tab, int32_t group,
                                                 const char* command, const char* label, int32_t width);

/* A little space between items; it also separates entries of a collapsed group's menu. */
KSTV_API kstv_result kstv_ui_ribbon_add_separator(kstv_ui_window* window, int32_t tab, int32_t group);

/* Sets the command of the launcher arrow in the group's caption line; "" removes the launcher. */
KSTV_API kstv_result kstv_ui_ribbon_set_group_launcher(kstv_ui_window* window, int32_t tab, int32_t group,
                                                       const char* command);

/* Sets the button at the right end of the tab strip; it is shown while the label is not "". */
KSTV_API kstv_result kstv_ui_ribbon_set_corner_button(kstv_ui_window* window, const char* label,
                                                      const char* command);

/* The folder of icon files ("<dir>/<name>.png", PNG, JPEG or GIF), for the whole process; NULL or
 * "" switches icon files off. The text is kept as given, without checking that it exists. Each
 * name is read once per process, a missing or undecodable file included, and keeps its answer even
 * when the folder changes later; icons without a file are drawn as vectors. */
KSTV_API void kstv_ui_ribbon_set_icon_dir(const char* dir);

/* ---- Ribbon visual checks ----------------------------------------------------------------------
 * Two paint callbacks (kstv_paint_fn) that draw fixed ribbon content for inspection, e.g. through
 * kstv_ui_render_to_png. Drawing starts at the canvas origin (x and y are ignored); a NULL canvas
 * draws nothing; a scale of 0 or less is 1.
 */

/* All 65 indexed icons in cells of 76 x scale pixels with their names, as many columns as the
 * width holds; user is ignored. */
KSTV_API void kstv_ui_icon_sheet_draw(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                                      float scale, void* user);

/* A sample ribbon built without a window. user NULL or pointing to an int32 variant: 0 (or NULL)
 * the spreadsheet sample in the dark theme; any other value the light theme, with 1 the word
 * processor's, 2 the presentation program's, any other the spreadsheet's sample. */
KSTV_API void kstv_ui_ribbon_qa_draw(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                                     float scale, void* user);
/* ---- Toolkit and windows ---------------------------------------------------------------------
 * The process-wide toolkit state and its top-level windows. A program initialises the toolkit
 * right after the runtime, creates its window (hidden), sets the callbacks, shows the window, runs
 * the event loop until it returns and shuts the toolkit down at exit. Every window is created on,
 * and receives its input and paints on, the thread that runs the event loop (the UI thread); only
 * kstv_ui_request_repaint and kstv_ui_invalidate may be called from other threads.
 *
 * A window handle stays unique for the life of the process: once destroyed, its value never names
 * another window. Window calls given an unknown handle (NULL, never issued, or destroyed) answer
 * KSTV_ERR_NOT_FOUND, or do nothing when they answer nothing. One re-entrant lock guards the
 * registry: a callback may call any window call, including on its own window.
 */
#define KSTV_UI_ABI_VERSION 10

typedef struct kstv_ui_options {
    int32_t abi_version; /* KSTV_UI_ABI_VERSION */
    int32_t reserved;    /* not read */
} kstv_ui_options;

typedef struct kstv_ui_window kstv_ui_window;

typedef struct kstv_ui_window_options {
    const char* title; /* UTF-8; NULL gives "Kestova", "" or invalid UTF-8 an empty title */
    int32_t width;     /* client width in 96-DPI units; 0 or less gives 1280 */
    int32_t height;    /* client height in 96-DPI units; 0 or less gives 800 */
    int32_t dark;      /* non-zero: dark theme, else light */
    int32_t centered;  /* non-zero: centred on the primary monitor's work area */
} kstv_ui_window_options;

/* Always KSTV_UI_ABI_VERSION (10). Version 10 added window listing, moving, hiding and finding,
 * work areas, PNG encoding to memory, image probes, the typed clipboard, kstv_ui_prompt_text_ex,
 * kstv_ui_prompt_password_ex and kstv_ui_double_click_ms; a program calls them only when this answers 10 or more. */
KSTV_API int32_t kstv_ui_abi_version(void);

/* Initialises the toolkit. Hosts built for version 9 or 10 are accepted (version 10 only added
 * calls). 2 for NULL options ("options is NULL"), 9 for any other ABI version ("UI ABI mismatch
 * host=8 dll=10"), 6 before kstv_init ("kstv_runtime must be initialised first"), 7 when already
 * initialised ("kstv_ui_init called twice"), 1 when the window system cannot be started ("window
 * system unavailable: " and the reason). On success err is left untouched. */
KSTV_API kstv_result kstv_ui_init(const kstv_ui_options* options, kstv_error* err);

/* Destroys every window still registered and clears the initialised state; a later kstv_ui_init
 * succeeds again. Does nothing when not initialised. */
KSTV_API void kstv_ui_shutdown(void);

/* 1 when initialised, else 0. */
KSTV_API int32_t kstv_ui_is_initialized(void);

/* Creates a hidden window and writes its handle to *out. 2 when options or out is NULL, 6 before
 * kstv_ui_init, 1 when the window system refuses the window ("window backend create failed", the
 * reason logged); *out is unchanged on failure. The client size is the options' size x DPI / 96,
 * cut to 95 % of the work area on a side that does not fit. */
KSTV_API kstv_result kstv_ui_create_window(const kstv_ui_window_options* options, kstv_ui_window** out,
                                           kstv_error* err);

/* Removes the window and destroys it; destroying a window whose native window still exists posts
 * the quit message with code 0, so kstv_ui_run_event_loop returns. While the window's popup menu
 * runs, the handle becomes unknown at once and the window itself goes when the menu returns. */
KSTV_API void kstv_ui_destroy_window(kstv_ui_window* window);

/* Shows the window and paints it before returning (the paint callback runs inside this call). */
KSTV_API kstv_result kstv_ui_show_window(kstv_ui_window* window);

/* Hides the window; kstv_ui_show_window shows it again. A hidden window keeps its handle,
 * callbacks, ribbon and place, gets no input and is not listed by kstv_ui_list_windows. 5 for an
 * unknown window or a dialog, 1 when the native window is gone. */
KSTV_API kstv_result kstv_ui_hide_window(kstv_ui_window* window);

/* The shown top-level windows of the process in creation order; dialogs and popup menus are not
 * among them. The first `capacity` handles go to out (none when out is NULL or capacity is 0 or
 * less). Answers how many there are, which may be more than were written. */
KSTV_API int32_t kstv_ui_list_windows(kstv_ui_window** out, int32_t capacity);

/* The first top-level window in creation order, shown or hidden, whose title is exactly `title`
 * (byte for byte, as kstv_ui_create_window stored it); NULL when there is none or title is NULL.
 * A window whose native window is gone (closed without a close callback) is not found. */
KSTV_API kstv_ui_window* kstv_ui_find_window(const char* title);

/* Marks the whole window for repainting. Requests made before the next paint merge into one
 * paint. Both calls may be made from any thread. */
KSTV_API void kstv_ui_invalidate(kstv_ui_window* window);
KSTV_API void kstv_ui_request_repaint(kstv_ui_window* window);

/* 1 once a close request arrived while no close callback was set (the native window is then gone
 * but the handle still answers until destroyed); 1 for an unknown window; else 0. */
KSTV_API int32_t kstv_ui_window_should_close(kstv_ui_window* window);

/* Runs input, paints and repaint requests of every window until the quit message, and answers its
 * code (0 for the quit message a destroyed window posts). */
KSTV_API int32_t kstv_ui_run_event_loop(void);

/* Handles the input, paints and repaint requests already waiting, without blocking, and returns:
 * 1 when the quit message is waiting (it stays queued for the event loop), else 0. For start-up
 * work that needs painted windows before the event loop runs. */
KSTV_API int32_t kstv_ui_pump_pending(void);

/* 1 when the modifier key (virtual-key code 0x10 Shift, 0x11 Ctrl, 0x12 Alt) is held as of the
 * input event the UI thread is handling (inside a callback: the state that came with that event),
 * else the keyboard's state now; 0 when it is up and for any other key. */
KSTV_API int32_t kstv_ui_key_held(int32_t virtual_key);

/* Shows (non-zero) or hides the ribbon band and repaints. The band is 118 x scale pixels high
 * (truncated) while shown; scale is the window's DPI / 96 x the UI scale. */
KSTV_API kstv_result kstv_ui_set_chrome_visible(kstv_ui_window* window, int32_t visible);

/* ---- Window callbacks ------------------------------------------------------------------------
 * Each window holds one function and user pointer per kind; a setter replaces the pair (a NULL
 * function clears the callback) and answers 0, or 5 for an unknown window. Callbacks run on the
 * UI thread; texts and arrays handed to them are valid only during the call.
 *
 * Coordinates are client pixels of the whole window: (0, 0) is the top-left corner of the ribbon
 * band, and the content area starts at y = band height. Mouse, context and scroll callbacks are
 * only called for points in the content area, except the button release, which is always
 * delivered (the mouse is captured from press to release). Key flags: 1 left button, 2 right
 * button, 4 shift, 8 control, 16 middle button, 32 and 64 the extra buttons.
 *
 * Every paint redraws the whole window: the theme's background, the ribbon band, then the paint
 * callback with (canvas, 0, band height, client width, client height - band height, scale); it is
 * not called when that height is 0 or less. Each paint starts with no translation and no clip,
 * whatever the previous callback left; saves left open are undone and reported once per paint on
 * stderr ("kstv_ui: paint callback left 1 unbalanced canvas save(s)").
 */
#define KSTV_MOUSE_PRESS        0
#define KSTV_MOUSE_MOVE         1
#define KSTV_MOUSE_RELEASE      2
#define KSTV_MOUSE_DOUBLE_CLICK 3
typedef int32_t kstv_mouse_event;

/* Left button press, move, release and double click (a second press within 500 ms, inside the
 * 4-pixel square centred on the first, gives 3 instead of 0). */
typedef void (*kstv_mouse_fn)(kstv_mouse_event kind, int32_t x, int32_t y, uint32_t key_flags, void* user);

/* The double-click time in milliseconds (500): a second press at most this long after the first
 * is a double click, in windows, dialogs and lists alike. Programs that count triple clicks use it
 * too. */
KSTV_API int32_t kstv_ui_double_click_ms(void);
/* Key down with a Windows virtual-key code ('A'..'Z', '0'..'9', 0x0D Enter, 0x70 F1 ...); every
 * auto-repeat is one call. Alt combinations and F10 are not delivered. */
typedef void (*kstv_key_fn)(int32_t virtual_key, int32_t ctrl, int32_t shift, void* user);
/* One UTF-16 code unit of typed text (two calls for a character outside the basic plane). Keys
 * also give their control characters: 8 Backspace, 9 Tab, 13 Enter, 27 Escape, 1..26 Ctrl+letter. */
typedef void (*kstv_char_fn)(uint32_t character, void* user);
/* Wheel notches (delta / 120, truncated toward zero): horizontal first (positive tilts right), then
 * vertical (positive turns away from the user). Ctrl+wheel over the band zooms the UI instead:
 * x 1.1 per notch within 0.6 .. 2.0, saved to the scale file; only while a scroll callback is set. */
typedef void (*kstv_scroll_fn)(int32_t horizontal, int32_t vertical, int32_t x, int32_t y, void* user);
/* Right button released in the content area. */
typedef void (*kstv_context_fn)(int32_t x, int32_t y, void* user);
/* Files dropped together, as whole UTF-8 paths. */
typedef void (*kstv_drop_files_fn)(const char* const* paths, int32_t count, int32_t x, int32_t y, void* user);
/* A close request (title-bar button, window manager). Without one, a close request destroys the
 * native window and kstv_ui_window_should_close answers 1. */
typedef void (*kstv_close_fn)(void* user);
/* A ribbon command (the item's command text). */
typedef void (*kstv_command_fn)(const char* command, void* user);

KSTV_API kstv_result kstv_ui_set_paint_callback(kstv_ui_window* window, kstv_paint_fn fn, void* user);
KSTV_API kstv_result kstv_ui_set_char_callback(kstv_ui_window* window, kstv_char_fn fn, void* user);
KSTV_API kstv_result kstv_ui_set_key_callback(kstv_ui_window* window, kstv_key_fn fn, void* user);
KSTV_API kstv_result kstv_ui_set_command_callback(kstv_ui_window* window, kstv_command_fn fn, void* user);
KSTV_API kstv_result kstv_ui_set_mouse_callback(kstv_ui_window* window, kstv_mouse_fn fn, void* user);
KSTV_API kstv_result kstv_ui_set_context_callback(kstv_ui_window* window, kstv_context_fn fn, void* user);
KSTV_API kstv_result kstv_ui_set_scroll_callback(kstv_ui_window* window, kstv_scroll_fn fn, void* user);
KSTV_API kstv_result kstv_ui_set_drop_files_callback(kstv_ui_window* window, kstv_drop_files_fn fn, void* user);
KSTV_API kstv_result kstv_ui_set_close_callback(kstv_ui_window* window, kstv_close_fn fn, void* user);

/* ---- Monitors, placement, full screen and the popup menu -------------------------------------
 * Monitors are listed primary first, then by top edge, then by left edge. Rectangles are virtual
 * screen pixels. Full screen and full-monitor placement make the window borderless over the whole
 * monitor and remember its earlier position, size and border; turning full screen off restores
 * them (also after a full-monitor placement).
 */

/* The number of monitors, at least 1. */
KSTV_API int32_t kstv_ui_monitor_count(void);

/* The whole rectangle of monitor `index` and 1 or 0 for primary; each output may be NULL.
 * 2 for a negative index, 5 past the end. */
KSTV_API kstv_result kstv_ui_monitor_rect(int32_t index, int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                          int32_t* primary);

/* The work area of monitor `index` (the monitor without the bars docked on it); each output may
 * be NULL. 2 for a negative index, 5 past the end. */
KSTV_API kstv_result kstv_ui_monitor_work_area(int32_t index, int32_t* x, int32_t* y, int32_t* width,
                                               int32_t* height);

/* The index of the monitor whose whole rectangle holds the centre of the window; 0 when no monitor
 * does, for an unknown window and for a dialog. */
KSTV_API int32_t kstv_ui_window_monitor(kstv_ui_window* window);

/* Moves and sizes the window (outer position and size, virtual screen pixels) without activating
 * it or changing its stacking order; a maximised window is restored first. A full-screen window
 * stays borderless, and turning full screen off still restores its earlier frame. 2 for a width
 * or height below 1 (checked before the window), 5 for an unknown window or a dialog, 1 when the
 * native window is gone. */
KSTV_API kstv_result kstv_ui_window_move(kstv_ui_window* window, int32_t x, int32_t y, int32_t width,
                                         int32_t height);

/* Moves the window onto the monitor's work area, or (full_monitor non-zero) borderless over the
 * whole monitor. 2 for a negative index and 5 past the end (checked before the window), 5 for an
 * unknown window, 1 when the native window is gone. */
KSTV_API kstv_result kstv_ui_window_place(kstv_ui_window* window, int32_t monitor, int32_t full_monitor);

/* Full screen on (non-zero) over the nearest monitor, or off. Asking for the current state does
 * nothing and answers 0; 1 when the native window is gone, 5 for an unknown window. */
KSTV_API kstv_result kstv_ui_set_fullscreen(kstv_ui_window* window, int32_t on);

/* A popup menu entry. flags: 1 separator (label and id unused), 2 disabled, 4 checked. Labels are
 * UTF-8 (NULL is empty); only the first 127 UTF-16 units are shown. */
#define KSTV_MENU_SEPARATOR 1u
#define KSTV_MENU_DISABLED  2u
#define KSTV_MENU_CHECKED   4u
typedef struct kstv_ui_menu_item {
    const char* label;
    int32_t id;
    uint32_t flags;
} kstv_ui_menu_item;

/* Shows the entries in a popup menu at the client point and runs its own loop until an entry is
 * chosen (its id) or the menu is dismissed (0). It opens with no entry selected: Up and Down move,
 * Return chooses, Escape or a press outside dismisses. 0 for an unknown window, NULL items or a
 * count below 1. Other windows keep painting while it runs. */
KSTV_API int32_t kstv_ui_show_context_menu(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count,
                                           int32_t x, int32_t y);

/* As kstv_ui_show_context_menu, for a menu a button opens: the button's client rectangle (left,
 * top, width, height) and the menu hang left edge to left edge, the menu below the button, or
 * above it when the monitor's work area has no room below. 0 also for a negative width or height. */
KSTV_API int32_t kstv_ui_show_menu_below(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count,
                                         int32_t left, int32_t top, int32_t width, int32_t height);

/* ---- Clipboard -------------------------------------------------------------------------------
 * Plain UTF-8 text on the system clipboard, and typed content: items of bytes named by a MIME type
 * ("image/png", "text/uri-list", "x-special/gnome-copied-files"). Meant for the UI thread.
 *
 * Under the X11 video driver, once a window exists, the clipboard is the X server's CLIPBOARD
 * selection, owned and read by the toolkit. Other programs see every item under its format's
 * name, the text as UTF8_STRING, "text/plain;charset=utf-8", "text/plain", TEXT and STRING
 * (Latin-1, '?' for what it lacks), and the list of them under TARGETS; answers larger than one
 * X request go out in pieces (INCR), and pieces are taken in too. Reading from another program
 * asks for the formats its TARGETS list names, waits at most 2 s for each answer and each piece,
 * and takes at most 256 MiB; text arrives as UTF-8 (STRING read as Latin-1, invalid bytes as
 * U+FFFD). An "image/bmp" item is a bitmap without its file header (a bitmap information header,
 * any colour table, then the rows): it travels as a BMP file and arrives without the file
 * header again. A size query and the copy after it within 1.5 s cost one transfer. Another
 * program taking the clipboard drops this program's content. When a clipboard manager runs, the
 * content this program still owns at kstv_ui_shutdown is handed to it (SAVE_TARGETS), waiting
 * 3 s at most, so it stays on the clipboard after exit.
 *
 * Under other drivers the system clipboard carries text only, so items of any other format stay
 * in this process: other programs see the text alone, and the items are dropped as soon as the
 * system text changes (another program copied something).
 */

/* Writes the clipboard text's full length in bytes (no NUL) to *length when given, and copies as
 * much as fits in `capacity` - 1 bytes, cut at a character boundary, NUL-terminated. Invalid UTF-8
 * from other programs arrives with U+FFFD in its place. No text gives "". out NULL is a size query
 * (0); out given with capacity 0 or less gives 2; 1 when the clipboard cannot be reached. */
KSTV_API kstv_result kstv_ui_clipboard_get_text(char* out, int32_t capacity, int32_t* length);

/* Puts the text (length bytes, or up to the NUL when length is negative) on the clipboard; invalid
 * UTF-8 is stored with U+FFFD. The typed items are cleared. 2 for NULL text, 1 when the clipboard
 * cannot be reached. */
KSTV_API kstv_result kstv_ui_clipboard_set_text(const char* text, int32_t length);

/* The format of clipboard text among the typed items. */
#define KSTV_UI_CLIPBOARD_TEXT "text/plain;charset=utf-8"

/* One typed item: `length` bytes of `format`, a MIME type compared byte for byte. */
typedef struct kstv_ui_clipboard_item {
    const char* format;
    const void* data;
    size_t length;
} kstv_ui_clipboard_item;

/* Replaces the typed items with `count` items (copied; of a format given twice the last counts).
 * A KSTV_UI_CLIPBOARD_TEXT item is put on the system clipboard as by kstv_ui_clipboard_set_text
 * and read back by kstv_ui_clipboard_get_text too; without one the text stays as it is when this
 * program put it (under X11 another program's text is replaced, as by any copy).
 * 2 for a negative count, NULL items with a positive count, an item with a NULL or empty format or
 * with NULL data and a length above 0 (nothing changes); 1 when the clipboard cannot be reached
 * or memory runs out (the items are then as before). */
KSTV_API kstv_result kstv_ui_clipboard_set_data(const kstv_ui_clipboard_item* items, int32_t count);

/* Copies the item of `format` into out when `capacity` holds it and writes its size to *length
 * (no terminator is added). KSTV_UI_CLIPBOARD_TEXT reads the system text, as
 * kstv_ui_clipboard_get_text gives it. out NULL is a size query (0); 2 when format is NULL or
 * empty or length is NULL, 2 with the size when out is too small (nothing copied); 5 with
 * *length 0 when there is no such item (no text or empty text for KSTV_UI_CLIPBOARD_TEXT); 1 when
 * the clipboard cannot be reached, or its owner does not answer in time or sends too much. */
KSTV_API kstv_result kstv_ui_clipboard_get_data(const char* format, void* out, size_t capacity, size_t* length);

/* 1 while the clipboard holds what this program put there last (set_text or set_data, even with
 * no items), 0 once another program has copied something or before this program copied at all.
 * A program keeping richer copies of its own beside the clipboard uses them only while this
 * gives 1. */
KSTV_API int32_t kstv_ui_clipboard_is_own(void);

/* ---- Dialogs ---------------------------------------------------------------------------------
 * Modal dialogs drawn by the toolkit on its own frame (a title bar with a close box), owned by a
 * window that may be NULL or unknown (the dialog is then centred on the primary monitor's work
 * area). Each call runs a nested loop until the dialog closes: the owner gets no input meanwhile
 * (it is disabled only if it was enabled), every window keeps painting and repaint requests from
 * other threads keep working, and dialogs nest. The registry lock is not held while a dialog
 * runs. A quit message ends the dialog as cancelled and is posted again with its code, so the
 * outer kstv_ui_run_event_loop also ends. Lengths scale with the owner's DPI / 96. Texts are
 * UTF-8; captions are fixed ("OK", "Cancel"). Call them on the UI thread only.
 */

/* A text with an OK button; Enter or Escape closes it. title NULL gives "Information". 1 once
 * shown (however closed), 0 when its window cannot be made. */
KSTV_API int32_t kstv_ui_message_box(kstv_ui_window* window, const char* title, const char* text);

/* One line of text, started with `initial` (NULL: empty), under an optional label ("&" marks a
 * mnemonic, "&&" shows one). title NULL gives "Input". Enter accepts, Escape cancels.
 * 2 when out is NULL or capacity below 1 (checked first: nothing is shown or written). Then
 * *out_len (optional) is set to 0 and out to "": 0 with the answer and its length when accepted
 * and it fits; 0 with "" and 0 when cancelled, accepted empty or ended by a quit; 2 with the size
 * needed (terminator included) in *out_len when the answer does not fit (it is never cut); 1 when
 * the window cannot be made. */
KSTV_API kstv_result kstv_ui_prompt_text(kstv_ui_window* window, const char* title, const char* label,
                                         const char* initial, char* out, int32_t capacity, int32_t* out_len);

/* As kstv_ui_prompt_text, telling an accepted answer from a cancelled prompt: *accepted (optional)
 * is set to 0 before anything else and becomes 1 when OK or Enter ended the prompt, an empty
 * answer and one too large for out included (result 2 with the size); it stays 0 for Cancel,
 * Escape, the close box, a quit, bad arguments and a window that cannot be made. */
KSTV_API kstv_result kstv_ui_prompt_text_ex(kstv_ui_window* window, const char* title, const char* label,
                                            const char* initial, char* out, int32_t capacity, int32_t* out_len,
                                            int32_t* accepted);

/* As kstv_ui_prompt_text with no initial text and a masked edit box that refuses copy and cut. */
KSTV_API kstv_result kstv_ui_prompt_password(kstv_ui_window* window, const char* title, const char* label, char* out,
                                             int32_t capacity, int32_t* out_len);

/* As kstv_ui_prompt_password, telling an accepted answer (an empty one included) from a cancelled
 * prompt through *accepted, as kstv_ui_prompt_text_ex does. */
KSTV_API kstv_result kstv_ui_prompt_password_ex(kstv_ui_window* window, const char* title, const char* label,
                                                char* out, int32_t capacity, int32_t* out_len, int32_t* accepted);

/* One row of a form: a text field (kind 0, or any unknown kind, which starts empty), a check box
 * (1) or a choice field (2) whose choices are separated by ";" (empty pieces are choices too). */
typedef struct kstv_ui_form_field {
    int32_t kind;
    const char* label;     /* NULL: no label */
    char* text;            /* text field: in, the starting text; out, the edited text */
    int32_t text_capacity; /* bytes of text; 0 or less: nothing is written back */
    int32_t checked;       /* check box: in, non-zero checked; out, 1 or 0 */
    const char* choices;   /* choice field */
    int32_t selected;      /* choice field: in, clamped to the list; out, the chosen index */
} kstv_ui_form_field;

/* A form of `count` rows above OK and Cancel. Tab and Shift+Tab cycle over the rows and buttons,
 * Enter accepts whatever has the focus, Escape cancels; Space opens a choice field's drop-down.
 * 1 when accepted: every row is written back (texts cut at a character boundary to fit their
 * buffers). 0 when cancelled, closed, ended by a quit, for a negative count or NULL fields with a
 * positive count, or when the window cannot be made: the records are left untouched. title NULL
 * gives "Dialog". */
KSTV_API int32_t kstv_ui_form_dialog(kstv_ui_window* window, const char* title, kstv_ui_form_field* fields,
                                     int32_t count);

/* Picks one of `count` items (NULL items count as empty). title NULL gives "Select". The chosen
 * index; -1 when cancelled, closed, ended by a quit, confirmed on an empty list ("(no items)") or
 * when the window cannot be made; -2 when allow_delete is non-zero and Delete was pressed on the
 * selected item, whose index then goes to *out_value (when not NULL). */
KSTV_API int32_t kstv_ui_list_dialog(kstv_ui_window* window, const char* title, const char* const* items,
                                     int32_t count, int32_t allow_delete, int32_t* out_value);

/* As kstv_ui_list_dialog with the cells laid out `columns` to a row (below 2: one), Left and
 * Right moving by one cell; never -2. */
KSTV_API int32_t kstv_ui_grid_dialog(kstv_ui_window* window, const char* title, const char* const* cells,
                                     int32_t count, int32_t columns);

/* An opaque colour from 50 swatches, red, green and blue boxes (0-255, larger values count as
 * 255) or a hexadecimal box of exactly six digits after an optional "#". The dialog starts at
 * `initial` without its alpha. title NULL gives "Color". 1 with *out = 0xFFRRGGBB when accepted;
 * 0 when out is NULL (nothing shown), cancelled, closed, ended by a quit or the window cannot be
 * made (*out untouched). */
KSTV_API int32_t kstv_ui_pick_color(kstv_ui_window* window, const char* title, uint32_t initial, uint32_t* out);

/* A large editor for multi-line text in a fixed-pitch face, with "Aceptar" and "Cancelar";
 * Ctrl+Enter accepts, Escape cancels, Enter breaks the line, Tab inserts two spaces. Light or dark
 * as the owner (unknown: dark). title NULL gives "Editor"; initial NULL starts empty. *io_len is
 * the capacity of out on entry. Accepted: the text with "\n" line ends and 1; when out is NULL or
 * smaller than the length + 1, *io_len = length + 1 and the text is kept for the next call with
 * the same title and starting text, which gets it without showing the editor (at most 16 kept
 * texts, the oldest dropped). Cancelled, closed, a quit or no window: *io_len = 0 and 0.
 * io_len NULL: 0. */
KSTV_API int32_t kstv_ui_edit_text(kstv_ui_window* window, const char* title, const char* initial, char* out,
                                   size_t* io_len);

/* A still picture of the editor for visual checks, in the dark palette (light NULL or *light 0)
 * or the light one; scale 0 or less is 1. Nothing for a NULL canvas or a side below 1. */
KSTV_API void kstv_ui_edit_text_qa_draw(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                                        float scale, const int32_t* light);

/* ---- File dialogs ----------------------------------------------------------------------------
 * The toolkit's own file chooser: a folder list, a file list filtered by the selected filter's
 * ";"-separated patterns (case-insensitive), the filter choice and a name field that also takes
 * relative and absolute paths. Open needs an existing file; save needs an existing folder and,
 * with overwrite_prompt, asks before replacing a file.
 */
typedef struct kstv_ui_file_dialog_options {
    uint32_t struct_size;            /* sizeof as the caller's header declares it; not read */
    const char* title;               /* NULL or empty: "Open" or "Save As" */
    const char* initial_path;        /* a folder, a file name, or both; NULL or empty: Documents */
    const char* default_extension;   /* without the dot; added to a typed name without one */
    const char* const* filters;      /* 2 x filter_count texts: display name, then patterns */
    int32_t filter_count;
    int32_t selected_filter;         /* from 0; out of range selects the first */
    int32_t overwrite_prompt;        /* save only: non-zero asks before replacing a file */
} kstv_ui_file_dialog_options;

/* The chosen path goes to out_path with its terminator, its length to *out_len (optional).
 * 0 when chosen, or cancelled (*out_len 0, out_path untouched, empty message); 2 for NULL
 * options or out_path or cap below 1 ("invalid file-dialog args", *out_len untouched), or a path
 * that does not fit ("out buffer too small", *out_len = the size needed); 1 when the dialog
 * cannot be shown ("IFileDialog::Show failed") or the path is not valid UTF-8 ("path conversion
 * failed"). */
KSTV_API kstv_result kstv_ui_open_file_dialog(kstv_ui_window* window, const kstv_ui_file_dialog_options* options,
                                              char* out_path, int32_t cap, int32_t* out_len, kstv_error* err);
KSTV_API kstv_result kstv_ui_save_file_dialog(kstv_ui_window* window, const kstv_ui_file_dialog_options* options,
                                              char* out_path, int32_t cap, int32_t* out_len, kstv_error* err);

#endif /* KSTV_UI_H */

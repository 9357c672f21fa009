/*
 * kstv_fmt_pptx.h: presentations (.pptx) read into and written from the caller's own model.
 * Included by kstv_fmt_ooxml.h; the general rules written there (callbacks, pointer lifetimes,
 * the error record, size limits) hold here too.
 *
 * Positions and sizes are fractions of the slide: x and cx of the slide width, y and cy of the
 * slide height, origin at the top-left corner; in the file they are EMU (914400 per inch, 12700
 * per point). Colours are 0xAARRGGBB with 0 meaning no colour; colours read from a file carry
 * alpha 0xFF (the text shadow keeps its own alpha). Slide numbers are 0-based positions in the
 * presentation's slide list.
 *
 * Extension slots. Data that did not fit the older signatures travels in per-thread slots: an
 * `_arm` call stores callbacks (import) or arrays (export) for every later call on the same
 * thread until the matching `_disarm`; other threads never see them. Arm, call and disarm on one
 * thread. An armed effects, geometry or crop callback replaces the plain box, shape or picture
 * callback for that element.
 *
 * Callback order of an import, all on the calling thread: the custom shows (geom pre-pass
 * only); then per slide: the slide callback, the transition callback, each marked animation
 * step, then the shape tree in document order, each element followed by its companion (box body
 * after a box, shape extension after a shape or connector). No callback can stop the import.
 */
#ifndef KSTV_FMT_PPTX_H
#define KSTV_FMT_PPTX_H

#include <stdint.h>

#include "kstv_common.h"

/* ---- Records ----------------------------------------------------------------------------------- */

/* A text box of the oldest entry points. */
typedef struct kstv_pptx_box_v1 {
    int32_t slide;
    double x, y, cx, cy;
    const char* text; /* paragraphs joined by "\n" */
} kstv_pptx_box_v1;

/* A text box. Formatting is per box: on import it comes from the first run that has any, the
 * alignment from the first paragraph that has one; on export every run gets it. */
typedef struct kstv_pptx_box {
    int32_t slide;
    double x, y, cx, cy;
    const char* text;   /* paragraphs joined by "\n"; "\r\n" is written as one break */
    double font_size;   /* points; 0 or less: not given */
    int32_t bold, italic, underline, strike; /* 0 or 1 */
    int32_t has_color;  /* 1 when `color` is given */
    uint32_t color;
    const char* font;   /* typeface; NULL or "" when not given */
    int32_t align;      /* 0 not given, 1 left, 2 centre, 3 right, 4 justified */
    const char* link;   /* hyperlink target; "#next", "#prev" for slide jumps; NULL none */
} kstv_pptx_box;

/* Text effects of one box. */
typedef struct kstv_pptx_box_fx {
    int32_t shadow;         /* 1 when the text has an outer shadow */
    double shadow_dx;       /* points, to the right */
    double shadow_dy;       /* points, downwards */
    double shadow_blur;     /* points */
    uint32_t shadow_color;  /* 0xAARRGGBB with the shadow's own alpha (128 when the file gives none) */
    double baseline;        /* fraction of the font size: positive raised, negative lowered */
    double spacing;         /* character spacing in points */
} kstv_pptx_box_fx;

/* Body properties of one box. */
typedef struct kstv_pptx_box_body {
    int32_t direction; /* 0 horizontal, 1 right-to-left columns, 2 vertical */
    int32_t columns;   /* 1 to 16 */
} kstv_pptx_box_body;

/* A drawn shape or line. Kinds: 0 rectangle, 1 ellipse, 2 line, 3 line with an arrow head; other
 * values are the caller's own and are written as rectangles. */
typedef struct kstv_pptx_shape {
    int32_t slide;
    double x, y, cx, cy;
    int32_t kind;
    uint32_t fill;      /* 0 none */
    uint32_t line;      /* 0 none */
    double line_width;  /* points; 0 not given */
} kstv_pptx_shape;

/* Rotation and flips of one shape. */
typedef struct kstv_pptx_shape_geom {
    int32_t rotation; /* 60000ths of a degree, as in the file */
    int32_t flip_h, flip_v;
} kstv_pptx_shape_geom;

/* The caller's own shape attributes, carried through the file unchanged (0 when absent). */
typedef struct kstv_pptx_shape_ext {
    int32_t shape;       /* the caller's shape kind, written when above 3 */
    int32_t dash;
    int32_t arrow_start;
    int32_t arrow_end;
} kstv_pptx_shape_ext;

/* A picture. */
typedef struct kstv_pptx_picture {
    int32_t slide;
    double x, y, cx, cy;
    const uint8_t* data; /* the encoded image file */
    int32_t size;        /* bytes */
    const char* ext;     /* import: lower-case extension of the part name (NULL none);
                            export: the file type ("png", "jpg", ...; anything odd gives "png") */
} kstv_pptx_picture;

/* The crop of one picture, in thousandths of a percent of the image, 0 to 100000 each. */
typedef struct kstv_pptx_picture_crop {
    int32_t left, top, right, bottom;
} kstv_pptx_picture_crop;

/* One table cell. */
typedef struct kstv_pptx_cell {
    const char* text; /* paragraphs joined by "\n"; NULL when empty */
    int32_t has_fill;
    uint32_t fill;
    uint32_t border;  /* all four sides; 0xFF808080 on import when the cell gives none */
    int32_t bold;
} kstv_pptx_cell;

/* A table. `cells` holds exactly rows x cols records in row order (NULL when there are none):
 * on import short rows are padded with empty cells and surplus cells dropped. A table above
 * 2^20 cells is skipped on import, not delivered, and reported as a partial import. */
typedef struct kstv_pptx_table {
    int32_t slide;
    double x, y, cx, cy;
    int32_t rows, cols;
    const kstv_pptx_cell* cells;
} kstv_pptx_table;

/* One slide. */
typedef struct kstv_pptx_slide {
    int32_t slide;
    int32_t transition; /* 0 none, 1 fade (also any other kind read), 2 push, 3 wipe */
    const char* notes;  /* speaker notes; NULL none */
} kstv_pptx_slide;

/* Details of one slide's transition. */
typedef struct kstv_pptx_transition {
    int32_t direction;        /* push and wipe: 0 from the left, 1 right, 2 up, 3 down */
    int32_t duration_ms;      /* 0 not given */
    int32_t advance_after_ms; /* 0 no automatic advance */
    int32_t has_sound;
    const char* sound_name;   /* export only; NULL on import */
    int32_t no_click_advance; /* 1: a click does not advance */
} kstv_pptx_transition;

typedef struct kstv_pptx_point {
    float x, y;
} kstv_pptx_point;

/* One animation step of one object. */
typedef struct kstv_pptx_anim {
    int32_t slide;
    int32_t is_box;      /* 1 text box, 0 shape */
    int32_t index;       /* position among the slide's text boxes or shapes */
    int32_t trigger;     /* 0 on click, 1 with previous, 2 after previous */
    int32_t delay_ms;
    int32_t duration_ms; /* 500 when the file gives none */
    int32_t anim_class;  /* 0 entrance, 1 emphasis, 2 exit, 3 motion path */
    int32_t effect;      /* the caller's effect number within its class */
    int32_t path_count;  /* points used in `path`, 0 to 32 */
    kstv_pptx_point path[32];
} kstv_pptx_anim;

/* The notes master as found on import. Texts are cut at 511 bytes and NUL-terminated. */
typedef struct kstv_pptx_notes_master_info {
    int32_t present;      /* 1 when ppt/notesMasters/notesMaster1.xml was read */
    int32_t slide_number; /* 1 when it has a slide-number placeholder */
    char header[512];
    char footer[512];
} kstv_pptx_notes_master_info;

/* Document properties as read; each text cut to its size less one byte, NUL-terminated. */
typedef struct kstv_pptx_meta {
    char title[512];
    char creator[256];
    char subject[512];
    char keywords[512];
    char description[1024];
    char language[64];
} kstv_pptx_meta;

/* Export only: a named list of slides, written into the presentation part. */
typedef struct kstv_pptx_custom_show {
    const char* name; /* NULL written as "" */
    const int32_t* slides;
    int32_t count;
} kstv_pptx_custom_show;

/* Export only: the notes master request. */
typedef struct kstv_pptx_notes_master {
    int32_t enabled; /* written only when not 0 */
    const char* header;
    const char* footer;
    int32_t slide_number;
} kstv_pptx_notes_master;

/* Export only: document properties; NULL or "" means absent. */
typedef struct kstv_pptx_meta_in {
    const char* title;
    const char* creator;
    const char* subject;
    const char* keywords;
    const char* description;
    const char* language;
} kstv_pptx_meta_in;

/* Export only: slide size in EMU; a non-positive value gives 9144000 x 6858000. */
typedef struct kstv_pptx_slide_size {
    int64_t cx, cy;
} kstv_pptx_slide_size;

/* ---- Callbacks --------------------------------------------------------------------------------- */

typedef void (*kstv_pptx_box_v1_fn)(int slide, double x, double y, double cx, double cy, const char* text,
                                    void* user);
typedef void (*kstv_pptx_box_fn)(const kstv_pptx_box* box, void* user);
typedef void (*kstv_pptx_shape_fn)(const kstv_pptx_shape* shape, void* user);
typedef void (*kstv_pptx_picture_fn)(const kstv_pptx_picture* picture, void* user);
typedef void (*kstv_pptx_slide_fn)(const kstv_pptx_slide* slide, void* user);
typedef void (*kstv_pptx_box_fx_fn)(const kstv_pptx_box* box, const kstv_pptx_box_fx* fx, void* user);
typedef void (*kstv_pptx_shape_geom_fn)(const kstv_pptx_shape* shape, const kstv_pptx_shape_geom* geom,
                                        void* user);
typedef void (*kstv_pptx_picture_crop_fn)(const kstv_pptx_picture* picture, const kstv_pptx_picture_crop* crop,
                                          void* user);
typedef void (*kstv_pptx_box_body_fn)(const kstv_pptx_box_body* body, void* user);
typedef void (*kstv_pptx_table_fn)(const kstv_pptx_table* table, void* user);
typedef void (*kstv_pptx_shape_ext_fn)(const kstv_pptx_shape_ext* ext, void* user);
typedef void (*kstv_pptx_transition_fn)(const kstv_pptx_transition* transition, int slide, void* user);
typedef void (*kstv_pptx_anim_fn)(const kstv_pptx_anim* anim, void* user);
typedef void (*kstv_pptx_custom_show_fn)(const char* name, const int32_t* slides, int count, void* user);
/* Reserved slots: accepted, stored and never called. */
typedef void (*kstv_pptx_reserved_fn)(const void* record, void* user);

/* ---- Import -------------------------------------------------------------------------------------
 * Results: 0; KSTV_ERR_INVALID_ARG "null arg" without a path or any of the box, shape, picture and
 * slide callbacks; KSTV_ERR_NOT_FOUND "cannot open .pptx as zip" or "ppt/presentation.xml not
 * found" (no slide could be listed). `slide_count` (may be NULL) is set to 0 on entry and to the
 * slides processed on success; a slide whose part cannot be read still counts and gets its slide
 * callback. Text boxes are the `p:sp` with text; shapes the text-less rectangles, ellipses and
 * lines and every connector; group contents are placed through the group's transform.
 *
 * Read in part: the result stays 0, with a message beginning "partial import:" that names what
 * was left out (the rest of the deck is delivered as usual): a slide part missing, not well-formed,
 * over the part size cap, over the call's budget or unreadable (a size that lies); any other part
 * so refused, pictures among them; a table above 2^20 cells (slide, declared rows x columns),
 * which reaches no table callback; the slides listed after the first 10000, which are not read
 * and not counted. A deck read whole gives 0 and an empty message.
 */

/* Text boxes only, through the oldest callback form (position and text). */
KSTV_API kstv_result kstv_fmt_import_pptx(const char* path, kstv_pptx_box_v1_fn box, void* user, int* slide_count,
                                          kstv_error* error);
/* Text boxes through the oldest callback form, and shapes. */
KSTV_API kstv_result kstv_fmt_import_pptx_v2(const char* path, kstv_pptx_box_v1_fn box, kstv_pptx_shape_fn shape,
                                             void* user, int* slide_count, kstv_error* error);
/* Formatted text boxes and shapes. */
KSTV_API kstv_result kstv_fmt_import_pptx_v3(const char* path, kstv_pptx_box_fn box, kstv_pptx_shape_fn shape,
                                             void* user, int* slide_count, kstv_error* error);
/* Text boxes, shapes, pictures and slides (transition kind, notes); any callback may be NULL but
 * not all four. Armed slots add their records. */
KSTV_API kstv_result kstv_fmt_import_pptx_v4(const char* path, kstv_pptx_box_fn box, kstv_pptx_shape_fn shape,
                                             kstv_pptx_picture_fn picture, kstv_pptx_slide_fn slide, void* user,
                                             int* slide_count, kstv_error* error);
/* Text boxes through `box_fx` with their effects (the plain box callback is never called), and
 * shapes; no slide count. */
KSTV_API kstv_result kstv_fmt_import_pptx_fx(const char* path, kstv_pptx_box_fx_fn box_fx, kstv_pptx_shape_fn shape,
                                             void* user, kstv_error* error);
/* Shapes only through `shape_geom`, pictures only through `picture_crop`. First reads the slide
 * size (9144000 x 6858000 when the file gives none), the notes master (record zeroed first) and,
 * when the motion slot holds a custom-show callback, the custom shows; each out pointer may be
 * NULL. */
KSTV_API kstv_result kstv_fmt_import_pptx_geom(const char* path, kstv_pptx_box_fn box,
                                               kstv_pptx_shape_geom_fn shape_geom,
                                               kstv_pptx_picture_crop_fn picture_crop, kstv_pptx_slide_fn slide,
                                               void* user, int* slide_count, int64_t* slide_cx, int64_t* slide_cy,
                                               kstv_pptx_notes_master_info* notes_master, kstv_error* error);
/* docProps/core.xml into `out` (zeroed first); a missing part is no error. Logs nothing. */
KSTV_API kstv_result kstv_fmt_import_pptx_meta(const char* path, kstv_pptx_meta* out, kstv_error* error);

/* Box bodies (one after each box) and tables for later imports on this thread; the reserved
 * callbacks are never called. */
KSTV_API void kstv_pptx_import_features_arm(kstv_pptx_box_body_fn body, kstv_pptx_table_fn table,
                                            kstv_pptx_reserved_fn reserved1, kstv_pptx_reserved_fn reserved2,
                                            void* user);
KSTV_API void kstv_pptx_import_features_disarm(void);
/* Transition details (every slide, zeroed when it has none), animation steps (marked timing nodes)
 * and custom shows (geom only) for later imports on this thread. */
KSTV_API void kstv_pptx_import_motion_arm(kstv_pptx_transition_fn transition, kstv_pptx_anim_fn anim,
                                          kstv_pptx_custom_show_fn custom_show, void* user);
KSTV_API void kstv_pptx_import_motion_disarm(void);
/* The caller's own shape attributes, one record after each shape or connector. */
KSTV_API void kstv_pptx_import_shape_ext_arm(kstv_pptx_shape_ext_fn shape_ext, void* user);
KSTV_API void kstv_pptx_import_shape_ext_disarm(void);

/* ---- Export -------------------------------------------------------------------------------------
 * The caller's records name their slide; the package gets max(slide_count, largest slide named by
 * a box, shape, picture or slide record + 1, 1) slides. Records of other slides, and pictures
 * without bytes, are dropped. Companion arrays (effects, geometry, crops, and the armed bodies and
 * extensions) hold one record per element, by position. The file is built beside the target and
 * moves onto it only when complete: after any failure an existing file is unchanged.
 *
 * Results: 0; KSTV_ERR_INVALID_ARG "null arg" (null path, a negative count, a null array with a
 * positive count); KSTV_ERR_IO with the zip writer's message when the file cannot be created, or
 * "failed writing pptx parts".
 */

/* Unformatted text boxes only. */
KSTV_API kstv_result kstv_fmt_export_pptx(const char* path, const kstv_pptx_box_v1* boxes, int box_count,
                                          int slide_count, kstv_error* error);
/* Unformatted text boxes and shapes. */
KSTV_API kstv_result kstv_fmt_export_pptx_v2(const char* path, const kstv_pptx_box_v1* boxes, int box_count,
                                             const kstv_pptx_shape* shapes, int shape_count, int slide_count,
                                             kstv_error* error);
/* Formatted text boxes and shapes. */
KSTV_API kstv_result kstv_fmt_export_pptx_v3(const char* path, const kstv_pptx_box* boxes, int box_count,
                                             const kstv_pptx_shape* shapes, int shape_count, int slide_count,
                                             kstv_error* error);
/* Boxes, shapes, pictures and slide records (transition kind, notes). */
KSTV_API kstv_result kstv_fmt_export_pptx_v4(const char* path, const kstv_pptx_box* boxes, int box_count,
                                             const kstv_pptx_shape* shapes, int shape_count,
                                             const kstv_pptx_picture* pictures, int picture_count,
                                             const kstv_pptx_slide* slides, int slide_record_count, int slide_count,
                                             kstv_error* error);
/* As _v4, with document properties (docProps/core.xml, stamped with the current UTC time). */
KSTV_API kstv_result kstv_fmt_export_pptx_meta(const char* path, const kstv_pptx_box* boxes, int box_count,
                                               const kstv_pptx_shape* shapes, int shape_count,
                                               const kstv_pptx_picture* pictures, int picture_count,
                                               const kstv_pptx_slide* slides, int slide_record_count,
                                               int slide_count, const kstv_pptx_meta_in* meta, kstv_error* error);
/* As _meta, with one text-effects record per box (`box_fx` may be NULL). */
KSTV_API kstv_result kstv_fmt_export_pptx_meta_fx(const char* path, const kstv_pptx_box* boxes,
                                                  const kstv_pptx_box_fx* box_fx, int box_count,
                                                  const kstv_pptx_shape* shapes, int shape_count,
                                                  const kstv_pptx_picture* pictures, int picture_count,
                                                  const kstv_pptx_slide* slides, int slide_record_count,
                                                  int slide_count, const kstv_pptx_meta_in* meta, kstv_error* error);
/* Everything: effects, geometry and crops by position (each may be NULL), the slide size, the notes
 * master and properties; the armed bodies and extensions apply only here. */
KSTV_API kstv_result kstv_fmt_export_pptx_geom(
    const char* path, const kstv_pptx_box* boxes, const kstv_pptx_box_fx* box_fx, int box_count,
    const kstv_pptx_shape* shapes, const kstv_pptx_shape_geom* shape_geom, int shape_count,
    const kstv_pptx_picture* pictures, const kstv_pptx_picture_crop* crops, int picture_count,
    const kstv_pptx_slide* slides, int slide_record_count, int slide_count, const kstv_pptx_slide_size* slide_size,
    const kstv_pptx_notes_master* notes_master, const kstv_pptx_meta_in* meta, kstv_error* error);

/* Box bodies and extensions are read only by kstv_fmt_export_pptx_geom; tables, transitions (one
 * per slide, by position), animations and custom shows by every export. Reserved arguments are
 * accepted and never read. */
KSTV_API void kstv_pptx_export_features_arm(const kstv_pptx_box_body* bodies, int body_count, const void* reserved1,
                                            int reserved1_count, const kstv_pptx_table* tables, int table_count,
                                            const void* reserved2, int reserved2_count, const void* reserved3,
                                            int reserved3_count);
KSTV_API void kstv_pptx_export_features_disarm(void);
/* Transitions (record k for slide k), animation steps and custom shows for later exports. */
KSTV_API void kstv_pptx_export_motion_arm(const kstv_pptx_transition* transitions, int transition_count,
                                          const kstv_pptx_anim* anims, int anim_count,
                                          const kstv_pptx_custom_show* shows, int show_count);
KSTV_API void kstv_pptx_export_motion_disarm(void);
/* One extension record per shape, by position, for later geom exports. */
KSTV_API void kstv_pptx_export_shape_ext_arm(const kstv_pptx_shape_ext* exts, int ext_count);
KSTV_API void kstv_pptx_export_shape_ext_disarm(void);

#endif /* KSTV_FMT_PPTX_H */

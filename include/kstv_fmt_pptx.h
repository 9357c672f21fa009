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
 * Numbers from the file are held to the ranges the format allows before any record is handed
 * out, so a crafted deck cannot carry absurd sizes into the caller:
 *   font sizes (box and run)  sz 100..400000: 1 to 4000 points; 0 or less, or not a number, is
 *                             "not given" (0)
 *   positions, extents        +-27273042316900 EMU for x and y, 0..27273042316900 for cx and cy,
 *                             through any group transform; a value that is not a number is 0
 *   slide size (p:sldSz)      914400..51206400 EMU a side
 *   rotations (shapes, boxes) wrapped into one turn, 0..21599999
 *   line widths               0..1584 points
 *   character spacing (spc)   -4000..4000 points; shadow blur and distance not below 0
 *   paragraph levels          0..8; number starts 1..32767; body columns 1..16; fontScale 1%..100%
 *   tables                    above 2^20 cells refused (below)
 * Paragraph indents are not read; paragraph spacing 0..1584 points, line spacing 1%..1000%,
 * insets and cell margins 0..1584 points.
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
    int32_t bold, italic, underline, strike; /* 0 or 1; underline 2 is a double line (u="dbl") */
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
    /* Read only when every run of the box has it, written on every run: */
    uint32_t highlight;     /* a:highlight colour; 0 none */
    int32_t small_caps;     /* 1 for cap="small" */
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
    int32_t rotation; /* 60000ths of a degree; on import within one turn */
    int32_t flip_h, flip_v;
} kstv_pptx_shape_geom;

/* The caller's own shape attributes, carried through the file unchanged (0 when absent). */
typedef struct kstv_pptx_shape_ext {
    int32_t shape;       /* the caller's shape kind, written when above 3 */
    int32_t dash;
    int32_t arrow_start;
    int32_t arrow_end;
    /* The group the shape stands in: import, the outermost p:grpSp around it, numbered from 1 in
     * the order the file gives them (0 none); export, shapes of one slide with the same number
     * above 0 are written in one p:grpSp where the first of them stands in the drawing order. */
    int32_t group;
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

/* ---- Rich content -------------------------------------------------------------------------------
 * What a deck holds beyond the per-box records above: each paragraph's list and level, each run's
 * own format, the frame of a text box (geometry, fill, outline, rotation, anchor, wrap, autofit),
 * the preset and dash of a shape, the text colours of table cells, charts, the theme and the
 * backgrounds, and the order of the elements on a slide. Import delivers them through the
 * callbacks of kstv_pptx_import_rich_arm, each right after the element it belongs to; export reads
 * them from the arrays of kstv_pptx_export_rich_arm, matched to their elements by position.
 */

/* One paragraph. Levels outside 0..8 and starts outside 1..32767 are clamped on import. */
typedef struct kstv_pptx_paragraph {
    int32_t level;         /* lvl, 0..8 */
    int32_t list;          /* 0 none, 1 bullet character, 2 automatic number */
    uint32_t bullet;       /* list 1: the bullet's code point; 0 the default U+2022 */
    int32_t number_scheme; /* list 2: kstv_pptx_number_scheme */
    int32_t start_at;      /* list 2: the first number */
    int32_t align;         /* 0 not given, else as kstv_pptx_box.align */
    double space_before;   /* spcBef in points; 0 not given */
    double space_after;    /* spcAft in points; 0 not given */
    double line_spacing;   /* lnSpc as a multiple of single spacing (1.5 for 150%); 0 not given */
    double line_points;    /* lnSpc as an exact height in points; 0 not given (wins over line_spacing) */
} kstv_pptx_paragraph;

/* Numbering schemes of buAutoNum. */
typedef enum kstv_pptx_number_scheme {
    KSTV_PPTX_NUMBER_ARABIC_PERIOD = 0, /* 1. */
    KSTV_PPTX_NUMBER_ARABIC_PAREN_R = 1, /* 1) */
    KSTV_PPTX_NUMBER_ALPHA_LC_PERIOD = 2, /* a. */
    KSTV_PPTX_NUMBER_ALPHA_UC_PERIOD = 3, /* A. */
    KSTV_PPTX_NUMBER_ROMAN_LC_PERIOD = 4, /* i. */
    KSTV_PPTX_NUMBER_ROMAN_UC_PERIOD = 5, /* I. */
    KSTV_PPTX_NUMBER_ALPHA_LC_PAREN_R = 6, /* a) */
    KSTV_PPTX_NUMBER_ARABIC_PLAIN = 7 /* 1 */
} kstv_pptx_number_scheme;

/* One run. The runs of a box, joined, give its text: a run ends with "\n" where its paragraph
 * ends (the last paragraph ends without one), and a paragraph without runs is one run "\n". */
typedef struct kstv_pptx_run {
    const char* text;
    double font_size;                        /* points; 0 not given */
    int32_t bold, italic, underline, strike; /* 0 or 1; underline 2 is a double line (u="dbl") */
    int32_t has_color;
    uint32_t color;
    const char* font; /* latin typeface; NULL not given */
    const char* link; /* the run's hyperlink, as kstv_pptx_box.link; NULL none (export: the box's) */
} kstv_pptx_run;

/* The paragraphs and runs of one box: paragraph k is line k of the box's text. */
typedef struct kstv_pptx_box_text {
    const kstv_pptx_paragraph* paragraphs;
    int32_t paragraph_count;
    const kstv_pptx_run* runs;
    int32_t run_count;
} kstv_pptx_box_text;

/* The frame of one text box. */
typedef struct kstv_pptx_box_frame {
    int32_t rotation;   /* 60000ths of a degree, within one turn */
    int32_t anchor;     /* 0 top, 1 middle, 2 bottom */
    int32_t wrap;       /* 1 words wrap at the box's width (the default), 0 lines end only at breaks */
    double font_scale;  /* normAutofit's fontScale as a fraction, 1 when the box does not shrink */
    uint32_t fill;      /* 0 none */
    uint32_t line;      /* 0 none */
    double line_width;  /* points; 0 not given */
    int32_t dash;       /* as kstv_pptx_shape_style.dash */
    const char* preset; /* the geometry's prst; NULL or "" a rectangle */
    int32_t has_insets; /* 1 when the four insets are given (a side the file leaves out has its default) */
    double inset_left, inset_top, inset_right, inset_bottom; /* bodyPr lIns..bIns in points */
    int32_t autofit;    /* 0 none, 1 the text shrinks to the box (normAutofit), 2 the box grows to
                           the text (spAutoFit); export writes normAutofit for a font_scale below 1 */
} kstv_pptx_box_frame;

/* The preset and dash of one shape. Dash codes: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 long dash,
 * 5 long dash-dot, 6 long dash-dot-dot, 7 system dash, 8 system dot, 9 system dash-dot,
 * 10 system dash-dot-dot. */
typedef struct kstv_pptx_shape_style {
    const char* preset;   /* import: prst as read (also for presets without a kind, which are now
                             delivered as rectangles); export: written instead of the kind's */
    const char* geometry; /* the whole a:prstGeom element; export: written unchanged when not NULL */
    int32_t dash;
    int32_t reserved;
    const char* link;     /* the shape's click hyperlink, as kstv_pptx_box.link; NULL none */
} kstv_pptx_shape_style;

/* The text colours of a table's cells, rows x cols of them in row order; 0 where a cell's text
 * has no colour of its own. Header fills and text colours of the table's style are resolved into
 * the cells on import. */
typedef struct kstv_pptx_table_text {
    const uint32_t* colors;
    int32_t count;
} kstv_pptx_table_text;

/* Rotation, flips and click hyperlink of one picture. */
typedef struct kstv_pptx_picture_style {
    int32_t rotation; /* 60000ths of a degree, within one turn */
    int32_t flip_h, flip_v;
    const char* link; /* as kstv_pptx_box.link; NULL none */
} kstv_pptx_picture_style;

/* The layout of one table cell. Sides are left, right, top, bottom. */
typedef struct kstv_pptx_cell_format {
    int32_t grid_span, row_span; /* columns and rows the cell covers, 1 and up */
    int32_t h_merge, v_merge;    /* 1: covered by the cell on the left / above */
    int32_t anchor;              /* 0 top, 1 middle, 2 bottom */
    int32_t has_margins;         /* 1 when the margins are given */
    double margins[4];           /* points */
    uint32_t borders[4];         /* 0 none */
    double border_widths[4];     /* points; 0 not given */
    /* The text's: its first paragraph's alignment (as kstv_pptx_box.align), and the size and
     * slant of its first run (of the paragraph's end without runs). */
    int32_t align;
    double font_size;            /* points; 0 not given */
    int32_t italic;
} kstv_pptx_cell_format;

/* The cell layouts of a table, rows x cols of them in row order, and its grid: column widths
 * (a:gridCol w) and row heights (a:tr h) as fractions of the slide's width and height. Import:
 * cols and rows of them, 0 where the file gives none. Export: written in place of the even split
 * when the counts are the table's and every value is above 0. */
typedef struct kstv_pptx_table_format {
    const kstv_pptx_cell_format* cells;
    int32_t count;
    const double* column_widths;
    int32_t column_count;
    const double* row_heights;
    int32_t row_count;
} kstv_pptx_table_format;

/* One stored package part, kept as it was read. */
typedef struct kstv_pptx_stored_part {
    const char* name;         /* part name, "ppt/charts/chart1.xml" */
    const char* content_type; /* NULL or "" for relationship parts */
    const uint8_t* data;
    int32_t size;
} kstv_pptx_stored_part;

typedef struct kstv_pptx_chart_series {
    const char* name; /* NULL none */
    const double* values;
    int32_t count;
} kstv_pptx_chart_series;

/* A chart frame. Kinds 0 column, 1 bar, 2 line, 3 pie are read into categories and series (at most
 * 4096 categories and 64 series; longer lists are cut); any other chart (kind -1) comes with its
 * parts only. Export writes a chart of kinds 0..3 from its data, and any other kind as its stored
 * parts (the chart part first), unchanged. */
typedef struct kstv_pptx_chart {
    int32_t slide;
    double x, y, cx, cy;
    int32_t kind;
    const char* title;  /* NULL none */
    int32_t legend;     /* 0 none, 1 right, 2 bottom, 3 top, 4 left */
    const char* const* categories;
    int32_t category_count;
    const kstv_pptx_chart_series* series;
    int32_t series_count;
    const kstv_pptx_stored_part* parts; /* import: always the chart part and its related parts */
    int32_t part_count;
    int32_t grouping; /* kinds 0..2: 0 side by side (clustered, standard), 1 stacked, 2 stacked to 100% */
} kstv_pptx_chart;

/* The theme and the master background. */
typedef struct kstv_pptx_look {
    const char* theme_name;   /* NULL none */
    uint32_t colors[12];      /* dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink; 0 not given */
    const char* major_font;   /* headings; NULL none */
    const char* minor_font;   /* body text; NULL none */
    uint32_t background;      /* the master's background (solid or the theme colour it names); 0 none */
    uint32_t text_color;      /* tx1 through the master's colour map; 0 none */
} kstv_pptx_look;

/* One element of a slide, for the drawing order. */
typedef struct kstv_pptx_element {
    int32_t slide;
    int32_t kind;  /* 0 box, 1 shape, 2 picture, 3 table, 4 chart */
    int32_t index; /* position in the export's array of that kind */
} kstv_pptx_element;

typedef void (*kstv_pptx_box_text_fn)(const kstv_pptx_box_text* text, void* user);
typedef void (*kstv_pptx_box_frame_fn)(const kstv_pptx_box_frame* frame, void* user);
typedef void (*kstv_pptx_shape_style_fn)(const kstv_pptx_shape_style* style, void* user);
typedef void (*kstv_pptx_table_text_fn)(const kstv_pptx_table_text* text, void* user);
typedef void (*kstv_pptx_picture_style_fn)(const kstv_pptx_picture_style* style, void* user);
typedef void (*kstv_pptx_table_format_fn)(const kstv_pptx_table_format* format, void* user);
/* The layout a slide stands on, named by its part: a call with `begin` 1, then, the first time a
 * layout is named, the elements of its master (unless the layout hides them) and its own, other
 * than placeholders, through the usual callbacks with the slide's number; then a call with
 * `begin` 0. A slide that hides its master's and layout's shapes (showMasterSp="0") gets no call. */
typedef void (*kstv_pptx_layout_fn)(int slide, const char* layout, int begin, void* user);
/* The name (p:cSld name; "" none) and background (solid, or the theme colour it names; 0 none) of
 * a layout, the first time a slide names it: right after its `begin` call. */
typedef void (*kstv_pptx_layout_info_fn)(const char* name, uint32_t background, void* user);
typedef void (*kstv_pptx_chart_fn)(const kstv_pptx_chart* chart, void* user);
typedef void (*kstv_pptx_look_fn)(const kstv_pptx_look* look, void* user);
typedef void (*kstv_pptx_background_fn)(int slide, uint32_t color, void* user);
/* A slide the file hides from the show (p:sld show="0"). */
typedef void (*kstv_pptx_hidden_fn)(int slide, void* user);
/* A slide's own picture background: the encoded image file; the rectangle is the whole slide. */
typedef void (*kstv_pptx_background_picture_fn)(const kstv_pptx_picture* picture, void* user);
/* Parts written so far and all the parts of the package. */
typedef void (*kstv_pptx_progress_fn)(int done, int total, void* user);
/* A section of the deck (p14:section of the presentation's p14:sectionLst), in order: its name,
 * its id as written ("" none) and the first of its slides; a section without slides gets the
 * position after the slides of the sections before it (the next section's first slide, or the
 * slide count). Geom imports only, before the first slide. */
typedef void (*kstv_pptx_section_fn)(const char* name, const char* id, int first_slide, void* user);

/* A section to write: it holds the slides from `first_slide` to the next section's first one
 * (the first section also those before it): none when the next starts at the same slide or
 * `first_slide` is the slide count. A section starting before the one ahead of it, or past the
 * slide count, is left out. An id that is no {GUID} is written as one made from the section's
 * position. */
typedef struct kstv_pptx_section {
    const char* name; /* NULL written as "" */
    const char* id;
    int32_t first_slide;
} kstv_pptx_section;

/* Import callbacks; any may be NULL. Order: `look` once before the first slide; per slide
 * `background` after its slide callback (only for a slide with a background of its own); box
 * text and box frame after each box (after its body); shape style after each shape (after its
 * extension); table text after each table; charts where their frames stand. */
typedef struct kstv_pptx_rich_import {
    kstv_pptx_box_text_fn box_text;
    kstv_pptx_box_frame_fn box_frame;
    kstv_pptx_shape_style_fn shape_style;
    kstv_pptx_table_text_fn table_text;
    kstv_pptx_chart_fn chart;
    kstv_pptx_look_fn look;
    kstv_pptx_background_fn background;
    void* user;
    kstv_pptx_hidden_fn hidden; /* after the slide callback, for each hidden slide */
    kstv_pptx_background_picture_fn background_picture; /* in place of `background`, for a picture */
    kstv_pptx_picture_style_fn picture_style; /* after each picture */
    kstv_pptx_table_format_fn table_format;   /* after each table's text */
    kstv_pptx_layout_fn layout;               /* per slide, before its own shape tree */
    kstv_pptx_layout_info_fn layout_info;     /* once per layout named, with `layout` */
    kstv_pptx_section_fn section;             /* per section, before the slides */
} kstv_pptx_rich_import;

/* Export arrays, each matched by position (box texts and frames to the boxes, shape styles to the
 * shapes, table texts to the armed tables); `slide_backgrounds` holds one colour per slide (0 the
 * master's). `order` lists the elements of each slide bottom to top; elements it leaves out follow
 * in the default order (pictures, shapes, tables, charts, boxes). `progress` is called on the
 * exporting thread after each part. */
typedef struct kstv_pptx_rich_export {
    const kstv_pptx_box_text* box_texts;
    int32_t box_text_count;
    const kstv_pptx_box_frame* box_frames;
    int32_t box_frame_count;
    const kstv_pptx_shape_style* shape_styles;
    int32_t shape_style_count;
    const kstv_pptx_table_text* table_texts;
    int32_t table_text_count;
    const kstv_pptx_chart* charts;
    int32_t chart_count;
    const kstv_pptx_element* order;
    int32_t order_count;
    const kstv_pptx_look* look; /* NULL: the fixed Office theme */
    const uint32_t* slide_backgrounds;
    int32_t slide_background_count;
    kstv_pptx_progress_fn progress;
    void* progress_user;
    const uint8_t* hidden_slides; /* one flag per slide, 1 hidden from the show; NULL none hidden */
    int32_t hidden_slide_count;
    /* Picture backgrounds stretched over their slides (the rectangle is not read), written in place
     * of the slide's background colour; the last one naming a slide wins. */
    const kstv_pptx_picture* background_pictures;
    int32_t background_picture_count;
    const kstv_pptx_picture_style* picture_styles; /* by position, to the pictures */
    int32_t picture_style_count;
    const kstv_pptx_table_format* table_formats;   /* by position, to the armed tables */
    int32_t table_format_count;
    /* Layouts of their own, 1 to layout_count, each with art (boxes, shapes, pictures, armed tables
     * and charts whose `slide` is minus the layout's number, in the export's arrays) and written
     * after the plain layout; slide_layouts gives each slide its layout (0 or out of range: the
     * plain one). */
    int32_t layout_count;
    const int32_t* slide_layouts;
    int32_t slide_layout_count;
    /* Name and background of layout k + 1 at k: NULL or "" names it "Layout k + 1", 0 gives no
     * background of its own. Past the counts, layouts take those defaults. */
    const char* const* layout_names;
    int32_t layout_name_count;
    const uint32_t* layout_backgrounds;
    int32_t layout_background_count;
    /* Sections in slide order; slides out of range and sections out of order are left out. */
    const kstv_pptx_section* sections;
    int32_t section_count;
} kstv_pptx_rich_export;

/* The rich callbacks for later imports on this thread (the record is copied; NULL disarms). Only
 * kstv_fmt_import_pptx_geom and kstv_fmt_import_pptx_v4 deliver them. */
KSTV_API void kstv_pptx_import_rich_arm(const kstv_pptx_rich_import* callbacks);
KSTV_API void kstv_pptx_import_rich_disarm(void);
/* The rich arrays for later kstv_fmt_export_pptx_geom calls on this thread (the record is copied,
 * the arrays are not; NULL disarms). */
KSTV_API void kstv_pptx_export_rich_arm(const kstv_pptx_rich_export* rich);
KSTV_API void kstv_pptx_export_rich_disarm(void);

#endif /* KSTV_FMT_PPTX_H */

/*
 * kstv_chart.h: chart layout into ready-to-paint primitives.
 *
 * A chart holds a kind, a drawing rectangle, category names and numeric series. Reading any of
 * its primitives lays it out inside the rectangle: bars, points, pie wedges, value-axis ticks and
 * legend entries, plus one record describing the plot area and the value range. The library
 * draws nothing; the caller paints or converts the primitives.
 *
 * Lengths are in the units of the rectangle (the built-in margins assume pixel-like units); the
 * origin is the rectangle's top-left corner, x grows to the right and y downwards.
 *
 * Every function accepts a null chart and then does nothing and returns 0 (or -1 for
 * kstv_chart_add_series). Setters may be called at any time; what was read before stays valid
 * (records are copies) but no longer describes the chart. A chart is used by one thread at a
 * time; distinct charts are independent. The library keeps no process-wide state.
 */
#ifndef KSTV_CHART_H
#define KSTV_CHART_H

#include "kstv_common.h"

/* ---- Kinds and selectors ------------------------------------------------------------------- */

typedef int32_t kstv_chart_kind;
#define KSTV_CHART_COLUMN     0 /* vertical bars grouped by category */
#define KSTV_CHART_BAR        1 /* horizontal bars grouped by category */
#define KSTV_CHART_POINTS     2 /* points, one per category and series; kinds 3 and 5 lay out alike */
#define KSTV_CHART_PIE        4 /* wedges of the first series */

/* Where the legend stands: none, right of the plot (the default), below, above or left of it.
 * Right: entries down the box's right side, 134 in from its right edge, over the plot's right part
 * (the pie leaves its room). Left: entries down the left side, 6 in, the plot moved 140 right.
 * Below and above: one row across the box, each entry in a slot of min(140, box width / entries),
 * the row centred, at 16 above the chart's bottom or at the box's top (36), the plot 24 shorter
 * on that side. None: no entries, and the pie takes the whole box. */
typedef int32_t kstv_chart_legend_position;
#define KSTV_CHART_LEGEND_NONE   0
#define KSTV_CHART_LEGEND_RIGHT  1
#define KSTV_CHART_LEGEND_BOTTOM 2
#define KSTV_CHART_LEGEND_TOP    3
#define KSTV_CHART_LEGEND_LEFT   4

/* How the series of a column, bar or point chart stand: side by side (the default), stacked
 * (each value from the sum of the category's earlier values of its sign, in one bar the width of
 * the whole group; points at the running sum), or stacked to 100% (the same with each value as
 * its share, in percent, of the sum of the category's absolute values). The value range and the
 * ticks follow the stacks. */
typedef int32_t kstv_chart_grouping;
#define KSTV_CHART_GROUPING_SIDE_BY_SIDE 0
#define KSTV_CHART_GROUPING_STACKED      1
#define KSTV_CHART_GROUPING_PERCENT      2

typedef int32_t kstv_chart_primitive;
#define KSTV_CHART_PRIM_BARS    0
#define KSTV_CHART_PRIM_POINTS  1
#define KSTV_CHART_PRIM_WEDGES  2
#define KSTV_CHART_PRIM_TICKS   3
#define KSTV_CHART_PRIM_LEGEND  4

/* A layout that would need more bars or points than this (categories times series) lays out
 * nothing, so hostile counts cannot ask for gigabytes. */
#define KSTV_CHART_MAX_PRIMITIVES 1048576

/* ---- Records copied out by the getters ----------------------------------------------------- */

typedef struct kstv_chart_bar {
    double x, y;          /* top-left corner */
    double width, height; /* at least 1 along the value axis, so a 0 still shows */
} kstv_chart_bar;

typedef struct kstv_chart_point {
    double x, y;
} kstv_chart_point;

typedef struct kstv_chart_wedge {
    double center_x, center_y, radius;
    double start_degrees; /* sum of the sweeps before it; 0 for the first wedge */
    double sweep_degrees; /* |value| / total x 360 */
    double value;         /* the series value, sign kept */
    double fraction;      /* |value| / total, 0 to 1 */
    int32_t category;     /* index of the value */
    int32_t reserved;     /* always 0 */
} kstv_chart_wedge;

typedef struct kstv_chart_tick {
    double position; /* y of the tick, or x for kind 1 */
    double value;
    char label[64];  /* the whole number ("%.0f"); a short "%g" form when it would not fit */
} kstv_chart_tick;

typedef struct kstv_chart_legend_entry {
    double x, y;
    double swatch_width, swatch_height; /* always 10 and 10 */
    int32_t index;                      /* series index, or category index for the pie */
    char label[64];                     /* cut to at most 63 bytes at a UTF-8 character boundary */
} kstv_chart_legend_entry;

typedef struct kstv_chart_layout {
    double plot_x, plot_y, plot_width, plot_height;
    double value_min, value_max; /* min <= 0 <= max; for the pie 0 and the total */
    double zero_position;        /* y of value 0 (x for kind 1, 0 for the pie) */
} kstv_chart_layout;

typedef struct kstv_chart kstv_chart; /* opaque, a plain pointer */

/* ---- Building a chart ---------------------------------------------------------------------- */

/* A new empty chart: kind 0, rectangle 0 by 0, no categories, no series. Null when memory is
 * exhausted. Freed with kstv_chart_destroy. */
KSTV_API kstv_chart* kstv_chart_create(void);

/* Frees the chart and everything it holds. */
KSTV_API void kstv_chart_destroy(kstv_chart* chart);

/* Stores the kind clamped to 0..5 (negative gives 0, above 5 gives 5). */
KSTV_API void kstv_chart_set_kind(kstv_chart* chart, kstv_chart_kind kind);

/* Stores each size when it is a finite number above 0, else 0. */
KSTV_API void kstv_chart_set_rect(kstv_chart* chart, double width, double height);

/* Replaces the categories by copies of names[0..count-1] (a null entry is the empty string);
 * null names or a count of 0 or less leaves no categories. */
KSTV_API void kstv_chart_set_categories(kstv_chart* chart, const char* const* names, int32_t count);

/* Appends a series named `name` (null: empty) holding copies of values[0..count-1], each NaN or
 * infinity stored as 0. Returns the new series' index, or -1 when chart or values is null, count
 * is negative or memory is exhausted. */
KSTV_API int32_t kstv_chart_add_series(kstv_chart* chart, const char* name, const double* values, int32_t count);

/* Stores the legend position; a value outside 0..4 gives KSTV_CHART_LEGEND_RIGHT. */
KSTV_API void kstv_chart_set_legend(kstv_chart* chart, kstv_chart_legend_position position);
/* Stores the grouping; a value outside 0..2 gives KSTV_CHART_GROUPING_SIDE_BY_SIDE. */
KSTV_API void kstv_chart_set_grouping(kstv_chart* chart, kstv_chart_grouping grouping);
/* Removes every series. */
KSTV_API void kstv_chart_clear_series(kstv_chart* chart);

/* ---- Reading the layout (each call lays the chart out first when it changed) --------------- */

/* 1 when the layout holds at least one bar, point or wedge, else 0. A rectangle too small for
 * the plot (under 10 units) or the pie (radius under 8), no values, or a pie total of 0 give 0. */
KSTV_API int32_t kstv_chart_compute(kstv_chart* chart);

/* Number of primitives of one list (a KSTV_CHART_PRIM_* selector); 0 for any other selector. */
KSTV_API int32_t kstv_chart_primitive_count(kstv_chart* chart, kstv_chart_primitive selector);

/* Copy the index-th primitive into *out and return 1; 0 when out is null or index is outside
 * 0..count-1. */
KSTV_API int32_t kstv_chart_get_bar(kstv_chart* chart, int32_t index, kstv_chart_bar* out);
KSTV_API int32_t kstv_chart_get_point(kstv_chart* chart, int32_t index, kstv_chart_point* out);
KSTV_API int32_t kstv_chart_get_wedge(kstv_chart* chart, int32_t index, kstv_chart_wedge* out);
KSTV_API int32_t kstv_chart_get_tick(kstv_chart* chart, int32_t index, kstv_chart_tick* out);
KSTV_API int32_t kstv_chart_get_legend(kstv_chart* chart, int32_t index, kstv_chart_legend_entry* out);

/* Copies the layout record and returns 1; 0 when out is null or nothing was laid out. */
KSTV_API int32_t kstv_chart_get_layout(kstv_chart* chart, kstv_chart_layout* out);

#endif /* KSTV_CHART_H */

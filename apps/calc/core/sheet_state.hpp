// The records of the workbook model: cell styles, merged ranges, filter conditions, charts and the
// saved state of one sheet. The grid (cell_grid.hpp) unpacks the active sheet's record into its own
// fields; every other sheet keeps its state here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "line_runs.hpp"
#include "validation_rule.hpp"
#include "kstv_compute.h"
#include "workbook_records.hpp"

namespace kestova::calc {

inline constexpr int32_t kMaxCol = 16383;
inline constexpr int32_t kMaxRow = 1048575;

// Column in the high 32 bits, row in the low 32 bits; every per-cell map is keyed by it.
inline uint64_t cell_key(int32_t col, int32_t row) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(col)) << 32) | static_cast<uint32_t>(row);
}
inline int32_t key_col(uint64_t key) { return static_cast<int32_t>(key >> 32); }
inline int32_t key_row(uint64_t key) { return static_cast<int32_t>(key & 0xffffffffu); }

// NumberFormatKind.
enum NumberFormatKind : int32_t {
    kFormatGeneral = 0,
    kFormatNumber = 1,
    kFormatCurrency = 2,
    kFormatPercent = 3,
    kFormatThousands = 4,
    kFormatDate = 5,
    kFormatDayMonth = 6,
};

// A colour a file named through its theme: the slot (theme index + 1; 0 none), the tint, and the
// colour it gave. A save names it so again while the style's colour is still that one.
struct ThemeColor {
    uint8_t slot = 0;
    double tint = 0;
    uint32_t color = 0;
    bool names(uint32_t shown) const { return slot != 0 && color == shown; }
    bool operator==(const ThemeColor&) const = default;
};

// The style of one cell; a style equal to the default in every field is not stored.
struct CellStyle {
    bool bold = false, italic = false, underline = false, double_underline = false, strike = false;
    uint32_t font_color = 0;  // 0: default
    uint32_t fill_color = 0;  // 0: no fill
    uint8_t h_align = 0;      // 0 general, 1 left, 2 centre, 3 right, 4 justify
    uint8_t v_align = 0;      // 0 default, 1 top, 2 middle, 3 bottom
    bool wrap = false;
    uint8_t indent = 0;       // 0..15 from the ribbon, up to 254 from a file
    uint8_t borders = 0;      // 1 top, 2 right, 4 bottom, 8 left
    uint8_t left_style = 0, right_style = 0, top_style = 0, bottom_style = 0;
    uint32_t border_color = 0;
    // Colours of single sides, from a file; 0: `border_color`.
    uint32_t top_color = 0, right_color = 0, bottom_color = 0, left_color = 0;
    uint8_t border_line = 0;
    float font_size = 0;      // points; 0: the default size 11
    std::string font_name;    // empty: the default font
    uint8_t script = 0;       // 0 normal, 1 superscript, 2 subscript
    int16_t rotation = 0;     // -90..90 degrees
    bool accounting = false;  // the underline is the accounting kind (a file's), drawn as the plain one
    // A file's pattern fill (the kinds of kstv_xlsx_style, 2 to 18), drawn where no fill colour
    // is set: the pattern's colour (0 black) over its background (0 none).
    uint8_t fill_pattern = 0;
    uint32_t pattern_color = 0, pattern_background = 0;
    // Theme colours of the font, of the fill (or the pattern) and of a pattern's background.
    ThemeColor font_theme, fill_theme, background_theme;
    ThemeColor top_theme, right_theme, bottom_theme, left_theme;  // of the sides' own colours
    // A file's alignments that h_align and v_align hold coarsely (kstv_xlsx_style's codes), kept
    // while those agree; shrink to fit (drawn as wrapped text) and stacked letters (rotation 90).
    uint8_t h_align_file = 0, v_align_file = 0;
    bool shrink = false, stacked = false;

    void set_underline(bool on) { underline = on; accounting = false; if (on) double_underline = false; }
    void set_double_underline(bool on) { double_underline = on; accounting = false; if (on) underline = false; }
    // The colour one side is drawn in: its own, else the style's, else black.
    uint32_t side_color(uint32_t own) const { return own != 0 ? own : (border_color != 0 ? border_color : 0xFF000000u); }
    // The pen's colour over every side.
    void set_border_color(uint32_t color) { border_color = color; top_color = right_color = bottom_color = left_color = 0; }
    bool is_default() const { return *this == CellStyle{}; }
    bool operator==(const CellStyle&) const = default;
};

// Values given to whole rows, whole columns or the whole sheet, kept as one record per line
// instead of one per cell: what the layers give a cell is its row's, else its column's, else the
// sheet's (a cell's own entries win over all three).
template <class T>
struct LineLayers {
    std::map<int32_t, T> rows;
    std::map<int32_t, T> cols;
    T sheet;  // the default when the sheet as a whole was never given one

    bool empty() const { return rows.empty() && cols.empty() && sheet.is_default(); }
    bool operator==(const LineLayers&) const = default;

    const T& at(int32_t col, int32_t row) const {
        if (const auto it = rows.find(row); it != rows.end()) return it->second;
        if (const auto it = cols.find(col); it != cols.end()) return it->second;
        return sheet;
    }
    // Rows `first` to `last` each take changed(what the row shows now: its own, else the sheet's).
    template <class Changed>
    void change_rows(int32_t first, int32_t last, const Changed& changed) {
        for (int32_t r = first; r <= last; ++r) {
            const auto it = rows.find(r);
            rows[r] = changed(it != rows.end() ? it->second : sheet);
        }
    }
    template <class Changed>
    void change_cols(int32_t first, int32_t last, const Changed& changed) {
        for (int32_t c = first; c <= last; ++c) {
            const auto it = cols.find(c);
            cols[c] = changed(it != cols.end() ? it->second : sheet);
        }
    }
    // The sheet and every row and column layer changed in place.
    template <class Change>
    void change_all(const Change& change) {
        change(sheet);
        for (auto& [r, v] : rows) change(v);
        for (auto& [c, v] : cols) change(v);
    }
    // A column equal to the sheet adds nothing.
    void drop_cols_like_sheet() {
        for (auto it = cols.begin(); it != cols.end();) it = it->second == sheet ? cols.erase(it) : std::next(it);
    }
};

// Styles of whole rows, whole columns and the sheet; where a styled row crosses a styled column
// the cell has its own entry.
using StyleLayers = LineLayers<CellStyle>;

// The number format a whole row, a whole column or the whole sheet gives its cells: the kind, the
// decimals and the custom code. A cell's own entries in the three per-cell maps win field by field.
struct NumberFormat {
    int32_t kind = 0;      // NumberFormatKind
    int32_t decimals = 2;
    std::string custom;    // empty: none
    bool is_default() const { return *this == NumberFormat{}; }
    bool operator==(const NumberFormat&) const = default;
};

// Number formats of whole rows, whole columns and the sheet, looked up as styles are.
using FormatLayers = LineLayers<NumberFormat>;

// One conditional-format rule of the grid. Kinds: 0 two-colour scale, 1 data bar, 2 icon set,
// 3 greater than `value`, 4 three-colour scale, 5 top N, 6 bottom N, 7 above average, 8 below
// average, 9 duplicate values, 10 comparison text in `formula` (as ">=5").
struct CfRule {
    int32_t kind = 0;
    int32_t first_col = 0, first_row = 0, last_col = 0, last_row = 0;
    double value = 0;
    int32_t n = 0;            // N of top and bottom N; for icon sets 1 circles, else arrows
    std::string formula;
    int32_t color_index = 0;  // scale preset and bar colour
    // A colour scale's low, middle and high colours as a file gave them, where no preset has
    // them (0xAARRGGBB; all 0: the preset's).
    uint32_t scale_low = 0, scale_mid = 0, scale_high = 0;
    // What a file's highlighting rule gives its cells: fill and font colour (0 none; both 0: the
    // light red highlight).
    uint32_t fill = 0, font_color = 0;
    bool has_scale_colors() const { return scale_low != 0 || scale_mid != 0 || scale_high != 0; }
    bool operator==(const CfRule&) const = default;
};

// What a workbook file keeps of a table beyond what the engine knows of it (its range, header and
// totals rows and column names): its style, its filter buttons and what its totals row shows.
struct TableLook {
    std::string style;  // the file's table style; "" none (a table Format as Table paints itself)
    bool show_first_column = false, show_last_column = false, show_row_stripes = true, show_column_stripes = false;
    bool autofilter = true;
    std::vector<std::pair<std::string, std::string>> totals;  // per column: the function and the label
};

struct NamedStyle {
    std::string name;
    CellStyle style;
};

struct MergeRange {
    int32_t first_col = 0, first_row = 0, last_col = 0, last_row = 0;
    bool operator==(const MergeRange&) const = default;
};

struct OutlineGroup {
    int32_t first = 0, last = 0, level = 0;
    bool collapsed = false;
};

struct Macro {
    std::string name;
    std::vector<std::string> steps;
};

// A hit area published by paint: window pixels and one or two codes.
struct HitRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t code = 0, code2 = 0;
};

// A precedent or dependent tracer: an arrow from one cell's centre to another's, head at the end.
struct TracerArrow {
    int32_t from_col = 0, from_row = 0, to_col = 0, to_row = 0;
    bool dependent = false;  // made by Trace Dependents (both kinds are drawn alike)
};

// One AutoFilter or standard-filter condition of a column.
struct FilterCriterion {
    int32_t kind = 0;
    std::set<std::string> allowed;  // kinds 1 and 13
    std::string text;
    double operand1 = 0, operand2 = 0;

    // Whether a row whose cell shows `display` (numeric with `number` when `numeric`) passes.
    bool matches(const std::string& display, bool numeric, double number) const;
};

// The nine chart kinds, in the order of the Customize Chart list.
enum ChartKind : int32_t {
    kChartColumn = 0,
    kChartLine = 1,
    kChartPie = 2,
    kChartBar = 3,
    kChartArea = 4,
    kChartScatter = 5,
    kChartDoughnut = 6,
    kChartBubble = 7,
    kChartRadar = 8,
};

// A part a chart read from a workbook relates to (its style, colours, data), kept with it.
struct ChartPart {
    std::string id, type, target, content_type;
    std::string bytes;
    bool external = false;
};

struct ChartSource;

struct Chart {
    int32_t kind = 0;  // a ChartKind; -1 a kind read from a workbook that Calc does not draw
    int32_t first_col = 0, first_row = 0, last_col = 0, last_row = 0;
    int32_t first_col_labels = 0;
    float x = 0, y = 0, width = 0, height = 0;  // logical pixels from the view origin
    std::string title;
    bool show_legend = false;
    // The chart part it was read from; a save writes that part back while the chart is as read.
    std::shared_ptr<const ChartSource> source;

    // Everything but the frame and the source.
    bool same_content(const Chart& o) const {
        return kind == o.kind && first_col == o.first_col && first_row == o.first_row && last_col == o.last_col &&
               last_row == o.last_row && first_col_labels == o.first_col_labels && title == o.title &&
               show_legend == o.show_legend;
    }
};

struct ChartSource {
    std::string part;  // the chart part's bytes as stored
    std::vector<ChartPart> related;
    Chart as_read;     // the chart as read, without source
};

// Four int32 fields of which -1 in each means none.
struct Span4 {
    int32_t a = -1, b = -1, c = -1, d = -1;
    bool operator==(const Span4&) const = default;
};

// AutoFilter range: first col, last col, header row, last row.
struct FilterRange {
    int32_t first_col = 0, last_col = 0, header_row = 0, last_row = 0;
};

using CellMap = std::unordered_map<uint64_t, int32_t>;

// Cells a formatting command writes one by one at most: a larger block that is neither whole rows
// nor whole columns is refused.
inline constexpr int64_t kMaxFormattedCells = 10000000;

inline int64_t rect_cells(int32_t first_col, int32_t first_row, int32_t last_col, int32_t last_row) {
    if (last_col < first_col || last_row < first_row) return 0;
    return (static_cast<int64_t>(last_col) - first_col + 1) * (static_cast<int64_t>(last_row) - first_row + 1);
}

// A fresh sheet identity for each SheetState made on the UI thread.
inline uint64_t next_sheet_uid() {
    static uint64_t last = 0;
    return ++last;
}

// The saved state of one sheet. The engine handle is not destroyed here: the grid destroys it.
struct SheetState {
    // Tells sheets apart for as long as the program runs (undo snapshots name their sheet by it);
    // never reused, also not by a sheet that replaces a deleted one.
    uint64_t uid = next_sheet_uid();
    std::string name;
    kstv_sheet* sheet = nullptr;
    uint32_t tab_color = 0;
    // Hidden (1) or very hidden (2) in the workbook file it came from, 0 visible: Calc shows every
    // sheet, and a save hides it again as the file did.
    int32_t file_state = 0;
    // What the file prints beside the cells (gridlines, headings, its headers and footers), saved
    // back as it came.
    struct FilePrint {
        bool grid_lines = false, headings = false, different_odd_even = false, different_first = false;
        std::string odd_header, odd_footer, even_header, even_footer, first_header, first_footer;
        bool operator==(const FilePrint&) const = default;
    };
    FilePrint file_print;
    // The file's view of the sheet and its fit to pages, written again as read.
    struct FileView {
        int32_t zoom = 0;  // percent; 0 none
        bool hide_grid = false;
        bool fit_to_page = false;
        int32_t fit_width = -1, fit_height = -1;  // -1 not given
        bool operator==(const FileView&) const = default;
    };
    FileView file_view;
    // The protection the file stated (<sheetProtection>'s attributes as read): Calc does not apply
    // it, and a save states it again.
    std::vector<std::pair<std::string, std::string>> file_protection;
    int32_t cursor_col = 0, cursor_row = 0, anchor_col = 0, anchor_row = 0;
    int32_t scroll_col = 0, scroll_row = 0, frozen_cols = 0, frozen_rows = 0;
    CellMap number_formats;
    CellMap decimals;
    std::unordered_map<uint64_t, std::string> custom_formats;
    FormatLayers format_layers;
    std::unordered_map<uint64_t, CellStyle> cell_styles;
    StyleLayers style_layers;
    std::vector<CfRule> cf_rules;
    std::unordered_map<uint64_t, std::string> hyperlinks;
    std::unordered_map<uint64_t, std::string> notes;
    std::unordered_map<uint64_t, std::string> note_authors;
    std::vector<Chart> charts;
    int32_t selected_chart = -1, selected_object = -1;
    std::vector<DrawObject> objects;
    std::map<int32_t, FilterCriterion> autofilter_criteria;
    bool autofilter_on = false;
    FilterRange autofilter_range;
    // Rows a Standard or in-place Advanced Filter hides, while `filter_active`.
    LineRuns filtered_rows;
    bool filter_active = false;
    std::map<int32_t, float> col_widths;
    std::map<int32_t, float> row_heights;
    LineRuns hidden_rows;
    LineRuns hidden_cols;
    std::unordered_map<uint64_t, MergeRange> merges;
    std::unordered_map<uint64_t, ValidationRule> validations;
    bool sheet_protected = false;
    std::string protect_password;
    Span4 print_titles;  // first row, last row, first col, last col
};

// Moves the per-sheet containers between a sheet record and the grid (the fields share names), so
// that storing and loading a sheet list every container once.
template <class From, class To>
void move_sheet_containers(From& from, To& to) {
    to.number_formats = std::move(from.number_formats);
    to.decimals = std::move(from.decimals);
    to.custom_formats = std::move(from.custom_formats);
    to.format_layers = std::move(from.format_layers);
    to.cell_styles = std::move(from.cell_styles);
    to.style_layers = std::move(from.style_layers);
    to.cf_rules = std::move(from.cf_rules);
    to.hyperlinks = std::move(from.hyperlinks);
    to.notes = std::move(from.notes);
    to.note_authors = std::move(from.note_authors);
    to.charts = std::move(from.charts);
    to.objects = std::move(from.objects);
    to.autofilter_criteria = std::move(from.autofilter_criteria);
    to.filtered_rows = std::move(from.filtered_rows);
    to.col_widths = std::move(from.col_widths);
    to.row_heights = std::move(from.row_heights);
    to.hidden_rows = std::move(from.hidden_rows);
    to.hidden_cols = std::move(from.hidden_cols);
    to.merges = std::move(from.merges);
    to.validations = std::move(from.validations);
    from.validations.clear();
    to.protect_password = std::move(from.protect_password);
    // A moved-from container is valid but unspecified: leave the source empty on purpose.
    from.number_formats.clear(); from.decimals.clear(); from.custom_formats.clear();
    from.cell_styles.clear(); from.hyperlinks.clear(); from.notes.clear(); from.note_authors.clear(); from.charts.clear(); from.objects.clear();
    from.autofilter_criteria.clear(); from.filtered_rows.clear(); from.col_widths.clear(); from.row_heights.clear();
    from.hidden_rows.clear(); from.hidden_cols.clear(); from.merges.clear(); from.protect_password.clear();
    from.style_layers = StyleLayers{}; from.format_layers = FormatLayers{}; from.cf_rules.clear();
}

// Copies the per-sheet scalars that travel with the containers.
template <class From, class To>
void copy_sheet_scalars(const From& from, To& to) {
    to.cursor_col = from.cursor_col; to.cursor_row = from.cursor_row;
    to.anchor_col = from.anchor_col; to.anchor_row = from.anchor_row;
    to.scroll_col = from.scroll_col; to.scroll_row = from.scroll_row;
    to.frozen_cols = from.frozen_cols; to.frozen_rows = from.frozen_rows;
    to.selected_chart = from.selected_chart; to.selected_object = from.selected_object;
    to.autofilter_on = from.autofilter_on; to.autofilter_range = from.autofilter_range;
    to.filter_active = from.filter_active;
    to.sheet_protected = from.sheet_protected; to.print_titles = from.print_titles;
}

}  // namespace kestova::calc

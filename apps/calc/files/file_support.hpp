// Pieces the file commands share: the walk over used cells, the per-sheet maps of any sheet of the
// workbook (the grid's working copies for the active one), cell texts, quoting and escaping rules,
// the export size limit and the dialogs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "cell_grid.hpp"

namespace kestova::calc {

// Cells visited by every walk_used_cells call of the process (tests count visits with it).
std::atomic<int64_t>& cell_walk_visits();

// Calls fn(col, row) for each non-empty cell of the rectangle, row by row; the cost grows with
// the cells present, not with the area. Returns the number of calls.
template <class Fn>
int64_t walk_used_cells(kstv_sheet* sheet, const CellRect& rect, Fn&& fn) {
    if (sheet == nullptr || rect.empty()) return 0;
    int32_t col = -1, row = -1;
    int64_t calls = 0;
    while (kstv_sheet_next_cell(sheet, rect.first_col, rect.first_row, rect.last_col, rect.last_row, &col, &row) ==
           1) {
        ++calls;
        fn(col, row);
    }
    cell_walk_visits().fetch_add(calls, std::memory_order_relaxed);
    return calls;
}

// walk_used_cells for readers that change nothing meanwhile: fn(entry) for each non-empty cell,
// with its kind and number, fetched from the engine a batch at a time.
template <class Fn>
int64_t walk_used_cell_entries(kstv_sheet* sheet, const CellRect& rect, Fn&& fn) {
    if (sheet == nullptr || rect.empty()) return 0;
    kstv_sheet_cell_entry batch[512];
    int32_t col = -1, row = -1, n = 0;
    int64_t calls = 0;
    while ((n = kstv_sheet_next_cells(sheet, rect.first_col, rect.first_row, rect.last_col, rect.last_row, &col, &row,
                                      batch, 512)) > 0) {
        calls += n;
        for (int32_t i = 0; i < n; ++i) fn(static_cast<const kstv_sheet_cell_entry&>(batch[i]));
    }
    cell_walk_visits().fetch_add(calls, std::memory_order_relaxed);
    return calls;
}

// The whole grid.
inline CellRect whole_sheet() { return CellRect{0, 0, kMaxCol, kMaxRow}; }

// The per-sheet data of sheet `index`: the grid's own fields for the active sheet, the stored
// record for the others.
struct SheetView {
    kstv_sheet* sheet = nullptr;
    const std::string* name = nullptr;
    const CellMap* number_formats = nullptr;
    const std::unordered_map<uint64_t, std::string>* custom_formats = nullptr;
    const std::unordered_map<uint64_t, CellStyle>* cell_styles = nullptr;
    const StyleLayers* layers = nullptr;
    const FormatLayers* format_layers = nullptr;
    const std::unordered_map<uint64_t, MergeRange>* merges = nullptr;
    const std::map<int32_t, float>* col_widths = nullptr;
    const std::map<int32_t, float>* row_heights = nullptr;
    const std::unordered_map<uint64_t, std::string>* notes = nullptr;
    const std::unordered_map<uint64_t, std::string>* note_authors = nullptr;
    const std::unordered_map<uint64_t, std::string>* links = nullptr;
    const std::unordered_map<uint64_t, ValidationRule>* validations = nullptr;
    const LineRuns* hidden_rows = nullptr;
    const LineRuns* hidden_cols = nullptr;
    const std::vector<Chart>* charts = nullptr;
    const std::vector<DrawObject>* objects = nullptr;
    const std::vector<CfRule>* cf_rules = nullptr;
    Span4 print_titles;
    uint32_t tab_color = 0;
    bool autofilter_on = false;
    FilterRange autofilter_range;
    const std::map<int32_t, FilterCriterion>* autofilter_criteria = nullptr;
};
SheetView sheet_view(const CellGrid& grid, int32_t index);

// The cell's own style, else its row's, else its column's, else the sheet's.
CellStyle layered_style(const SheetView& view, int32_t col, int32_t row);
// The cell's number-format kind: its own entry, else its row's, column's or the sheet's.
int32_t layered_format_kind(const SheetView& view, int32_t col, int32_t row);
// The cell's custom number-format code, looked up the same way; "" for none.
const std::string& layered_custom_format(const SheetView& view, int32_t col, int32_t row);

struct SaveXlsxJob;
// Appends the records of one sheet's used cells (and of styled empty cells) to the job as sheet
// `index`, with the fonts they name.
void add_sheet_cells(SaveXlsxJob& job, const SheetView& view, int32_t index,
                     std::unordered_map<std::string, int32_t>& font_ids);
// Appends the sheet's conditional-format rules to the job as sheet `index`.
void add_sheet_cf_rules(SaveXlsxJob& job, const SheetView& view, int32_t index);
struct SaveLosses;
// Appends the sheet's notes, validations, links, pictures, shapes, charts, tab colour and
// AutoFilter to the job as sheet `index`, noting in `losses` what cannot be written. A filter
// that shares a cell with one of the job's tables is that table's filter.
void add_sheet_objects(SaveXlsxJob& job, const SheetView& view, int32_t index, SaveLosses& losses);
// Per sheet, the rows its AutoFilter hides (loading each filtered sheet in turn; the active one is
// loaded again at the end) and those its Standard or Advanced Filter hides.
std::vector<LineRuns> rows_hidden_by_filters(CellGrid& grid);

// The cell's display text (display) or input text, read length first; "" when unreadable.
std::string read_cell_text(kstv_sheet* sheet, int32_t col, int32_t row, bool display);

// "&", "<", ">" and '"' as entities; everything else, the apostrophe included, unchanged.
std::string html_escape(const std::string& text);

// A CSV field: between double quotes, inner ones doubled, when it holds a comma, a double quote,
// CR or LF; otherwise as it is.
std::string csv_quote(const std::string& text);

// Whether a CSV field needs an apostrophe in front so that no reader evaluates it: a text shown
// (not a number) that begins with "=", "+", "-", "@", TAB or CR and whose rest is not a plain
// unsigned number. So "=A1", "-5 apples", "@sum", "--5" and "+" are guarded; "-5", "+1.5" and
// "=2" are not, as a reader evaluating them gets the number they show; numbers never are.
bool csv_field_needs_guard(const std::string& field, bool text_value);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(const std::string& text);

// Exports of a rectangle stop above this many cells.
inline constexpr int64_t kMaxExportCells = 10000000;

// True, after showing "Too large to export (R rows × C columns)", when the rectangle from A1 to
// the used range's corner holds more than kMaxExportCells cells.
bool refuse_large_export(CellGrid& grid, const CellRect& used);

// The sidecar beside the workbook: its path with ".kstvprops.json" appended, while that file
// name fits the file system's 255 bytes. A longer one keeps the workbook name's first 223 bytes
// (cut between characters), "~" and 16 hex digits of a hash of the whole workbook file name, so
// that every workbook name the system allows has a sidecar that can be written and found again.
std::string sidecar_path(const std::string& workbook);

// The sidecar names looked for when reading or removing: sidecar_path first, then the other
// form (the hashed one for a short name, the plain one for a long name), so that a sidecar
// written on a system with other limits is still found.
std::vector<std::string> sidecar_paths(const std::string& workbook);

// Removes the workbook's sidecar under each of its names: "" when none is left, else the
// system's reason for the first that could not be removed.
std::string remove_sidecars(const std::string& workbook);

// The sidecar's text for the grid's state (every sheet stored), or "" when there is nothing to
// keep. The active sheet's maps are read from the grid.
std::string build_sidecar(const CellGrid& grid);

// Lower-case text after the last "." of the file name; "" without one.
std::string file_extension(const std::string& path);

// The answer of a file dialog (kind as FileCommands::ask_path); "" when cancelled or failed.
std::string ask_file_path(CellGrid& grid, int32_t kind, const std::string& suggested);

// A yes-or-no question (FileCommands::ask_yes_no, else a form with one check box; no window: no).
bool ask_yes_no(CellGrid& grid, const std::string& question);

// The Recent Files menu's label of the entry at one-based `position`: "1. sales.xlsx  (/data/Q1)".
std::string recent_menu_label(int32_t position, const std::string& path);

// Empties the recent list and writes "[]" as its file.
void clear_recent_list(CellGrid& grid);

// Default save files in the user's Documents folder.
std::string default_csv_path();
std::string default_xlsx_path();

}  // namespace kestova::calc

// CellGrid: the whole workbook and its view. Cell values and formulas live in the sheet engine
// (one kstv_sheet per sheet); the grid holds everything the engine does not know (formats, sizes,
// merges, hidden rows and columns, the selection, the view) and the methods that work on them.
// The fields marked "per sheet" describe the active sheet; the other sheets keep theirs in their
// SheetState. Every method runs on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "assist_panel.hpp"
#include "assistant_seam.hpp"
#include "cf_format.hpp"
#include "kstv_compute.h"
#include "kstv_ui.h"
#include "service_jobs.hpp"
#include "sheet_state.hpp"
#include "text_split.hpp"
#include "workbook_records.hpp"

typedef struct kstv_query kstv_query;  // kstv_query.h

namespace kestova::calc {

struct GridFrame;
struct TypedEntry;    // input/typed_entry.hpp
struct SortLevel;          // data/sort_keys.hpp
struct AutoFilterProfile;  // data/autofilter_profile.hpp
struct PageBox;      // the laid-out page (pages/page_setup.hpp)
struct SaveOutcome;  // one save in flight (xlsx_save.cpp)

// One snapshot of the active sheet for undo, tagged with the sheet it was taken from.
struct UndoState {
    uint64_t sheet_uid = 0;  // SheetState::uid of that sheet
    std::unordered_map<uint64_t, std::string> inputs;
    std::unordered_set<uint64_t> logicals;  // the cells of `inputs` that hold TRUE or FALSE constants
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
    std::unordered_map<uint64_t, ValidationRule> validations;
    std::unordered_map<uint64_t, MergeRange> merges;
    std::map<int32_t, float> col_widths;
    std::map<int32_t, float> row_heights;
    LineRuns hidden_rows;
    LineRuns hidden_cols;
    std::vector<Chart> charts;
    std::vector<DrawObject> objects;
    int32_t selected_chart = -1, selected_object = -1;
    int32_t cursor_col = 0, cursor_row = 0, anchor_col = 0, anchor_row = 0;
};

// One entry of the change log: a cell whose input a tracked edit changed, with its text before
// the first tracked edit and after the latest one.
struct TrackedChange {
    int32_t seq = 0;
    // SheetState::uid of the sheet that was active (0: none), so the entry keeps naming its
    // sheet when sheets are added, deleted or moved; files hold the sheet's index instead.
    uint64_t sheet_uid = 0;
    int32_t col = 0, row = 0;
    std::string before, after;
};

// A rectangle of cells, both ends included.
struct CellRect {
    int32_t first_col = 0, first_row = 0, last_col = -1, last_row = -1;
    bool empty() const { return last_col < first_col || last_row < first_row; }
    bool operator==(const CellRect&) const = default;
};

class CellGrid {
public:
    CellGrid();
    ~CellGrid();
    CellGrid(const CellGrid&) = delete;
    CellGrid& operator=(const CellGrid&) = delete;

    // ---- Sheets of the workbook ----
    bool init(bool demo);
    std::unique_ptr<SheetState> make_sheet(const std::string& name, bool demo);
    void load_sheet(int32_t index);
    void store_sheet();
    // Loads each sheet of `indices` in turn and runs `work` on the grid's state for it (stored
    // again afterwards), then loads the active sheet again; an entry open on it stays open.
    void on_sheets(const std::vector<int32_t>& indices, const std::function<void(int32_t)>& work);
    void switch_sheet(int32_t index);
    void switch_sheet_by(int32_t step);
    std::unique_ptr<SheetState> clone_sheet(int32_t index, const std::string& name);
    bool name_in_use(const std::string& name, int32_t skip) const;
    // Opens a workbook file by its extension (.xlsx, .csv, .tsv, any letter case) and puts it at
    // the front of the recent files. False, with the workbook as it was, for other files or a
    // failed read: the "Open" message and the status line name the reason (open_error).
    bool open_path(const std::string& path);
    // open_path without the recent list or the message: the reason of a failure is in open_error.
    // A .csv or .tsv file replaces the workbook with its one sheet and becomes the workbook's path.
    bool open_by_extension(const std::string& path);
    // The workbook's sheets replaced by `fresh`, the first one active (engine sheets of the old
    // ones destroyed).
    void replace_sheets(std::vector<std::unique_ptr<SheetState>> fresh);

    // ---- Workbook files (apps/calc/files) ----
    // Replaces the workbook with the .xlsx file's sheets; false, with the workbook untouched, when
    // the file cannot be read. A partly read file says "partial import: ..." on the status line.
    bool open_xlsx(const std::string& path);
    void open_workbook();    // "file.openxlsx", Ctrl+O
    void reload_workbook();  // "file.reload"
    // Streams a CSV or TSV file into the active sheet from A1; true when read to its end or the
    // row limit. Fields beginning with "=" stay text unless the user agrees once per import.
    bool import_csv(const std::string& path, char delimiter);
    // The file as a new workbook of one sheet; false, with the workbook untouched and the reason
    // in open_error, when it cannot be read to its end or the row limit.
    bool open_csv(const std::string& path, char delimiter);
    // The status after a CSV load, and the message naming rows and columns cut; the cursor to A1.
    void report_csv_load(int64_t loaded_rows, int64_t seen_rows, uint64_t widest);
    void import_csv_dialog();  // "csv.openstream"
    // Writes the active sheet's used range as CSV at the path ("": asks, starting at the default).
    void save_csv(const std::string& path);
    // Writes the workbook as .xlsx in the background; path, recent list and sidecar change only
    // once the file is written. A failure shows "Save failed: " and the writer's message.
    void save_xlsx(bool save_as);
    // Applies the outcome of finished saves (status, path, recent list, sidecar); with wait, waits
    // for every save in flight first. Paint calls it; closing waits.
    void finish_saves(bool wait);
    // Writes the workbook's properties file (removes it for "" json); "" on success, else the
    // status text that says what failed and why.
    std::string write_sidecar(const std::string& workbook, const std::string& json);
    // The active sheet as an HTML table at the path ("": asks); false on refusal or failure.
    bool export_to_html(const std::string& path);
    void send_mail();  // "file.sendmail": the attachment menu, then send_mail_as
    // Writes the attachment (1 a professionally formatted .xlsx copy of the active sheet, which
    // stays as it is; 2 PDF) as a new 0600 file
    // in the user's private temporary folder and opens a mail message and the file; false, with a
    // message, when the attachment could not be prepared.
    bool send_mail_as(int32_t kind);
    void document_properties();  // "file.properties"
    // Writes the sidecar beside the workbook (or removes it when there is nothing to keep); false
    // when the file could not be written or removed.
    bool save_properties(const std::string& workbook);
    void load_properties(const std::string& workbook);
    void load_recent_files();
    void add_recent_file(const std::string& path);
    void show_recent_files();  // "file.recent"
    std::string recent_files_path() const;
    std::string prompt_open_xlsx();
    std::string prompt_save_csv();
    std::string prompt_save_xlsx();
    // Fills the active sheet with a template (1 blank, 2 monthly budget, 3 invoice, 4 weekly
    // schedule) as one undo step; a sheet too large to undo asks first.
    void apply_template(int32_t template_id);

    // Opens a mail message and the attachment file with the desktop's opener; false, with a
    // message, when the opener could not be started.
    bool open_mail_with(const std::string& path);

    // ---- Pages (apps/calc/pages): page setup, pagination, the PDF renderer, printing ----
    // Page setup commands; each returns at once without a window and records no undo step.
    void set_margins();         // "page.margins": presets and Custom Margins
    void set_orientation();     // "page.orientation"
    void set_paper_size();      // "page.size"
    void set_print_area();      // "page.printarea"
    void set_print_titles();    // "page.printtitles"
    void edit_print_area();     // "page.editprintarea"
    void set_scale();           // "page.scale"
    void page_setup();          // "page.format": Page Style
    void printer_setup();       // "file.printersetup"
    void show_header_footer();  // "ins.headerfooter"
    // What the Print Titles form does with its two texts: a span that does not read clears its
    // pair; the name Print_Titles follows.
    void apply_print_titles(const std::string& rows, const std::string& cols);
    // What Edit Print Ranges does with its three texts; false, with "Invalid print range" and
    // nothing changed, when the range does not read. Unreadable title texts keep the old titles.
    bool apply_print_ranges(const std::string& range, const std::string& rows, const std::string& cols);
    // A typed scale: 10..400 is kept, anything else is 0 ("Scale: auto-fit").
    void apply_scale_text(const std::string& text);
    // The range that prints: the print area, else A1 to the used corner; false for an empty sheet
    // or an inverted area.
    bool print_range(CellRect* out) const;
    // The page for the print range (orientation Automatic decided by the range's size).
    PageBox page_for_print_range() const;
    // Page ends at 100 %: the last column of each page across and the last row of each page down.
    // Without a print area the range starts at start_col, start_row.
    void compute_page_breaks(int32_t start_col, int32_t start_row, std::vector<int32_t>& col_ends,
                             std::vector<int32_t>& row_ends) const;
    // The Page Break and Page Layout views over the drawn cells (nothing in Normal view).
    void paint_page_layout(kstv_canvas* canvas, float x0, float y0, float x1, float y1,
                           const std::vector<float>& col_offsets, const std::vector<float>& row_offsets,
                           int32_t slot_cols, int32_t slot_rows, float ui_scale);
    void insert_page_break();  // "page.insbreak"
    void page_breaks_menu();   // "page.breaks"
    void scaling_dialog();     // "page.scaling"
    // Turns a number of pages wide and tall into a print scale; false with "Could not fit to
    // that size" (scale unchanged) when even 10 % does not fit.
    bool fit_to_pages(int64_t wide, int64_t tall);
    // The print range as a complete PDF file; false, with `out` empty, when nothing prints or
    // the range would make too many pages (then pdf_refusal says so).
    bool render_pdf(std::vector<uint8_t>& out);
    std::string pdf_refusal;  // why the last render_pdf refused a range that was not empty
    void export_to_pdf();       // "file.pdf"
    void print_active_sheet();  // "file.print", Ctrl+P
    void print_preview();       // "file.printpreview", "page.preview"

    // ---- Cell display text and per-cell lookups ----
    std::string cell_display_text(int32_t col, int32_t row) const;
    std::string cell_input(int32_t col, int32_t row) const;
    std::string cell_engine_display(int32_t col, int32_t row) const;
    int32_t cell_format_kind(int32_t col, int32_t row) const;
    int32_t cell_decimals(int32_t col, int32_t row) const;
    std::string cell_custom_format(int32_t col, int32_t row) const;
    // The cell's own style entry, else its row's, else its column's, else the sheet's.
    CellStyle cell_style(int32_t col, int32_t row) const;
    // What the cell shows without its own entry: its row's, column's or the sheet's style.
    CellStyle inherited_style(int32_t col, int32_t row) const;
    bool cell_is_numeric(int32_t col, int32_t row) const;
    // The cell holds a text, or a formula whose result is a text.
    bool cell_shows_text(int32_t col, int32_t row) const;
    int32_t infer_column_format(int32_t col, int32_t first_row, int32_t last_row) const;

    // ---- Geometry, hidden rows and columns, slots ----
    float col_width(int32_t col) const;
    float row_height(int32_t row) const;
    float store_column_width(int32_t col, float width);
    bool autofit_rows();
    bool is_col_hidden(int32_t col) const;
    bool is_row_hidden(int32_t row) const;
    // Whether the AutoFilter's conditions hide the row (a data row that one of them rejects).
    bool autofilter_hides(int32_t row) const;
    // Every row of the active sheet the AutoFilter's conditions hide.
    LineRuns autofilter_hidden_rows() const;
    bool col_hiding_in_force() const;
    bool row_hiding_in_force() const;
    int32_t next_visible_col(int32_t col) const;
    int32_t prev_visible_col(int32_t col) const;
    int32_t next_visible_row(int32_t row) const;
    int32_t prev_visible_row(int32_t row) const;
    int32_t column_at_slot(int32_t slot) const;
    int32_t row_at_slot(int32_t slot) const;
    int32_t slot_of_column(int32_t col) const;
    int32_t slot_of_row(int32_t row) const;
    void rebuild_col_slots(int32_t count);
    void rebuild_row_slots(int32_t count);
    bool cell_origin(int32_t col, int32_t row, float* x, float* y) const;
    void grid_origin(float* x, float* y) const;
    int32_t chart_at(float x, float y) const;
    int32_t tab_at(float x, float y, bool* in_strip) const;
    void ensure_cursor_visible();
    bool has_frozen_panes() const { return frozen_rows > 0 || frozen_cols > 0; }

    // ---- Active cell, selection and navigation ----
    void set_active_cell(int32_t col, int32_t row);
    void extend_selection_to(int32_t col, int32_t row);
    void move_cursor(int32_t dcol, int32_t drow);
    void arrow_key(int32_t dcol, int32_t drow, bool extend);
    static bool formula_awaits_reference(const std::string& text);
    void jump_to_data_edge(int32_t dcol, int32_t drow, bool extend);
    void select_all();
    void selection_bounds(int32_t* first_col, int32_t* first_row, int32_t* last_col, int32_t* last_row) const;
    CellRect selection_rect() const;
    void selection_or_region(int32_t* first_col, int32_t* first_row, int32_t* last_col, int32_t* last_row) const;
    // The sheet's used range (A1 to the last used column and row); empty for an empty sheet.
    CellRect used_rect() const;
    // The selection clipped to the used range: what walks that read or clear cells visit, so a
    // whole-sheet selection never walks its 1.7e10 cells.
    CellRect selection_walk_rect() const;
    // Calls fn for every non-empty cell of the selection, row by row; returns the number of calls.
    int64_t for_each_selected_cell(const std::function<void(int32_t col, int32_t row)>& fn) const;

    // ---- Cell editing, AutoCorrect and validation ----
    void begin_edit(const std::string& initial);
    // Writes the open entry into the active cell through protection, AutoCorrect, the reading of
    // decorated numbers (read_typed_entry) with the format they ask for, validation, undo, the
    // automatic Date kind and the change log; edit_rejected tells whether it was refused.
    // Without an open edit it only clears edit_rejected.
    void commit_edit();
    void cancel_edit();
    // Rewrites an entry with the AutoCorrect list; letter case is never changed, and formulas and
    // empty entries stay. True when the text changed.
    bool apply_autocorrect(std::string& text) const;
    // Whether committing the typed entry changes the format of the cell under `key`, and the
    // change itself (input/typed_entry.hpp).
    bool typed_format_differs(const TypedEntry& typed, uint64_t key) const;
    void apply_typed_format(const TypedEntry& typed, uint64_t key);
    // The rest of the longest text cell within 4096 rows of the active one in its column that
    // begins with the entry (ASCII letters folded); empty while no plain entry is being typed.
    std::string autocomplete_suggestion() const;
    // The drop-down button of a list-validated cell (painting).
    void list_button(kstv_canvas* canvas, float left, float top, float cw, float rh, float s, int32_t c, int32_t r);
    // Appends the suggestion to the open entry and clears autocomplete_text.
    void accept_autocomplete();
    // Installs the built-in AutoCorrect list when the list is empty.
    void ensure_default_corrections();
    const ValidationRule* validation_at(int32_t col, int32_t row) const;
    // The cell has a rule and its current input fails it.
    bool cell_invalid(int32_t col, int32_t row) const;
    // Empties the input of every cell of the selection widened to merges (one undo step); styles,
    // formats and notes stay.
    void clear_contents();

    // ---- Undo, redo and tracked changes ----
    // Fills the snapshot from the active sheet, visiting only its used cells; false without a
    // sheet or with more than 100,000 used cells.
    bool capture_undo_state(UndoState& out) const;
    // Writes a snapshot into the active sheet (one bulk update) and restores its per-cell data,
    // sizes, charts, objects and selection.
    void apply_snapshot(const UndoState& snap);
    // Logs one tracked edit of a cell of the active sheet; an edit back to the first text removes
    // the entry.
    void record_change(int32_t col, int32_t row, const std::string& before, const std::string& after);
    // Pushes a snapshot of the active sheet before a change (at most 64 kept); a sheet too large
    // to snapshot drops the whole history. Empties the redo stack either way, and counts the
    // change (mark_changed).
    void record_undo();
    // Unsaved changes: a change counted since the workbook was opened or last written to its own
    // file, or an entry being typed that differs from its cell.
    void mark_changed() { ++change_count; }
    bool has_unsaved_changes() const;
    // Restores the newest snapshot, switching to the sheet it was taken from first; the state it
    // replaces goes to the redo stack. Redo is the mirror image.
    void undo();
    void redo();
    // True, after showing the protection message, when the active sheet is protected.
    bool blocked_by_protection();
    // Sets one style attribute on every cell of the selection (value used by attributes 3, 4, 18),
    // the toggle taken from the active cell. Whole rows, whole columns and the whole sheet are
    // styled as layers; styles back at what the cell would inherit are erased.
    void set_selection_style(int32_t attribute, int32_t value);
    // Changes the style of every cell of the selection the same way, with the layers and the
    // erasing of set_selection_style; records no undo step.
    void restyle_selection(const std::function<void(CellStyle&)>& change);
    // Keeps the factor within 0.1..4.0, shows "Zoom: N%" and scrolls the active cell into view.
    void set_zoom(float factor);

    // ---- Status line and workbook helpers ----
    void set_status(const std::string& text);
    void set_status(const char* english, const char* spanish) { set_status(spanish_text(english, spanish)); }
    const char* spanish_text(const char* english, const char* es) const { return spanish ? es : english; }
    void recalculate();
    void step_font_size(int32_t direction);
    void apply_font_size(float size);
    std::string assist_context() const;
    // Shows the assistant panel and runs a non-empty request there.
    void ask_in_panel(const std::string& request);
    // Cancels and releases the running assistant request.
    void drop_assist_job();
    bool parse_range(const std::string& text, int32_t* first_col, int32_t* first_row, int32_t* last_col,
                     int32_t* last_row) const;
    int32_t active_filter_count() const;

    // ---- Window callbacks ----
    void paint(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale);
    void on_key(int32_t vk, bool ctrl, bool shift);
    void on_char(uint32_t ch);
    // kind 0 press, 1 move, 2 release, 3 double click; flags 1 left button, 4 Shift, 8 Ctrl.
    void on_mouse(int32_t kind, int32_t x, int32_t y, uint32_t flags);
    // The cell under a window point, walking the visible slots from the cells area's corner.
    // Without clamp a point left of or above the cells area, or past the last slot, has no cell;
    // with clamp it is taken to the first or the last slot.
    bool cell_at(float x, float y, bool clamp, int32_t* col, int32_t* row) const;
    // A drawing object's box on screen: its anchor cell's origin plus its offsets, offsets and size
    // scaled by the display scale only; false when the anchor cell is not shown.
    bool object_rect(int32_t index, float* x, float* y, float* width, float* height) const;
    // The topmost drawing object whose box, inside the cells area, holds the point; -1 for none.
    int32_t object_at(float x, float y) const;
    // Moves the other members of the object's group (none for group 0) by the same offsets.
    void group_move_members(int32_t index, float dx, float dy);
    void on_scroll(int32_t horizontal, int32_t vertical);
    void on_context_menu(int32_t x, int32_t y);
    void on_drop_files(const char* const* paths, int32_t count);
    void dispatch(const std::string& command);
    void request_repaint() const;

    // ---- Commands, keys, wheel and view (dispatcher.cpp, keys.cpp, window_events.cpp,
    //      view_commands.cpp) ----
    // Runs the remembered repeatable command again ("edit.repeat", F4).
    void repeat_last_action();
    // The command table's action for the id, without repeat memory or macro recording (what
    // shortcuts run); false for an id the table does not hold.
    bool run_command_action(const std::string& id);
    // A pop-up menu at the command-menu position (80 x scale inside the grid view); the chosen
    // id, 0 when dismissed or without a window.
    int32_t show_command_menu(const kstv_ui_menu_item* items, int32_t count);
    // The wheel with the Ctrl state already read: zoom with Ctrl, else scroll three per notch.
    void scroll_or_zoom(int32_t dx, int32_t dy, bool ctrl);
    void toggle_record_macro();
    void set_view_mode(int32_t mode);
    void zoom_menu();
    void freeze_panes();
    void freeze_top_row();
    void freeze_first_column();
    void unfreeze_panes();
    void toggle_freeze();
    void freeze_menu();
    void toggle_split();
    void toggle_fullscreen();
    void toggle_gridlines();
    void toggle_headings();
    void toggle_show_formulas();
    void toggle_value_highlight();
    void toggle_status_bar();
    void toggle_assist_panel();
    void toggle_page_break_preview();
    void toggle_auto_spell();
    void toggle_auto_calc();
    void toggle_autocomplete();
    void toggle_autofilter();
    void open_new_window();
    void arrange_windows();
    // Sheets kept in a bulk update by manual calculation (sheets added meanwhile are not held).
    std::vector<kstv_sheet*> held_sheets;
    // The status bar's summary of the active cell or the selection: the range, the cell count and
    // the sum of its numeric cells, which visits only used cells.
    std::string status_summary() const;
    // The status bar's right-hand texts, right to left: mode, conditional-format rules, frozen
    // panes, AutoFilter rows.
    std::vector<std::string> status_indicators() const;
    // Tab strip of the frame: publishes tab_rects, new_tab_x0/x1, tab_strip_y/h.
    void paint_sheet_tabs(kstv_canvas* canvas, const GridFrame& f);

    // ---- Editing commands (editing/): rows and columns, sheets, names and Go To, AutoSum,
    //      clipboard, fill, find and replace, case, merge, macros ----
    void insert_rows();
    void insert_columns();
    void delete_rows();
    void delete_columns();
    // One row for callers that keep their own undo and repaint (Subtotals); false when the row is
    // outside the grid, there is no sheet, or the engine or the end-of-sheet check refused.
    bool insert_row_at(int32_t row);
    bool delete_row_at(int32_t row);
    // The engine's insertion or deletion on axis 0 (rows) or 1 (columns) and the shift of every
    // grid structure with it; an insertion is refused while the lines it would push off the grid
    // hold a value, a per-cell entry or a style layer. True when done.
    bool insert_lines(uint8_t axis, int32_t at, int32_t count);
    bool delete_lines(uint8_t axis, int32_t at, int32_t count);
    // Whether the last `count` lines of the axis hold nothing that an insertion would lose.
    bool tail_lines_empty(uint8_t axis, int32_t count) const;
    // Moves every row- or column-keyed structure after the engine inserted (count > 0) or
    // deleted (count < 0) lines at the index.
    void shift_cell_maps(uint8_t axis, int32_t index, int32_t count);
    void cells_menu();
    void hide_rows();
    void unhide_rows();
    void hide_columns();
    void unhide_columns();
    void set_column_width();
    void set_row_height();
    void autofit_columns();
    void optimal_size();
    void group_selection();
    void ungroup_selection();
    void add_sheet();
    void delete_sheet(int32_t index);
    void duplicate_sheet(int32_t index);
    void move_copy_sheet(int32_t index);
    void rename_sheet(int32_t index);
    void set_sheet_tab_color(int32_t index);
    std::string next_sheet_name() const;
    std::string unique_sheet_name(const std::string& base) const;
    void define_name();
    void name_manager();
    void goto_name_menu();
    void goto_name();
    void go_to();
    void create_names_from_selection();
    // Collapses the selection to the clamped cell, scrolls it into view and repaints.
    void go_to_cell(int64_t col, int64_t row);
    // Goes to the first cell of a registry entry, on its own sheet when the workbook holds it.
    void go_to_name_entry(kstv_sheet* owner, const std::string& ref);
    void autosum(const char* function);
    void autosum_menu();
    void copy_selection();
    void cut_selection();
    void paste(int32_t mode);
    // The clipboard's PNG picture as a picture object at the active cell; false when it holds none.
    bool paste_clipboard_picture();
    void paste_special();
    void fill_down();
    void fill_right();
    void fill_menu();
    void editing_menu();
    void find_replace();
    void find_select();
    void change_case();
    void change_case_to(int32_t mode);
    void merge_menu();
    void merge(bool across, bool center);
    void unmerge();
    void macros_dialog();
    void edit_macro();
    void run_macro(int32_t index);
    // The clipboard text of the last Copy and the values its cells showed then, for a values-only
    // paste of that same text.
    std::string copied_text;
    std::vector<std::vector<std::string>> copied_values;

    // ---- Conditional formats ----
    // The rule's statistics, from cf_cache while the sheet's data and the rule are unchanged.
    const CfRuleStats& cf_rule_stats(size_t index, const CfRule& rule);
    // The statistics over the part of the rule's range that holds cells.
    CfRuleStats compute_cf_rule_stats(const CfRule& rule) const;
    // Smallest and largest number of the rule's range; false when it holds no number.
    bool cf_range_min_max(const CfRule& rule, double* min, double* max) const;
    // The rules' effects on the drawn cells, under the cell layer.
    void paint_cf_overlay(kstv_canvas* canvas, const GridFrame& f);
    // Rule by rule in list order, what the rules paint on the cells of `cols` x `rows` (sheet
    // columns and rows): paint(index into cols, index into rows, what).
    void each_cf_paint(const std::vector<int32_t>& cols, const std::vector<int32_t>& rows,
                       const std::function<void(size_t, size_t, const CfPaint&)>& paint);
    // The text colour the rules give each cell of `cols` x `rows` (row by row; 0 none): the first
    // rule's that gives one.
    std::vector<uint32_t> cf_font_colors(const std::vector<int32_t>& cols, const std::vector<int32_t>& rows);

    // ---- Formatting (format/): number formats, fonts, borders, styles, themes, rules ----
    // The number format the cell's row, column or the sheet gives it (format_layers).
    NumberFormat inherited_format(int32_t col, int32_t row) const;
    // The cell's kind, decimals and custom code: its own entries over the inherited ones.
    NumberFormat cell_number_format(int32_t col, int32_t row) const;
    // Stores the cell's format field by field: a field equal to the inherited one is erased.
    void write_cell_format(int32_t col, int32_t row, const NumberFormat& format);
    // Changes the number format of every cell of the rectangle the same way; whole rows, whole
    // columns and the whole sheet go to format_layers. False, changing nothing, for a block above
    // 10^7 cells that is neither whole rows nor whole columns. Records no undo step.
    bool reformat_rect(const CellRect& rect, const std::function<void(NumberFormat&)>& change);
    // As restyle_selection over any rectangle, with the same refusal as reformat_rect.
    bool restyle_rect(const CellRect& rect, const std::function<void(CellStyle&)>& change);
    // True, after showing "Selection too large: select whole rows or columns", when the selection
    // is a block above 10^7 cells that is neither whole rows nor whole columns.
    bool selection_too_large();
    void set_selection_format(int32_t kind);
    void adjust_decimals(int32_t delta);
    void number_format_menu();
    void custom_format();
    void format_cells();
    void show_font_menu();
    void more_fonts();
    void show_font_size_menu();
    void font_color_menu();
    void font_fill_menu();
    void borders_menu();
    void border_style_menu();
    void pick_border_color();
    void apply_border_pen();
    void text_orientation();
    void cell_styles_menu();
    void style_manager();
    // New Style from cell: the active cell's style appended to custom_styles under a prompted name.
    void new_style_from_cell();
    void format_painter();
    void apply_brush();
    void apply_borders(uint8_t edges, bool outline);
    void set_selection_font_family(const std::string& family);
    void apply_document_theme();
    // Sets theme `index` (0..3) and recolours the active sheet's fills that used an old accent.
    void set_document_theme(int32_t index);
    void apply_professional_format(bool quiet);
    // Formats the active sheet professionally (it stays so) and writes it alone as a styled
    // .xlsx at the path, on this thread; true when written.
    bool export_pro_sheet(const std::string& path);
    // Writes what export_pro_sheet writes and puts the sheet back as it was (the mail attachment).
    bool export_pro_copy(const std::string& path);
    void autoformat();
    // Paints the selection as a table in AutoFormat scheme `scheme` (0..5); false when refused.
    bool apply_autoformat(int32_t scheme);
    void apply_data_bar();
    void icon_sets_menu();
    void toggle_color_scale();
    void conditional_formatting();
    // The rule form for rule `index` (-1 or out of range: a new rule); true when confirmed.
    bool edit_cf_rule(int32_t index);
    // Fonts offered by More Fonts; set by tests, else the installed families.
    std::function<std::vector<std::string>()> font_families_source;

    // ---- Charts (objects/chart_commands.cpp) ----
    // A chart of the kind over the selection widened to merged ranges, cascaded from (60, 70) by
    // the number of charts on the sheet, selected (one undo step). A selection without numbers or
    // formulas makes none and logs "Chart: selection has no numeric data".
    void insert_chart(ChartKind kind);
    // "ins.chart": the nine kinds in a menu at the command-menu position.
    void insert_chart_menu();
    // "ins.chart.data": the selected chart's range and labels flag; "Invalid range" for a range
    // that does not parse. Without a selected chart the last one is taken, or a column chart
    // inserted when the sheet has none.
    void chart_data_range();
    // "ins.chart.customize" and a double click on a chart: kind (clamped to 0..8), title and the
    // two flags, choosing the chart as chart_data_range does.
    void chart_type();
    // Removes the selected chart (one undo step); nothing for an index out of range.
    void delete_selected_chart();
    // The chart's range in A1 form ("A1:B5"; a single cell is written twice).
    static std::string chart_range_text(const Chart& chart);

    // ---- Drawing objects and inserts (objects/): shapes, text boxes, icons, SmartArt, WordArt,
    //      equations, pictures, placeholders, symbols, dates, Insert Function, Format as Table,
    //      hyperlinks. Every change is one undo step; commands needing a dialog do nothing
    //      without a window. ----
    // The common tail of an insert: one undo step, the object at the active cell (its offsets
    // kept), fitted into 200 x 150 when asked, on top and selected. False, changing nothing, for
    // an object without pixels.
    bool add_drawing_object(DrawObject object, bool fit_size);
    void delete_selected_object();          // Delete key and the delete box
    void reorder_object(int32_t how);       // 0 to front, 1 to back, 2 forward, 3 backward
    void group_objects();                   // the selected object and those it overlaps on screen
    void ungroup_objects();
    void flip_object(int32_t how);          // 0 horizontally, 1 vertically, 2 right, 3 left
    void rotate_menu();                     // "draw.rotateflip"
    void insert_shape(int32_t kind);        // a 160 x 100 shape of the kind (shapes.hpp)
    void insert_line();
    void illustrations_menu();              // "ins.illustrations"
    void insert_shapes_menu();              // "ins.shapes"
    void insert_basic_shapes();             // "draw.basic"
    void shapes_menu_arrows();              // "draw.arrows"
    void shapes_menu_flowchart();           // "draw.flowchart"
    void shapes_menu_callouts();            // "draw.callouts"
    void shapes_menu_stars();               // "draw.stars"
    void insert_textbox();                  // "ins.textbox", "draw.textbox"
    void insert_icon();
    void insert_smartart();
    void insert_wordart();                  // "ins.wordart"
    void insert_equation();                 // "ins.equation"
    // A framed rounded box 160 x 100 with the text at the cell and offsets, selected; no undo step
    // and no repaint (the caller's).
    void add_text_object(int32_t col, int32_t row, float x, float y, uint32_t fill, uint32_t outline,
                         const std::string& text);
    // A 24 x 24 SmartArt connector (an arrow glyph) at the active cell; the selection stays.
    void add_smartart_box(float x, float y, const std::string& glyph);
    void insert_image();                    // "ins.image"
    void insert_media();                    // "ins.multimedia"
    void insert_object();                   // "ins.oleobject"
    // A 160 x 100 card with the URI text at the active cell, selected, with the status.
    void place_placeholder_object(const std::string& uri, const std::string& status);
    // Opens the file with the desktop's opener (one argument, no shell); "" does nothing.
    void open_media(const std::string& path);
    void insert_symbol();                   // "ins.symbol", "ins.symbol2"
    void insert_date_time();                // "ins.datetime"
    void insert_today();                    // Ctrl+;
    void insert_now();                      // Ctrl+Shift+;
    void insert_function();                 // "fx.more"
    void insert_table();                    // "ins.table": Format as Table
    // The block of filled cells around a rectangle: rows and columns next to it that hold data
    // within its span are taken in until none is left.
    CellRect table_region(CellRect start) const;
    // A cell of the row (column) within the span has a non-empty input.
    bool row_has_data(int32_t row, int32_t first_col, int32_t last_col) const;
    bool column_has_data(int32_t col, int32_t first_row, int32_t last_row) const;
    std::string hyperlink_at(int32_t col, int32_t row) const;  // "" when the cell has none
    void set_hyperlink();                   // "ins.link"
    // False when the cell has no link; else true, opened or refused ("Link: " and the link).
    bool open_hyperlink(int32_t col, int32_t row);
    // ---- Data tools (data/): sorting, filters, subtotals, outline, PivotTables, validation,
    //      data form, data table, consolidation, duplicates, text to columns ----
    // Rows of the selection widened to merges (clipped to the used range) by its first column.
    void sort_by_column(bool descending);  // "dat.sortasc", "dat.sortdesc"
    void sort_ascending() { sort_by_column(false); }
    void sort_descending() { sort_by_column(true); }
    void sort_column_menu();  // "dat.sortmenu"
    void sort_dialog();       // "dat.sort", "edit.sortfilter"
    // The dialog's sort: up to eight levels, empty keys last, the header row kept in place.
    void sort_by_levels(const std::vector<SortLevel>& levels, bool has_headers);
    // The AutoFilter drop-down of a column of the filter range, opened at the window point.
    void open_autofilter_menu(int32_t col, int32_t x, int32_t y);
    // What the drop-down lists for a column: its distinct texts and kind.
    AutoFilterProfile autofilter_profile(int32_t col) const;
    void standard_filter();       // "dat.filter.standard"
    void show_advanced_filter();  // "dat.filter.advanced"
    // The Advanced Filter with the form's four answers (list, criteria, copy-to, unique).
    void run_advanced_filter(const std::string& list_text, const std::string& criteria_text,
                             const std::string& copy_text, bool unique);
    void subtotal();       // "dat.subtotal"
    void auto_outline();   // "dat.autooutline"
    void clear_outline();  // "dat.clearoutline"
    void show_pivot_dialog();  // "ins.pivottable", "dat.pivot"
    void refresh_pivot();      // "pivot.refresh"
    void delete_pivot();       // "pivot.delete"
    // The summary of one value column by the texts of a row and an optional column field (-1);
    // false without a sheet or when no data row contributes.
    bool build_pivot(int32_t first_col, int32_t first_row, int32_t last_col, int32_t last_row, int32_t row_field,
                     int32_t col_field, int32_t value_field, int32_t aggregation, PivotResult& out) const;
    // Writes the summary with its top-left cell at the destination (one bulk update).
    void emit_pivot(int32_t dest_col, int32_t dest_row, const PivotResult& result, bool in_spanish,
                    int32_t* rows_written, int32_t* cols_written);
    void data_validation();  // "data.validation"
    // The pick list of a list-validated cell.
    void open_validation_list(int32_t col, int32_t row);
    // The active cell's input message for the status bar; "" when it shows none.
    std::string validation_input_text() const;
    void data_form();         // "dat.form"
    void data_table();        // "data.datatable", "data.whatif"
    void consolidate();       // "data.consolidate"
    void remove_duplicates(); // "dat.dedup"
    void text_to_columns();   // "dat.text2col"
    // Text to Columns with the form's answers: delimiters (or fixed width with the positions).
    void run_text_to_columns(bool fixed_width, const DelimiterSet& delimiters, bool consecutive_as_one,
                             const std::vector<int64_t>& positions);

    // ---- Review (review/): proofing, auditing, notes, protection, tracked changes, signature,
    //      comparison of workbooks ----
    void spell_check();          // "review.spelling"
    void thesaurus();            // "review.thesaurus"
    void autocorrect_options();  // "tools.autocorrect"
    void error_checking();       // "fx.errcheck"
    void show_formula_precedents();  // "audit.precedents"
    void show_formula_dependents();  // "audit.dependents"
    void clear_tracer_arrows();      // "audit.remove_arrows"
    void insert_comment();  // "ins.comment"
    void protect_sheet();   // "review.protectsheet"
    void review_changes();  // "review.acceptchanges"
    // The list item of a change: sheet name (empty when its sheet is gone), "!", the cell, ":  ",
    // then "before" -> "after" in double quotes, an empty text shown as "(empty)".
    std::string change_label(const TrackedChange& change) const;
    // The index of the sheet with that uid, -1 when no sheet of the workbook has it.
    int32_t sheet_index_of(uint64_t uid) const;
    uint64_t active_sheet_uid() const;
    // The thumbprint of the workbook file's SHA-256; empty without a path, for a file that cannot
    // be read and for an empty file.
    std::string current_file_sha256() const;
    void digital_signature();  // "file.signature"
    // Mode 0 counts the cells that differ from the first sheet of another .xlsx; mode 1 copies its
    // content into them ("review.compare", "review.merge").
    void compare_workbooks(int32_t mode);

    // ---- Queries and analysis tools (data/get_data.cpp, data/external_data.cpp, analysis/) ----
    // Get Data ("data.getdata"): a CSV or TSV of at most 64 MB through the query editor into the
    // active sheet at the active cell; the load keeps the query connection.
    void get_data();
    // Writes the query's table (headers first) at the cell inside one bulk update, clears what
    // an earlier block at the same anchor of the same sheet covered beyond it, and records it.
    void write_query_result(kstv_query* query, int32_t col, int32_t row);
    void external_data();          // "data.external": streams a CSV or TSV, keeps the path
    void refresh_external_data();  // "data.refresh": the streamed connection, then the query
    void refresh_query();          // the query connection on its own sheet
    void descriptive_statistics();    // "data.descstats"
    void regression();                // "data.regression"
    void goal_seek();                 // "data.goalseek"
    void solver();                    // "data.solver"
    void random_numbers();            // "data.rng"
    void sampling();                  // "data.sampling"
    void insert_database_function();  // "fx.dbfunc"
    void insert_dynamic_array();      // "fx.dynarray"
    // ---- Assistant (assistant/): requests and jobs, command agents, the host service's results,
    //      the panel, attachments and the selection actions ----
    // Serves a typed request: an agent's command (the phrase taught to the learn store), else a
    // learned command, else a job with the attachments' text in front of the request.
    void run_request(const std::string& request);
    void ask_assistant();  // "ai.ask": the request prompt
    // Registers the agent rows and keeps their descriptions in command_labels.
    void register_agents();
    // Starts a job for the request; the panel shows "Thinking…" until its answer streams in.
    void start_assist(const std::string& request);
    // Runs the command of a finished agent or learned answer once (the input handlers' first step).
    void drain_assist_command();
    // Paint's first step: finished host-service jobs into the cache (recalculating the cells
    // that waited for them), then the assistant's streamed answer into the panel.
    void drain_service_results();
    void drain_image_result();
    void place_image_picture(const ImageSvcJob& job, const std::shared_ptr<std::vector<uint32_t>>& pixels,
                             int32_t width, int32_t height);
    void refresh_assist_answer();
    void recalc_volatile_sheets();
    // Runs a command an assistant answer named; the panel confirms it with the prefix and the id
    // unless the command wrote the panel itself.
    void run_assistant_command(const std::string& command, const char* prefix);
    // Panel action 1..13 (PanelAction) over the selection; 6 clears the panel.
    void run_ai_text_op(int32_t action);
    void transform_text_cells(int32_t op);
    void paint_assist_panel(kstv_canvas* canvas, float x, float y, float width, float height, float s);
    // A press on the panel's last painted rectangles; false when it hit none of them.
    bool assist_panel_press(float x, float y);
    void add_attachment(const std::string& path);
    void pick_attachment();
    std::string attachments_context() const;
    // A file for the assistant: through the seam's entry when one is installed.
    void attach_file(const std::string& path);
    std::vector<PanelHit> assist_panel_hits, attachment_hits;

    // ---- Fields (names shared with the sheet records) ----
    PivotSpec pivot;
    kstv_sheet* sheet = nullptr;        // engine handle of the active sheet
    kstv_ui_window* window = nullptr;   // the main window; 0 skips repaints and dialogs

    int32_t hover_col = -1, hover_row = -1;
    int32_t cursor_col = 0, cursor_row = 0, anchor_col = 0, anchor_row = 0;  // per sheet
    bool selecting = false;
    bool fill_dragging = false;
    int32_t fill_target_col = 0, fill_target_row = 0;
    float fill_handle_rect[4] = {0, 0, 0, 0};

    bool painter_active = false;
    CellStyle painter_style;
    int32_t painter_format = 0;
    int32_t painter_decimals = 2;

    int32_t scroll_col = 0, scroll_row = 0;  // per sheet
    int32_t frozen_cols = 0, frozen_rows = 0;  // per sheet
    int32_t visible_cols = 1, visible_rows = 1;

    bool editing = false;
    std::string edit_text;
    int32_t point_ref_len = 0;
    int32_t point_ref_col = 0, point_ref_row = 0;
    bool edit_rejected = false;

    // per sheet
    CellMap number_formats;
    CellMap decimals;
    std::unordered_map<uint64_t, std::string> custom_formats;
    FormatLayers format_layers;  // number formats of whole rows, whole columns and the sheet
    std::unordered_map<uint64_t, CellStyle> cell_styles;
    StyleLayers style_layers;  // whole rows, whole columns and the sheet
    std::vector<CfRule> cf_rules;
    std::vector<CfRuleCache> cf_cache;
    std::vector<NamedStyle> custom_styles;
    std::unordered_map<uint64_t, MergeRange> merges;
    std::map<int32_t, float> col_widths;
    std::map<int32_t, float> row_heights;
    std::unordered_map<uint64_t, std::string> hyperlinks;

    bool show_gridlines = true, show_headings = true, show_formulas = false, value_highlight = false;
    bool auto_calc = true, recalc_pending = false, show_status_bar = true;

    std::string header_text, footer_text;
    int32_t view_mode = 0;
    bool split_view = false;
    int32_t split_col = 0, split_row = 0;
    std::vector<int32_t> row_breaks, col_breaks;
    std::vector<OutlineGroup> row_groups, col_groups;
    int32_t orientation = 0, paper_size = 0, margin_preset = 0;
    Span4 print_area;
    Span4 print_titles;  // per sheet
    std::map<std::string, TableLook> table_looks;  // by lower-cased table name
    int32_t scale_percent = 0;
    double custom_margins[4] = {0, 0, 0, 0};
    // Centre the printed block on the page across and down; only an opened workbook sets them.
    int32_t center_horizontally = 0, center_vertically = 0;

    int32_t theme_index = 0;
    uint32_t theme_accents[6] = {0xFF4472C4, 0xFFED7D31, 0xFFA5A5A5, 0xFFFFC000, 0xFF5B9BD5, 0xFF70AD47};
    uint32_t theme_background = 0xFFFFFFFF, theme_grid_color = 0xFFD4D4D4, theme_header_color = 0xFFF3F3F3;
    uint32_t border_color = 0;
    uint8_t border_style = 0;

    std::unordered_map<uint64_t, std::string> notes;  // per sheet
    // The author a note was read with, by the note's cell key (per sheet); notes made here have none.
    std::unordered_map<uint64_t, std::string> note_authors;
    bool show_comments = true, auto_spellcheck = false, autocorrect_enabled = true;
    std::vector<std::pair<std::string, std::string>> autocorrect_list;
    std::vector<std::string> recent_symbols, recent_files;
    std::string file_path;
    // The workbook's default font, which cells without a font of their own show in: from the file
    // it was opened from; "" and 0 for Calibri 11.
    std::string book_font_name;
    float book_font_size = 0;
    std::string book_theme;  // the theme part of the workbook's file, written back with it; "" none
    float default_font_size() const { return book_font_size > 0 ? book_font_size : 11.0f; }
    const char* default_font_family() const { return book_font_name.empty() ? nullptr : book_font_name.c_str(); }
    // What the workbook's file held that Calc did not read (the reader's codes), named by saves.
    std::set<int32_t> unread_content;
    bool save_as_next = false;        // the workbook came from a partial import: ask before saving
    bool csv_format_chosen = false;   // a CSV workbook's saver chose to keep the file CSV
    uint64_t change_count = 0;        // changes made to the workbook (mark_changed)
    uint64_t saved_change_count = 0;  // change_count when the workbook's file last held it
    std::string open_error;           // why the last open failed, in the UI language
    bool save_loss_warned = false;    // the warning on what .xlsx does not keep was shown
    std::vector<std::shared_ptr<SaveOutcome>> saves_in_flight;
    bool autocomplete_enabled = true;
    std::string autocomplete_text;
    bool full_screen = false;
    std::string repeat_command;
    bool repeating = false;
    std::string ext_data_path;
    char ext_data_delimiter = ',';
    std::string query_spec, query_source;
    int32_t query_col = 0, query_row = 0, query_rows = 0, query_cols = 0;
    kstv_sheet* query_sheet = nullptr;
    uint64_t query_sheet_uid = 0;  // SheetState::uid of query_sheet: a handle alone may be reused

    std::vector<Macro> macros;
    bool macro_recording = false, macro_playing = false;
    std::vector<std::string> macro_steps;
    std::unordered_map<std::string, std::string> command_labels;
    std::vector<UndoState> undo_stack, redo_stack;
    bool undo_suspended = false;

    float scale = 1.0f, zoom = 1.0f;
    float view_x = 0, view_y = 0, view_w = 0, view_h = 0;
    // Published by every frame for the mouse: (right edge x, column) per drawn column slot and
    // (bottom edge y, row) per drawn row slot while headings show; the header bands as
    // column-header top and bottom, row-header left and right, and the cell origin L, T.
    std::vector<std::pair<float, int32_t>> col_edges, row_edges;
    float header_bands[6] = {0, 0, 0, 0, 0, 0};
    // Published by every frame that shows headings: the row headers' width in logical pixels,
    // which grows with the widest row number drawn.
    float row_header_width = 42.0f;
    std::vector<HitRect> outline_buttons, validation_buttons, autofilter_buttons;
    // Published by the cell layer of every frame: the text drawn for each drawn number that did
    // not fit its cell as displayed (rounded, scientific or "#"), by cell key.
    std::unordered_map<uint64_t, std::string> fitted_texts;
    // Set when navigation or editing moves the active cell: the next frame scrolls it into view
    // with that frame's counts. Other scrolling (wheel, scroll bars) stays where it was put.
    bool reveal_cursor = false;
    bool spanish = true;

    std::vector<Chart> charts;  // per sheet
    int32_t selected_chart = -1, selected_object = -1;
    std::vector<DrawObject> objects;  // per sheet, in drawing order (the last lies on top)
    // Published by every frame for the mouse: one entry per drawn object, the part of its box
    // inside the cell area and the scroll-bar column beside it (code: the object's index), in
    // drawing order, so the topmost hit is the last that contains the point; and the selected
    // object's boxes when it is drawn (code: its index; code2: 0 delete box, 1 resize box).
    std::vector<HitRect> object_rects, object_buttons;

    bool col_resizing = false, row_resizing = false;
    bool chart_moving = false, chart_resizing = false, object_moving = false, object_resizing = false;
    int32_t resize_index = 0;   // the column or row being resized
    float resize_edge = 0;      // its near edge on screen at the press
    float resize_grab = 0;      // pointer minus its far boundary at the press
    float chart_grab_x = 0, chart_grab_y = 0;    // pointer minus the chart's position, unscaled
    float object_grab_x = 0, object_grab_y = 0;  // pointer minus the object's position, unscaled
    std::vector<int32_t> autofit_queue;
    std::vector<TracerArrow> tracer_arrows;

    std::string status_text;
    int32_t status_ticks = 0;

    std::map<int32_t, FilterCriterion> autofilter_criteria;  // per sheet
    bool autofilter_on = false;                               // per sheet
    FilterRange autofilter_range;                             // per sheet
    LineRuns filtered_rows;                                   // per sheet
    bool filter_active = false;                               // per sheet
    std::vector<int32_t> row_slots;
    LineRuns hidden_rows;  // per sheet
    LineRuns hidden_cols;  // per sheet

    bool sheet_protected = false;  // per sheet
    std::string protect_password;  // per sheet
    DocProperties props;
    bool track_changes = false;
    int32_t change_seq = 0;
    std::vector<TrackedChange> change_log;
    std::unordered_map<uint64_t, ValidationRule> validations;  // per sheet

    std::vector<int32_t> col_slots;
    std::vector<std::unique_ptr<SheetState>> sheets;
    int32_t active_sheet = 0;
    std::vector<std::pair<float, float>> tab_rects;
    float new_tab_x0 = 0, new_tab_x1 = 0, tab_strip_y = 0, tab_strip_h = 0;

    bool assist_panel_visible = false;
    std::string assist_text;
    std::vector<Attachment> attachments;
    AgentRegistryHandle agents = nullptr;
    LearnStoreHandle learn = nullptr;
    std::shared_ptr<AssistJob> assist_job;
    kstv_task* assist_task = nullptr;

    std::string last_command;       // the last id dispatch received
    uint32_t pending_surrogate = 0;  // high half of a character typed outside the basic plane

private:
    bool cell_empty(int32_t col, int32_t row) const;
    void mouse_press(float x, float y, uint32_t flags);
    void mouse_move(float x, float y, uint32_t flags);
    void mouse_release();
    void mouse_double_click(float x, float y);
    void finish_fill();
    // The selection's bottom-right cell lies in a slot of the last frame.
    bool selection_corner_shown() const;
    // Brings the undo or redo stack's top snapshot to its own sheet; false when none is left.
    bool activate_snapshot_sheet(std::vector<UndoState>& stack);
    void autofit_queued(kstv_canvas* canvas, float s);
    void paint_headers(kstv_canvas* canvas, const GridFrame& f);
    // The row-header width the first row_count row slots need, in device pixels.
    float row_header_extent(kstv_canvas* canvas, const GridFrame& f, int32_t row_count) const;
    void paint_cells(kstv_canvas* canvas, const GridFrame& f);
    void paint_autofilter_buttons(kstv_canvas* canvas, const GridFrame& f);
    void paint_tracer_arrows(kstv_canvas* canvas, const GridFrame& f);
    void paint_selection_frame(kstv_canvas* canvas, const GridFrame& f);
    void paint_scroll_bars(kstv_canvas* canvas, const GridFrame& f);
    void paint_formula_bar(kstv_canvas* canvas, const GridFrame& f);
    void paint_status_bar(kstv_canvas* canvas, const GridFrame& f);
    // Charts, then drawing objects, over the cells, the selection and the scroll bars (grid_objects.cpp).
    void paint_objects(kstv_canvas* canvas, const GridFrame& f);
    void paint_drawing_objects(kstv_canvas* canvas, const GridFrame& f);
    const MergeRange* merge_at(int32_t col, int32_t row) const;
    bool shows_general_number(int32_t col, int32_t row, const std::string& text) const;

    // The engine counts the used range by visiting every cell; the answer is kept until the
    // sheet's data revision moves, so navigation on a large sheet asks once.
    mutable kstv_sheet* used_cache_sheet_ = nullptr;
    mutable uint64_t used_cache_revision_ = 0;
    mutable CellRect used_cache_;
    // The selection's sum for the status bar, kept while the sheet's data and the walked
    // rectangle stay the same: a whole-sheet selection is summed once, not on every frame.
    mutable kstv_sheet* sum_cache_sheet_ = nullptr;
    mutable uint64_t sum_cache_revision_ = 0;
    mutable CellRect sum_cache_rect_;
    mutable double sum_cache_ = 0;
    mutable bool sum_cache_any_ = false;
};

}  // namespace kestova::calc

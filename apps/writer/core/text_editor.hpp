// writer::TextEditor: the word processor's document editor, one per editor window. It owns what
// makes up an open document besides its plain text (character formats per byte, paragraph formats
// per paragraph, character styles, objects, review and view state, find state, the geometry of the
// last paint) and holds the kstv_text_document that keeps the text, the caret and text undo.
// Every text change goes through the edit primitives (editing/edit_primitives.cpp), which keep
// the formats, paragraph anchors and the edit-effect history in step with the text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "edit_effects.hpp"
#include "editor_records.hpp"
#include "kstv_doc.h"
#include "kstv_task.h"
#include "kstv_ui.h"

namespace kestova::writer {

// A run's width: the toolkit's kstv_canvas_measure_text_font, replaceable in tests.
using MeasureFontFn = float (*)(kstv_canvas* canvas, const char* text, int32_t length, float size, int32_t style,
                                const char* family);
// A piece's width in the UI typeface: kstv_canvas_measure_text_styled, replaceable in tests.
using MeasureStyledFn = float (*)(kstv_canvas* canvas, const char* text, int32_t length, float size, int32_t style);

// Services that later parts of the program provide (saving, replacing, tables, autocorrect,
// printing...). Empty members make the key or command that needs them do nothing.
struct EditorServices {
    std::function<void()> save_file;
    std::function<void()> replace_next;
    std::function<void()> replace_all;
    std::function<void()> show_replace_dialog;
    std::function<void()> paste_special;
    std::function<void()> print_document;
    std::function<void()> request_background_save;
    std::function<bool(int32_t key, bool ctrl, bool shift)> table_on_key;
    std::function<bool(uint32_t code_point)> table_on_char;
    std::function<bool(uint32_t code_point)> autocorrect_on_char;
    std::function<bool()> autoformat_on_enter;
    std::function<void()> composer_submit;  // Enter in the assistant's input box
};

class TextEditor {
public:
    using TabStop = records::TabStop;
    using ParaFmt = records::ParaFmt;
    using CharFmt = records::CharFmt;
    using CharStyle = records::CharStyle;
    using FormatSnapshot = records::FormatSnapshot;
    using TrackedChange = records::TrackedChange;
    using FindHit = records::FindHit;
    using HitArea = records::HitArea;
    using LineBox = records::LineBox;
    using LineSpan = records::LineSpan;
    using FloatRect = records::FloatRect;
    using ImageObject = records::ImageObject;
    using PageMark = records::PageMark;
    using Table = records::Table;
    using TableCellBox = records::TableCellBox;
    using DocumentSetup = records::DocumentSetup;
    using PrintRun = records::PrintRun;
    using PrintPara = records::PrintPara;
    using PdfPageSetup = records::PdfPageSetup;
    using PdfDocInfo = records::PdfDocInfo;
    using ParaFn = std::function<void(ParaFmt&)>;

    // Job records shared with background tasks; the workers fill them under their lock.
    struct AssistJob {
        std::mutex lock;
        std::string answer;
        bool updated = false;
        bool done = false;
    };
    struct RemoteOpenJob {
        std::string address;
        std::string temp_path;
        std::mutex lock;
        bool done = false;
        bool ok = false;
        std::string error;
    };

    TextEditor();
    ~TextEditor();
    TextEditor(const TextEditor&) = delete;
    TextEditor& operator=(const TextEditor&) = delete;

    // ---- life cycle (core/text_editor.cpp) ----
    bool init();                       // creates the text document; false when it cannot be made
    void new_document();               // a fresh empty document and formatting model
    bool is_spanish() const;           // the editor's own texts: Spanish or English
    const char* tr(const char* english, const char* spanish) const { return is_spanish() ? spanish : english; }
    void repaint();                    // asks the window for a repaint (nothing without a window)
    static int64_t now_ms();
    static int32_t double_click_ms();
    void exit_fullscreen();            // leaves reading mode

    // ---- selection and caret (core/selection.cpp) ----
    bool has_selection() const;
    bool selection_bounds(int32_t* start_para, int32_t* start_offset, int32_t* end_para, int32_t* end_offset) const;
    void set_anchor();
    void clear_selection() { anchor_para = -1; }
    void select_all();
    std::string selection_text() const;
    void caret(int32_t* paragraph, int32_t* offset) const;
    void set_caret(int32_t paragraph, int32_t offset);
    void move_caret(int32_t paragraphs, int32_t characters);
    int32_t paragraph_count() const;
    int32_t paragraph_length(int32_t paragraph) const;
    static std::string read_paragraph(const kstv_text_document* document, int32_t index);
    std::string read_paragraph(int32_t index) const { return read_paragraph(doc, index); }

    // ---- edit primitives (editing/edit_primitives.cpp) ----
    void do_insert(int32_t paragraph, int32_t offset, const char* text, int32_t len);
    void do_erase(int32_t paragraph, int32_t offset, int32_t len);
    void do_split(int32_t paragraph, int32_t offset);
    void do_merge(int32_t paragraph);
    void delete_selection();
    void track_change(int32_t paragraph, const std::string& text, bool inserted);
    void insert_text(const std::string& utf8);  // at the caret, each line feed a new paragraph
    // Text undo and redo with the formats and anchors replayed (editing/text_undo.cpp).
    bool undo_text();
    bool redo_text();
    // Edits between begin and end make one undo step, in the text document and here alike; the
    // pairs nest.
    void begin_edit_group();
    void end_edit_group();

    // ---- formats (format/char_formats.cpp, format/para_formats.cpp) ----
    void sync_char_fmts();
    // Code that replaces char_fmts outside the primitives (loading, restoring) calls this, so the
    // next synchronisation walks every paragraph again.
    void formats_replaced() { fmts_aligned_ = false; }
    void sync_para_fmts();
    CharFmt char_fmt_at(int32_t paragraph, int32_t offset) const;
    CharFmt resolve_char_fmt(const CharFmt& raw) const;
    CharFmt effective_fmt_at(int32_t paragraph, int32_t offset) const;
    void push_format_undo();
    bool restore_format_snapshot();
    void for_each_selected_para(const ParaFn& fn);
    void apply_sel_toggle(uint32_t flags);
    void apply_sel_color(uint32_t color);      // text colour of the target range (0 automatic)
    void apply_sel_highlight(uint32_t color);  // highlight of the target range (0 none)
    void clear_formatting();
    void format_painter();
    void apply_painter_to_selection();
    void decrease_font();
    void demote();
    void promote();
    static std::string format_list_number(int32_t number, int32_t kind);

    // ---- measuring and wrapping (layout/*.cpp) ----
    float measure_span(int32_t paragraph, const std::string& text, int32_t start, int32_t count, float size) const;
    std::vector<LineSpan> wrap_text(kstv_canvas* canvas, const std::string& text, float width, float size_px,
                                    uint32_t text_style, bool hyphenate) const;
    static float narrow_line_for_floats(const std::vector<FloatRect>& rects, float& x, float& width, float y,
                                        float height, float scale);
    static float column_left(float text_left, int32_t column, float column_width, float gap);
    bool hit_test(float x, float y, int32_t* paragraph, int32_t* offset) const;

    // ---- clipboard and close (editing/clipboard.cpp) ----
    void clipboard_copy();
    void clipboard_cut();
    void clipboard_paste();
    void close_document();

    // ---- find (find/find.cpp) ----
    int64_t find_in_text(const std::string& text, const std::string& pattern, int64_t from) const;
    int32_t find_collect_matches();
    bool find_next_match();
    void find_next();
    void find_bar_action(int32_t code);
    bool find_bar_char(uint32_t code_point);
    void clear_find_hits();
    void toggle_find_bar();
    std::string context_menu_label(const std::string& key, const std::string& builtin) const;
    void free_images();

    // ---- input (input/keyboard.cpp, input/mouse.cpp) ----
    void on_char(uint32_t code_unit);
    void on_key(int32_t virtual_key, bool ctrl, bool shift);
    void on_mouse(int32_t kind, int32_t x, int32_t y, uint32_t key_flags);
    void on_scroll(int32_t horizontal, int32_t vertical, int32_t x, int32_t y);
    // Window callbacks with the editor as the user pointer.
    static void char_callback(uint32_t code_unit, void* user);
    static void key_callback(int32_t key, int32_t ctrl, int32_t shift, void* user);
    static void mouse_callback(kstv_mouse_event kind, int32_t x, int32_t y, uint32_t flags, void* user);
    static void scroll_callback(int32_t horizontal, int32_t vertical, int32_t x, int32_t y, void* user);
    static void paint_callback(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale,
                               void* user);

    // ---- paint (paint/*.cpp) ----
    void paint(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale);
    float paint_find_bar(kstv_canvas* canvas, float x, float y, float width, float s);
    void paint_status_line(kstv_canvas* canvas, float x, float y, float width, float height, float s,
                           float doc_top, float page_gap, const std::vector<PageMark>& pages);
    std::string status_text(float doc_top, float page_gap, const std::vector<PageMark>& pages);
    std::string status_text();  // with the pages of the last paint
    int32_t page_width() const;
    int32_t page_height() const;

    // ---- tables (tables/*.cpp) ----
    // The table a command acts on: the current one, else the one anchored nearest the caret
    // paragraph (the earlier on a tie); -1 without tables.
    int32_t target_table() const;
    void select_table_cell(int32_t row, int32_t col);
    void clamp_cell_caret();
    void tables_clamp_anchors(int32_t paragraph_count);  // before every paint
    // The display text of a formula over the table's cells, or "#ERR" (tables/table_formula.hpp).
    std::string eval_table_formula(const Table& table, const std::string& formula, int32_t depth) const;
    // Draws table `index` from *y across pages (advance moves to the next page or column and sets
    // *page_top and *y), records cell_boxes and leaves *y below the table.
    void paint_table(kstv_canvas* canvas, int32_t index, float x, float width, float* page_top, float page_height,
                     float margin, bool paged, const std::function<void()>& advance, float* y, float scale);
    void table_insert_row(int32_t table, int32_t at);
    void table_insert_column(int32_t table, int32_t at);
    void table_delete_row(int32_t table, int32_t row);
    void table_delete_column(int32_t table, int32_t col);
    void table_delete(int32_t table);
    bool table_on_char(uint32_t code_point);
    bool table_on_key(int32_t virtual_key, bool ctrl, bool shift);
    // A press on a painted cell makes it current (true); a right click there shows the table menu.
    bool table_press(float x, float y);
    bool table_context_menu(int32_t x, int32_t y);
    // The table commands.
    void insert_table();              // "ins.table"
    void insert_row_at_target();      // "tbl.insertrowabove"
    void insert_column_at_target();   // "tbl.insertcolbefore"
    void insert_row_at_current();     // "ins.rows"
    void insert_column_at_current();  // "ins.cols"
    void apply_table_style();         // "tbl.autoformat"
    void table_merge_cells();         // "tbl.merge"
    void table_split_cells();         // "tbl.split"
    void table_insert_formula();      // "tbl.insertformula"
    void table_autofit();             // "tbl.autofit"
    void table_distribute();          // "tbl.distribute"
    void table_set_column_width();    // "tbl.width"
    void table_set_row_height();      // "tbl.height"
    void table_repeat_header();       // "tbl.repeatheader"
    void table_sort_table();          // "tbl.sorttable"
    void table_split_table();         // "tbl.splittable"
    void table_to_text();             // "tbl.tabletotext"
    void text_to_table();             // "tbl.texttotable"

    // ---- fields, in declaration order ----
    std::unordered_map<std::string, std::string> ui_strings;
    std::vector<std::vector<CharFmt>> char_fmts;
    std::vector<CharStyle> char_styles;
    std::vector<FormatSnapshot> format_undo;
    bool last_change_was_format = false;
    std::vector<records::LayoutCacheEntry> layout_cache;  // one per paragraph
    kstv_text_document* doc = nullptr;
    kstv_ui_window* window = nullptr;
    std::filesystem::path path;  // UTF-8
    std::string pdf_title;
    std::string printer_name;  // shown and kept by Printer Setup; printing goes to the default printer
    bool open_pdf_after_export = false;
    float default_font_size = 12.0f;
    std::string default_font_family;
    float scroll_y = 0;
    float content_height = 0;
    float viewport_height = 0;
    float doc_area_top = 0;
    float ui_scale = 1.0f;
    std::vector<ParaFmt> para_fmts;
    int32_t anchor_para = -1;
    int32_t anchor_offset = 0;
    bool show_marks = false;
    bool autocorrect = true;
    bool autoformat = true;
    bool settings_loaded = false;  // writer.cfg read (once per editor)
    // The "partial import: ..." message of a file read only in part; its next save asks for a name.
    std::string partial_import;
    float zoom = 1.0f;
    bool read_mode = false;
    bool full_screen = false;
    bool painter_armed = false;
    CharFmt painter_fmt;
    std::vector<LineBox> line_boxes;
    std::vector<float> page_tops;
    uint8_t drag_state = 0;
    int64_t last_double_click_ms = 0;
    bool ai_panel_visible = false;
    std::string composer_text;
    bool composer_focused = false;
    std::shared_ptr<AssistJob> assist_job;
    kstv_task* assist_task = nullptr;
    std::shared_ptr<RemoteOpenJob> remote_job;
    kstv_task* remote_task = nullptr;
    std::string remote_status;
    std::vector<ImageObject> images;
    std::vector<HitArea> image_rects;
    int32_t selected_image = -1;
    std::vector<Table> tables;
    int32_t current_table = -1;  // the table of the current cell; -1 none
    int32_t current_row = 0, current_col = 0;
    int32_t cell_caret = 0;      // byte offset in the current cell's text, on a character start
    std::vector<TableCellBox> cell_boxes;  // the cells of the last paint, table after table
    DocumentSetup setup;
    int32_t orientation = 0;
    int32_t page_size = 0;
    int32_t margins = 0;
    bool print_layout = true;
    bool show_status_bar = true;
    uint32_t page_color = 0;
    uint32_t theme_accent = 0;
    std::vector<int32_t> outline_levels;
    bool hyphenation = false;
    bool draft_view = false;
    bool track_changes = false;
    bool tracking_suspended = false;
    std::vector<TrackedChange> tracked_changes;
    int32_t language_mode = 0;
    bool find_bar_open = false;
    std::string find_text;
    std::string replace_text;
    int32_t find_focus = 0;
    bool match_case = false;
    bool whole_word = false;
    std::string find_status;
    std::vector<FindHit> find_hits;
    bool highlight_all = false;
    std::vector<HitArea> find_bar_rects;
    // How runs and pieces are measured: the toolkit's calls unless a test puts its own.
    MeasureFontFn measure_text_font = &kstv_canvas_measure_text_font;
    MeasureStyledFn measure_text_styled = &kstv_canvas_measure_text_styled;
    EditorServices services;
    std::function<void(const std::string&)> run_command;
    std::function<bool(const std::string&)> is_command;

private:
    // Applies a primitive's effect on formats and anchors (editing/edit_effects.cpp); used by the
    // primitives and by redo, reverted by undo.
    void apply_effect(EditEffect& effect);
    void revert_effect(const EditEffect& effect);
    void shift_paragraph_anchors(int32_t above, int32_t delta);
    std::vector<AnchorRef> move_anchors_onto(int32_t from, int32_t to);
    void restore_anchors(const std::vector<AnchorRef>& refs, int32_t from, int32_t to);
    void erase_at_caret_before();
    void erase_at_caret_after();
    void type_code_point(uint32_t code_point);
    bool on_find_bar_key(int32_t key, bool ctrl);
    bool on_ctrl_key(int32_t key, bool shift);
    void on_edit_key(int32_t key, bool shift);
    void select_word_at(int32_t paragraph, int32_t offset);
    // The status counts after an edit of the paragraph that added (1), removed (-1) or kept (0)
    // the paragraph after it.
    void counts_changed(int32_t paragraph, int32_t paragraphs_added);
    void recount_all();

    EditEffectHistory effects_;
    bool fmts_aligned_ = false;  // char_fmts matches the text of aligned_doc_ (the primitives keep it so)
    const kstv_text_document* aligned_doc_ = nullptr;
    uint32_t pending_high_surrogate_ = 0;  // the first half of a character beyond U+FFFF
    // Status counts kept per paragraph while the primitives know what changed; any other change
    // of the text (undo, redo, a new document) has them counted again.
    struct ParaCount {
        int32_t words = 0, bytes = 0;
    };
    std::vector<ParaCount> para_counts_;
    int64_t total_words_ = 0, total_bytes_ = 0;
    bool counts_valid_ = false;
};

}  // namespace kestova::writer

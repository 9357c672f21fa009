// writer::TextEditor: the word processor's document editor, one per editor window. It owns what
// makes up an open document besides its plain text (character formats per byte, paragraph formats
// per paragraph, character styles, objects, review and view state, find state, the geometry of the
// last paint) and holds the kstv_text_document that keeps the text, the caret and text undo.
// Every text change goes through the edit primitives (editing/edit_primitives.cpp), which keep
// the formats, paragraph anchors and the edit-effect history in step with the text.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "assistant/attachments.hpp"
#include "char_runs.hpp"
#include "edit_effects.hpp"
#include "editor_records.hpp"
#include "format_undo.hpp"
#include "merge_source.hpp"
#include "kstv_assist.h"
#include "kstv_doc.h"
#include "kstv_task.h"
#include "kstv_ui.h"

namespace kestova::app {
struct WriteOutcome;
}

namespace kestova::writer {

class SpellDictionary;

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
    std::function<int32_t()> replace_all;  // the number replaced
    std::function<void()> paste_special;
    std::function<void()> print_document;
    std::function<void()> request_background_save;
    std::function<bool(int32_t key, bool ctrl, bool shift)> table_on_key;
    std::function<bool(uint32_t code_point)> table_on_char;
    std::function<bool(uint32_t code_point)> autocorrect_on_char;
    std::function<bool()> autoformat_on_enter;
    // Closes the editor's window; the editor is gone when it returns.
    std::function<void()> close_window;
    // Opens a document into this editor as File > Open does (by its extension; a failure shown
    // in the "Open" box with its reason); true when the document was replaced.
    std::function<bool(const std::string& path)> open_document;
    std::function<bool(const std::string& path)> load_docx;
    std::function<bool(const std::string& path)> export_docx;
    // Draws table `index` below the paragraph just laid out (TextEditor::paint_table unless a test
    // stands in), records cell_boxes and moves *y below it; next_page continues it on the next page.
    std::function<void(kstv_canvas* canvas, int32_t index, float left, float width, float* page_top, float page_h,
                       float top_margin, bool paginate, const std::function<void()>& next_page, float* y, float zs)>
        paint_table;
    // Stands in for run_text_op behind the panel's quick actions (tests).
    std::function<void(int32_t code)> run_text_op;
};

// How a paragraph style looks on the page.
struct ParaLook {
    float size_factor = 1;
    uint32_t color = 0xff1a1a1a;
    uint32_t bits = 0;         // text-style bits the style adds
    float extra_indent = 0;    // in zs units
};

// The page geometry of the last paint, for tests and tools.
struct PaintGeometry {
    bool continuous = false;
    float page_x = 0, page_w = 0, page_h = 0, side_margin = 0, top_margin = 0, text_left = 0, text_w = 0;
    int32_t columns = 1;
    float column_w = 0, column_gap = 0;
};

class TextEditor {
public:
    using TabStop = records::TabStop;
    using ParaFmt = records::ParaFmt;
    using CharFmt = records::CharFmt;
    using CharStyle = records::CharStyle;
    using FormatSnapshot = writer::FormatSnapshot;
    using TrackedChange = records::TrackedChange;
    using TrackedEdit = records::TrackedChange;
    using Note = records::Note;
    using Comment = records::Comment;
    using ChartObject = records::ChartObject;
    using Bookmark = records::Bookmark;
    using Section = records::Section;
    using SavedVersion = records::SavedVersion;
    using ChatMessage = records::ChatMessage;
    using MergeSource = writer::MergeSource;
    using FindHit = records::FindHit;
    using HitArea = records::HitArea;
    using LineBox = records::LineBox;
    using LineSpan = records::LineSpan;
    using FloatRect = records::FloatRect;
    using ImageObject = records::ImageObject;
    using ObjectRect = records::ObjectRect;
    using Attachment = assistant::Attachment;
    using PageMark = records::PageMark;
    using PageSection = records::PageSection;
    using Story = records::Story;
    using Unkept = records::Unkept;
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
        std::string request;
        std::string context;
        int32_t flags = 0;                 // kstv_assist_ask2's: 3 lets the cloud answer first
        bool spanish = true;               // the language of the no-service answer
        kstv_ui_window* window = nullptr;  // repainted as the answer grows
        std::mutex lock;
        std::string answer;
        bool updated = false;
        bool done = false;
        int32_t tier = 0;                  // the tier that answered; 0 none
        int32_t entry = -1;                // the chat entry it answers (read on the UI thread only)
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
    // The editor's own texts: Spanish or English, as `language_mode` sets them, else as chosen at start.
    bool is_spanish() const;
    // Unsaved work: the text changed, or the formats, page furniture or objects did, since the
    // last load or save.
    bool is_modified() const;
    void mark_model_changed() { model_changed = true; }
    // What a save or a load does to the unsaved state: both flags clear.
    void mark_saved();
    static bool is_suspicious_word(const std::string& word);
    // The text under `key` in the string tables, in the editor's language (see ui_c_text).
    const char* tr(const char* key) const;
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
    // As above, the bytes in `fmt` rather than the format before them (redo inserts them so too).
    void do_insert(int32_t paragraph, int32_t offset, const char* text, int32_t len, const CharFmt& fmt);
    void do_erase(int32_t paragraph, int32_t offset, int32_t len);
    void do_split(int32_t paragraph, int32_t offset);
    void do_merge(int32_t paragraph);
    void delete_selection();
    void track_change(int32_t paragraph, const std::string& text, bool inserted);
    // Records a change at an offset, joined to the newest record when it carries it on
    // (`before`: where the newest record stood before the edit).
    void track_change_at(int32_t paragraph, int32_t offset, const std::string& text, bool inserted,
                         int32_t before = -1);
    // The author new tracked changes and comments carry.
    std::string change_author() const { return "Kestova"; }
    void insert_text(const std::string& utf8);  // at the caret, each line feed a new paragraph
    // Undo and redo of the newest step of the one history: text (with the formats and anchors
    // replayed), formats or tables (editing/text_undo.cpp). False when there is none.
    bool undo();
    bool redo();
    // A table edit made: `before` is the list as it was; one step of the history (joined to the
    // open group's step when it has one).
    void record_tables_change(std::vector<Table> before);
    // Likewise for the notes, recorded inside the group of the edit that changed them, whose text
    // steps leave the paragraphs as they are (so no anchor moves past the copies).
    void record_notes_change(std::vector<Note> before);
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
    // Before a formatting command: the formats as they stand, kept as one undo step of what the
    // command changes.
    void push_format_undo();
    // The formatting steps that undo can take back.
    size_t format_undo_steps();
    // Memory of the undo history.
    size_t history_bytes() const { return effects_.bytes(); }
    void for_each_selected_para(const ParaFn& fn);
    // The same without a snapshot (the direct commands); the change still counts as unsaved.
    void for_each_selected_para_direct(const ParaFn& fn);
    // The format of the first selected paragraph after synchronising; null when it has none.
    ParaFmt* first_selected_para_fmt();
    // The paragraphs paragraph commands act on: from the anchor's to the caret's, or the caret's.
    void selected_paragraphs(int32_t* first, int32_t* last) const;
    // The byte range character commands act on: the selection, else the whole caret paragraph.
    void target_range(int32_t* start_para, int32_t* start_offset, int32_t* end_para, int32_t* end_offset) const;
    // The character whose format a menu or form shows: the selection's first, else the one
    // before the caret (the first of the paragraph at offsets 0 and 1).
    CharFmt reference_char_fmt() const;
    ParaFmt& caret_para_fmt();
    float caret_font_size();
    void apply_sel_toggle(uint32_t flags);
    void apply_sel_color(uint32_t color);      // text colour of the target range (0 automatic)
    void apply_sel_highlight(uint32_t color);  // highlight of the target range (0 none)
    void apply_sel_font_family(const std::string& family);  // also the default family
    void apply_sel_link(const std::string& target);
    void apply_sel_char_style(int32_t style);  // 1-based, 0 none
    void apply_sel_baseline(int32_t direction);  // below 0 subscript, else superscript; toggled
    // Character commands (format/char_commands.cpp).
    void design_font_color();
    void design_highlight_color();
    void cycle_text_effects();
    void change_case();
    // Font commands (format/font_commands.cpp).
    void toggle_char_flag(uint32_t mask) { apply_sel_toggle(mask); }
    void toggle_overline() { apply_sel_toggle(records::kOverline); }
    void toggle_shadow() { apply_sel_toggle(records::kShadow); }
    void toggle_small_caps() { apply_sel_toggle(records::kSmallCaps); }
    void toggle_double_underline();
    void toggle_baseline(int32_t direction) { apply_sel_baseline(direction); }
    void toggle_case();
    void show_font_family();
    void show_font_size();
    void show_font_dialog();
    void show_character_dialog();
    void show_char_style_menu();
    void show_clipboard_dialog();
    void set_font_size(float points);
    // Character styles and style menus (format/char_styles.cpp).
    void new_char_style();
    void apply_char_style_menu();
    void apply_para_style_menu();
    void apply_emphasis();
    void show_style_designer();
    // Paragraph format commands (format/para_commands.cpp).
    void increase_font();
    void indent_inc();
    void indent_dec();
    void indent_right_inc();
    void indent_first_line();
    void indent_french();
    void para_set_ltr();
    void para_set_rtl();
    void customize_bullet();
    void customize_numbering();
    void multilevel_step();
    void design_shading();
    void design_space_before();
    void design_space_after();
    // Paragraph and style commands (format/style_commands.cpp).
    void set_align(int32_t align);
    void set_para_style(int32_t style);
    void set_no_spacing();
    void show_style_menu();
    void show_line_spacing();
    void set_line_spacing(float factor);
    void show_paragraph_dialog();
    void set_tab_stops();
    void show_shading_menu();
    void toggle_borders();
    void toggle_list(int32_t kind);
    void update_style_by_example();
    void show_note_options();
    void update_fields();
    // Design commands (format/design_commands.cpp) and chapter numbering.
    void set_page_border_color();
    void set_page_border_style();
    void design_theme();
    void design_theme_colors();
    void design_effects() { design_theme_colors(); }
    void design_theme_fonts();
    void design_para_spacing(int32_t step);
    void choose_language();
    void chapter_numbering();
    int32_t strip_numbers();  // the stamped numbers still in place removed; how many
    // Page commands (format/page_commands.cpp).
    void set_columns();
    void set_margins();
    void set_orientation();
    void set_page_size();
    void set_page_color();
    void set_watermark();
    void toggle_page_border();
    void toggle_line_numbers();
    void toggle_hyphenation();
    void set_default_format();
    // Sorting the selected paragraphs (format/para_sort.cpp).
    void sort_paragraphs() { sort_selected_paragraphs(false, false); }
    void show_sort_dialog();
    void sort_selected_paragraphs(bool descending, bool case_sensitive);
    // One paragraph part rewritten: [from, to) of `paragraph` becomes `text` with `fmts` (bytes
    // beyond them default), and the paragraph's format becomes `para` when given.
    struct Rewrite {
        int32_t paragraph = 0, from = 0, to = 0;
        std::string text;
        CharRuns fmts;
        bool set_para = false;
        ParaFmt para;
    };
    // The parts rewritten in order as one undo step: undo puts back the text and formats from
    // before, redo the ones after. True when any text changed.
    bool rewrite_paragraphs(const std::vector<Rewrite>& parts);
    void clear_formatting();
    void format_painter();
    void apply_painter_to_selection();
    void decrease_font();
    void demote();
    void promote();
    static std::string format_list_number(int32_t number, int32_t kind);

    // ---- measuring and wrapping (layout/*.cpp) ----
    float measure_span(int32_t paragraph, const std::string& text, int32_t start, int32_t count, float size,
                       float pt_px = 0) const;
    // Bytes [start, end) of a text measured at px pixels instead of the text's own size.
    struct RunSize {
        int32_t start = 0, end = 0;
        float px = 0;
    };
    std::vector<LineSpan> wrap_text(kstv_canvas* canvas, const std::string& text, float width, float size_px,
                                    uint32_t text_style, bool hyphenate, const std::vector<RunSize>& sizes = {}) const;
    // The runs of a paragraph with a size of their own, in pixels at pt_px per point.
    std::vector<RunSize> run_sizes(int32_t paragraph, float pt_px) const;
    static float narrow_line_for_floats(const std::vector<FloatRect>& rects, float& x, float& width, float y,
                                        float height, float scale);
    static float column_left(float text_left, int32_t column, float column_width, float gap);
    bool hit_test(float x, float y, int32_t* paragraph, int32_t* offset) const;
    static int32_t utf8_char_length_at(const std::string& text, int64_t position);
    std::string note_mark_text(int32_t number) const;
    // The macro editor's text as command ids, checked against the command validator.
    bool parse_macro_steps(const std::string& text, std::vector<std::string>& steps, int32_t* line,
                           std::string* rejected) const;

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
    // Find dialogs and Go To Page (find/find_dialogs.cpp).
    void show_replace_dialog();
    void find_all();
    void go_to_page();
    // View commands (view/view_commands.cpp).
    void set_print_layout();
    void set_web_layout();
    void toggle_draft();
    void toggle_outline();
    void view_one_page();
    void view_page_width();
    void view_multi_page();
    void view_zoom_in();
    void view_zoom_out();
    void view_zoom_reset();
    void show_zoom_list();
    void toggle_ruler();
    void toggle_gridlines();
    void toggle_marks();
    void toggle_status_bar();
    void toggle_ai_panel();
    void toggle_full_screen();
    void toggle_read_mode();
    void show_navigator();
    void toggle_spell_as_you_type();
    // New documents, templates and help (files/new_document.cpp, shell/help_commands.cpp).
    void new_from_template();
    void show_about();
    void open_help();
    void open_feedback();
    void open_training();
    // Recent files (files/recent_files.cpp).
    static std::string recent_file_path();
    static std::string templates_dir();
    void load_recent();
    void save_recent();
    void recent_add(const std::string& path);
    void show_recent_files();
    // The unsaved-changes question before the document is replaced or closed: Save, Don't Save,
    // Cancel, under the text of `title_key`. True when the caller may go on (nothing unsaved,
    // saved, or Don't Save).
    bool confirm_discard(const char* title_key);
    // "file.exit": asks about unsaved changes, then closes this editor's window.
    void exit_document();
    // Versions (files/versions.cpp).
    std::string versions_folder() const;
    void show_versions();
    // The system's handler for a link or file; schemes other than http, https, ftp and mailto
    // are refused (core/shell_open.cpp).
    static void shell_open(const char* target);
    static bool shell_target_allowed(const std::string& target);
    // The context menu's label under `key` in the string file, else the text of `text_key`.
    std::string context_menu_label(const std::string& key, const char* text_key) const;
    void free_images();

    // ---- background jobs (core/background_jobs.cpp) ----
    void drain_assist_job();
    void drain_remote_open();
    void start_assist_job(const std::string& request, const std::string& context, bool cloud);
    void cancel_assist_job();
    void cancel_remote_open();
    static int32_t run_assist_job(kstv_cancel_token* token, void* job);
    // Ctrl+S of a plain-text document: the text written by a task; the outcome shows on the
    // status line at a later paint and the document stays dirty until the write succeeded.
    bool start_text_save();
    void drain_text_save();
    // Reports the PDF exports that ended (output/print_commands.cpp): a failure in a message
    // box. With `wait`, first waits for every export still queued or being written, as closing
    // the window does.
    void finish_pdf_exports(bool wait);

    // ---- assistant composer (core/assistant_composer.cpp) ----
    void composer_ask(const std::string& text);
    void composer_set_text(const std::string& text);
    bool composer_on_char(uint32_t code_unit);
    bool composer_on_key(int32_t virtual_key);
    void composer_submit();
    std::string attachments_context() const;
    void ai_attach_file(const std::string& path);

    // ---- document properties and signing (documents/document_properties.cpp) ----
    std::string document_text() const;
    void document_properties();
    void document_sign();

    // ---- insert commands (inserts/*.cpp) ----
    // Text, field and content-control inserts and comments (inserts/text_inserts.cpp).
    void insert_autotext();
    void insert_datetime();
    void insert_field();
    void insert_checkbox();
    void insert_content_control();
    void insert_dropdown();
    void insert_comment();  // a comment record; the text and its dirty state stay
    // Characters, fields and links at the caret (inserts/caret_inserts.cpp).
    void insert_nbsp();
    void insert_soft_hyphen();
    void insert_time_field();
    void insert_page_count();
    void insert_merge_greeting();
    void insert_merge_field();
    void insert_symbol();
    void insert_icon();
    void insert_line_break();
    void insert_hyperlink();
    void insert_media();
    // Bookmarks, captions, citations and the lists built from them (inserts/references.cpp).
    void insert_bookmark();
    void insert_caption();
    void insert_citation();
    void insert_cross_reference();
    void insert_bibliography();
    void insert_table_of_figures();
    void insert_footnote() { insert_note(false); }
    void insert_endnote() { insert_note(true); }
    // Page, cover, envelope, equation, fontwork and footer inserts (inserts/page_inserts.cpp).
    void insert_blank_page();
    void insert_column_break();
    void insert_equation();
    void insert_cover();
    void insert_envelope();
    void insert_fontwork_info();
    void insert_footer();
    // Paragraph blocks, breaks, notes, header, footer and line numbers (inserts/blocks_notes.cpp).
    void insert_hline();
    void insert_textbox();
    void insert_section();
    void insert_signature_line();
    void insert_page_break();         // the breaks menu
    void insert_page_break_direct();  // page break before the caret paragraph, toggled
    void insert_page_number();
    void insert_header();
    void line_numbering();
    void insert_note(bool endnote);
    // Numbers the notes by where their reference marks stand in the text, first to last, after
    // note `added` got its mark at (added_para, added_offset); a mark of the numbering's own (not
    // one a file or the user chose) is rewritten in the text, inside the caller's edit group.
    void renumber_notes(size_t added, int32_t added_para, int32_t added_offset);
    // Where each note's mark stands, in the order of the text: the note `added` (if any) at the
    // place given, the others where their raised marks are found (`found` false: not found, at
    // the place a save would write the reference).
    struct NotePlace {
        size_t note;
        int32_t paragraph, offset;
        bool found;
    };
    std::vector<NotePlace> note_places(size_t added, int32_t added_para, int32_t added_offset);
    // Erases n bytes of paragraph p from offset o; a note whose mark the range touches goes with
    // its whole mark, and the notes after it are numbered again, in the same step.
    void erase_with_notes(int32_t p, int32_t o, int32_t n);
    // Table of contents, index and mailing labels (inserts/generated_lists.cpp).
    void insert_toc();
    void insert_index();
    void insert_labels();
    // Shapes, charts, pictures and media links (inserts/shape_inserts.cpp, picture_inserts.cpp).
    void insert_arrow_shapes();
    void insert_flowchart_shapes();
    void insert_chart();
    void insert_avmedia();
    void insert_shape();
    void insert_freeform();
    void insert_image();                          // the file dialog
    bool insert_image(const std::string& path);   // false when the file does not decode
    bool paste_clipboard_image();                 // the clipboard's PNG; false when it holds none
    void insert_object();
    bool redraw_selected_shape();
    // A drawing shape of width x height straight ARGB pixels, freed with kstv_ui_image_free;
    // null for a negative kind, a size below 1 or above 2^28 pixels, or no memory.
    static uint32_t* rasterize_shape(int32_t kind, int32_t width, int32_t height, bool fill_on, uint32_t fill_color,
                                     int32_t fill_opacity, uint32_t line_color, int32_t line_style, int32_t line_width);
    // Object commands on the selected image (inserts/object_commands.cpp, object_order.cpp).
    void object_align();
    void object_area_fill();
    void object_bring_forward();
    void object_bring_to_front();
    void object_crop();
    void object_fill_color();
    void object_flip_horizontal();
    void object_group();
    void object_line_color();
    void object_line_style();
    void object_line_width();
    void object_rotate();
    void object_rotate_left();
    void object_send_backward();
    void object_send_to_back();
    void object_set_position();
    void object_text_wrap();
    void object_position_size();
    // What a new document drops of the inserts' records and counters.
    void clear_insert_state();

    // ---- input (input/keyboard.cpp, input/mouse.cpp, input/context_menus.cpp) ----
    void on_char(uint32_t code_unit);
    void on_key(int32_t virtual_key, bool ctrl, bool shift);
    void on_mouse(int32_t kind, int32_t x, int32_t y, uint32_t key_flags);
    void on_scroll(int32_t horizontal, int32_t vertical, int32_t x, int32_t y);
    void on_context_menu(int32_t x, int32_t y);
    // Window callbacks with the editor as the user pointer.
    static void char_callback(uint32_t code_unit, void* user);
    static void key_callback(int32_t key, int32_t ctrl, int32_t shift, void* user);
    static void mouse_callback(kstv_mouse_event kind, int32_t x, int32_t y, uint32_t flags, void* user);
    static void scroll_callback(int32_t horizontal, int32_t vertical, int32_t x, int32_t y, void* user);
    static void context_callback(int32_t x, int32_t y, void* user);
    static void paint_callback(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale,
                               void* user);

    // ---- paint (paint/*.cpp) ----
    struct PaintState;  // one paint's geometry and running layout (paint/paint_state.hpp)
    void paint(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale);
    static ParaLook paragraph_look(int32_t style, uint32_t accent);
    void paint_tab_strip(PaintState& ps);  // the tab strip and the document area's background
    void paint_paragraphs(PaintState& ps);
    // The layout kept from the last screen paint (paint/layout_memo.cpp), and the line cache of
    // paper paints, kept apart from the screen's.
    struct LayoutMemo;
    struct MemoInputs;  // what a paragraph's wrap read beside its formats
    std::shared_ptr<LayoutMemo> layout_memo_;
    std::vector<records::LayoutCacheEntry> paper_layout_cache_;
    uint64_t layout_cache_resets_ = 0, paper_cache_resets_ = 0;
    void begin_layout_cache(int32_t count);  // sized to the paragraphs; paper's swapped in
    void end_layout_cache();
    void recycle_line_boxes();  // paper's boxes start empty; a screen paint's decide at memo_begin
    void add_line_box(const LineBox& box);
    uint32_t line_box_count() const;
    void memo_begin(PaintState& ps);
    // At a paragraph's first line: true when its lines and pages were taken from the last paint
    // (the layout then stands past its end); otherwise its start is recorded.
    bool memo_take(PaintState& ps, int32_t n, const MemoInputs& inputs, const ParaFmt& pf, const std::string& label);
    void memo_finish(PaintState& ps, int32_t n);
    void memo_end(PaintState& ps);
    // The pictures anchored to `paragraph` from its first-th to before its last-th (counted in the
    // order of `images`).
    void layout_images(PaintState& ps, int32_t paragraph, int32_t first = 0, int32_t last = INT32_MAX);
    void draw_image(PaintState& ps, int32_t index, float x, float y, float w, float h, float page_top);
    void paint_chart(kstv_canvas* canvas, int32_t index, float x, float width, float page_top, float page_h, float& y,
                     float zs);
    void paint_page_layers(PaintState& ps);  // header, footer, page number and footnotes per page
    void paint_endnotes(PaintState& ps);
    void paint_comments(PaintState& ps);
    void clip_to_document_area(PaintState& ps) const;
    void end_document_area_clip(PaintState& ps) const;
    void paint_ruler(PaintState& ps);
    void paint_gridlines(PaintState& ps);
    void paint_assistant_panel(kstv_canvas* canvas, float left, float top, float width, float height, float s);
    std::string page_word() const { return tr("page"); }
    float paint_find_bar(kstv_canvas* canvas, float x, float y, float width, float s);
    void paint_status_line(kstv_canvas* canvas, float x, float y, float width, float height, float s,
                           float doc_top, float page_gap, const std::vector<PageMark>& pages);
    std::string status_text(float doc_top, float page_gap, const std::vector<PageMark>& pages);
    std::string status_text();  // with the pages of the last paint
    // The FNV-1a hash of a paragraph's text, kept with the status counts so that a paint reads
    // only the paragraphs that changed or that it draws.
    uint64_t paragraph_hash(int32_t paragraph);
    int32_t page_width() const;
    int32_t page_height() const;
    // The section a paragraph belongs to: the first whose last paragraph it does not pass, or the
    // body's (page_sections.size()) after them all.
    int32_t section_of_paragraph(int32_t paragraph) const;
    // A section's page in pixels at 96 per inch: a file's section as it gave it, the body's from
    // the page settings; unchanged for an index out of range.
    void section_page_size(int32_t section, int32_t* width, int32_t* height) const;
    // Whether the section starts on a new page (all but continuous ones and next-column ones).
    bool section_starts_page(int32_t section) const;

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

    // ---- page margins of the margin presets (layout/margin_presets.cpp) ----
    // Left and right, and top and bottom, margin in layout pixels (96 per inch at scale 1):
    // normal 96 x 72, narrow 48 x 48, wide 144 x 108; any other preset counts as normal.
    float margin_x_px() const;
    float margin_y_px() const;

    // ---- mail merge (mail/*.cpp) ----
    // The recipient list from a CSV file (read through kstv_io_read_file): true when it replaced
    // merge_source; a file that cannot be read or holds no recipient leaves the list as it was.
    bool merge_load_csv(const std::string& path);
    std::string merge_field_value(int32_t record, int32_t column) const;
    int32_t merge_next_included(int32_t index) const;
    std::string merge_record_label(int32_t record) const;
    // Fields over the document and the list (mail/merge_fields.hpp), in the UI language.
    std::vector<std::string> merge_collect_fields() const;
    bool merge_resolve_field(const std::string& name, int32_t record, std::string* out) const;
    std::string merge_expand_text(const std::string& text, int32_t record, int32_t* next = nullptr) const;
    // The document's print paragraphs with the fields replaced for `record`; a paragraph becomes
    // one run (the first run's attributes) only when a field spans runs.
    std::vector<PrintPara> build_merge_paras(int32_t record, int32_t* next = nullptr);
    // The same from the document's print paragraphs (build_print_paras) made once, for a run over
    // many records.
    std::vector<PrintPara> build_merge_paras(const std::vector<PrintPara>& document, int32_t record,
                                             int32_t* next = nullptr) const;
    void mail_select_recipients();     // "mail.recipients"
    void mail_show_data_source();      // "mail.datasource"
    void mail_edit_recipient_list();   // "mail.editlist"
    void mail_exclude_current();       // "mail.excludeentry"
    void mail_find_recipient();        // "mail.findrecipient"
    void mail_match_fields();          // "mail.matchfields"
    void mail_insert_address_block();  // "mail.addressblock"
    void mail_insert_rule();           // "mail.rules"
    void mail_toggle_field_highlight();  // "mail.highlight"
    void mail_check_errors();          // "mail.checkerrors"
    void mail_start_merge();           // "mail.start"
    void mail_preview_next();          // "mail.preview"
    void mail_finish_menu();           // "mail.finish"
    void mail_save_documents();        // "mail.savedocs"
    void mail_print_documents();       // "mail.printdocs"
    void mail_email_documents();       // "mail.emaildocs"
    // One PDF per included recipient under a chosen base name; with `print` the first is opened.
    void merge_run_finish(bool print);
    // The load and its message, after the file was chosen.
    void mail_load_recipients(const std::string& path);

    // ---- review: tracked changes, comments, compare and merge, proofing (review/*.cpp) ----
    void toggle_track_changes();   // "rev.track"
    void toggle_markup();          // "rev.track.show"
    void toggle_tracking_lock();   // "rev.track.lock"
    void toggle_protection();      // "rev.protect"
    void accept_change();          // "rev.change.accept"
    void reject_change();          // "rev.change.reject"
    void next_change();            // "rev.change.next"
    void previous_change();        // "rev.change.prev"
    void compare_documents();      // "rev.compare"
    void merge_documents();        // "rev.merge"
    void review_spelling();        // "rev.spelling"
    // The dictionary of the editor's language (null without one), which the check and the
    // as-you-type marks use, and the sentence that says which check runs.
    const SpellDictionary* spell_dictionary() const;
    std::string spell_check_kind() const;
    void review_thesaurus();       // "rev.thesaurus"
    // Comments (review/comment_commands.cpp); an empty list is reported under each command's title.
    void delete_comment();         // "rev.comment.del"
    void next_comment();           // "rev.comment.next": the next unresolved one, caret to it
    void previous_comment();       // "rev.comment.prev"
    void reply_to_comment();       // "rev.comment.reply": appended to its text, reopened
    void resolve_comment();        // "rev.comment.resolve": resolved, or reopened
    void toggle_comments();        // "rev.comment.show"
    void comment_on_change();      // "rev.track.comment": on the selected change's paragraph

    // ---- assistant text operations and translation (assistant/text_ops.cpp) ----
    // Shows the panel and runs operation `code`: 1 summary, 2 words, 3 upper, 4 lower, 5 title,
    // 6 clear, 7 paragraphs, 8 characters, 9 reading time, 10 sentence case, 11 bullets,
    // 12 keywords, 13 outline. Results are appended to `ai_messages`; the document is not changed.
    void ai_text_op(int32_t code);  // the "ai.*" commands and "rev.wordcount"
    void run_text_op(int32_t code);
    void review_translate();        // "rev.translate"
    // The running request is cancelled and let go: its entry keeps what streamed so far, or
    // "(No answer.)" when nothing did, and no later answer lands anywhere.
    void retire_assist_job();

    // ---- fields, in declaration order ----
    std::unordered_map<std::string, std::string> ui_strings;
    // The texts of the warning a save gives when it leaves something out, by key.
    std::unordered_map<std::string, std::string> save_warning_texts;
    std::string last_save_warning;  // the last such warning given; empty: none
    std::vector<CharRuns> char_fmts;  // one row of runs per paragraph
    std::vector<CharStyle> char_styles;
    FormatSnapshot format_undo;  // the formats before the running formatting command
    bool last_change_was_format = false;  // a snapshot was pushed since the last text edit
    // Formats, paragraph formats, page furniture or objects changed since the last save or load.
    bool model_changed = false;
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
    // Why the last load refused its file, in the reader's own words; empty when it gave none.
    std::string load_failure;
    float zoom = 1.0f;
    bool read_mode = false;
    bool full_screen = false;
    bool painter_armed = false;
    CharFmt painter_fmt;
    std::vector<LineBox> line_boxes;
    std::vector<float> page_tops;
    std::vector<records::PageSize> page_sizes;  // beside page_tops, in print layout
    uint8_t drag_state = 0;
    int64_t last_double_click_ms = 0;
    bool ai_panel_visible = false;
    std::string composer_text;
    bool composer_focused = false;
    std::string ai_result;
    std::vector<HitArea> ai_hit_areas;
    std::vector<ChatMessage> ai_messages;
    bool ai_busy = false;
    std::string ai_model_choice = "Nube (auto)";
    std::string ai_mode = "Agente";
    float ai_menu_anchors[4] = {0, 0, 0, 0};  // mode button x, bottom; model label x, bottom
    std::vector<Attachment> attachments;
    int64_t answer_index = -1;
    float ai_scroll = 0;
    float ai_scroll_max = 0;
    bool ai_follow = true;
    float ai_panel_left = 1e9f;
    std::shared_ptr<AssistJob> assist_job;
    kstv_task* assist_task = nullptr;
    std::shared_ptr<RemoteOpenJob> remote_job;
    kstv_task* remote_task = nullptr;
    std::string remote_status;
    std::vector<ImageObject> images;
    std::vector<ChartObject> charts;
    std::vector<ObjectRect> image_rects;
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
    // What a .docx held beside the text and formats, kept to be written back: the sections that
    // end at a paragraph (their anchors move with it), the last section as the file gave it (used
    // while orientation, page size and margins stay as they were read), the header and footer
    // stories, the styles and numbering parts, the document's default size, and what it held that
    // the document could not keep.
    std::vector<PageSection> page_sections;
    PageSection body_section;
    bool body_section_from_file = false;
    int32_t body_section_presets[3] = {0, 0, 0};  // orientation, page size, margins as read
    // The page border as the last section's was read into page_border and its colour and width:
    // while they still hold these, the file's border is written back as it was.
    struct BorderAsRead {
        bool on = false;
        uint32_t color = 0;
        float width = 0;
    } page_border_as_read;
    std::vector<Story> stories;
    std::string kept_styles, kept_numbering;
    float file_default_size = 0;  // points; 0 when the document has no file of its own
    Unkept unkept;
    bool print_layout = true;
    // Set while the pages are painted for paper (output/paper_pages.cpp): no caret, selection or
    // window furniture.
    bool paper_paint = false;
    bool show_status_bar = true;
    uint32_t page_color = 0;
    uint32_t theme_accent = 0;
    std::vector<int32_t> outline_levels;
    bool hyphenation = false;
    bool outline_view = false;
    bool draft_view = false;
    bool fit_page_pending = false;
    bool show_ruler = false;
    bool show_gridlines = false;
    std::string watermark;
    bool page_border = false;
    uint32_t page_border_color = 0xFF808080;
    float page_border_width = 1.5f;
    int32_t columns = 1;
    std::vector<Note> notes;
    bool line_numbers = false;
    int32_t line_number_start = 1;
    int32_t line_number_step = 1;
    bool line_numbers_continuous = false;
    bool show_comments = true;
    bool auto_spell = false;
    bool show_markup = false;
    int32_t current_comment = -1;
    std::vector<Comment> comments;
    std::vector<ObjectRect> comment_rects;
    bool track_changes = false;
    bool tracking_suspended = false;
    std::vector<TrackedChange> tracked_changes;
    int32_t language_mode = 0;  // 0 the start language, 1 Spanish, 2 English
    bool start_spanish = true;  // the UI language chosen at start
    // Character commands.
    int32_t change_case_step = 0;
    int32_t text_effects_step = 0;
    // Design and page settings.
    int32_t theme_index = 0;
    bool headings_numbered = false;
    int32_t note_numbering = 0;  // 0 digits, 1 letters, 2 roman
    bool index_present = false;
    // The insert commands' records and counters.
    std::vector<Bookmark> bookmarks;
    std::vector<std::string> citation_sources;
    int32_t caption_counter = 0;  // the last figure number; deleting a caption does not lower it
    int32_t note_counter = 0;     // footnotes and endnotes share it
    std::vector<Section> sections;
    int32_t next_group_id = 1;
    // The mail-merge recipients: column names and records (both empty without a source).
    std::vector<std::string> merge_columns;
    std::vector<std::vector<std::string>> merge_records;
    // Versions and recent files.
    std::vector<SavedVersion> versions;
    std::vector<std::string> recent_files;  // newest first, at most 12
    bool recent_loaded = false;
    std::string text_op_result;  // the last text operation's text
    // Mail merge.
    MergeSource merge_source;
    // Review: the selected tracked change and the lock beside the log.
    int32_t selected_change = -1;
    bool tracking_locked = false;
    // The wall clock the versions are named by; ::time unless a test puts its own.
    time_t (*wall_time)(time_t* out) = &::time;
    // The toolkit's ABI version, which full screen (above 3) and hiding the ribbon (above 4) need.
    int32_t (*toolkit_abi)() = &kstv_ui_abi_version;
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
    // The outcome of the last plain-text save, shown on the status line; its job's record.
    std::string save_status;
    struct TextSaveJob;
    std::shared_ptr<TextSaveJob> text_save_job;
    // PDF exports not yet reported, oldest first.
    std::vector<std::shared_ptr<app::WriteOutcome>> pdf_exports;
    // Edits made since the editor was created: a save clears the dirty flag only when none came
    // after its request.
    uint64_t edit_serial = 0;
    // Paragraphs wrapped by the paints so far (line-cache misses), and the last paint's geometry.
    uint64_t paint_wraps = 0;
    uint64_t paint_reused = 0;  // paragraphs taken unmeasured from the last paint's layout
    PaintGeometry paint_geometry;
    // How the editor's pop-up menus are shown: the toolkit's call unless a test puts its own.
    int32_t (*show_context_menu)(kstv_ui_window* window, const kstv_ui_menu_item* items, int32_t count, int32_t x,
                                 int32_t y) = &kstv_ui_show_context_menu;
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
    bool formats_fit_text();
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

    void seal_pending_format();
    void common_steps(bool clears_hits);  // of the four primitives
    void after_history_move(const EditEffectHistory::Step& step);

    EditEffectHistory effects_;
    bool format_pending_ = false;  // format_undo holds a copy not yet compared
    bool fmts_aligned_ = false;  // char_fmts matches the text of aligned_doc_ (the primitives keep it so)
    const kstv_text_document* aligned_doc_ = nullptr;
    uint32_t pending_high_surrogate_ = 0;  // the first half of a character beyond U+FFFF
    // Status counts kept per paragraph while the primitives know what changed; any other change
    // of the text (undo, redo, a new document) has them counted again.
    struct ParaCount {
        int32_t words = 0, bytes = 0, chars = 0;  // chars: code points, the status count
        uint64_t hash = 0;  // FNV-1a of the text, the line cache's key
    };
    void recount_paragraph(int32_t paragraph);
    std::vector<ParaCount> para_counts_;
    int64_t total_words_ = 0, total_chars_ = 0;
    bool counts_valid_ = false;
};

}  // namespace kestova::writer

// slides::MainWindow: the presentation program's one application object. It owns the window and
// its ribbon, the open presentation (`deck`), the undo and redo history and every piece of
// editor, view, slideshow, assistant and settings state, and it is the user pointer of every
// toolkit callback. All members are touched on the UI thread only, except what an AssistJob
// shares with its worker (guarded by the job's mutex).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_shell/close_question.hpp"
#include "app_shell/ribbon_builder.hpp"
#include "assist_records.hpp"
#include "kstv_task.h"
#include "kstv_ui.h"
#include "presentation.hpp"

namespace kestova::paper {
class PageRecording;
}

namespace kestova::slides {

using app::RibbonRecord;
struct SaveOutcome;
enum class OpenFailure;
struct AnimState;

struct HitRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct CommentHit {
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t action = 0;  // -1 new comment, 1000 reply, 2000 delete
    int32_t comment = -1;
};

struct AssistHit {
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t id = 0;
};

// Monotonic milliseconds.
uint64_t now_ms();

class MainWindow {
public:
    MainWindow() = default;
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Builds and shows the window for "es" or "en": captions, window, icon folder, ribbon tabs,
    // task scheduler, first presentation (the sample deck with `demo`), callbacks, the assistant
    // start-up variables, `spanish`, the settings file, the ribbon content, Home active. False
    // when the window or the ribbon cannot be made. `resource_dir` holds i18n/ and icons/ (empty:
    // the executable's folder).
    bool create(const std::string& lang, bool demo, const std::string& resource_dir = {});

    // Repaints the main window and, while it is open, the presenter window.
    void request_repaint();

    // ---- Input (the toolkit's callbacks) ----
    void paint(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float scale);
    void on_char(uint32_t ch);
    void on_key(int32_t vk, bool ctrl, bool shift);
    void on_mouse(int32_t kind, float x, float y, uint32_t flags);
    void on_context_menu(int32_t x, int32_t y);
    void on_scroll(int32_t horizontal, int32_t vertical);
    void on_drop_files(const char* const* paths, int32_t count);
    // The command callback's work: macro capture first, then the table's handler; unknown ids do
    // nothing.
    void on_command(const char* id);

    // ---- Hit tests of the last paint ----
    bool point_in_notes_pane(float x, float y) const;
    int32_t thumbnail_at(float x, float y) const;
    int32_t hit_test_text_box(float x, float y) const;
    int32_t hit_picture(float x, float y) const;
    // The topmost picture, table, shape or text box of the current slide under the point, in the
    // slide's drawing order.
    std::optional<ElementRef> element_at(float x, float y) const;

    // ---- Undo ----
    bool capture_snapshot(DeckSnapshot& target) const;
    void push_undo();
    void push_pending_undo();
    void undo();
    void redo();
    void restore_snapshot(DeckSnapshot&& snapshot);

    // ---- Slide operations ----
    void new_presentation();
    void new_slide();
    void delete_slide();
    void duplicate_slide();
    void move_slide(int64_t step);
    void choose_slide_layout();
    void set_slide_transition(int32_t kind);
    void toggle_hidden_slide();
    void expand_slide();
    void reset_layout();  // the current slide's placeholders back to the layout
    void select_slide(uint64_t index, bool with_preview);
    void clear_selection();
    void set_view(int32_t mode);
    void cycle_text_anchor();
    void distribute_horizontally();
    void distribute_vertically();
    void choose_slide_size();
    void choose_zoom();
    void quick_show_settings();
    void next_comment();
    void previous_comment();
    void assistant_text_operation(int32_t op);
    void toggle_ruler();
    void toggle_notes_pane();
    TextBox* active_text_box();
    const Slide* current() const { return deck.slide(current_slide); }
    Slide* current() { return deck.slide(current_slide); }

    // ---- Settings ----
    void load_settings();
    void save_settings();

    // ---- Macros ----
    void macro_capture_command(const std::string& id);
    void toggle_macro_recording();
    void run_macro();
    void macro_editor();

    // ---- Assistant records ----
    // Cancels and releases the request's task (after waiting up to `wait_ms` for it to end) and
    // drops the job; a worker still running keeps its own reference.
    void cancel_assist(int32_t wait_ms = 0);
    void pick_attachment();
    bool add_attachment(const std::string& path);

    // ---- Files (apps/slides/files) ----
    // Replaces the deck by a .pptx package; false with nothing changed (and the "Open" message with
    // the reason) when it cannot be read.
    bool open_presentation_file(const std::string& path);
    void show_open_failure(const std::string& path, OpenFailure reason);
    // Writes the deck as .pptx on a worker (inline without a scheduler); the outcome reports the
    // result. A document save is applied by finish_saves: a failure marks the deck dirty again
    // and shows the "Save" box.
    std::shared_ptr<SaveOutcome> export_pptx(const std::string& path, bool document_save = false);
    void finish_saves(bool wait);
    void show_save_failure(const std::string& path);
    void save_document();
    void save_as();
    void save_as_template();
    // False when the deck stays (cancelled, or "Save and close" could not save).
    bool close_document();
    void open_file_dialog();
    bool reload_from_disk();
    void new_window();
    void configure_printer();
    // The print layout the user picks (0 without a window); -1 when cancelled.
    int32_t choose_print_layout();
    // Every page of a print layout (0 to 5, pdf_layouts.hpp) painted by the slide painter into a
    // recording; none for an empty deck or an unknown layout.
    std::vector<paper::PageRecording> record_print_pages(int32_t layout);
    // The layout the user picks as PDF bytes (for printing); empty when cancelled.
    std::vector<uint8_t> build_print_pdf();
    // "file.pdf": layout, then file name, then the pages recorded and written by a worker.
    void export_pdf();
    // Applies the PDF exports that ended: a failure shows the "Export to PDF" box.
    void finish_pdf_exports(bool wait);
    void print_presentation();
    void send_by_email();
    std::string deck_fingerprint() const;
    void play_media();
    void open_object_file(const std::string& path);

    // ---- Slideshow, presenter view (apps/slides/show) ----
    void start_slideshow();
    void start_slideshow_from_current();
    void start_slideshow_from_beginning();
    void choose_custom_show();
    void rehearse_timings();
    void record_slide_show();
    void play_next(bool by_click);
    void play_previous();
    void go_to_slide(uint64_t index, bool with_transition);
    void end_slideshow();
    void show_key(int32_t vk);  // the show's key table
    void show_click(float x, float y);
    void toggle_presenter_view();
    void preview_transition();
    bool open_presenter_split();
    void close_presenter_window();
    void on_presenter_key(int32_t vk);
    void on_presenter_scroll(int32_t dx, int32_t dy, int32_t x, int32_t y);
    void on_presenter_close();
    void paint_presenter(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float scale);
    void paint_show(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float scale);
    // The effect state of shape (kind 0) or text box (kind 1) `index` of the current slide.
    AnimState animation_state(int32_t kind, uint64_t index) const;
    uint64_t step_time() const;
    float transition_progress() const;
    float step_progress() const;
    // The show's slide drawn moved by (dx, dy), clipped to `clip_width` from its left when above
    // 0, with animation effects or at rest; and the current slide at a step's progress.
    void paint_slide_shifted(kstv_canvas* canvas, uint64_t index, float scale, float opacity, float dx, float dy,
                             float clip_width, bool effects);
    void paint_slide_at_progress(kstv_canvas* canvas, uint64_t index, float scale, float progress);
    void fit_show_slide(float x, float y, float w, float h);
    void paint_show_slide_area(kstv_canvas* canvas, float scale);
    void paint_console_band(kstv_canvas* canvas, float x, float y, float w, float h, float scale);
    // Ends finished transitions and steps, fires the automatic advance and asks for the next
    // frame while anything moves.
    void show_bookkeeping();
    void arm_auto_advance();
    // The slide after the current one in the show's order; false after the last entry.
    bool next_show_slide(uint64_t& next) const;

    // ---- Window painting and views (apps/slides/views) ----
    // The slide's own background, else the theme's (a null slide takes the theme's); opaque, and
    // filtered to grey or black and white by `color_mode` outside the show.
    uint32_t slide_background_color(const Slide* slide) const;
    // The status line: "Slide N of M" and the mode word, in the UI language.
    std::string status_text() const;
    std::string status_mode() const;
    // The prompt an empty placeholder shows while editing: its own, else its kind's default
    // (title, subtitle, body) in the UI language; "" for other kinds.
    std::string placeholder_prompt(const TextBox& box) const;
    // Copies a changed answer of the assistant job into `assist_result` under the job's mutex (and
    // forgets the last text operation).
    void take_assist_text();
    void paint_rulers(kstv_canvas* canvas, float x, float y, float w, float h, float scale);
    void paint_notes_pane(kstv_canvas* canvas, float x, float y, float w, float h, float scale);
    void paint_handout(kstv_canvas* canvas, float x, float y, float w, float h, float scale);
    void paint_comments_pane(kstv_canvas* canvas, float x, float y, float w, float h, float scale);
    void paint_assistant_panel(kstv_canvas* canvas, float x, float y, float w, float h, float scale);
    void paint_outline_view(kstv_canvas* canvas, float x, float y, float w, float h, float scale);
    void paint_sorter_view(kstv_canvas* canvas, float x, float y, float w, float h, float scale);
    void paint_notes_page_view(kstv_canvas* canvas, float x, float y, float w, float h, float scale);
    // A slide framed d wide into the box, the slide rectangle put back afterwards: in the
    // presenter's frame colour, or in `frame`; nothing for an empty box, the background alone for a
    // missing slide.
    void paint_slide_box(kstv_canvas* canvas, const Slide* slide, float x, float y, float w, float h, float d);
    void paint_framed_slide(kstv_canvas* canvas, const Slide* slide, float x, float y, float w, float h, float d,
                            uint32_t frame, float scale);

    // ---- The slide canvas (apps/slides/render) ----
    // Draws one slide into slide_x .. slide_h: pictures, shapes, tables, media, objects, WordArt,
    // text boxes, and with `editing` the editor's decorations and comment markers. The caller
    // fills the background colour; a picture background is drawn here, under the elements. Nothing for an empty rectangle or an opacity not above 0.
    void paint_slide(kstv_canvas* canvas, const Slide& slide, float scale, float opacity, bool editing);
    // The element painters draw every element of their kind in list order, or with `only` not
    // negative that one element alone (paint_slide calls them so, in the slide's drawing order).
    // The slide's picture background stretched over the slide rectangle, under every element.
    void paint_background_picture(kstv_canvas* canvas, const Slide& slide, float opacity);
    void paint_pictures(kstv_canvas* canvas, const Slide& slide, float scale, float opacity, bool editing,
                        int64_t only = -1);
    void paint_shapes(kstv_canvas* canvas, const Slide& slide, float scale, float opacity, bool editing,
                      int64_t only = -1);
    // The editor's rubber band and the outline of a shape being drawn.
    void paint_shape_overlays(kstv_canvas* canvas, float scale);
    void paint_tables(kstv_canvas* canvas, const Slide& slide, float scale, float opacity, int64_t only = -1);
    void paint_media(kstv_canvas* canvas, const Slide& slide, float scale, float opacity, int64_t only = -1);
    void paint_objects(kstv_canvas* canvas, const Slide& slide, float scale, float opacity, int64_t only = -1);
    void paint_word_art(kstv_canvas* canvas, const Slide& slide, float scale, float opacity, int64_t only = -1);
    // A chart drawn from its data through kstv_chart, or the placeholder frame of a kind it cannot draw.
    void paint_chart(kstv_canvas* canvas, const Chart& chart, float scale, float opacity);
    void paint_comment_markers(kstv_canvas* canvas, const Slide& slide, float scale);
    // Draws text[first, end) of the box through its runs at pen x and baseline y (`size` the
    // box font in pixels); each colour faded once by `opacity`. Returns the advance.
    float draw_text_runs(kstv_canvas* canvas, const TextBox& box, size_t first, size_t end, float x, float y,
                         float size, int32_t style, uint32_t colour, float opacity) const;
    // The advance draw_text_runs would return, without drawing.
    float measure_text_runs(kstv_canvas* canvas, const TextBox& box, size_t first, size_t end, float size,
                            int32_t style) const;
    // The selected byte range of the active box (empty without an anchor).
    uint64_t selection_start() const;
    uint64_t selection_end() const;
    // The topmost shape of the current slide whose unrotated rectangle holds the point, or -1.
    int32_t shape_at(float x, float y) const;
    bool shape_selected(int32_t index) const;
    std::vector<std::pair<size_t, size_t>> misspelled_ranges(const TextBox& box, size_t start, size_t end) const;

    // ---- Language tools (apps/slides/language) ----
    void prompt_translate();
    void prompt_thesaurus();
    void check_accessibility();

    // ---- Assistant requests, attachments, text operations (apps/slides/assistant) ----
    // The current slide's non-empty box texts in box order, joined by line feeds.
    std::string slide_text() const;
    // Shows the panel and submits the request (nothing for an empty one); a running request is
    // cancelled and dropped first, and its answer is never shown.
    void start_assist(const std::string& request);
    // start_assist with the attachments' context in front (the KSTV_AI_ASK question).
    void ask_in_panel(const std::string& request);
    // The task of a request: `user` is a heap-held shared reference to the job, taken over here.
    static int32_t run_assist_job(kstv_cancel_token* token, void* user);
    std::string attachments_context() const;
    // One of the panel's operations on the slide's text (kinds 1, 2, 5, 6, 8, 10 to 13).
    void run_text_operation(int32_t kind);
    // A press at the point on one of the panel's buttons runs it; false when none was hit.
    bool click_assistant_panel(float x, float y);
    // The learn-store self-test and the eleven-slide sample deck of "--deliverable-cpm", which
    // replaces the open deck; the summary line.
    std::string build_cpm_deliverable();
    // The assistant prompt ("ai.ask", "Ask AI…"), the panel switch ("ai.panel") and "Apply to
    // slide".
    void ask_assistant();
    void toggle_assistant_panel();
    void apply_assist_result();

    // ---- Text runs and their formatting (apps/slides/editing) ----
    // A box with text and no runs becomes one run of its box-level format (which is reset).
    void ensure_runs(TextBox& box);
    // The text as a run of its own with the default run format; the new caret.
    uint64_t insert_text_run(TextBox& box, uint64_t at, const std::string& text);
    // Splits the active box's runs at the selection, calls `op` on each selected piece and merges
    // equal neighbours; false with no active box or no selection.
    bool apply_run_format(const std::function<void(TextRun&)>& op);
    // True when every run overlapping the selection passes (the box-level format without runs).
    bool selection_all_runs(const std::function<bool(const TextRun&)>& test) const;
    void toggle_active_bold();
    void toggle_active_italic();
    void toggle_active_underline();
    void toggle_active_strike();
    void toggle_active_shadow();
    void toggle_active_super();
    void toggle_active_sub();
    void toggle_active_double_underline();
    void toggle_active_small_caps();
    void step_active_font_size(float step);
    void clear_formatting();

    // ---- Typing, the caret and the selection ----
    void begin_text_edit(int32_t box, uint64_t offset);
    // Erases the selection of the edited box (caret to its start); false without one.
    bool delete_selection();
    bool has_text_selection() const;
    void select_all();
    void caret_left();
    void caret_right();
    void caret_line_start();
    void caret_line_end();
    void caret_up();
    void caret_down();
    // The word before the delimiter just typed at caret - 1, corrected; the new caret.
    uint64_t apply_autocorrect(TextBox& box, uint64_t at);
    // Ends a drag, the drawing tool or a pending press (Escape, a lost release).
    void cancel_drag();

    // ---- Mouse selection ----
    void set_selection(int32_t index);
    void add_to_selection(int32_t index);
    bool is_shape_selected(int32_t index) const;
    void toggle_shape_selection(int32_t index);
    // The valid entries of the multi-selection, or the valid primary alone.
    std::vector<int32_t> selected_shape_indices() const;
    void delete_comment(int32_t index);
    // The table cell prompt of a click at the cell.
    void edit_table_cell(int32_t table, int32_t row, int32_t col);
    // Removes the selected picture, or the selected shapes; false when neither is selected.
    bool delete_selected_objects();
    // Removes the listed shapes of the current slide (invalid entries skipped, highest first) and
    // clears the shape selection.
    void erase_shapes(std::vector<int32_t> indices);

    // ---- Clipboard ----
    void clear_internal_clipboard();
    void copy_selection();
    void cut_selection();
    void paste();
    void paste_plain();
    // The picture on the system clipboard as a new picture, centred on the slide and selected;
    // false when the clipboard holds none.
    bool paste_clipboard_picture();

    // ---- Find and case ----
    void find_next();
    void prompt_find();
    void change_case();

    // ---- Paragraph and object formats ----
    void set_alignment(int32_t value);
    void set_list_style(int32_t value);
    void set_anchor(int32_t value);
    void step_indent(int32_t step);
    void step_paragraph_spacing(float step);
    void flip_horizontal();
    void flip_vertical();
    void rotate_selection(float degrees);
    void clear_motion_path();
    // The colour as the grayscale or black-and-white view shows it; unchanged in colour and
    // during the show.
    uint32_t apply_view_filter(uint32_t argb) const;

    // ---- Shape operations ----
    void combine_shapes();
    void group_shapes();
    void ungroup_shapes();
    void bring_forward();
    void bring_to_front();
    void send_backward();
    void send_to_back();
    void set_default_shape_style();
    void begin_draw_shape(int32_t kind);

    // ---- Inserts and charts ----
    void insert_text_box();
    void insert_vertical_text_box();
    void insert_picture();
    // Reads, checks and adds a picture file to the current slide; false with nothing changed.
    bool insert_picture_file(const std::string& path);
    void insert_audio_video(bool video);
    void insert_object();
    void insert_wordart();
    void insert_symbol();
    void insert_equation();
    void insert_field();
    void insert_date_time();
    void insert_master_page();
    void insert_chart();
    // The text at the caret of the edited box, replacing its selection.
    void insert_at_caret(const std::string& text);

    // ---- Animation settings, crop, links ----
    void set_anim_entrance(int32_t effect);
    void set_anim_emphasis(int32_t effect);
    void set_anim_exit(int32_t effect);
    void toggle_image_crop();
    // Leaves crop mode without writing the edited rectangle.
    void cancel_crop();
    // True when the click was consumed.
    bool follow_hyperlink(const std::string& link, bool in_show);

    // ---- Format painter, table styles, transitions ----
    void format_painter();
    void apply_table_style(Table& table, int32_t preset);
    void apply_transition_to_all();

    // ---- Spelling and the view toggles ----
    void check_spelling();
    void toggle_grid();
    void toggle_gridlines();  // the same flag as toggle_grid
    void toggle_guides();
    void toggle_snap_to_grid();
    void toggle_comments_pane();
    void toggle_auto_spell();
    void toggle_hyphenation();
    void cycle_color_mode();
    void toggle_advance_on_click();
    void choose_handout_layout();
    float snap_to_grid_value(float v) const;

    // ---- Animation, shape format, gallery and slide show dialogs; shape alignment ----
    void prompt_animation_options();
    void prompt_animation_pane();
    void prompt_custom_animation();
    void prompt_emphasis();
    void prompt_exit();
    void prompt_entrance_order();
    void prompt_motion_path();
    void prompt_area_fill();
    void prompt_shape_fill_color();
    void prompt_shape_transparency();
    void prompt_format_line();
    void prompt_shape_line_color();
    void prompt_line_dash();
    void prompt_arrow_ends();
    void prompt_position_size();
    void prompt_rotate();
    void prompt_insert_shape();
    void prompt_block_arrows();
    void prompt_stars_banners();
    void prompt_flowchart();
    void prompt_callouts();
    void prompt_custom_shows();
    void prompt_setup_show();
    void prompt_transition_options();
    // Mode 0 left (top), 1 centre (middle), 2 right (bottom): the selected shapes against their
    // common box, or the primary shape alone against the slide.
    void align_shapes_horizontal(int32_t mode);
    void align_shapes_vertical(int32_t mode);
    // The selected table of the current slide, or null.
    Table* selected_table();
    // Set Up Slide Show's range (1-based, 0 or less not set) and pen; the loop and timing
    // switches are show_loop and use_timings, the show slide list show_order.
    int32_t show_from_slide = 0, show_to_slide = 0;
    uint32_t show_pen_color = 0xFFFF0000;
    // ---- Theme, master, table, properties, header and footer, templates and options dialogs ----
    // (apps/slides/dialogs: theme_dialogs, master_dialogs, table_dialogs, properties_dialogs,
    // header_link_dialogs, template_dialogs, option_dialogs). Each takes one undo entry before its
    // first change and none when cancelled.
    void prompt_theme(bool colors_only);
    void prompt_theme_variants();
    void prompt_design_ideas();
    void prompt_slide_background();
    void prompt_slide_layout();
    void prompt_slide_size();
    void prompt_master_design();
    void prompt_slide_master();
    void prompt_slide_master_page();
    void prompt_master_geometry();
    void prompt_master_layouts();
    void prompt_insert_placeholder();
    void prompt_notes_master();
    void reset_slide();
    void prompt_insert_table();
    void prompt_table_borders();
    void prompt_table_shading();
    void prompt_table_style();
    void prompt_document_properties();
    void prompt_digital_signature();
    // SHA-256 (lower-case hex) of the deck's canonical content text; the seal's digest.
    std::string deck_digest() const;
    void prompt_header_footer();
    void prompt_hyperlink();
    void prompt_new_from_template();
    void prompt_reuse_slides();
    void prompt_options();
    void prompt_autocorrect();
    void prompt_macros();
    void prompt_zoom();
    void prompt_handouts_per_page();
    // Clears the edited box, the shape selections, the selected picture and the pressed frame.
    void clear_deck_editing_state();
    // ---- Picture, find and navigator, comment, character and paragraph dialogs ----
    // Height over width of the slide-size preset: 0.75 (4:3), 0.625 (16:10), else 0.5625.
    float slide_aspect_ratio() const;
    void prompt_compress_pictures();
    void prompt_image_color();
    void prompt_paste_special();
    void prompt_replace();
    void prompt_rename_slide();
    void prompt_navigator();
    void prompt_comment();
    void prompt_reply(int32_t comment);
    void prompt_character_format();
    void prompt_character_spacing();
    void prompt_font_color();
    void prompt_font_family();
    void prompt_font_size();
    void prompt_highlight_color();
    void prompt_text_shadow();
    void prompt_line_spacing();
    void prompt_paragraph();
    void prompt_text_direction();
    void prompt_text_language();

    // ---- Self-test checks ----
    std::string selftest_new();
    std::string selftest_move();

    // A message box on the window.
    void message(const char* title, const std::string& text);
    // The text under `key` in the window's language, from the program's string table.
    const char* tr(const char* key) const;
    // The same with each "{name}" of `values` filled in.
    std::string tr_fill(const char* key, std::initializer_list<std::pair<const char*, std::string>> values) const;

    // ---- Application and window ----
    std::shared_ptr<AssistJob> assist_job;
    kstv_task* assist_task = nullptr;
    kstv_ui_window* window = nullptr;
    std::vector<std::string> tab_captions;
    std::vector<const char*> tab_caption_ptrs;
    bool spanish = false;
    Presentation deck;
    uint64_t current_slide = 0;
    int32_t selected_box = -1;
    std::string file_path;
    bool dirty = false;
    // The window's close callback (title bar, window manager, Alt+F4): Save / Don't Save /
    // Cancel while the deck is dirty, then the window goes, which ends the program.
    app::CloseGuard close_guard;
    std::string printer_name;
    bool save_as_next = false;  // read in part: the next save asks for a name
    std::vector<std::shared_ptr<SaveOutcome>> saves_in_flight;
    std::vector<std::shared_ptr<SaveOutcome>> pdf_exports;  // PDF files being written, oldest first
    std::string new_window_program;  // "" the program beside the executable
    std::vector<DeckSnapshot> undo_stack, redo_stack;
    bool undo_pending = false;
    bool drag_undo_pending = false;
    bool format_painter_armed = false;
    TextBox format_painter_source;

    // ---- Internal clipboard ----
    int32_t clipboard_kind = 0;
    std::vector<Shape> clipboard_shapes;
    Picture clipboard_picture;
    TextBox clipboard_box;

    // ---- Text editing, selection, pointer ----
    std::string find_text;
    uint64_t caret = 0;
    float caret_goal_x = -1;
    uint64_t caret_blink_ms = 0;
    uint32_t pending_high_surrogate = 0;  // a typed high surrogate waiting for its low half
    int64_t selection_anchor = -1;
    int32_t text_press_box = -1;
    float text_press_x = 0, text_press_y = 0;
    bool draw_tool_armed = false;
    int32_t draw_tool_kind = 0;
    int32_t selected_shape = -1;
    std::vector<int32_t> selected_shapes;
    int32_t selected_picture = -1;
    bool crop_mode = false;
    int32_t crop_picture = -1;
    float crop_left = 0, crop_top = 0, crop_width = 1.0f, crop_height = 1.0f;
    int32_t crop_handle = -1;
    int32_t drag_mode = 0;
    float marquee_x = 0, marquee_y = 0, marquee_w = 0, marquee_h = 0;
    float drag_start_x = 0, drag_start_y = 0;
    float grab_dx = 0, grab_dy = 0;
    float draw_x = 0, draw_y = 0, draw_w = 0, draw_h = 0;
    float ui_scale = 1.0f;
    float paint_x = 0, paint_y = 0;
    float thumb_pane_width = 0;
    float slide_x = 0, slide_y = 0, slide_w = 0, slide_h = 0;
    std::vector<HitRect> thumb_rects, outline_rows, sorter_cells;
    int32_t dragged_slide = -1;
    int32_t drop_index = -1;
    float box_press_x = 0, box_press_y = 0;
    bool slide_drag_active = false;
    bool sorter_drag_active = false;
    bool box_press_pending = false;
    int32_t box_press_index = -1;
    bool box_press_on_border = false;
    bool notes_visible = false;
    bool notes_editing = false;
    float notes_x = 0, notes_y = 0, notes_w = 0, notes_h = 0;
    bool comments_visible = false;
    std::vector<CommentHit> comment_hits;
    int32_t selected_table_index = -1;
    int32_t selected_cell_row = -1, selected_cell_col = -1;
    bool preview_playing = false;
    uint64_t preview_from_slide = 0;
    uint64_t preview_start_ms = 0;
    int32_t preview_kind = 1;

    // ---- Slideshow, presenter view, media ----
    bool show_running = false;
    int32_t show_blank = 0;
    int32_t saved_tab = 1;
    bool saved_notes_visible = false;
    bool presenter_view = false;
    uint64_t show_started_ms = 0;
    kstv_ui_window* presenter_window = nullptr;
    bool presenter_open = false;
    std::string presenter_title;
    float presenter_scale = 1.0f;
    float presenter_notes_scroll = 0, presenter_notes_scroll_max = 0;
    uint64_t presenter_seen_slide = ~uint64_t{0};
    std::vector<uint64_t> show_order;
    bool auto_advance_armed = false;
    uint64_t auto_advance_at_ms = 0;
    uint64_t anim_step = 0;
    uint64_t anim_step_start_ms = 0;
    bool anim_step_playing = false;
    bool transition_playing = false;
    uint64_t transition_from_slide = 0;
    uint64_t transition_start_ms = 0;
    int32_t transition_kind = 0;
    bool anim_drawing = false;
    float anim_progress = 1.0f;
    bool media_playing = false;

    // ---- Assistant panel ----
    bool assist_panel_open = false;
    std::string assist_result;
    std::vector<AssistHit> assist_hits;
    std::vector<AssistAttachment> assist_attachments;
    int32_t assist_op = 0;
    int32_t assist_box = -1;
    uint64_t assist_slide = 0;

    // ---- View, drawing defaults, settings ----
    int32_t view_mode = 0;  // 0 normal, 1 outline, 2 sorter, 3 notes page, 4 handout
    bool show_grid = false;
    bool show_guides = false;
    bool snap_to_grid = false;
    float zoom = 1.0f;
    int32_t color_mode = 0;
    bool draw_defaults_set = false;
    uint32_t default_fill = 0xFF4F81BD;
    uint32_t default_line = 0xFF2E4D74;
    float default_line_width = 1.5f;
    int32_t default_dash = 0;
    bool show_ruler = false;
    int32_t handout_per_page = 6;
    int32_t slide_size_kind = 0;  // 0 16:9, 1 4:3, 2 16:10
    bool show_loop = false;
    bool rehearsing = false;
    bool save_timings = false;
    bool use_timings = true;
    bool ac_cap_first = true, ac_fix_caps = true, ac_cap_sentence = true, ac_replace_typos = true;
    bool macro_recording = false;
    bool macro_playing = false;
    std::vector<std::string> macro_steps;
    std::vector<std::string> saved_macro;
    std::string macro_name;
    bool auto_spell = false;
    bool hyphenation = false;
    int32_t selected_comment = -1;
    uint64_t rehearse_start_ms = 0, rehearse_slide_ms = 0;
    std::vector<uint64_t> rehearse_times;
    std::vector<std::string> rehearsal_summary;  // the lines the last rehearsal listed

    // ---- What the ribbon was given ----
    RibbonRecord ribbon;

private:
    void reset_editing_state();
    // The box as drawn: the slide number filled into an empty number placeholder, small capitals.
    const TextBox* effective_text_box(const Slide& slide, size_t index, int64_t number, bool editing,
                                      TextBox& copy) const;
    void paint_text_box(kstv_canvas* canvas, const TextBox& box, size_t index, float scale, float opacity,
                        bool editing);
    void paint_editor_slide(kstv_canvas* canvas, float area_x, float area_y, float area_w, float area_h, float scale,
                            float progress);
    void paint_status_line(kstv_canvas* canvas, float x, float top, float w, float scale);
};

}  // namespace kestova::slides

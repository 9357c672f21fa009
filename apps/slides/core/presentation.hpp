// The open presentation as one value: slides with text boxes and their runs, shapes, pictures,
// comments, tables, media, decorative text and embedded objects, the theme, the slide master,
// the document properties, the slide size and the custom shows. Rectangles are fractions of the
// slide (x, w of its width; y, h of its height), colours ARGB, sizes in points, times in ms, the
// slide size in EMU. Every type is a plain value: copies are deep (picture pixels included), a
// moved-from value is empty and valid. Numbering follows include/kstv_fmt_pptx.h: transition 0
// none, 1 fade, 2 push, 3 wipe; shape kinds as kstv_pptx_shape.kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestova::slides {

inline constexpr int64_t kSlideHeightEmu = 6858000;
inline constexpr int64_t kWideWidthEmu = 12192000;      // 16:9
inline constexpr int64_t kStandardWidthEmu = 9144000;   // 4:3
inline constexpr int64_t kWide1610WidthEmu = 10972800;  // 16:10

struct PathPoint {
    float dx = 0, dy = 0;
    bool operator==(const PathPoint&) const = default;
};

// One formatted piece of a box's text; sizes of 0 or less take the box's.
struct TextRun {
    std::string text;
    float font_size = 0;
    bool bold = false, italic = false, underline = false, strike = false;
    bool has_color = false;
    uint32_t color = 0xFF000000;
    bool shadow = false;
    float shadow_dx = 1.5f, shadow_dy = 1.5f, shadow_blur = 2.0f;
    uint32_t shadow_color = 0x80000000;
    float baseline = 0;  // +0.3 superscript, -0.3 subscript
    float spacing = 0;
    std::string font{};  // empty: the box's
    std::string link{};  // the run's own hyperlink; empty: none (the box's applies)
};

// One paragraph (one line of a box's text): its list and indent level.
struct Paragraph {
    int32_t list_style = 0;     // 0 none, 1 bullet, 2 number
    int32_t level = 0;          // 0..8
    uint32_t bullet = 0;        // the bullet's code point; 0 the default U+2022
    int32_t number_scheme = 0;  // as kstv_pptx_number_scheme: 0 "1.", 1 "1)", 2 "a.", 3 "A.", 4 "i.", 5 "I."...
    int32_t start_at = 1;
    int32_t align = -1;         // -1 the box's alignment, else as TextBox::align
    // Spacing of its own in points, where it differs from the box's: before and after (negative:
    // the box's), an exact line height, or a multiple of single lines (0: the box's; the height
    // wins).
    float space_before = -1, space_after = -1;
    float line_points = 0, line_spacing = 0;
    bool operator==(const Paragraph&) const = default;
};

// Animation fields shared by text boxes and shapes: entrance 0 none, 1 appear, 2 fade, 3 fly in;
// trigger 0 on click, 1 with previous, 2 after previous; emphasis 0 none, 1 grow, 2 shrink,
// 3 spin, 4 pulse; exit 0 none, 1 disappear, 2 fade, 3 fly out.
struct Animation {
    int32_t entrance_effect = 0;
    int32_t anim_order = 0;
    int32_t anim_trigger = 0;
    int32_t anim_delay_ms = 0;
    int32_t anim_duration_ms = 500;
    int32_t emphasis_effect = 0;
    int32_t exit_effect = 0;
    std::vector<PathPoint> motion_path;
};

struct TextBox : Animation {
    float x = 0, y = 0, w = 0, h = 0;
    std::string text;  // lines separated by line feeds; with runs, their concatenation
    bool is_title = false;
    std::string font = "Calibri";
    float font_size = 0;  // 0 or less: 34 for a title, 20 otherwise
    bool bold = false, italic = false, underline = false;
    bool has_color = false;
    uint32_t color = 0xFF000000;
    int32_t align = 0;       // 0 left, 1 centre, 2 right, 3 justify
    int32_t list_style = 0;  // 0 none, 1 bullets, 2 numbers
    int32_t direction = 0;   // 0 left-to-right, 1 right-to-left, 2 vertical
    int32_t columns = 1;
    bool strike = false;
    bool highlight = false;
    uint32_t highlight_color = 0xFFFFFF00;
    int32_t anchor = 0;  // 0 top, 1 middle, 2 bottom
    bool double_underline = false;
    bool small_caps = false;
    float line_spacing = 1.0f;
    float line_points = 0;  // an exact line height in points; 0 the multiple above
    int32_t indent_level = 0;
    float space_before = 0, space_after = 0;
    // The text's distance from the box's sides in points (left, top, right, bottom), when a file
    // gives it; otherwise the painter's own margin.
    bool has_insets = false;
    float insets[4] = {7.2f, 3.6f, 7.2f, 3.6f};
    bool shadow = false;
    float shadow_dx = 1.5f, shadow_dy = 1.5f, shadow_blur = 2.0f;
    uint32_t shadow_color = 0x80000000;
    float baseline = 0;
    float spacing = 0;
    std::string language;
    std::string hyperlink;
    std::vector<TextRun> runs;
    bool is_placeholder = false;
    int32_t placeholder_kind = 2;  // 0 title, 1 subtitle, 2 body, 3 slide number
    std::string prompt;
    // One per line of the text; a line past the end takes the box's list_style and indent_level.
    std::vector<Paragraph> paragraphs{};
    // The frame: the geometry the text sits in (a shape kind, 0 rectangle; `preset` the file's
    // name for it), its fill and outline (alpha 0: none), the rotation in degrees clockwise,
    // whether words wrap at the box's width, and the shrink a file's autofit asked for (kept with
    // the kind of autofit for writing back).
    int32_t geometry = 0;
    std::string preset{};
    uint32_t fill = 0, outline = 0;
    float outline_width = 0;
    int32_t outline_dash = 0;
    float rotation = 0;
    bool wrap = true;
    float font_scale = 1;
    int32_t autofit = 0;  // a file's: 0 none, 1 the text shrinks to the box, 2 the box grows to it

    // Editing the text across the runs (editing/run_list.cpp). Offsets are bytes, clamped to the
    // text; with runs, `text` is their concatenation again afterwards.
    void sync_text_from_runs();
    // Inserts at the offset into the run that ends at or after it (the first at 0, the last when
    // none does); the offset after the inserted text.
    uint64_t insert_text(uint64_t at, const std::string& inserted);
    // Erases [start, end); runs left empty are dropped. The clamped start.
    uint64_t erase_text(uint64_t start, uint64_t end);
    // Each run's text cut anew from `text` at its old byte length (formats stay where they were);
    // for changes that keep the length.
    void recut_runs();
    // The paragraph of line `line` (0-based), and setting it (the list grows as needed).
    Paragraph paragraph(size_t line) const;
    void set_paragraph(size_t line, const Paragraph& p);
    // The alignment line `line` is drawn with: its paragraph's own, else the box's.
    int32_t line_align(size_t line) const;
    // The spacing paragraph `line` is drawn with: its own, else the box's. The line rule is an
    // exact height in points (above 0), else `multiple` times single lines.
    float line_space_before(size_t line) const;
    float line_space_after(size_t line) const;
    struct LineRule {
        float points = 0, multiple = 1;
    };
    LineRule line_rule(size_t line) const;
    // The box's spacing for every paragraph: they lose their own line rule, space before or after.
    void clear_paragraph_spacing(bool rule, bool before, bool after);
    // The whole box's alignment; paragraphs lose their own.
    void set_align(int32_t value);
    // The lines of the text (one more than its line feeds).
    size_t line_count() const;
};


struct Shape : Animation {
    int32_t kind = 0;
    float x = 0, y = 0, w = 0, h = 0;
    uint32_t fill = 0xFF4F81BD;
    uint32_t line = 0xFF2E4D74;
    float line_width = 1.5f;
    int32_t dash = 0;
    int32_t arrow_start = 0, arrow_end = 0;
    float rotation = 0;
    bool flip_h = false, flip_v = false;
    int32_t group_id = 0;
    // The geometry as a file gave it (a:prstGeom or a:custGeom) and the kind it was read as: written
    // back unchanged while the kind stays; `preset` the file's preset name.
    std::string geometry_xml{};
    std::string preset{};
    int32_t geometry_kind = -1;
    std::string hyperlink{};  // opened by a click in the show
};

struct Picture {
    float x = 0, y = 0, w = 0, h = 0;
    int32_t px_width = 0, px_height = 0;
    std::vector<uint32_t> pixels;
    float crop_x = 0, crop_y = 0, crop_w = 1, crop_h = 1;
    float brightness = 0, contrast = 0;
    bool grayscale = false, washout = false;
    float rotation = 0;  // degrees clockwise
    bool flip_h = false, flip_v = false;
    std::string hyperlink{};
    std::vector<uint32_t> adjusted;  // pixels with the adjustments applied; empty when none is active
    // The encoded file the pixels came from (shared between copies: it never changes), and its
    // type ("jpeg", "png"...); a picture whose pixels change drops it.
    std::shared_ptr<const std::vector<uint8_t>> source{};
    std::string source_ext{};

    // Both sides above 0 and exactly px_width x px_height pixels.
    bool has_pixels() const;
    // Grey, washout, or a brightness or contrast beyond 0.001.
    bool has_adjustments() const;
    // Rebuilds `adjusted` from `pixels` (editing/picture_adjust.cpp); empty when nothing applies.
    void apply_adjustments();
};

struct Comment {
    std::string author, text, date;
    float x = 0.05f, y = 0.05f;
    int32_t parent = -1;
};

struct TableCell {
    std::string text;
    bool has_fill = false;
    uint32_t fill_color = 0xFFFFFFFF;
    uint32_t border_color = 0xFF808080;
    bool bold = false;
    bool has_text_color = false;
    uint32_t text_color = 0xFF000000;
    // Merges: a cell spanning columns and rows covers the cells it spans, which are marked merged.
    int32_t grid_span = 1, row_span = 1;
    bool h_merge = false, v_merge = false;
    int32_t anchor = 1;  // 0 top, 1 middle, 2 bottom
    bool has_margins = false;
    float margins[4] = {7.2f, 7.2f, 3.6f, 3.6f};  // points: left, right, top, bottom
    // Sides of their own (left, right, top, bottom; alpha 0 none) in place of border_color.
    bool has_sides = false;
    uint32_t side_colors[4] = {0, 0, 0, 0};
    float side_widths[4] = {0, 0, 0, 0};  // points; 0 one point
    // The text's alignment (-1 none given: left; else as TextBox::align), size in points (0: the
    // table's 14) and slant, as a file gave them.
    int32_t align = -1;
    float font_size = 0;
    bool italic = false;
};

struct Table {
    float x = 0.10f, y = 0.20f, w = 0.80f, h = 0.50f;
    int32_t rows = 2, cols = 2;
    std::vector<TableCell> cells;  // row by row
    int32_t style = 0;
    // Each column's share of the width and each row's of the height, as a file gave them; a list
    // that does not hold one positive share per column (row) splits the table evenly.
    std::vector<float> column_widths{}, row_heights{};

    // Where each column (row) starts, as a fraction of the width (height), and 1 after the last:
    // cols + 1 (rows + 1) values, none for an empty table.
    std::vector<float> column_starts() const;
    std::vector<float> row_starts() const;
    // The column (row) a fraction of the width (height) falls in, within 0..cols - 1 (rows - 1).
    int32_t column_at(float fraction) const;
    int32_t row_at(float fraction) const;

    // Makes `cells` max(rows, 0) x max(cols, 0) long: cells past that are dropped from the end,
    // missing ones appended empty, the others stay where they are. A grid above kMaxCells (the
    // product taken in 64 bits) leaves the vector empty.
    static constexpr int64_t kMaxCells = int64_t{1} << 20;
    void resize_cells();
};

// The text of the cell at row, column; null outside the table or past a short cell list.
std::string* cell_text(Table& table, int32_t row, int32_t col);
const std::string* cell_text(const Table& table, int32_t row, int32_t col);

// One stored package part (a chart we keep as it came).
struct StoredPart {
    std::string name, content_type;
    std::vector<uint8_t> bytes;
};

struct ChartSeries {
    std::string name;
    std::vector<double> values;
};

// A chart frame: kinds 0 column, 1 bar, 2 line, 3 pie are drawn from their data; any other
// (-1) is a placeholder frame whose parts go back out unchanged.
struct Chart {
    float x = 0, y = 0, w = 0, h = 0;
    int32_t kind = 0;
    std::string title;
    int32_t legend = 0;  // 0 none, 1 right, 2 bottom, 3 top, 4 left
    int32_t grouping = 0;  // columns, bars and lines: 0 side by side, 1 stacked, 2 stacked to 100%
    std::vector<std::string> categories;
    std::vector<ChartSeries> series;
    std::shared_ptr<const std::vector<StoredPart>> parts;
};

// Element kinds of a slide, for its drawing order.
enum class ElementKind : int32_t { box, shape, picture, table, media, object, word_art, chart };

struct ElementRef {
    ElementKind kind = ElementKind::box;
    uint32_t index = 0;
    bool operator==(const ElementRef&) const = default;
};

struct MediaItem {
    std::string path, file_name;
    bool is_video = true;
    float x = 0.30f, y = 0.30f, w = 0.40f, h = 0.30f;
};

struct WordArt {
    std::string text;
    int32_t style = 1;  // 0 straight, 1 arch, 2 wave
    float x = 0.15f, y = 0.20f, w = 0.70f, h = 0.22f;
    uint32_t fill = 0xFF4472C4, outline = 0xFF1F3864;
    float font_size = 54;
    std::string font = "Calibri";
    bool bold = true;
};

struct EmbeddedObject {
    std::string path, file_name, prog_id;
    float x = 0.30f, y = 0.30f, w = 0.35f, h = 0.22f;
};

// The class of an embedded file by its extension, in any letter case: "Excel.Sheet",
// "Word.Document", "PowerPoint.Show", "AcroExch.Document", else "Package".
std::string object_prog_id(const std::string& file_name);

// A section of the deck as a file names it, written back as read.
struct DeckSection {
    std::string name, id;
};

struct Slide {
    std::vector<TextBox> boxes;
    std::vector<Shape> shapes;
    std::vector<Picture> pictures;
    std::vector<Comment> comments;
    std::vector<Table> tables;
    std::vector<MediaItem> media;
    std::vector<WordArt> word_arts;
    std::vector<EmbeddedObject> objects;
    std::string notes;
    bool has_transition = true;
    int32_t transition = 1;
    int32_t transition_direction = 0;
    int32_t transition_ms = 400;
    std::string transition_sound;
    float advance_after_s = 0;
    bool advance_on_click = true;
    int32_t layout = 1;  // 0 title slide, 1 title and content, 2 blank
    bool has_background = false;
    uint32_t background = 0xFFFFFFFF;
    // A picture a file stretches over the slide, over its background colour; never edited, so
    // copies share it. Setting a background colour drops it.
    std::shared_ptr<const Picture> background_picture{};
    bool hidden = false;
    std::string name;
    // The sections of the deck a file starts at this slide, in order: all but the last hold no
    // slides, the last holds this one and those after it up to the next slide that starts
    // sections. A slide that starts none continues the section before it.
    std::vector<DeckSection> sections{};
    std::vector<Chart> charts{};
    // The art of the layout and master a file put the slide on (Presentation::backdrops), drawn
    // under the slide's own elements; -1 none.
    int32_t backdrop = -1;
    // The elements bottom to top as a file or the inserts put them; see drawing_order.
    std::vector<ElementRef> order{};

    // Every element once, bottom to top: the entries of `order` that name an element, then the
    // elements it does not name, pictures, shapes, tables, media, objects, WordArt, charts and
    // text boxes in that order (so an element appended later lies above those listed).
    std::vector<ElementRef> drawing_order() const;
    // Puts the element on top of the others.
    void raise_to_top(ElementKind kind, size_t index);
    // Forgets an element about to be erased from its list: later ones of its kind move down.
    void forget_element(ElementKind kind, size_t index);
    size_t element_count(ElementKind kind) const;

    // Builders of the deck generators (deck_builders.cpp).
    void add_caption_box(float x, float y, float w, float h, const std::string& text, float size, bool bold,
                         int32_t align, uint32_t color);
    void add_numbered_node(float x, float y, float w, float h, int32_t number, bool highlighted);
    void add_grid_lines(const std::vector<float>& xs, float top, float step, int32_t rows);
};

struct Theme {
    std::string name = "Office";
    uint32_t background = 0xFFFFFFFF;
    uint32_t text_color = 0xFF1A1A1A;
    // A file's colour scheme (dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink; 0 not given) and
    // fonts, kept for writing back.
    uint32_t scheme[12] = {};
    std::string major_font{}, minor_font{};
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct NotesMaster {
    Rect slide_image_rect{0.20f, 0.06f, 0.60f, 0.38f};
    Rect notes_body_rect{0.12f, 0.50f, 0.76f, 0.42f};
    std::string header, footer;
    bool show_page_number = true;
};

struct SlideMaster {
    uint32_t background = 0;  // alpha 0: none
    Rect title_slide_title{0.12f, 0.34f, 0.76f, 0.18f};
    Rect title_rect{0.08f, 0.06f, 0.84f, 0.16f};
    Rect subtitle_rect{0.12f, 0.56f, 0.76f, 0.10f};
    Rect body_rect{0.10f, 0.28f, 0.80f, 0.60f};
    float title_size = 0;  // 0 or less: sizes left alone
    float body_size = 0;
    NotesMaster notes_master;
};

struct DocProperties {
    std::string title, author, subject, keywords, comments;
    std::string language = "en-US";
    std::string signer, signature_digest, signed_at;
};

struct CustomShow {
    std::string name;
    std::vector<uint64_t> slide_indices;
};

// One placeholder a layout asks for.
// Its box gets no prompt text: the editor shows the kind's prompt in the UI language.
struct PlaceholderSpec {
    int32_t kind = 2;
    float x = 0, y = 0, w = 0, h = 0;
};

// The specs of a layout with the master's rectangles: 2 for layouts 0 and 1, else 0.
int32_t layout_placeholders(const SlideMaster& master, int32_t layout, PlaceholderSpec out[2]);

class Presentation {
public:
    std::vector<Slide> slides;
    Theme theme;
    SlideMaster master;
    // The shapes, boxes and pictures of a file's layouts and masters, one entry per layout used.
    std::vector<Slide> backdrops;
    DocProperties properties;
    int64_t slide_width_emu = kWideWidthEmu;
    int64_t slide_height_emu = kSlideHeightEmu;
    std::vector<CustomShow> custom_shows;
    // Sections after the last slide, which hold no slides.
    std::vector<DeckSection> trailing_sections;

    Presentation() = default;
    Presentation(const Presentation&) = default;
    Presentation& operator=(const Presentation&) = default;
    Presentation(Presentation&& other) noexcept;
    Presentation& operator=(Presentation&& other) noexcept;

    Slide* slide(uint64_t index);
    const Slide* slide(uint64_t index) const;
    uint64_t add_blank_slide();
    bool set_transition(uint64_t index, int32_t kind);
    void set_slide_size(int64_t width, int64_t height);  // values of 0 or less are left alone
    void clear_slides();

    // Layouts and placeholders (layouts.cpp).
    void apply_layout(Slide* slide) const;
    bool set_layout(uint64_t index, int32_t layout);
    bool reset_slide(uint64_t index);
    // Inserts a default slide of the layout after `index` (appends when out of range); its index.
    uint64_t insert_slide(uint64_t index, int32_t layout);

    // Slide operations (slide_operations.cpp). Custom shows follow: a deleted slide leaves them,
    // later entries move down; inserted slides push entries at or after them up and join no show;
    // a move maps each entry to its slide's new index. The sections a deleted slide starts go on
    // at the next slide (or after the last); a copy stays in its original's section.
    bool delete_slide(uint64_t index);
    int64_t duplicate_slide(uint64_t index);
    int64_t move_slide(uint64_t from, uint64_t to);
    uint64_t expand_slide(uint64_t index);
    // The slides expand_slide would create, changing nothing.
    uint64_t expandable_lines(uint64_t index) const;
    // The three-slide deck "--demo" shows, its texts in the UI language.
    void build_sample_deck(bool spanish);

    // Slide objects (slide_objects.cpp).
    int64_t add_shape(uint64_t s, const Shape& shape);
    int64_t add_picture(uint64_t s, const Picture& picture);
    bool bring_shape_forward(uint64_t s, uint64_t i);
    bool bring_shape_to_front(uint64_t s, uint64_t i);
    bool send_shape_backward(uint64_t s, uint64_t i);
    bool send_shape_to_back(uint64_t s, uint64_t i);
    int32_t group_shapes(uint64_t s, const std::vector<int32_t>& indices);
    int32_t next_group_id(uint64_t s) const;
    bool ungroup_shapes(uint64_t s, uint64_t i);

    // The pixels of every picture's buffer (adjusted caches not counted).
    uint64_t picture_pixel_count() const;

private:
    void shift_shows_for_insert(uint64_t at, uint64_t count);
};

// The slide size kind of a width and height in EMU (r = height / width): 1 for 4:3 (|r - 0.75|
// below 0.02), 2 for 16:10 (|r - 0.625| below 0.02), else 0 (16:9); `current` when a side is 0 or
// less.
int32_t slide_size_kind_of(int64_t width_emu, int64_t height_emu, int32_t current);

// Deck builders (deck_builders.cpp).
// A box of the constructor's defaults at the rectangle, holding `text`.
TextBox text_box_at(float x, float y, float w, float h, const std::string& text = {});
TextBox make_text_box(float x, float y, float w, float h, const std::string& text, float size, bool bold, int32_t align,
                      uint32_t color);
Shape make_rect_shape(float x, float y, float w, float h, uint32_t fill, uint32_t line, float line_width);
Shape make_arrow_shape(float x, float y, float w, float h, uint32_t line, float line_width);
Shape make_line_shape(float x, float y, float w, float h, uint32_t line, float line_width);
Slide make_header_slide(const std::string& title);
Slide make_bullet_slide(const std::string& title, const std::string& body, bool bulleted);
void normalize_deck_style(Presentation& deck, uint32_t accent);
std::vector<std::string> split_bullet_items(const std::string& text);

// One undo or redo entry.
struct DeckSnapshot {
    Presentation deck;
    uint64_t current_slide = 0;
};

}  // namespace kestova::slides

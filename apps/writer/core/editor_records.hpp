// The records of the editor's formatting model, its objects and the geometry of the last paint.
// TextEditor names them as its own member types (TextEditor::ParaFmt, TextEditor::CharFmt, ...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "char_fmt.hpp"

namespace kestova::writer::records {

// A tab stop of a paragraph: position in points, alignment and leader from the tab dialog.
struct TabStop {
    float position = 0;
    int32_t alignment = 0;
    int32_t leader = 0;
    bool operator==(const TabStop&) const = default;
};

// The format of one paragraph.
struct ParaFmt {
    uint32_t flags = 0;           // paragraph-level text-style bits
    int32_t align = 0;            // 0 left, 1 centred, 2 right, 3 justified
    int32_t style = 0;            // 0 Normal, 1-3 Heading 1-3, 4 Subtitle, 5 Quote, 6 Intense Quote, 11 Title,
                                  // 14-16 Heading 4-6
    int32_t list_kind = 0;        // 0 none, 1 bulleted, 2 numbered
    std::string bullet;           // custom bullet text
    int32_t number_format = 0;    // numbering style (format_list_number kinds)
    int32_t number_start = 1;
    // The editor's numbering starts again at number_start here even after a numbered paragraph
    // (Custom Numbering's "Start at" on the first paragraph it changes).
    bool restart_numbering = false;
    uint32_t text_color = 0;      // colour of characters without their own, 0 automatic
    int32_t indent_level = 0;     // left indent in quarter inches, 0 to 8
    float font_size = 0;          // points; 0 uses the editor's default size
    float line_spacing = 1.0f;    // multiple of single spacing
    uint32_t shading = 0;         // background colour, 0 none
    int32_t border = 0;           // 0 none, 1 box, 2 horizontal rule
    bool no_spacing = false;      // the "No Spacing" style
    int32_t right_indent_level = 0;
    float space_before = 0;       // points
    float space_after = 0;        // points
    float first_line = 0;         // points; negative is a hanging indent
    std::vector<TabStop> tab_stops;  // sorted by position
    bool page_break_before = false;
    // A file's keeping of the paragraph on the page of the next one, and of its lines on one page,
    // written back as read.
    bool keep_next = false, keep_lines = false;
    // An empty paragraph a file made only to end a section at the picture before it; a save
    // writes the section on that picture's paragraph while it stays empty.
    bool picture_section = false;
    bool rtl = false;
    // The chapter number the numbering command put at the start of the text ("1.2 "); it moves
    // with the paragraph, and removing numbers takes away only this text and only while it is
    // still there. Empty: none.
    std::string chapter_number;
    // The style id the paragraph's file gave it, written back while the paragraph keeps the style
    // it was read with (`style_id_for`); empty: the id of `style`.
    std::string style_id;
    int32_t style_id_for = 0;
    // The list of the paragraph's file (its numbering number, 0 none), written back while the
    // paragraph keeps the kind it was read with (`num_kind`); the level is indent_level.
    int32_t num_id = 0;
    int32_t num_kind = 0;
    std::string number_label;  // a numbered level's label pattern ("%1.", "(%2)"); empty: "%n."
    bool label_hidden = false;  // a level that draws no label
    // The left indent a file gave in points (its list level's for a list paragraph: the text's
    // left edge, and how far left of it the label hangs); drawn while the paragraph stays at the
    // indent level it was read for (`file_indent_level`), a list paragraph in the kind it was read
    // with (`num_kind`).
    float file_indent = 0, file_hanging = 0;
    int32_t file_indent_level = -1;
    // The look the file's own definition of the paragraph's style gives (size in points, 0 none;
    // colour, 0 automatic; bold and italic bits), drawn in place of the editor's look of `style`
    // while the paragraph keeps the style it was read with (`style_id_for`).
    bool file_look = false;
    float file_look_size = 0;
    uint32_t file_look_color = 0;
    uint32_t file_look_bits = 0;
    bool operator==(const ParaFmt&) const = default;
};

struct CharStyle {
    std::string name;
    CharFmt fmt;  // its own style field is ignored
};

// One entry of the tracked-change log: inserted text stands in the paragraph from `offset` on; a
// deletion's text is no longer in it and would come back at `offset`.
struct TrackedChange {
    int32_t paragraph = 0;
    std::string text;
    bool inserted = true;
    int32_t offset = 0;  // byte offset in the paragraph
    std::string author, date;
    bool operator==(const TrackedChange&) const = default;
};

// A footnote or endnote: its paragraph, number, reference mark and text, and whether it is shown at
// the end of the document.
struct Note {
    int32_t anchor_para = 0;
    std::string mark;  // the reference mark as inserted ("¹", "a", "iv")
    std::string text;
    bool endnote = false;
    int32_t number = 0;  // its value of the counter footnotes and endnotes share
};

// ---- records of the insert commands ----

// A review comment on a paragraph; the text of the document is not changed by it.
struct Comment {
    int32_t anchor_para = 0;
    std::string author;
    std::string text;
    bool resolved = false;
    std::string date, initials;  // as a file gave them; empty: none
};

// A bar chart in the flow, drawn as a block below its paragraph.
struct ChartObject {
    int32_t anchor_para = 0;
    std::string title;
    std::vector<float> values;
};

// A bookmark: its name as typed or as a file gave it (names may repeat) and the text it marks,
// from (paragraph, offset) to (end_paragraph, end_offset); a place has its end at its start. The
// places move with the text as it is edited.
struct Bookmark {
    std::string name;
    int32_t paragraph = 0;
    int32_t offset = 0;
    int32_t end_paragraph = 0, end_offset = 0;
    bool operator==(const Bookmark&) const = default;
};

// A section made by "ins.section": its name, heading paragraph and options.
struct Section {
    std::string name;
    int32_t paragraph = 0;
    bool new_page = true;
    bool is_protected = false;  // stored only; nothing enforces it
};

// A snapshot saved by "file.versions".
struct SavedVersion {
    std::string stamp;    // "dd/mm/yyyy hh:mm:ss", local time
    std::string comment;
    std::string path;
};

// One entry of the assistant conversation.
struct ChatMessage {
    bool from_user = false;
    std::string text;
};

struct FindHit {
    int32_t paragraph = 0, offset = 0, length = 0;
    bool operator==(const FindHit&) const = default;
};

// A clickable area of the last paint.
struct HitArea {
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t id = 0;
};

// One laid-out line of the last paint, in window pixels.
struct LineBox {
    int32_t paragraph = 0, start = 0, length = 0;
    float x = 0, top = 0, height = 0, font_px = 0;
    uint32_t text_style = 0;
    int32_t page = 0, column = 0;  // where the line was laid out (page 0 in a continuous view)
    int32_t list_number = 0;       // the number drawn before a numbered paragraph's first line, else 0
    float extra = 0;               // a justified line's added width after each space
    uint32_t draw_bits = 0;        // the style bits its text is drawn with beside each run's own
    bool justified = false;        // spaces stretched, tabs drawn as they are
};

// A rectangle of the last paint (x, y, width, height) and the index of what lies there.
struct ObjectRect {
    float x = 0, y = 0, width = 0, height = 0;
    int32_t index = 0;
    bool contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// One wrapped line: start byte and byte count into the paragraph text.
struct LineSpan {
    int32_t start = 0, length = 0;
    bool operator==(const LineSpan&) const = default;
};

// The exclusion rectangle of an object that text flows around.
struct FloatRect {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// The lines of one paragraph as the last paint wrapped them, under the key of what they depend on.
struct LayoutCacheEntry {
    uint64_t key = 0;
    std::vector<LineSpan> lines;  // empty: always wrapped again
};

struct PageMark {
    float top = 0;
    int32_t index = 0;
    float x = 0, w = 0, h = 0;  // the sheet's left edge and size in window pixels
    int32_t section = 0;        // the section the page begins in (section_of_paragraph)
};

// A page's sheet size in window pixels, as its section sets it.
struct PageSize {
    float w = 0, h = 0;
};

// A picture or drawing anchored to a paragraph, drawn after it.
struct ImageObject {
    int32_t anchor_para = 0;
    uint32_t* pixels = nullptr;  // px_width x px_height ARGB, freed with kstv_ui_image_free
    int32_t px_width = 0, px_height = 0;
    float width_in = 0;          // display width in inches
    uint8_t h_align = 0;         // 0 left, 1 centre, 2 right
    uint8_t wrap = 0;            // 0 in line, 1 behind, 2 in front, 3 square
    int32_t group_id = 0;
    int32_t shape_kind = -1;
    uint8_t fill_on = 1;
    uint32_t fill_color = 0xFF0078D7;
    uint32_t line_color = 0xFF003C6B;
    int32_t line_style = 1, line_width = 3, fill_opacity = 255;
    // The picture's bytes as its file held them (PNG, JPEG ...), written back unchanged; null for
    // a picture made or changed in the editor, which is written as PNG.
    std::shared_ptr<const std::string> source;
};

// A table in the flow, drawn after its anchor paragraph (a plain index that paragraph edits do
// not shift). `cells` always holds rows x cols texts; the other per-cell lists may be shorter, a
// missing entry reading as its default (span 1, no formula).
struct Table {
    int32_t anchor_para = 0;
    // The pictures at the same anchor (in the order of `images`) that come before this table, as a
    // file placed them; the others come after it.
    int32_t pictures_before = 0;
    int32_t rows = 0, cols = 0;
    std::vector<std::string> cells;     // UTF-8, row by row
    std::vector<float> col_widths;      // weights of the columns, normalised when painted
    int32_t style = 0;                  // 0 Plain, 1 Light Grid, 2 Grid, 3 Colorful Grid, 4 List, 5 Dark List,
                                        // 6 Accent Green, 7 Accent Red
    std::vector<float> row_heights;     // minimum heights in points; missing or 0: automatic
    int32_t header_rows = 0;            // leading rows repeated on every further page
    std::vector<int32_t> col_spans;     // per cell: n >= 2 base of a block n wide, 0 covered
    std::vector<int32_t> row_spans;     // per cell: n >= 2 base of a block n high, 0 covered
    std::vector<std::string> formulas;  // per cell; empty: none
    std::vector<uint32_t> cell_fills;   // per cell: background 0xFFRRGGBB; 0 or missing: none
    std::vector<std::string> cell_props;  // per cell: the file's cell as read (w:tc); empty: none
    std::string table_props;              // the file's table properties as read (w:tblPr); empty: none
    int32_t borders = -1;               // -1 as the style draws, 0 none, 1 single lines
    int32_t width_twips = 0;            // the file's table width; 0: the text width

    size_t index(int32_t r, int32_t c) const {
        return static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
    }
    bool operator==(const Table&) const = default;
    std::string& text(int32_t r, int32_t c) { return cells[index(r, c)]; }
    const std::string& text(int32_t r, int32_t c) const { return cells[index(r, c)]; }
    int32_t col_span(int32_t r, int32_t c) const {
        return index(r, c) < col_spans.size() ? col_spans[index(r, c)] : 1;
    }
    int32_t row_span(int32_t r, int32_t c) const {
        return index(r, c) < row_spans.size() ? row_spans[index(r, c)] : 1;
    }
    bool is_covered(int32_t r, int32_t c) const {
        if (col_spans.empty() && row_spans.empty()) return false;
        const size_t i = index(r, c);
        return (i < col_spans.size() && col_spans[i] == 0) || (i < row_spans.size() && row_spans[i] == 0);
    }
    const std::string& formula_at(int32_t r, int32_t c) const {
        static const std::string none;
        return index(r, c) < formulas.size() ? formulas[index(r, c)] : none;
    }
    // The per-cell lists that stay with their cells when rows or columns come and go; called
    // before rows and cols change.
    void insert_row_in_lists(int32_t at) {
        lists_edit([&](auto& list, auto blank) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(index(at, 0)), static_cast<size_t>(cols), blank);
        });
    }
    void erase_row_in_lists(int32_t row) {
        lists_edit([&](auto& list, auto) {
            const auto first = list.begin() + static_cast<std::ptrdiff_t>(index(row, 0));
            list.erase(first, first + cols);
        });
    }
    void insert_column_in_lists(int32_t at) {
        lists_edit([&](auto& list, auto blank) {
            for (int32_t r = rows - 1; r >= 0; --r)
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(index(r, at)), blank);
        });
    }
    void erase_column_in_lists(int32_t col) {
        lists_edit([&](auto& list, auto) {
            for (int32_t r = rows - 1; r >= 0; --r) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index(r, col)));
        });
    }
    // What rows and columns edits, sorts and splits drop.
    void drop_merges_and_formulas() {
        col_spans.clear();
        row_spans.clear();
        formulas.clear();
    }

private:
    // Each list that is not empty, made whole (rows x cols), then edited.
    template <typename Edit>
    void lists_edit(Edit edit) {
        const size_t whole = static_cast<size_t>(rows) * static_cast<size_t>(cols);
        if (!cell_fills.empty()) {
            cell_fills.resize(whole, 0);
            edit(cell_fills, uint32_t{0});
        }
        if (!cell_props.empty()) {
            cell_props.resize(whole);
            edit(cell_props, std::string());
        }
    }
};

// The tables and pictures anchored at one place, in a file's order: each table after the first
// `pictures_before` pictures there. `at_anchor(i)` picks the tables; `table(i)` is called for
// each, and `pictures(first, last)` for each run of the place's pictures, counted in the order
// of the images (the last run up to INT32_MAX).
template <class AtAnchor, class OnTable, class OnPictures>
void anchored_in_file_order(const std::vector<Table>& tables, AtAnchor at_anchor, OnTable table, OnPictures pictures) {
    int32_t placed = 0;
    for (size_t i = 0; i < tables.size(); ++i) {
        if (!at_anchor(i)) continue;
        if (tables[i].pictures_before > placed) {
            pictures(placed, tables[i].pictures_before);
            placed = tables[i].pictures_before;
        }
        table(i);
    }
    pictures(placed, INT32_MAX);
}

// The rectangle of one painted cell (the whole block of a merged cell) in paint canvas
// coordinates, with its table and top-left row and column.
struct TableCellBox {
    float x = 0, y = 0, w = 0, h = 0;
    int32_t table = 0, row = 0, col = 0;
};

// The page furniture and properties a document carries to its .docx.
struct DocumentSetup {
    bool header_footer = false;
    bool page_number_field = false;
    int32_t page_number_position = 2;   // 0 bottom left .. 2 bottom right, 3 top left .. 5 top right, -1 none
    std::string header_text, footer_text;
    // title, author, subject, keywords, category, content status, created, modified
    std::string properties[8];
    int32_t docx_style_pack = 0;        // 0 none, 1 Times New Roman 12 pt double-spaced
    // The stories the header and footer texts came from (indexes of the editor's stories; -1: none).
    int32_t header_story = -1, footer_story = -1;
};

// A header or footer of the document's file: its text, paragraphs split by line feeds and fields
// marked as the document tree marks them, and the part as read while that may be written back.
struct Story {
    bool header = true;
    std::string text;
    std::string xml;
};

// The page settings of a section: its page in twentieths of a point, how it starts, its columns
// and its headers and footers (stories for the default, first and even pages; -1 the section
// before's). Every section but the last ends at a paragraph.
// A section's page border as its file gave it: the sides drawn and the line of the first of them,
// and the file's element, written back while the border stays as it was read.
struct PageBorder {
    int32_t sides = 0;  // KSTV_BORDER_SIDE_* bits; 0 none
    int32_t line = 0, width_eighths = 0;
    uint32_t color = 0;  // 0 automatic
    int32_t space = 0, from_edge = 0, uniform = 0;
    std::string xml;
    bool operator==(const PageBorder&) const = default;
};

struct PageSection {
    int32_t paragraph = -1;  // the section's last paragraph; -1 for the last section
    int32_t page_width = 12240, page_height = 15840;
    bool landscape = false;
    bool has_margins = true;
    int32_t margins[7] = {1440, 1440, 1440, 1440, 720, 720, 0};  // top, right, bottom, left, header, footer, gutter
    int32_t break_kind = 0;  // 0 next page, 1 continuous, 2 even page, 3 odd page, 4 next column
    bool title_page = false;
    int32_t columns = 1;
    int32_t headers[3] = {-1, -1, -1}, footers[3] = {-1, -1, -1};
    PageBorder border;
    bool operator==(const PageSection&) const = default;
};

// What a file held that the document could not keep, by kind (the document tree's
// KSTV_UNKEPT_* numbering); a save names them.
struct Unkept {
    int32_t counts[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    bool any() const {
        for (const int32_t count : counts)
            if (count > 0) return true;
        return false;
    }
};

// One run of uniform attributes of a print paragraph: what every fixed rendition (PDF, HTML,
// EPUB, mail merge) reads of the document.
struct PrintRun {
    std::string text;  // UTF-8
    uint8_t bold = 0, italic = 0, underline = 0, strike = 0;
    uint32_t color = 0;      // 0xAARRGGBB; 0 takes the paragraph's colour
    uint32_t highlight = 0;  // 0 none, else the low 24 bits fill a box behind the run
};

// One paragraph flattened for output, its multipliers (headings, indents, markers) left to the
// renderer.
struct PrintPara {
    std::vector<PrintRun> runs;  // empty for an empty paragraph
    float size = 12;             // points
    int32_t style = 0;           // the ParaFmt style: 1-3 Heading 1-3, ...
    int32_t align = 0;           // 0 left, 1 centre, 2 right, 3 justify
    int32_t list = 0;            // 0 none, 1 bulleted, 2 numbered
    int32_t level = 0;           // indent level
    std::string label;           // the list label the page view draws ("3.", "b)", "•"); empty: none
    int32_t number = 0;          // the number of a numbered label; 0 for a bullet or no label
    int32_t number_format = 0;   // how that number is written (format_list_number kinds)
    int32_t list_id = 0;         // the file's list it belongs to; 0 the editor's own
    uint8_t page_break_before = 0;
};

// The PDF page in points.
struct PdfPageSetup {
    float width = 612, height = 792;
    float margin_x = 72, margin_y = 54;  // left and right, top and bottom
};

// The PDF's document information.
struct PdfDocInfo {
    std::string title, producer;
};

}  // namespace kestova::writer::records

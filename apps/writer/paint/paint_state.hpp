// The state one paint shares between its layers: the two scales, the window areas, the page
// geometry, the running position of the layout (page, column, y) and the lists the paragraphs
// fill on the way (pages begun, floats, images to draw in front of the text). It lives on the
// stack of TextEditor::paint and nothing of it is kept.
#pragma once

#include <utility>
#include <vector>

#include "note_area.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

struct TextEditor::PaintState {
    TextEditor& editor;
    kstv_canvas* canvas = nullptr;

    float s = 1, zs = 1, pt_px = 1;    // UI scale, s x zoom, one point in pixels
    float x = 0, y0 = 0, width = 0, height = 0;  // the client area the paint got
    float default_font_px = 16;
    float status_h = 0, panel_w = 0;
    float doc_left = 0, doc_top = 0, doc_w = 0, doc_h = 0;
    bool continuous = false;
    float page_x = 0, page_w = 0, page_h = 0;
    float side_margin = 0, top_margin = 0;
    float text_left = 0, text_w = 0;
    float page_gap = 0;
    float page_top = 0;  // top of the current page in window pixels
    float y = 0;         // top of the next line
    int32_t page_index = 0;
    int32_t section = 0;  // of the paragraph being laid out
    int32_t columns = 1, column = 0;
    float column_w = 0, column_gap = 0;
    uint32_t page_color = 0xffffffff;
    uint32_t accent = 0xff0e5aa8;
    std::vector<PageMark> pages;
    std::vector<FloatRect> floats;
    struct Deferred {
        int32_t index = 0;
        float x = 0, y = 0, w = 0, h = 0, page_top = 0;
    };
    std::vector<Deferred> deferred_images;
    int64_t line_number = 1;  // a start near the int32 limit keeps counting
    float lowest_float = 0;
    int32_t caret_para = 0, caret_offset = 0;
    bool sel = false;
    int32_t sel_start_para = 0, sel_start_offset = 0, sel_end_para = 0, sel_end_offset = 0;
    std::vector<uint8_t> change_marks;  // per paragraph: a tracked change is marked there
    std::vector<std::pair<int32_t, int32_t>> changes_by_para;  // (paragraph, change index), sorted
    // The document area's grey not yet painted: whole pixels of the page column, from row
    // grey_top down to grey_bottom (see paint_document_area).
    bool grey_pending = false;
    int32_t grey_left = 0, grey_right = 0, grey_top = 0, grey_bottom = 0;
    // Footnotes in reference order, the next one the layout has not reached, and the note lines
    // the current page's current column holds so far (print layout only).
    std::vector<paint::NoteRef> note_refs;
    size_t next_note_ref = 0;
    int32_t note_lines = 0;
    float note_size = 0, note_ascent = 0;  // the notes' font size and ascent
    // How far the current page's header pushes its body down and its footer ends the body
    // higher, beyond the margins; the font of that furniture (asked once).
    float head_extra = 0, foot_extra = 0;
    float furniture_size = 0, furniture_ascent = 0, furniture_descent = 0;

    explicit PaintState(TextEditor& e) : editor(e) {}

    // The left edge of the current text column.
    float col_left() const { return column_left(text_left, column, column_w, column_gap); }

    // Whether a band from top to top + h is to be drawn: it meets the visible document area and,
    // in print layout, the band of the page it was laid out on.
    bool visible(float top, float h, float band_top) const {
        if (!(top < doc_top + doc_h && doc_top < top + h)) return false;
        return continuous || (band_top < top + h && top < band_top + page_h);
    }
    bool visible(float top, float h) const { return visible(top, h, page_top); }

    // The width of each of `columns` text columns across text_w with `gap` between them.
    static float column_width(float text_w, int32_t columns, float gap) {
        return (text_w - static_cast<float>(columns - 1) * gap) / static_cast<float>(columns);
    }

    // A text of width w placed in the span (left, span): 1 centred, 2 right, else left.
    static float align_x(float left, float span, float w, int32_t kind);

    // The sheet size of the pages to come (window pixels), centred in the document area with the
    // same margins and columns.
    void set_page_shape(float w, float h);
    // The text area of a page the paint recorded: its left edge and width.
    float text_left_of(const PageMark& page) const { return page.x + side_margin; }
    float text_w_of(const PageMark& page) const { return page.w - 2 * side_margin; }

    // Step 4, the document area's grey, painted once where sheets cover it: its edges and the
    // strips beside the page column at once, the column as the paint goes down (a sheet begun on
    // screen covers its part of it, the rest is painted above whatever is drawn there).
    void paint_document_area();
    // A sheet of (opaque) paper about to be filled over [left, right) x [top, bottom): the grey
    // above it is painted, and what it covers is not.
    void cover_with_sheet(float left, float top, float right, float bottom, uint32_t color);
    // Something is about to be drawn down to `bottom`: the grey above that is painted first.
    void grey_before(float bottom);
    void grey_before_anything() { paint_grey_rows(grey_bottom); }
    void paint_grey_rows(int32_t to);  // the column's grey from grey_top down to row `to`

    // The footnotes of the document with their references found, none in a continuous view.
    void find_note_refs();
    // Where the body's text begins on the current page.
    float body_top() const { return page_top + top_margin + head_extra; }
    // The header and footer of the current page, a section's first when `first_of_section`:
    // head_extra and foot_extra.
    void place_stories(bool first_of_section);
    // Where the body's text ends on the current page with `more` note lines besides its own.
    float body_bottom(int32_t more = 0) const;
    // The notes whose references a line of paragraph n ending at line_end holds (the last line:
    // all left in n), wrapped at the text width; their line count. Taken by take_notes.
    int32_t due_note_lines(int32_t n, int32_t line_end, bool last);
    void take_notes(int32_t n, int32_t line_end, bool last);  // onto the current page

    void begin_page(float top);       // shadow, sheet, watermark, border; the page's mark
    void draw_watermark(float top);
    void draw_page_border(float top);
    void next_page();                 // print layout only
    void next_column();               // the next column, or the next page after the last
};

}  // namespace kestova::writer

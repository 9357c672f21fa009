// What a table cell kept as its file held it (its w:tc) says about its look: the runs of its
// paragraphs (bold, italic, underline, colour; from each run, else its character style) over the
// cell's text, and the borders of its own sides.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "style_looks.hpp"

namespace kestova::writer::tables {

struct CellRun {
    size_t start = 0, end = 0;  // bytes of the cell's text
    int32_t style = 0;          // KSTV_TEXT_* bits
    uint32_t color = 0;         // 0: the cell's text colour
};

struct CellSide {
    bool drawn = false;
    bool twice = false;       // a double line
    uint32_t color = 0;       // ARGB; automatic is black
    float points = 0;         // the line's width
};

struct CellLook {
    std::string text;            // the paragraphs' texts as the cell holds them, a line feed apart
    std::vector<CellRun> runs;   // in order, only those with a look of their own
    std::array<CellSide, 4> sides{};  // top, left, bottom, right
};

// What a kept table's properties (its w:tblPr) and its table style draw: the lines between its
// cells (its own w:tblBorders, else its table style's along the basedOn chain; the first drawn
// side of insideH, insideV, top, left, bottom, right; not drawn when neither gives one); the
// looks of the style's first and last rows and columns that its w:tblLook turns on; the style's
// shading and text colour of every cell, and, unless the look turns horizontal bands off, the
// fills of the odd and even bands of rows below the first row it draws.
// The look one conditional part of a table style gives its cells, while the table's w:tblLook
// turns the part on.
struct TablePart {
    bool on = false;
    bool bold = false;
    uint32_t color = 0, fill = 0;  // 0 none
};

struct TableLook {
    CellSide line;
    TablePart first_row;  // firstRow: the header row, whose look the columns' parts do not change
    uint32_t whole_fill = 0, whole_color = 0;  // every cell's shading and text colour
    uint32_t band_fills[2] = {0, 0};  // band1Horz, band2Horz
    int32_t band_rows = 1;            // rows in one band
    // The last row, first column and last column (lastRow, firstCol, lastCol); a row's part wins
    // over a column's, a column's over the bands.
    TablePart last_row, first_col, last_col;
    // The fill the style gives row r (0 none).
    uint32_t row_fill(int32_t r) const;
    // What the style gives cell (r, c) of a table of `rows` x `cols`: fill and text colour (0 none)
    // and whether it is bold.
    struct CellStyleLook {
        uint32_t fill = 0, color = 0;
        bool bold = false;
    };
    CellStyleLook cell(int32_t r, int32_t c, int32_t rows, int32_t cols) const;
};
TableLook table_look_of(const std::string& tbl_pr_xml, const std::string& styles_xml);

// The runs of `look` over `text`, the cell's text as it is now: bytes it shares with the text
// as read at its start and its end keep their runs' looks, new bytes between take the look of the
// byte before them (the first byte's when none is), as a save writes them.
std::vector<CellRun> runs_over(const CellLook& look, std::string_view text);

// The look of a kept cell; nothing for an empty or broken one. Character styles are looked up
// in `styles`.
CellLook cell_look_of(const std::string& tc_xml, const docx_structure::StyleLooks& styles);

// cell_look_of through a cache of the cells read (per thread, by the cell's text), so a paint
// reads each kept cell once: start_cell_looks, then cached_cell_look for each cell, whose looks
// stay valid until the next start. A start with other styles, or a cache grown large, forgets
// the looks.
void start_cell_looks(const std::string& styles_xml);
const CellLook& cached_cell_look(const std::string& tc_xml, const std::string& styles_xml);

}  // namespace kestova::writer::tables

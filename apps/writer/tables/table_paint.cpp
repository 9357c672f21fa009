// Painting one table in the page flow: column edges from the normalised widths, rows grown to
// their wrapped text, rows moved whole to the next page, header rows repeated at the top of each
// new page, then fills, the current cell's wash, text and caret per cell, and the grid.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "cell_looks.hpp"
#include "table_formula.hpp"
#include "table_styles.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Lays out and draws one table in a single pass down the page flow. Column edges come first
// because wrapping needs them, wrapped lines then give the row heights, and the heights decide
// where rows start and which pages repeat the header. Only when all row tops are known are fills,
// text and caret painted, followed by the grid, the cells' own borders and the repeated header
// rows. TableGeometry carries the results from step to step, while cell_boxes receives the
// rectangle of each uncovered cell and *y ends below the table.
constexpr uint32_t kCurrentCellWash = 0x223d8dff;
constexpr uint32_t kCaretColor = 0xff000000;
constexpr uint32_t kFaintGrid = 0xffdde3ea;

// What one paint of a table derives from its record and the scale.
struct TableGeometry {
    // Lengths are in canvas units with the scale already applied.
    float font = 0, pad = 0, ascent = 0, descent = 0, line_h = 0;
    std::vector<float> edges;    // cols + 1
    std::vector<float> heights;  // per row
    std::vector<float> tops;     // per row
    std::vector<std::string> display;                     // per cell
    std::vector<std::vector<TextEditor::LineSpan>> lines;  // per cell, empty for covered cells
};

// Turns column widths into cols + 1 x positions. Missing widths count as 0, and widths that sum to
// nothing give equal columns. For widths 1 and 3, x 10 and width 200, the weights are 0.25 and
// 0.75 and the edges 10, 60 and 210.
std::vector<float> column_edges(const TextEditor::Table& t, float x, float width) {
    std::vector<float> weights(static_cast<size_t>(t.cols), 0.0f);
    float sum = 0;
    for (size_t j = 0; j < weights.size() && j < t.col_widths.size(); ++j) {
        weights[j] = t.col_widths[j];
        sum += weights[j];
    }
    for (float& w : weights) w = sum > 0 ? w / sum : 1.0f / static_cast<float>(t.cols);
    std::vector<float> edges(static_cast<size_t>(t.cols) + 1, x);
    for (size_t j = 0; j < weights.size(); ++j) edges[j + 1] = edges[j] + width * weights[j];
    // Set outright so that rounding in the running sum cannot move the right border.
    edges.back() = x + width;
    return edges;
}

// The end is exclusive. A span of 0, as covered cells have, counts as 1, and a span reaching past
// the table stops at its last column.
int32_t span_end_col(const TextEditor::Table& t, int32_t r, int32_t c) {
    return std::min(c + std::max(t.col_span(r, c), 1), t.cols);
}
int32_t span_end_row(const TextEditor::Table& t, int32_t r, int32_t c) {
    return std::min(r + std::max(t.row_span(r, c), 1), t.rows);
}

}  // namespace

// On entry *y is where the flow stands. advance starts a new page and is expected to move *y, and
// *page_top is read afresh for each row, so both must be up to date when it returns. Without
// paged, advance or page_top the rows simply run on downwards. cell_boxes is only appended to
// here.
void TextEditor::paint_table(kstv_canvas* canvas, int32_t index, float x, float width, float* page_top,
                             float page_height, float margin, bool paged, const std::function<void()>& advance,
                             float* y, float scale) {
    if (index < 0 || index >= static_cast<int32_t>(tables.size()) || y == nullptr) return;
    const Table& t = tables[static_cast<size_t>(index)];
    // Everything below indexes cells by row and column, so a table whose cell count does not match
    // its dimensions is not painted.
    if (t.rows <= 0 || t.cols <= 0 || t.cells.size() != static_cast<size_t>(t.rows) * static_cast<size_t>(t.cols))
        return;
    const float s = scale > 0 ? scale : 1;
    TableGeometry g;
    // 11 points at 96 units to the inch: about 14.67 at scale 1.
    g.font = 11.0f * 96 / 72 * s;
    g.pad = 5 * s;
    // Estimates that give both fields a value before the font metrics call receives their
    // addresses.
    g.ascent = 0.8f * g.font;
    g.descent = 0.25f * g.font;
    kstv_canvas_font_metrics(canvas, g.font, &g.ascent, &g.descent);
    g.line_h = (g.ascent + g.descent) * 1.25f;
    const float min_row = 22 * s, gap = 6 * s;
    // A file's table keeps its width while the text is wider.
    if (t.width_twips > 0) width = std::min(width, static_cast<float>(t.width_twips) / 15 * s);

    g.edges = column_edges(t, x, width);
    const tables::TableStyle& style = tables::table_style_of(t.style);
    // A table its file drew without lines shows faint ones to edit by.
    // A file's table draws the lines its properties or its table style give.
    const tables::TableLook file_look =
        t.style == 0 ? tables::table_look_of(t.table_props, kept_styles) : tables::TableLook{};
    const tables::CellSide file_line = t.borders != 0 ? file_look.line : tables::CellSide{};
    // The first match wins: the faint lines for a table without borders, then the file's line
    // colour, then the style's border, then the default grey.
    const uint32_t grid = t.borders == 0          ? kFaintGrid
                          : file_line.drawn       ? file_line.color
                          : style.border != 0     ? style.border
                                                  : tables::kDefaultGrid;
    // Points become canvas units, with 1 as the least width: a line of 0.5 points at scale 1 gives
    // 0.67 and is drawn 1 wide.
    const float grid_w = std::max(file_line.drawn ? file_line.points * 96 / 72 * s : s, 1.0f);

    // The looks of the cells kept as their file held them: runs drawn while the cell's text is
    // still theirs, and borders of their own.
    static const tables::CellLook kNoLook;
    // The list is as long as cell_props, which may be shorter than cells, so readers check the
    // index first. Entries without properties share kNoLook and are never null. The pointers are
    // used until the cells' borders are drawn, so the looks they point to must last that long.
    std::vector<const tables::CellLook*> looks(t.cell_props.size(), &kNoLook);
    tables::start_cell_looks(kept_styles);
    for (size_t i = 0; i < looks.size(); ++i)
        if (!t.cell_props[i].empty()) looks[i] = &tables::cached_cell_look(t.cell_props[i], kept_styles);

    // Row heights from the wrapped display texts; one evaluator serves every formula of the paint.
    tables::FormulaEvaluator formulas(t);
    const size_t cell_count = t.cells.size();
    g.display.resize(cell_count);
    g.lines.resize(cell_count);
    g.heights.assign(static_cast<size_t>(t.rows), min_row);
    for (int32_t r = 0; r < t.rows; ++r) {
        float& hr = g.heights[static_cast<size_t>(r)];
        // Stored row heights are in points and act as a minimum: 30 points give 40 at scale 1, and
        // longer text can still grow the row.
        if (static_cast<size_t>(r) < t.row_heights.size())
            hr = std::max(t.row_heights[static_cast<size_t>(r)] * 96 / 72 * s, min_row);
        for (int32_t c = 0; c < t.cols; ++c) {
            // Covered cells keep an empty display text and no lines; their area belongs to the
            // base cell of the merge.
            if (t.is_covered(r, c)) continue;
            const size_t i = t.index(r, c);
            // The wrapping width spans all columns of a merged cell, less the padding on both
            // sides. The floor of 1 keeps it positive in columns narrower than the padding.
            const float inner = std::max(1.0f, g.edges[static_cast<size_t>(span_end_col(t, r, c))] -
                                                   g.edges[static_cast<size_t>(c)] - 2 * g.pad);
            const std::string& formula = t.formula_at(r, c);
            g.display[i] = formula.empty() ? t.cells[i] : formulas.evaluate(formula);
            g.lines[i] = wrap_text(canvas, g.display[i], inner, g.font, 0, false);  // a line feed parts a cell's paragraphs
            // A cell spanning several rows does not grow any of them, since its text has the whole
            // block to fill. Lines that still do not fit are left out when the cell is painted.
            if (t.row_span(r, c) <= 1) {
                // An empty cell counts as one line. Three lines of height 20 with a padding of 5
                // need 3 * 20 + 2 * 5 = 70.
                const auto n = static_cast<float>(std::max<size_t>(1, g.lines[i].size()));
                hr = std::max(hr, n * g.line_h + 2 * g.pad);
            }
        }
    }

    // Header rows repeat only when they are not the whole table and fit an empty page.
    int32_t h = std::clamp(t.header_rows, 0, t.rows);
    float header_h = 0;
    for (int32_t r = 0; r < h; ++r) header_h += g.heights[static_cast<size_t>(r)];
    if (h == t.rows || header_h >= page_height - 2 * margin) {
        h = 0;
        header_h = 0;
    }

    // Rows never split: one that would cross the bottom margin moves to the next page when it
    // fits there.
    std::vector<float> repeats;
    g.tops.resize(static_cast<size_t>(t.rows));
    float top = *y + gap;
    for (int32_t r = 0; r < t.rows; ++r) {
        const float hr = g.heights[static_cast<size_t>(r)];
        // A row already at the top of the page stays, as does one too tall for any page; moving
        // either would gain nothing. With page top 0, page height 1000 and margin 50, a row of
        // height 80 at 900 would end at 980, past 950, and moves.
        if (paged && advance && page_top != nullptr && top > *page_top + margin &&
            top + hr > *page_top + page_height - margin && page_height - 2 * margin > hr) {
            advance();
            top = *y;
            // Only body rows get a header copy above them; a header row that moves is itself the
            // header of the new page. The position is stored and the copy painted later, while the
            // row starts header_h lower.
            if (h > 0 && r >= h) {
                repeats.push_back(top);
                top += header_h;
            }
        }
        g.tops[static_cast<size_t>(r)] = top;
        top += hr;
    }

    // Adds up heights instead of subtracting tops, because the tops of two rows can lie on
    // different pages and a repeated header row is not painted at its stored top.
    const auto block_height = [&](int32_t r, int32_t r_end) {
        float sum = 0;
        for (int32_t k = r; k < r_end; ++k) sum += g.heights[static_cast<size_t>(k)];
        return sum;
    };
    // first_pass is true for a row at its own place and false for a header copy. Copies add no
    // cell_boxes and show neither wash nor caret, so the current cell appears once and clicks map
    // to the original row.
    const auto paint_row = [&](int32_t r, float row_y, bool first_pass) {
        for (int32_t c = 0; c < t.cols; ++c) {
            if (t.is_covered(r, c)) continue;
            const size_t i = t.index(r, c);
            const float left = g.edges[static_cast<size_t>(c)];
            const float w = g.edges[static_cast<size_t>(span_end_col(t, r, c))] - left;
            const float bh = block_height(r, span_end_row(t, r, c));
            if (first_pass) cell_boxes.push_back({left, row_y, w, bh, index, r, c});
            const uint32_t own = t.index(r, c) < t.cell_fills.size() ? t.cell_fills[t.index(r, c)] : 0;
            const tables::TableLook::CellStyleLook part = file_look.cell(r, c, t.rows, t.cols);
            // Style 0 takes its fill from the file's table style. The other styles colour row 0 as
            // header and rows 2, 4, 6 as bands, leaving odd rows bare. A fill of the cell's own
            // replaces either.
            const uint32_t styled = t.style == 0 ? part.fill
                                    : r == 0     ? style.header_fill
                                    : r % 2 == 0 ? style.band_fill
                                                 : 0;
            const uint32_t fill = own != 0 ? own : styled;
            if (fill != 0) kstv_canvas_fill_rect(canvas, left, row_y, w, bh, fill);
            const bool current = first_pass && current_table == index && current_row == r && current_col == c;
            // Painted after the fill and before the text, so the wash tints the cell's colour
            // without covering its letters.
            if (current) kstv_canvas_fill_rect(canvas, left, row_y, w, bh, kCurrentCellWash);
            // A file's table: the colour and bold its table style's parts give the cell; ours: the
            // header's text colour.
            const uint32_t styled_text = t.style == 0 ? part.color : r == 0 ? style.header_text : 0;
            const uint32_t color = styled_text != 0 ? styled_text : tables::kCellText;
            const int32_t row_bits = t.style == 0 && part.bold ? KSTV_TEXT_BOLD : 0;
            const std::string& text = g.display[i];
            const std::vector<LineSpan>& lines = g.lines[i];
            std::vector<tables::CellRun> runs;
            // A formula cell displays its result and not its stored text, so the file's runs are
            // not applied to it.
            if (i < looks.size() && t.formula_at(r, c).empty()) runs = tables::runs_over(*looks[i], text);
            for (size_t k = 0; k < lines.size(); ++k) {
                const float baseline = row_y + g.pad + g.ascent + static_cast<float>(k) * g.line_h;
                // An empty line draws nothing but keeps its height, as the baseline is worked out
                // from the line number.
                if (lines[k].length <= 0) continue;
                // Drops lines that would start at or below the bottom of the cell's block.
                if (baseline - g.ascent >= row_y + bh) continue;
                if (runs.empty()) {
                    kstv_canvas_draw_text_styled(canvas, text.data() + lines[k].start, lines[k].length, left + g.pad,
                                                 baseline, g.font, color, row_bits);
                    continue;
                }
                // Piece by piece where the runs' looks change.
                const auto from = static_cast<size_t>(lines[k].start), to = from + static_cast<size_t>(lines[k].length);
                float at = left + g.pad;
                // Cuts the line wherever a run starts or ends. For a line of bytes 0 to 10 and one
                // run from 3 to 6, the pieces are 0-3 plain, 3-6 in the run's look and 6-10 plain.
                // The search takes the first run ending after p, so runs must be in text order;
                // end is then greater than p and the loop moves on.
                for (size_t p = from; p < to;) {
                    const auto run = std::find_if(runs.begin(), runs.end(), [&](const tables::CellRun& x) { return x.end > p; });
                    const bool inside = run != runs.end() && run->start <= p;
                    const size_t end = std::min(to, run == runs.end() ? to : inside ? run->end : run->start);
                    const int32_t bits = (inside ? run->style : 0) | row_bits;
                    const uint32_t ink = inside && run->color != 0 ? run->color : color;
                    const auto n = static_cast<int32_t>(end - p);
                    kstv_canvas_draw_text_styled(canvas, text.data() + p, n, at, baseline, g.font, ink, bits);
                    // Measured with the same style bits as it was drawn, since bold text is wider
                    // and the next piece starts where this one ends.
                    at += kstv_canvas_measure_text_styled(canvas, text.data() + p, n, g.font, bits);
                    p = end;
                }
            }
            if (!current) continue;
            // The caret belongs to the first line whose end reaches it, or to the last line if
            // none does. With lines covering 0-5 and 5-9, a caret at 5 stands at the end of the
            // first line.
            size_t line = lines.empty() ? 0 : lines.size() - 1;
            for (size_t k = 0; k < lines.size(); ++k)
                if (lines[k].start + lines[k].length >= cell_caret) {
                    line = k;
                    break;
                }
            const int32_t start = lines.empty() ? 0 : lines[line].start;
            const int32_t length = lines.empty() ? 0 : lines[line].length;
            // Kept inside the line, so a caret before its start or past its end still gives a
            // valid length to measure.
            const int32_t offset = std::clamp(cell_caret - start, 0, length);
            const float cx = left + g.pad + measure_text_styled(canvas, text.data() + start, offset, g.font, 0);
            kstv_canvas_fill_rect(canvas, cx, row_y + g.pad + static_cast<float>(line) * g.line_h,
                                  std::max(1.0f, 1.5f * s), g.ascent + g.descent, kCaretColor);
        }
    };
    // Draws lines through the full width and at every column edge, which suits only tables without
    // merges: in a merged block they would cut through the joined cell.
    const auto grid_row = [&](int32_t r, float row_y) {
        const float bottom = row_y + g.heights[static_cast<size_t>(r)];
        kstv_canvas_draw_line(canvas, g.edges.front(), row_y, g.edges.back(), row_y, grid, grid_w, 1);
        kstv_canvas_draw_line(canvas, g.edges.front(), bottom, g.edges.back(), bottom, grid, grid_w, 1);
        for (const float e : g.edges) kstv_canvas_draw_line(canvas, e, row_y, e, bottom, grid, grid_w, 1);
    };

    for (int32_t r = 0; r < t.rows; ++r) paint_row(r, g.tops[static_cast<size_t>(r)], true);

    // The presence of the span lists decides, not their values. A table whose merges were split
    // cell by cell keeps lists of ones and is still outlined per cell.
    const bool merged = !t.col_spans.empty() || !t.row_spans.empty();
    if (!merged) {
        for (int32_t r = 0; r < t.rows; ++r) grid_row(r, g.tops[static_cast<size_t>(r)]);
    } else {
        for (int32_t r = 0; r < t.rows; ++r)
            for (int32_t c = 0; c < t.cols; ++c) {
                if (t.is_covered(r, c)) continue;
                const int32_t last_row = span_end_row(t, r, c) - 1;
                const float x0 = g.edges[static_cast<size_t>(c)];
                const float x1 = g.edges[static_cast<size_t>(span_end_col(t, r, c))];
                const float y0 = g.tops[static_cast<size_t>(r)];
                // The bottom edge comes from the last spanned row's own top, so it lies where that
                // row was really placed.
                const float y1 = g.tops[static_cast<size_t>(last_row)] + g.heights[static_cast<size_t>(last_row)];
                kstv_canvas_draw_line(canvas, x0, y0, x1, y0, grid, grid_w, 1);
                kstv_canvas_draw_line(canvas, x0, y1, x1, y1, grid, grid_w, 1);
                kstv_canvas_draw_line(canvas, x0, y0, x0, y1, grid, grid_w, 1);
                kstv_canvas_draw_line(canvas, x1, y0, x1, y1, grid, grid_w, 1);
            }
    }

    // Borders a cell gives itself, over the grid: a double line as two.
    for (int32_t r = 0; r < t.rows; ++r)
        for (int32_t c = 0; c < t.cols; ++c) {
            const size_t i = t.index(r, c);
            if (i >= looks.size() || t.is_covered(r, c)) continue;
            const int32_t last_row = span_end_row(t, r, c) - 1;
            const float x0 = g.edges[static_cast<size_t>(c)], x1 = g.edges[static_cast<size_t>(span_end_col(t, r, c))];
            const float y0 = g.tops[static_cast<size_t>(r)];
            const float y1 = g.tops[static_cast<size_t>(last_row)] + g.heights[static_cast<size_t>(last_row)];
            // The order is top, left, bottom, right, and it must match the order of
            // CellLook::sides.
            const float ends[4][4] = {{x0, y0, x1, y0}, {x0, y0, x0, y1}, {x0, y1, x1, y1}, {x1, y0, x1, y1}};
            for (size_t k = 0; k < 4; ++k) {
                const tables::CellSide& side = looks[i]->sides[k];
                if (!side.drawn) continue;
                const float w = std::max(side.points * 96 / 72 * s, 1.0f);
                const bool across = k == 0 || k == 2;  // a horizontal side
                // A double line is drawn one line width to either side of the edge, a single one
                // on it. At 1 point and scale 1 the width is 1.33, giving shifts of -1.33 and
                // 1.33.
                const float shifts[2] = {side.twice ? -w : 0.0f, w};
                for (int line = 0; line < (side.twice ? 2 : 1); ++line) {
                    const float shift = shifts[line];
                    const float dx = across ? 0 : shift, dy = across ? shift : 0;
                    kstv_canvas_draw_line(canvas, ends[k][0] + dx, ends[k][1] + dy, ends[k][2] + dx, ends[k][3] + dy,
                                          side.color, w, 1);
                }
            }
        }

    for (const float at : repeats) {
        float row_y = at;
        for (int32_t r = 0; r < h; ++r) {
            paint_row(r, row_y, false);
            if (!merged) grid_row(r, row_y);
            row_y += g.heights[static_cast<size_t>(r)];
        }
    }

    *y = g.tops.back() + g.heights.back() + gap;
}

}  // namespace kestova::writer

// Comment markers in the right margin beside the first line of their paragraph (markers of one
// paragraph stacked below each other) and the balloon of the current comment.
#include <algorithm>
#include <limits>

#include "docx_structure.hpp"
#include "paint_helpers.hpp"
#include "paint_state.hpp"

namespace kestova::writer {

namespace {

// Draws one small marker per comment whose paragraph has a line in line_boxes, records its
// rectangle with the comment's index in comment_rects, then draws the balloon of current_comment
// over the page. Both take their height from paint::line_y, so the text has to be laid out first.
// Page geometry and zoom come from PaintState, and the same four-line border goes round markers
// and balloon.
void outline(kstv_canvas* canvas, float x, float y, float w, float h, uint32_t color, float width) {
    kstv_canvas_draw_line(canvas, x, y, x + w, y, color, width, 1);
    kstv_canvas_draw_line(canvas, x, y + h, x + w, y + h, color, width, 1);
    kstv_canvas_draw_line(canvas, x, y, x, y + h, color, width, 1);
    kstv_canvas_draw_line(canvas, x + w, y, x + w, y + h, color, width, 1);
}

}  // namespace

void TextEditor::paint_comments(PaintState& ps) {
    if (comments.empty()) return;
    kstv_canvas* canvas = ps.canvas;
    const float zs = ps.zs, s = ps.s;
    const float size = 10 * ps.pt_px;
    float ascent = 0.8f * size, descent = 0.25f * size;
    kstv_canvas_font_metrics(canvas, size, &ascent, &descent);
    const float lh = 1.3f * (ascent + descent);
    const float mx = ps.page_x + ps.page_w - ps.side_margin + 4 * zs;
    const float mw = 16 * zs, mh = 11 * zs;
    const float line_w = std::max(s, 1.0f);
    int32_t previous_para = -1, k = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(comments.size()); ++i) {
        const Comment& c = comments[static_cast<size_t>(i)];
        float top = 0;
        // A paragraph without a line is skipped before k and previous_para change, so it does not
        // disturb the stacking.
        if (!paint::line_y(line_boxes, c.anchor_para, &top)) continue;
        // Stacking counts neighbours: anchors 4, 4, 7 give k = 0, 1, 0. It relies on comments of
        // one paragraph standing together in the list.
        k = c.anchor_para == previous_para ? k + 1 : 0;
        previous_para = c.anchor_para;
        const float y = top + static_cast<float>(k) * (3 * zs + 11 * zs);
        if (ps.doc_top < y + mh && y < ps.doc_top + ps.doc_h) {
            // Resolved is tested first, so a resolved comment stays grey even while it is the
            // current one.
            const uint32_t fill = c.resolved ? 0xffc9c9c9 : i == current_comment ? 0xfff2b705 : 0xffffde7a;
            kstv_canvas_fill_rect(canvas, mx, y, mw, mh, fill);
            outline(canvas, mx, y, mw, mh, 0xffb98a00, line_w);
            kstv_canvas_draw_line(canvas, mx, y + mh, mx - 4 * zs, y + mh + 4 * zs, 0xffb98a00, line_w, 1);
        }
        // Recorded even when the marker is scrolled out of view and was not drawn.
        comment_rects.push_back({mx, y, mw, mh, i});
    }

    if (current_comment < 0 || current_comment >= static_cast<int32_t>(comments.size())) return;
    const Comment& c = comments[static_cast<size_t>(current_comment)];
    float first_top = 0;
    if (!paint::line_y(line_boxes, c.anchor_para, &first_top)) return;
    const float bw = 230 * s;
    float bx = mx + mw + 8 * zs;
    // Near the right edge the balloon moves left, but never past the left margin: with s = 1, ps.x
    // = 0 and doc_w = 200, the shifted 200 - 8 - 230 = -38 becomes 8.
    if (bx + bw > ps.x + ps.doc_w - 8 * s) bx = std::max(ps.x + ps.doc_w - 8 * s - bw, ps.x + 8 * s);
    const std::vector<std::string> lines =
        paint::balloon_lines(canvas, docx_structure::breaks_as_lines(c.text), bw - 16 * zs, size);
    // The extra line is the header; 16 * zs is the padding of 8 * zs above and below.
    const float height = static_cast<float>(lines.size() + 1) * lh + 16 * zs;
    float by = first_top;
    // A balloon taller than the document area starts at doc_top and runs over the bottom.
    if (by + height > ps.doc_top + ps.doc_h) by = std::max(ps.doc_top + ps.doc_h - height, ps.doc_top);
    kstv_canvas_fill_rect(canvas, bx, by, bw, height, 0xfffff6d8);
    outline(canvas, bx, by, bw, height, 0xffb98a00, line_w);
    std::string header = c.author + "  (" + std::to_string(current_comment + 1) + "/" + std::to_string(comments.size()) + ")";
    if (c.resolved) header += tr("resolved_tail");
    kstv_canvas_draw_text(canvas, header.c_str(), static_cast<int32_t>(header.size()), bx + 8 * zs, by + 8 * zs + ascent,
                          size, 0xff7a5c00);
    float baseline = by + 8 * zs + ascent + lh;
    for (const std::string& line : lines) {
        kstv_canvas_draw_text(canvas, line.c_str(), static_cast<int32_t>(line.size()), bx + 8 * zs, baseline, size,
                              0xff3b3b3b);
        baseline += lh;
    }
}

}  // namespace kestova::writer

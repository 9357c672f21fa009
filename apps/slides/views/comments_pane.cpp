// The comments of the current slide: numbered cards of the top-level comments with their replies
// indented below, a reply and a delete button per card and a new-comment button, each recorded
// in `comment_hits`. Texts are neither wrapped nor shortened.
#include <string>

#include "draw_helpers.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// Passes the byte length explicitly. Style 1 is used for the pane title and the card headers, 0
// for the rest.
void text_at(kstv_canvas* c, const std::string& text, float x, float y, float size, uint32_t colour, int32_t style) {
    kstv_canvas_draw_text_font(c, text.c_str(), static_cast<int32_t>(text.size()), x, y, size, colour, style, "Calibri");
}

}  // namespace

void MainWindow::paint_comments_pane(kstv_canvas* c, float x, float y, float w, float h, float s) {
    // Targets are rebuilt on each paint and cleared even when the pane has no area, so none
    // outlives the picture it belongs to.
    comment_hits.clear();
    if (!(w > 0) || !(h > 0)) return;
    const float p = 12 * s, bottom = y + h;
    kstv_canvas_fill_rect(c, x, y, w, h, 0xFFF3F3F3);
    kstv_canvas_fill_rect(c, x, y, s, h, 0xFFCCCCCC);
    kstv_canvas_fill_rect(c, x, y, w, 34 * s, 0xFF4472C4);
    const float title_size = points_px(14, s);
    const FontMetrics tm = font_metrics(c, title_size);
    const float title_baseline = y + (34 * s + tm.ascent - tm.descent) / 2;
    text_at(c, tr("comments"), x + p, title_baseline, title_size, 0xFFFFFFFF, 1);
    // Measured from the right edge: at s = 1 in a pane 300 wide the button starts at x + 241.2 and
    // ends 4.8 short of the edge.
    const float new_left = x + w - 54 * s - 0.4f * p;
    kstv_canvas_fill_rect(c, new_left, y + 6 * s, 54 * s, 22 * s, 0xFF2F5597);
    text_at(c, tr("new_button"), new_left + 5 * s, title_baseline, points_px(11, s), 0xFFFFFFFF, 0);
    // Recorded before the comments are looked at, so a new comment can be started on a slide that
    // has none. The second -1 stands where the card buttons carry a comment index.
    comment_hits.push_back({new_left, y + 6 * s, new_left + 54 * s, y + 28 * s, -1, -1});

    const float size = points_px(11, s);
    const FontMetrics m = font_metrics(c, size);
    const float M = 1.3f * (m.ascent + m.descent);
    float cursor = y + 34 * s + p;
    const Slide* slide = current();
    if (slide == nullptr || slide->comments.empty()) {
        text_at(c, tr("no_comments_on_slide"), x + p, cursor + m.ascent,
                size, 0xFF888888, 0);
        return;
    }
    const float button_size = points_px(10, s);
    // Counts top-level comments only, so it is not the list position: after a first comment with
    // two replies, the next card is "#2" but has index 3.
    int32_t number = 0;
    for (size_t i = 0; i < slide->comments.size(); ++i) {
        const Comment& cm = slide->comments[i];
        if (cm.parent >= 0) continue;
        ++number;
        // Ends the whole pane, not just this card: with less than 40 * s left, later cards get
        // neither text nor targets.
        if (cursor > bottom - 40 * s) return;
        std::string header = std::to_string(number);
        header.insert(0, 1, '#');
        header += "  " + cm.author;
        if (!cm.date.empty()) header += "  (" + cm.date + ")";
        text_at(c, header, x + p, cursor + m.ascent, size, 0xFF333333, 1);
        cursor += M;
        text_at(c, cm.text, x + p, cursor + m.ascent, size, 0xFF444444, 0);
        cursor += M;
        // Replies answer this card by its position in the list; one pointing elsewhere is never shown.
        for (const Comment& reply : slide->comments) {
            // The full list is searched for each card, so replies appear in list order and need
            // not directly follow their parent. Negative parents are sorted out before the
            // unsigned comparison.
            if (reply.parent < 0 || static_cast<size_t>(reply.parent) != i) continue;
            // Leaves only the reply loop; the card's buttons are still drawn and recorded below
            // the last reply shown.
            if (cursor > bottom - 30 * s) break;
            text_at(c, "  ↳ " + reply.author + ": " + reply.text, x + 2 * p, cursor + m.ascent, size,
                    0xFF666666, 0);
            cursor += M;
        }
        const float reply_x = x + p, delete_x = reply_x + 52 * s + 6 * s;
        kstv_canvas_fill_rect(c, reply_x, cursor, 52 * s, 20 * s, 0xFFDDE5F2);
        text_at(c, tr("reply"), reply_x + 4 * s, cursor + 0.72f * 20 * s, button_size, 0xFF2F5597, 0);
        kstv_canvas_fill_rect(c, delete_x, cursor, 52 * s, 20 * s, 0xFFF2DEDE);
        text_at(c, tr("delete"), delete_x + 4 * s, cursor + 0.72f * 20 * s, button_size, 0xFFC00000, 0);
        const auto index = static_cast<int32_t>(i);
        // 1000 marks reply and 2000 delete. The index is the position in `slide->comments`, not
        // the number on the card, and holds only until that list changes.
        comment_hits.push_back({reply_x, cursor, reply_x + 52 * s, cursor + 20 * s, 1000, index});
        comment_hits.push_back({delete_x, cursor, delete_x + 52 * s, cursor + 20 * s, 2000, index});
        // The separator lies halfway down the gap of `p` that the next line adds between the
        // buttons and the following card.
        kstv_canvas_fill_rect(c, x + p, cursor + 20 * s + p / 2, w - 2 * p, s, 0xFFDDDDDD);
        cursor += 20 * s + p;
    }
}

}  // namespace kestova::slides

// The speaker notes of the current slide, under the editing area or on the notes page: greedy
// line breaks by measured width, optional hyphenation of a word wider than the pane (never
// inside a UTF-8 character), a caret after the text while editing, cut at the pane's bottom.
#include <algorithm>
#include <string>

#include "draw_helpers.hpp"
#include "main_window.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

float measure_range(kstv_canvas* c, const std::string& text, size_t from, size_t to, float size) {
    return to > from ? kstv_canvas_measure_text(c, text.data() + from, static_cast<int32_t>(std::min<size_t>(to - from, INT32_MAX)), size)
                     : 0.0f;
}

// Whether text[from, to) is wider than `limit`, measuring growing prefixes so that a huge word
// is not measured whole when its start already overflows.
bool wider_than(kstv_canvas* c, const std::string& text, size_t from, size_t to, float size, float limit) {
    for (size_t chunk = 256;; chunk *= 4) {
        const size_t end = chunk >= to - from ? to : utf8_char_start(text, from + chunk);
        if (measure_range(c, text, from, end, size) > limit) return true;
        if (end == to) return false;
    }
}

// The end of the longest prefix of the word [from, word_end) that keeps two characters on each
// side of the split and fits with a trailing "-" in `width`; `from` when there is none.
size_t hyphen_split(kstv_canvas* c, const std::string& text, size_t from, size_t word_end, float size, float width) {
    const float room = width - kstv_canvas_measure_text(c, "-", 1, size);
    size_t best = from;
    float used = 0;
    for (size_t at = from, chars = 0; at < word_end;) {
        const size_t next = utf8_next(text, at, word_end);
        used += measure_range(c, text, at, next, size);
        ++chars;
        if (used > room) break;
        // Two characters must stay after the split.
        if (next >= word_end || utf8_next(text, next, word_end) >= word_end) break;
        if (chars >= 2) best = next;
        at = next;
    }
    return best;
}

}  // namespace

void MainWindow::paint_notes_pane(kstv_canvas* c, float x, float y, float w, float h, float s) {
    notes_x = x, notes_y = y, notes_w = w, notes_h = h;
    if (!(w > 0) || !(h > 0)) return;
    kstv_canvas_fill_rect(c, x, y, w, h, 0xFF252525);
    kstv_canvas_fill_rect(c, x, y, w, s, 0xFF3A3A3A);
    const float heading_size = points_px(9, s);
    const FontMetrics hm = font_metrics(c, heading_size);
    const std::string heading = ui_text(spanish, notes_editing ? "notes.heading_editing" : "notes.heading");
    kstv_canvas_draw_text(c, heading.c_str(), -1, x + 10 * s, y + 10 * s + hm.ascent, heading_size, 0xFF9E9E9E);
    const float top = y + 10 * s + hm.ascent + hm.descent + 6 * s, bottom = y + h - 10 * s;
    const float text_w = w - 20 * s;
    if (!(text_w > 0) || !(top < bottom)) return;
    if (notes_editing) kstv_canvas_fill_rect(c, x, top - 2 * s, w, bottom - top + 4 * s, 0xFF2E2E2E);
    const float size = points_px(11, s);
    const FontMetrics m = font_metrics(c, size);
    const float line_h = 1.3f * (m.ascent + m.descent);
    const Slide* slide = current();
    const std::string empty;
    const std::string& text = slide != nullptr ? slide->notes : empty;
    const float left = x + 10 * s;
    if (text.empty()) {
        if (notes_editing) kstv_canvas_fill_rect(c, left, top, 1.5f * s, m.ascent + m.descent, kAccent);
        else kstv_canvas_draw_text(c, ui_text(spanish, "notes.hint").c_str(), -1, left, top + m.ascent, size, 0xFF6E6E6E);
        return;
    }
    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, x, top - 2 * s, w, bottom - top + 4 * s);
    float baseline = top + m.ascent;
    float last_width = 0, last_baseline = baseline;
    bool reached_end = false;
    size_t para = 0;
    while (!reached_end) {
        const size_t nl = text.find('\n', para);
        const size_t para_end = nl == std::string::npos ? text.size() : nl;
        size_t p = para;
        bool first_line = true;
        bool stopped = false;
        while (first_line || p < para_end) {
            first_line = false;
            if (baseline - m.ascent > bottom) {
                stopped = true;
                break;
            }
            // Greedy break over word-and-spaces candidates; the first is always taken.
            size_t brk = p;
            bool hyphenated = false;
            for (bool first = true;; first = false) {
                size_t e = brk;
                while (e < para_end && text[e] != ' ') ++e;
                while (e < para_end && text[e] == ' ') ++e;
                if (e == brk) break;
                if (first) {
                    size_t word_end = p;
                    while (word_end < para_end && text[word_end] != ' ') ++word_end;
                    if (hyphenation && word_end - p >= 4 && wider_than(c, text, p, word_end, size, text_w)) {
                        const size_t split = hyphen_split(c, text, p, word_end, size, text_w);
                        if (split > p) {
                            brk = split;
                            hyphenated = true;
                            break;
                        }
                    }
                    brk = e;
                    continue;
                }
                if (wider_than(c, text, p, e, size, text_w)) break;
                brk = e;
            }
            size_t shown_end = brk;
            if (!hyphenated)
                while (shown_end > p && text[shown_end - 1] == ' ') --shown_end;
            std::string line = text.substr(p, shown_end - p);
            if (hyphenated) line += "-";
            if (!line.empty())
                kstv_canvas_draw_text(c, line.c_str(), static_cast<int32_t>(line.size()), left, baseline, size, 0xFFE2E2E2);
            last_width = line.empty() ? 0 : kstv_canvas_measure_text(c, line.c_str(), static_cast<int32_t>(line.size()), size);
            last_baseline = baseline;
            baseline += line_h;
            if (brk == p) break;  // nothing left to place on this paragraph
            p = brk;
        }
        if (stopped) break;
        if (nl == std::string::npos) reached_end = true;
        else para = nl + 1;
    }
    if (notes_editing && reached_end && !(last_baseline - m.ascent > bottom))
        kstv_canvas_fill_rect(c, left + std::min(last_width, text_w), last_baseline - m.ascent, 1.5f * s,
                              m.ascent + m.descent, kAccent);
    kstv_canvas_restore(c);
}

}  // namespace kestova::slides

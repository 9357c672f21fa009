/*
 * Formats elapsed time for the show's clock and breaks notes into lines by measured width. The
 * wrap works paragraph by paragraph, adding character widths until one overflows, then picks a cut
 * and passes the byte range to the callback. It copies no text, so the ranges index the caller's
 * string.
 */
#include "console_text.hpp"

#include <cinttypes>
#include <cstdio>

#include "draw_helpers.hpp"

namespace kestova::slides {

// Part seconds are dropped: 3725999 ms gives 62:05.
std::string format_mm_ss(uint64_t ms) {
    char out[32];
    std::snprintf(out, sizeof(out), "%" PRIu64 ":%02" PRIu64, ms / 60000, ms / 1000 % 60);
    return out;
}

// The advances of the UI face add up (no kerning), so the longest prefix that fits is found by
// summing character widths once instead of measuring every shorter candidate again.
void console_wrap(kstv_canvas* c, const std::string& text, float size, float width,
                  const std::function<bool(size_t, size_t)>& line) {
    size_t para = 0;
    for (;;) {
        const size_t nl = text.find('\n', para);
        const size_t end = nl == std::string::npos ? text.size() : nl;
        size_t start = para;
        // The first pass always runs, so an empty paragraph still yields one empty line.
        for (bool first = true; first || start < end; first = false) {
            size_t fit = start;
            float used = 0;
            bool whole = true;
            for (size_t at = start; at < end;) {
                const size_t next = utf8_next(text, at, end);
                used += kstv_canvas_measure_text(c, text.data() + at, static_cast<int32_t>(next - at), size);
                if (used > width) {
                    whole = false;
                    break;
                }
                fit = next;
                at = next;
            }
            size_t cut = end;
            if (!whole) {
                // If "hello world" overflows after "hello wo", fit is 8 and the search stops at
                // the space at 5; the next line starts at 6.
                size_t space = fit;
                while (space > start && text[space] != ' ') --space;
                // A space at the line's start is no cut, since it would give an empty line.
                if (space > start) cut = space;
                else if (fit > start) cut = fit;
            }
            if (!line(start, cut)) return;
            start = cut;
            if (start < end && text[start] == ' ') ++start;
        }
        if (nl == std::string::npos) return;
        para = nl + 1;
    }
}

}  // namespace kestova::slides

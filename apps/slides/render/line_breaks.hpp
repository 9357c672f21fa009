// Lines of a text box: its text cut at every line feed and, where it has a width to keep to, at
// word boundaries. One breaker serves every surface that lays text out (the slide canvas, the
// thumbnails and the PDF), each with its own measure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestova::slides {

struct TextLine {
    size_t start = 0, end = 0;  // bytes of the line; a wrapped line keeps the spaces it ends with
    size_t trimmed_end = 0;     // `end` without those spaces, for measuring and aligning
    size_t paragraph = 0;       // the line of the text (0-based) it belongs to
    bool first = true;          // the paragraph's first line
};

// The width of text[first, end) in the surface's units.
using MeasureRange = std::function<float(size_t first, size_t end)>;
// The width a paragraph's lines may take (its first line and the others may differ, for a bullet);
// 0 or less: no wrapping for that paragraph.
using LineWidth = std::function<float(size_t paragraph, bool first)>;

// Every line of the text, in order; an empty text is one empty line. A word wider than its whole
// line is cut between characters. At most `max_lines` lines (the rest joins the last one).
std::vector<TextLine> break_lines(const std::string& text, const MeasureRange& measure, const LineWidth& width,
                                  size_t max_lines = 100000);

// The marker of a list paragraph: "• " (or the given bullet) for list 1, the number in its scheme
// ("3. ", "c) ", "iv. ") for list 2, "" otherwise.
std::string list_marker(int32_t list_style, uint32_t bullet, int32_t scheme, int64_t number);

}  // namespace kestova::slides

// Line breaking of one paragraph: a line ends before the character that would make it too wide,
// after the last space of the line (the space belongs to no line), or inside a word when
// hyphenation finds a cut that leaves three bytes on each side and still fits with its hyphen.
#include <algorithm>

#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

std::vector<TextEditor::LineSpan> TextEditor::wrap_text(kstv_canvas* canvas, const std::string& text, float width,
                                                        float size_px, uint32_t text_style, bool hyphenate) const {
    std::vector<LineSpan> lines;
    const int32_t d = static_cast<int32_t>(text.size());
    if (d == 0) {
        lines.push_back({0, 0});
        return lines;
    }
    const auto style = static_cast<int32_t>(text_style);
    const auto measure = [&](int32_t from, int32_t to) {
        return measure_text_styled(canvas, text.data() + from, to - from, size_px, style);
    };
    const auto is_cont = [&](int32_t i) { return text_bytes::is_continuation(static_cast<unsigned char>(text[static_cast<size_t>(i)])); };
    const float hyphen_w = hyphenate ? measure_text_styled(canvas, "-", 1, size_px, style) : 0;

    int32_t s = 0, i = 0, sp = -1;
    while (i < d) {
        if (text[static_cast<size_t>(i)] == ' ') sp = i;
        int32_t h = i + 1;
        while (h < d && is_cont(h)) ++h;
        // Only at a character start: a continuation byte belongs to the character already tested,
        // and breaking there would give a character too wide for the line an empty line after it.
        if (i > s && !is_cont(i) && measure(s, h) > width) {
            bool broke = false;
            if (hyphenate) {
                const size_t space_after = text.find(' ', static_cast<size_t>(i));
                const int32_t we = space_after == std::string::npos ? d : static_cast<int32_t>(space_after);
                const int32_t ws = sp >= s ? sp + 1 : s;
                for (int32_t k = std::min(we - 3, i); k >= ws + 3; --k) {
                    if (is_cont(k)) continue;
                    if (measure(s, k) + hyphen_w <= width) {
                        if (k > s) {
                            lines.push_back({s, k - s});
                            s = i = k;
                            sp = -1;
                            broke = true;
                        }
                        break;
                    }
                }
            }
            if (!broke && sp > s) {
                lines.push_back({s, sp - s});
                s = i = sp + 1;
                sp = -1;
                broke = true;
            }
            if (!broke) {
                int32_t e = i;
                while (e > s && is_cont(e)) --e;
                if (e <= s) e = s + std::max<int32_t>(1, static_cast<int32_t>(text_bytes::char_length_at(text, static_cast<size_t>(s))));
                lines.push_back({s, e - s});
                s = i = e;
                sp = -1;
            }
            continue;
        }
        ++i;
    }
    lines.push_back({s, d - s});
    return lines;
}

}  // namespace kestova::writer

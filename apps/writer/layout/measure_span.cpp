// Widths of byte spans of a paragraph drawn with their effective formats, and the two geometric
// rules of line layout: a line narrowed beside floating objects and the left edge of a column.
#include <algorithm>

#include "text_editor.hpp"

namespace kestova::writer {

// One measuring call per run of bytes that share flags, baseline and family (colour, highlight and
// link do not change a width), without a canvas.
float TextEditor::measure_span(int32_t paragraph, const std::string& text, int32_t start, int32_t count,
                               float size) const {
    if (count < 1 || start < 0) return 0;
    const int32_t end = std::min<int64_t>(static_cast<int64_t>(start) + count, static_cast<int64_t>(text.size()));
    float sum = 0;
    int32_t cursor = start;
    while (cursor < end) {
        const CharFmt run = effective_fmt_at(paragraph, cursor);
        int32_t next = cursor + 1;
        while (next < end) {
            const CharFmt f = effective_fmt_at(paragraph, next);
            if (f.flags != run.flags || f.baseline != run.baseline || f.font_family != run.font_family) break;
            ++next;
        }
        const float run_size = run.baseline != 0 ? 0.65f * size : size;
        sum += measure_text_font(nullptr, text.data() + cursor, next - cursor, run_size, static_cast<int32_t>(run.flags),
                                 run.font_family.empty() ? nullptr : run.font_family.c_str());
        cursor = next;
    }
    return sum;
}

float TextEditor::narrow_line_for_floats(const std::vector<FloatRect>& rects, float& x, float& width, float y,
                                         float height, float scale) {
    for (const FloatRect& r : rects) {
        if (r.top >= y + height || y >= r.bottom) continue;
        const float left = std::max(x, r.left);
        const float right = std::min(r.right, x + width);
        if (left >= right) continue;
        const float left_room = left - x;
        const float right_room = x + width - right;
        if (right_room >= left_room) {
            x = right;
            width = right_room;
        } else {
            width = left_room;
        }
    }
    width = std::max(width, 40.0f * scale);
    return width;
}

float TextEditor::column_left(float text_left, int32_t column, float column_width, float gap) {
    return text_left + static_cast<float>(column) * (column_width + gap);
}

}  // namespace kestova::writer

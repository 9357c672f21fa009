// Widths of byte spans of a paragraph drawn with their effective formats, and the two geometric
// rules of line layout: a line narrowed beside floating objects and the left edge of a column.
#include <algorithm>

#include "text_editor.hpp"

namespace kestova::writer {

// One measuring call per run of bytes that share flags, baseline, family and size (colour,
// highlight and link do not change a width), without a canvas. With pixels per point given, a run
// with a size of its own is measured at that size, the others at `size` pixels.
float TextEditor::measure_span(int32_t paragraph, const std::string& text, int32_t start, int32_t count, float size,
                               float pt_px) const {
    if (count < 1 || start < 0) return 0;
    const int32_t end = std::min<int64_t>(static_cast<int64_t>(start) + count, static_cast<int64_t>(text.size()));
    const CharRuns* row = paragraph >= 0 && paragraph < static_cast<int32_t>(char_fmts.size())
                              ? &char_fmts[static_cast<size_t>(paragraph)]
                              : nullptr;
    // The effective format of the stored run at `at` and where that run ends (bytes beyond the
    // stored formats are plain, up to `end`).
    const auto run_from = [&](int32_t at, int32_t* stop) {
        if (row == nullptr || at >= static_cast<int32_t>(row->size())) {
            *stop = end;
            return CharFmt{};
        }
        const size_t index = row->run_at(static_cast<size_t>(at));
        *stop = std::min(end, static_cast<int32_t>(row->run_end(index)));
        return resolve_char_fmt(row->runs()[index].fmt);
    };
    const auto same_width = [](const CharFmt& a, const CharFmt& b) {
        return a.flags == b.flags && a.baseline == b.baseline && a.font_family == b.font_family && a.size == b.size;
    };
    float sum = 0;
    int32_t cursor = start;
    while (cursor < end) {
        int32_t next = end;
        const CharFmt run = run_from(cursor, &next);
        while (next < end) {
            int32_t after = end;
            if (!same_width(run_from(next, &after), run)) break;
            next = after;
        }
        float run_size = run.size > 0 && pt_px > 0 ? run.size * pt_px : size;
        if (run.baseline != 0) run_size *= 0.65f;
        sum += measure_text_font(nullptr, text.data() + cursor, next - cursor, run_size, static_cast<int32_t>(run.flags),
                                 run.font_family.empty() ? nullptr : run.font_family.c_str());
        cursor = next;
    }
    return sum;
}

std::vector<TextEditor::RunSize> TextEditor::run_sizes(int32_t paragraph, float pt_px) const {
    std::vector<RunSize> out;
    if (paragraph < 0 || paragraph >= static_cast<int32_t>(char_fmts.size())) return out;
    const CharRuns& row = char_fmts[static_cast<size_t>(paragraph)];
    row.for_each(0, row.size(), [&](const CharFmt& raw, size_t from, size_t to) {
        const float points = raw.style != 0 ? resolve_char_fmt(raw).size : raw.size;
        if (points > 0) out.push_back({static_cast<int32_t>(from), static_cast<int32_t>(to), points * pt_px});
    });
    return out;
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

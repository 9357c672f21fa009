// A window point to a text position through the line boxes of the last paint.
#include <algorithm>
#include <cmath>

#include "line_walk.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

bool TextEditor::hit_test(float x, float y, int32_t* paragraph, int32_t* offset) const {
    if (line_boxes.empty()) return false;
    const LineBox* best = nullptr;
    float best_distance = 0;
    for (const LineBox& box : line_boxes) {
        if (y >= box.top && y < box.top + box.height) {
            best = &box;
            break;
        }
        const float distance = y < box.top ? box.top - y : y - (box.top + box.height);
        if (best == nullptr || distance < best_distance) {
            best = &box;
            best_distance = distance;
        }
    }
    const std::string text = read_paragraph(best->paragraph);
    // A box of an earlier paint may reach past the text as it is now.
    const auto size = static_cast<int32_t>(text.size());
    const int32_t start = std::clamp(best->start, 0, size);
    const int32_t count = std::clamp(best->length, 0, size - start);
    // Byte positions as the paint placed them.
    static const ParaFmt kPlain;
    const auto index = static_cast<size_t>(best->paragraph);
    const ParaFmt& para = best->paragraph >= 0 && index < para_fmts.size() ? para_fmts[index] : kPlain;
    const float zs = (ui_scale > 0 ? ui_scale : 1) * zoom;
    const LineWalk walk{*this, best->paragraph, text, para, best->font_px, zs * 96 / 72, zs, best->draw_bits,
                        best->extra, best->justified};
    int32_t best_k = 0;
    float best_dx = 0;
    for (int32_t k = 0; k <= count; ++k) {
        const float dx = std::fabs(walk.x_of(start, start + k, best->x) - x);
        if (k == 0 || dx < best_dx) {
            best_k = k;
            best_dx = dx;
        }
    }
    *paragraph = best->paragraph;
    *offset = static_cast<int32_t>(text_bytes::char_start_at_or_before(text, static_cast<size_t>(start + best_k)));
    return true;
}

}  // namespace kestova::writer

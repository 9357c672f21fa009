// A window point to a text position through the line boxes of the last paint.
#include <cmath>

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
    int32_t best_k = 0;
    float best_dx = 0;
    int32_t spaces = 0;  // before byte k, for the gap a justified line adds after each
    for (int32_t k = 0; k <= best->length; ++k) {
        if (k > 0 && best->start + k - 1 < static_cast<int32_t>(text.size()) && text[static_cast<size_t>(best->start + k - 1)] == ' ')
            ++spaces;
        const float dx = std::fabs(best->x + measure_span(best->paragraph, text, best->start, k, best->font_px) +
                                   best->extra * static_cast<float>(spaces) - x);
        if (k == 0 || dx < best_dx) {
            best_k = k;
            best_dx = dx;
        }
    }
    *paragraph = best->paragraph;
    *offset = static_cast<int32_t>(text_bytes::char_start_at_or_before(text, static_cast<size_t>(best->start + best_k)));
    return true;
}

}  // namespace kestova::writer

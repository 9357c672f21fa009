/*
 * Draws a zigzag line under the questionable words in the bytes from `from` up to `to` of a text.
 * spell_words finds the words touching that range, and questionable_word judges them. The mark
 * itself is clipped to the range and to left and right.
 */
#include <algorithm>

#include "paint_helpers.hpp"
#include "spell_dictionary.hpp"

namespace kestova::writer::paint {

void spelling_marks(kstv_canvas* canvas, const SpellDictionary* dictionary, const std::string& text, int32_t from,
                    int32_t to, const std::function<float(int32_t)>& x_of, float y, float left, float right, float zs) {
    if (from < 0 || to <= from) return;
    for (const WordSpan& word : spell_words(text, static_cast<size_t>(from), static_cast<size_t>(to))) {
        const std::string_view w = std::string_view(text).substr(word.start, word.end - word.start);
        if (!questionable_word(dictionary, w, word.has_digit)) continue;
        // A word at bytes 4 to 12 with `to` at 8 is judged whole but marked only from 4 to 8.
        const auto a = std::max(static_cast<int32_t>(word.start), from);
        const auto b = std::min(static_cast<int32_t>(word.end), to);
        const float x0 = std::max(x_of(a), left), x1 = std::min(x_of(b), right);
        const float amp = std::max(1.2f * zs, 1.0f), seg = std::max(3 * zs, 2.0f);
        bool up = true;
        for (float px = x0; px < x1; up = !up) {
            const float nx = std::min(px + seg, x1);
            kstv_canvas_draw_line(canvas, px, up ? y + amp : y - amp, nx, up ? y - amp : y + amp, 0xffe81123,
                                  std::max(zs, 1.0f), 1);
            px = nx;
        }
    }
}

}  // namespace kestova::writer::paint

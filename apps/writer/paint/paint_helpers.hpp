// Small computations of the paint: the line cache's hash, alignment in a slot, finding a
// paragraph's first line, and word wrapping of plain texts measured in the UI typeface.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor_records.hpp"
#include "kstv_ui.h"

namespace kestova::writer {
class SpellDictionary;
}

namespace kestova::writer::paint {

// seed XOR (FNV-1a 64 of the eight little-endian bytes of v + 0x9E3779B97F4A7C15 + (seed << 6) +
// (seed >> 2)).
uint64_t hash_combine(uint64_t seed, int64_t v);
uint64_t fnv1a(const std::string& bytes);

// x of a text of width w in the slot (left, available): 1 centred, 2 right, else left.
float align_x(float left, float available, float w, int32_t alignment);

// The top of the first line of the paragraph in the last paint; false when it has none.
bool line_y(const std::vector<records::LineBox>& boxes, int32_t paragraph, float* y);

// A text broken into lines no wider than `width` (kstv_canvas_measure_text at `size`): words
// gather up to a space or line feed; a line feed also ends the line (emitted even when empty).
std::vector<std::string> split_lines(kstv_canvas* canvas, const std::string& text, float width, float size);

// One word onto the current line, or onto a new one when it does not fit; `skip_empty` leaves
// an empty word out (the paint's own wrap loop), else it appends a space to a non-empty line.
void flush_word(kstv_canvas* canvas, std::string& line, std::string& word, std::vector<std::string>& lines,
                float width, float size, bool skip_empty);

// A comment balloon's text in lines no wider than `width`: words separated by spaces, a line
// feed ends a line; more than `max_lines` lines are cut to that many, the last ending in " ...".
std::vector<std::string> balloon_lines(kstv_canvas* canvas, const std::string& text, float width, float size,
                                       size_t max_lines = 14);

// Red squiggles under the questioned words (questionable_word) of bytes [from, to) of a line's
// text; x_of(byte) gives a byte's x, the squiggles stay within [left, right], `y` is their middle.
void spelling_marks(kstv_canvas* canvas, const SpellDictionary* dictionary, const std::string& text, int32_t from,
                    int32_t to, const std::function<float(int32_t)>& x_of, float y, float left, float right, float zs);

inline bool float_less(float a, float b) { return a < b; }
inline float shift_x(float x, float a, float b) { return x + a - b; }

}  // namespace kestova::writer::paint

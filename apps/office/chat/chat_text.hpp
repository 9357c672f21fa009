// Text layout and shape helpers of the chat, measured with the toolkit's UI font. All of them take
// UTF-8 and never split a multi-byte character of well-formed text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::shell {

// The width of a text at a size, and the text drawn with its top left at (x, y).
float measure(kstv_canvas* c, const std::string& text, float size);
void text_at(kstv_canvas* c, const std::string& text, float x, float y, float size, uint32_t ink);

// Replaces `lines` with the text wrapped to max_width: a line per LF-separated paragraph at least;
// the first word of a line is never split unless it follows other words on the paragraph.
void wrap_chat_text(kstv_canvas* c, const std::string& text, float size, float max_width,
                    std::vector<std::string>& lines);
// The text, or as much of it as fits with "…" after it.
std::string fit_text(kstv_canvas* c, const std::string& text, float size, float max_width);
// The index after the character that starts at `index` (never past the end).
std::size_t utf8_next_boundary(const std::string& text, std::size_t index);

void fill_round_rect(kstv_canvas* c, float x, float y, float w, float h, float radius, uint32_t argb);
void stroke_round_rect(kstv_canvas* c, float x, float y, float w, float h, float radius, uint32_t argb, float width);
// The radius a rounded rectangle of that size is drawn with.
float round_rect_radius(float w, float h, float radius);

}  // namespace kestova::shell

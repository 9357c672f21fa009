// What the two sample-document generators build with: paragraph appenders that fill the last
// paragraph and start a new empty one, the paper's citations and the report's paragraph set-up;
// and the removal of typed chapter numbers before headings are numbered again.
#pragma once

#include <cstdint>
#include <string>

#include "text_editor.hpp"

namespace kestova::writer {

// The academic paper's appender: text, paragraph style (0 none), alignment (0 none), first-line
// indent in points and page break. Returns the index of the paragraph it filled.
int32_t apa_add_para(TextEditor& e, const std::string& text, int32_t style, int32_t align, float first_line,
                     bool page_break);

// The report's appender: text, style, alignment, font size (points, 0 keeps it), page break;
// headings 1 to 3 get 10, 8 and 6 points after them.
int32_t cpm_add_para(TextEditor& e, const std::string& text, int32_t style, int32_t align, float font_size,
                     bool page_break);

// "(author, year)".
std::string cite(const std::string& author, const std::string& year);

// The report's paragraph set-up: shading, border and text colour when non-zero, the spacings when
// above 0; an index outside the document changes nothing.
void cpm_set_para(TextEditor& e, int32_t paragraph, uint32_t shading, int32_t border, uint32_t text_color,
                  float space_before, float space_after);

// Erases a leading number ("1.2) ", "12 ") of every Heading 1 to 3 through the primitives.
void strip_chapter_numbers(TextEditor& e);

}  // namespace kestova::writer

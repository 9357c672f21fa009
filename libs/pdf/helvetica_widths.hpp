// Advance widths of the standard Helvetica faces, for measuring WinAnsi text.
#pragma once

#include <cstdint>
#include <string_view>

namespace kstv::pdf {

// The advance of WinAnsi code `code` in thousandths of the font size: Helvetica-Bold when `bold`,
// else Helvetica (the oblique faces share the upright widths). Codes without a glyph count 278.
std::int16_t helvetica_width(unsigned char code, bool bold);

// The width in points of WinAnsi bytes at `size`.
double winansi_text_width(std::string_view winansi, double size, bool bold);

}  // namespace kstv::pdf

// The style attributes the selection takes one at a time (bold, alignment, colours, borders,
// rotation...), and the text form of a document digest.
#pragma once

#include <cstdint>
#include <string>

#include "sheet_state.hpp"

namespace kestova::calc {

// Attribute ids of CellGrid::set_selection_style.
enum StyleAttribute : int32_t {
    kAttrBold = 0,
    kAttrItalic = 1,
    kAttrUnderline = 2,
    kAttrFontColor = 3,
    kAttrFillColor = 4,
    kAttrAlignLeft = 5,
    kAttrAlignCenter = 6,
    kAttrAlignRight = 7,
    kAttrStrike = 8,
    kAttrAlignTop = 9,
    kAttrAlignMiddle = 10,
    kAttrAlignBottom = 11,
    kAttrWrap = 12,
    kAttrIndentMore = 13,
    kAttrIndentLess = 14,
    kAttrAllBorders = 15,
    kAttrSuperscript = 16,
    kAttrSubscript = 17,
    kAttrRotation = 18,   // value: the angle plus 90
    kAttrRotateUp = 19,
    kAttrRotateDown = 20,
    kAttrDoubleUnderline = 21,
    kAttrJustify = 22,
};

// The toggle an attribute takes from the active cell's style: the opposite of its flag (bold,
// italic, underline, strike, wrap, double underline), "no borders yet" for all borders, "not
// already" for superscript and subscript; false for the other attributes.
bool style_toggle(int32_t attribute, const CellStyle& active);

// Sets one attribute on a style; `value` serves the colours and the rotation, `toggle` the
// switches. Unknown attributes change nothing.
void apply_style_attribute(CellStyle& style, int32_t attribute, int32_t value, bool toggle);

// 32 digest bytes as upper-case hexadecimal in sixteen groups of four digits, one blank between
// groups: 79 characters.
std::string thumbprint_text(const uint8_t digest[32]);

}  // namespace kestova::calc

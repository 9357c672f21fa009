// What a drawing object's URI text draws over its picture: WordArt in one of six styles, the
// text of text boxes and equations, and the cards of media and embedded-object placeholders.
// Texts are drawn with the canvas's default font on one line, shrunk to fit down to a floor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kstv_ui.h"

namespace kestova::calc {

inline constexpr int32_t kWordArtStyles = 6;

// The style's name in the UI language; "" outside 0..5.
const char* wordart_style_name(int32_t style, bool spanish);

// "wordart://" followed by the style number, "|" and the text.
std::string wordart_uri(int32_t style, const std::string& text);

// What follows "wordart://": the number before the first "|" (blanks, a sign, digits; none reads
// as 0) clamped to 0..5, and the text after it; without a bar, style 0 and the whole rest.
struct WordArtText {
    int32_t style = 0;
    std::string text;
};
WordArtText parse_wordart(std::string_view rest);

// An object's box on screen, in window pixels.
struct ObjectBox {
    float x = 0, y = 0, w = 0, h = 0;
};

// Draws the content the URI text asks for into the box at scale s; other URI texts draw nothing.
void draw_object_content(kstv_canvas* canvas, const std::string& uri, const ObjectBox& box, float s);

}  // namespace kestova::calc

// The faces the writer draws with, chosen by the rules the screen's typefaces follow: a family in
// a style, else the interface face; a character the face lacks from the installed face that has
// it. Faces are opened once per process and kept until it ends, so measuring needs no writer.
#pragma once

#include "font_face.hpp"

namespace kstv::pdf {

// The named family in the style, or the interface face when the family is null, empty, does
// not resolve or cannot be embedded. Null only when no installed font can be embedded.
const FontFace* family_face(const char* family, bool bold, bool italic);

// The interface face in the style.
const FontFace* ui_face(bool bold, bool italic);

// An installed face in the style that has a glyph for `code`; null when none has.
const FontFace* fallback_face(char32_t code, bool bold, bool italic);

}  // namespace kstv::pdf

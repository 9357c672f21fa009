// Text turned into glyphs the way the screen draws it: each character in the first face that has
// it (the requested one, else the installed face fontconfig names for the character), runs of one
// face shaped by HarfBuzz, and a character no face has drawn as the requested face's
// missing-glyph box. Glyphs keep the screen's widths: kerning and ligatures are left off, as the
// screen places every glyph at its own advance.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "font_face.hpp"

namespace kstv::pdf {

struct ShapedGlyph {
    std::uint32_t glyph = 0;
    std::int32_t advance = 0;  // font units
    std::int32_t x_offset = 0, y_offset = 0;
    // The bytes of the text this glyph shows; empty for the further glyphs of one character.
    std::uint32_t text_begin = 0, text_end = 0;
};

struct FaceRun {
    const FontFace* face = nullptr;
    std::vector<ShapedGlyph> glyphs;
};

// The runs of `text` (UTF-8; malformed bytes count as U+FFFD each) starting from `primary`.
// Empty for an empty text or a null face. Throws std::bad_alloc when memory runs out.
std::vector<FaceRun> shape_text(const FontFace* primary, std::string_view text);

// The advance of the runs in points at `size`.
double runs_width(const std::vector<FaceRun>& runs, double size);

}  // namespace kstv::pdf

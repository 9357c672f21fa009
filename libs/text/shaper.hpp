// Shaping UTF-8 text with a face into positioned glyphs.
#pragma once

#include <string>
#include <vector>

#include "font_face.hpp"
#include "kstv_text.h"

namespace kestova::text::internal {

struct ShapedRun {
    std::vector<kstv_glyph> glyphs;  // visual order
    float advance = 0;               // sum of x advances, added in glyph order
    float ascent = 0, descent = 0, line_gap = 0;
};

// The glyphs of the last shaping, read in place from the face's buffer (valid until the face
// shapes again). Advances are in pixels.
class ShapedGlyphs {
public:
    ShapedGlyphs() = default;
    ShapedGlyphs(const hb_glyph_info_t* info, const hb_glyph_position_t* pos, std::size_t count)
        : info_(info), pos_(pos), count_(count) {}
    std::size_t size() const { return count_; }
    uint32_t cluster(std::size_t i) const { return info_[i].cluster; }
    float x_advance(std::size_t i) const { return static_cast<float>(pos_[i].x_advance) / 64.0f; }
    kstv_glyph glyph(std::size_t i) const;

private:
    const hb_glyph_info_t* info_ = nullptr;
    const hb_glyph_position_t* pos_ = nullptr;
    std::size_t count_ = 0;
};

// True for a point size shaping accepts: a number above 0 and at most KSTV_TEXT_MAX_SIZE_PT,
// so the pixel size conversion below stays defined.
bool valid_size(float size_pt);

// The whole pixel size of a point size at 96 pixels per inch (single precision, truncated).
int pixel_size(float size_pt);

// Shapes `length` bytes of `text` with the face at a valid size, leaving the face at that size.
// Returns false with `error` set on failure.
bool shape(kstv_font_face& face, float size_pt, const char* text, int32_t length, ShapedGlyphs& out,
           std::string& error);

// Copies shaped glyphs and the face's metrics at its current size into a run.
void fill_run(const kstv_font_face& face, const ShapedGlyphs& glyphs, ShapedRun& run);

}  // namespace kestova::text::internal

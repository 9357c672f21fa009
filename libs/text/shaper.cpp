/*
 * Turns UTF-8 text and a font face into glyphs positioned in pixels, with FreeType setting the
 * size and HarfBuzz doing the shaping. The text passes through one buffer kept on the face, and
 * the result is only a view into it. A run must therefore be filled before the same face shapes
 * again, because both its glyphs and its line metrics come from the face's current state.
 */
#include "shaper.hpp"

#include <algorithm>
#include <cmath>

#include <hb-ft.h>

namespace kestova::text::internal {

kstv_glyph ShapedGlyphs::glyph(std::size_t i) const {
    // Positions are in 64ths of a pixel, so an x_advance of 640 becomes 10.0. After shaping,
    // codepoint holds a glyph index, not a character.
    return kstv_glyph{info_[i].codepoint,
                      static_cast<float>(pos_[i].x_advance) / 64.0f,
                      static_cast<float>(pos_[i].y_advance) / 64.0f,
                      static_cast<float>(pos_[i].x_offset) / 64.0f,
                      static_cast<float>(pos_[i].y_offset) / 64.0f,
                      info_[i].cluster};
}

bool valid_size(float size_pt) { return std::isfinite(size_pt) && size_pt > 0 && size_pt <= KSTV_TEXT_MAX_SIZE_PT; }

// Adding 0.5 before the cast rounds to the nearest pixel: 11 pt gives 14.67 + 0.5, cut to 15.
int pixel_size(float size_pt) { return static_cast<int>(size_pt * 96.0f / 72.0f + 0.5f); }

namespace {

bool set_size(kstv_font_face& face, float size_pt, std::string& error) {
    // Below one pixel FreeType has no size to take; such a size draws nothing anyway.
    const unsigned px = static_cast<unsigned>(std::max(pixel_size(size_pt), 1));
    if (px == face.pixel_size) return true;  // unchanged: HarfBuzz keeps its cached advances
    if (const FT_Error e = FT_Set_Pixel_Sizes(face.ft, 0, px); e != 0) {
        // Zero never equals px, which is at least 1, so the next call sets the size again.
        face.pixel_size = 0;
        error = "FT_Set_Pixel_Sizes error " + std::to_string(e);
        return false;
    }
    // Without this HarfBuzz would go on using the scale and advances of the old size.
    hb_ft_font_changed(face.hb);
    face.pixel_size = px;
    return true;
}

}  // namespace

bool shape(kstv_font_face& face, float size_pt, const char* text, int32_t length, ShapedGlyphs& out,
           std::string& error) {
    if (face.ft == nullptr || face.hb == nullptr) {
        error = "null face";
        return false;
    }
    if (!set_size(face, size_pt, error)) return false;

    if (face.buffer == nullptr) face.buffer = hb_buffer_create();
    hb_buffer_t* buffer = face.buffer;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text, length, 0, length);
    // Clearing the buffer also reset these properties, so they are set for each shaping.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, HB_SCRIPT_COMMON);
    hb_buffer_set_language(buffer, hb_language_from_string("en", -1));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face.hb, buffer, nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer)) {
        // A buffer that failed to grow stays failed: start the next shaping afresh.
        hb_buffer_destroy(buffer);
        face.buffer = nullptr;
        error = "shaping failed: out of memory";
        return false;
    }
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    out = ShapedGlyphs(info, pos, count);
    return true;
}

void fill_run(const kstv_font_face& face, const ShapedGlyphs& glyphs, ShapedRun& run) {
    run.glyphs.resize(glyphs.size());
    run.advance = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        run.glyphs[i] = glyphs.glyph(i);
        run.advance += run.glyphs[i].x_advance;
    }
    const FT_Size_Metrics& m = face.ft->size->metrics;
    run.ascent = static_cast<float>(m.ascender) / 64.0f;
    // FreeType's descender is negative below the baseline. With ascender 960, descender -256 and
    // height 1280, the run gets 15, 4 and 1 pixels.
    run.descent = static_cast<float>(-m.descender) / 64.0f;
    run.line_gap = static_cast<float>(m.height - m.ascender + m.descender) / 64.0f;
}

}  // namespace kestova::text::internal

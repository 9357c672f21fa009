#include "shaper.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include <hb-ft.h>

namespace kestova::text::internal {

namespace {

struct BufferDeleter {
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

}  // namespace

bool valid_size(float size_pt) { return std::isfinite(size_pt) && size_pt > 0 && size_pt <= KSTV_TEXT_MAX_SIZE_PT; }

int pixel_size(float size_pt) { return static_cast<int>(size_pt * 96.0f / 72.0f + 0.5f); }

bool shape(kstv_font_face& face, float size_pt, const char* text, int32_t length, ShapedRun& run,
           std::string& error) {
    if (face.ft == nullptr || face.hb == nullptr) {
        error = "null face";
        return false;
    }
    // Below one pixel FreeType has no size to take; such a size draws nothing anyway.
    const FT_UInt px = static_cast<FT_UInt>(std::max(pixel_size(size_pt), 1));
    if (const FT_Error e = FT_Set_Pixel_Sizes(face.ft, 0, px); e != 0) {
        error = "FT_Set_Pixel_Sizes error " + std::to_string(e);
        return false;
    }
    hb_ft_font_changed(face.hb);

    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    hb_buffer_add_utf8(buffer.get(), text, length, 0, length);
    hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer.get(), HB_SCRIPT_COMMON);
    hb_buffer_set_language(buffer.get(), hb_language_from_string("en", -1));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(face.hb, buffer.get(), nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer.get())) {
        error = "shaping failed: out of memory";
        return false;
    }

    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
    run.glyphs.resize(count);
    run.advance = 0;
    for (unsigned int i = 0; i < count; ++i) {
        kstv_glyph& g = run.glyphs[i];
        g.glyph_id = info[i].codepoint;
        g.cluster = info[i].cluster;
        g.x_advance = static_cast<float>(pos[i].x_advance) / 64.0f;
        g.y_advance = static_cast<float>(pos[i].y_advance) / 64.0f;
        g.x_offset = static_cast<float>(pos[i].x_offset) / 64.0f;
        g.y_offset = static_cast<float>(pos[i].y_offset) / 64.0f;
        run.advance += g.x_advance;
    }

    const FT_Size_Metrics& m = face.ft->size->metrics;
    run.ascent = static_cast<float>(m.ascender) / 64.0f;
    run.descent = static_cast<float>(-m.descender) / 64.0f;
    run.line_gap = static_cast<float>(m.height - m.ascender + m.descender) / 64.0f;
    return true;
}

}  // namespace kestova::text::internal

// Typefaces: turning a weight, a slant and optionally a family name into a loaded font, once per
// process. fontconfig finds the file, FreeType loads it, Cairo draws with it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace kestova::ui::internal {

// Unhinted metrics at one size, in pixels, all measured downwards from the baseline except ascent.
struct FontMetrics {
    float ascent = 0;              // distance above the baseline, positive
    float descent = 0;             // distance below the baseline, positive
    float underline_top = 0;       // top of the underline below the baseline (0 when unknown)
    float underline_thickness = 0; // 0 when unknown
};

// One loaded font file face. Created once per (file, face index) and kept until unload.
class Typeface {
public:
    // Takes ownership of two faces opened on the same file: one for Cairo's drawing, one for our
    // own measuring (a FreeType face must not be used by two threads at once, and Cairo locks its
    // face with a lock of its own).
    Typeface(std::string family, FT_Face draw_face, FT_Face measure_face);
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    const std::string& family() const { return family_; }
    cairo_font_face_t* cairo_face() const { return cairo_face_; }

    // A stretch of glyphs drawn with one face.
    struct Run {
        const Typeface* face;
        std::vector<cairo_glyph_t> glyphs;
    };

    // Advance width of the UTF-8 text at `size`: the character map's glyphs with their own
    // advances, no kerning. A character this face has no glyph for takes the glyph of the
    // installed font fontconfig names for it (`fallback_face`), when there is one.
    float advance(std::string_view text, float size) const;

    // The glyphs of the text placed from the baseline origin (x, y), one run per change of face;
    // returns the advance width, the same as `advance`.
    float layout(std::string_view text, float size, double x, double y, std::vector<Run>& runs) const;

    FontMetrics metrics(float size) const;

    // The box every glyph's ink lies in at `size`, about a glyph's origin (y grows downward), as
    // the font file states it; false when it states none.
    bool ink_box(float size, double& left, double& top, double& right, double& bottom) const;

private:
    struct Glyph {
        uint32_t index;
        int32_t advance;  // font units
    };
    Glyph glyph_of(char32_t code) const;  // takes measure_lock_ for non-ASCII
    // The face that draws `code`: this one, else the fallback face for the code in this face's
    // style, else this one (its missing-glyph box).
    const Typeface* face_for(char32_t code, Glyph& glyph) const;

    std::string family_;
    FT_Face draw_face_;
    FT_Face measure_face_;
    cairo_font_face_t* cairo_face_ = nullptr;
    double units_per_em_;
    FT_BBox ink_{};  // font units, y up
    bool bold_ = false, italic_ = false;  // the face's own style, for its fallbacks
    Glyph ascii_[128];  // filled at creation, read without a lock
    mutable std::mutex measure_lock_;
};

// The toolkit's UI typeface in the requested style ("Segoe UI", then "Arial" and the other
// fallback families, then the first installed family). May answer null when no font exists.
const Typeface* ui_typeface(bool bold, bool italic);

// The named family in the requested style, or the UI typeface when the family is null, empty or
// does not resolve. A family resolves only to itself or to a metric-compatible alias the font
// configuration names for it; results and misses are cached per (family, bold, italic).
const Typeface* family_typeface(const char* family, bool bold, bool italic);

// An installed face in the style that has a glyph for `code`, as fontconfig ranks them; null
// when none has. Resolved once per (code, bold, italic).
const Typeface* fallback_face(char32_t code, bool bold, bool italic);

// Font options every text call draws with: greyscale anti-aliasing, no hinting, unhinted metrics.
const cairo_font_options_t* text_font_options();

}  // namespace kestova::ui::internal

// An installed font file opened for the writer: HarfBuzz reads its character map and advances,
// shapes with it and subsets it; FreeType checks it and gives the metrics the screen uses.
// Immutable once made, so any thread may measure and shape with it.
#pragma once

#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>

namespace kstv::pdf {

enum class Outlines { truetype, cff };

class FontFace {
public:
    // The face `index` of the file, or null (with the reason in `why`) when the file cannot be
    // embedded: unreadable, truncated, not TrueType or OpenType, outlines PDF cannot take, or
    // refused by the subsetter.
    static std::unique_ptr<FontFace> load(const std::string& path, int index, std::string& why);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    hb_face_t* hb_face() const { return face_; }
    hb_font_t* hb_font() const { return font_; }
    const std::string& path() const { return path_; }
    int index() const { return index_; }
    Outlines outlines() const { return outlines_; }
    unsigned units_per_em() const { return upem_; }

    // The glyph the character map gives `code`, 0 when it has none.
    std::uint32_t glyph(char32_t code) const;
    // The face's own style, as FreeType reads it (what its fallbacks are chosen in).
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }

    // Metrics in font units, as FreeType gives them: ascent and descent positive, the
    // underline's top below the baseline and its thickness (0 when the font has none).
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    double underline_top() const { return underline_top_; }
    int underline_thickness() const { return underline_thickness_; }

    // For the font descriptor: the PostScript name (PDF name characters only), the box of all
    // glyphs, the capital height, the italic angle and whether every glyph has one width.
    const std::string& postscript_name() const { return postscript_name_; }
    const int* bbox() const { return bbox_; }
    int cap_height() const { return cap_height_; }
    double italic_angle() const { return italic_angle_; }
    bool fixed_pitch() const { return fixed_pitch_; }

private:
    FontFace() = default;

    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    std::string path_;
    int index_ = 0;
    Outlines outlines_ = Outlines::truetype;
    unsigned upem_ = 1000;
    bool bold_ = false, italic_ = false;
    int ascent_ = 0, descent_ = 0;
    double underline_top_ = 0;
    int underline_thickness_ = 0;
    std::string postscript_name_;
    int bbox_[4] = {0, 0, 0, 0};
    int cap_height_ = 0;
    double italic_angle_ = 0;
    bool fixed_pitch_ = false;
};

}  // namespace kstv::pdf

// One face as a font of the file: a Type0 font with Identity-H codes over a CIDFontType2
// (TrueType outlines) or CIDFontType0 (CFF outlines) descendant, its widths, a ToUnicode map and
// the subset of the face that the pages show, made by HarfBuzz's subsetter when the file is
// finished.
//
// TrueType fonts number their codes themselves, one per glyph and text, and map them to glyphs
// through a CIDToGIDMap; so a missing-glyph box drawn for several characters still extracts as
// each of them. CFF fonts use the glyph number as the code, which is all PDF allows there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "font_face.hpp"
#include "pdf_output.hpp"

namespace kstv::pdf {

class EmbeddedFont {
public:
    EmbeddedFont(const FontFace* face, int object, int resource)
        : face_(face), object_(object), resource_(resource) {}

    const FontFace* face() const { return face_; }
    int object() const { return object_; }      // the Type0 font's number
    int resource() const { return resource_; }  // its page resource is /F<resource>

    // The code that shows `glyph` for the bytes `text`, listed with `width` (thousandths of the
    // size) when new; `listed` receives the width the file lists for the code. False when the
    // font has no code left (the caller opens another font for the face).
    bool code_for(std::uint32_t glyph, std::string_view text, double width, std::uint16_t& code, double& listed);

    // Writes the font's objects: the Type0 font at object(), its descendant, descriptor, font
    // file, code-to-glyph map and ToUnicode map. Throws std::bad_alloc.
    void write(PdfOutput& out) const;

private:
    struct Entry {
        std::uint32_t glyph;
        std::string text;
        double width;
    };

    std::string subset_tag(const std::vector<std::uint32_t>& glyphs) const;
    std::string widths() const;
    std::string to_unicode() const;

    const FontFace* face_;
    int object_;
    int resource_;
    // TrueType: entry k has code k + 1. CFF: the code is the glyph.
    std::vector<Entry> entries_;
    std::map<std::pair<std::uint32_t, std::string>, std::uint16_t> truetype_codes_;
    std::map<std::uint32_t, std::size_t> cff_codes_;
    // By glyph: 1 + the index of the glyph's first entry, 0 for none. Most glyphs only ever show
    // one text, so most lookups end here.
    std::vector<std::uint32_t> first_entry_;
};

}  // namespace kstv::pdf

// What a file's own paragraph styles give their paragraphs: alignment, spacing, left indent and
// the look of their text (font, size, bold, italic, colour), from the styles part with each
// style's basedOn chain followed, the nearest style's value winning. The default paragraph style
// is the document's own look and gives nothing here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace kestova::writer::docx_structure {

struct StyleLook {
    int32_t align = -1;  // 0 left, 1 centred, 2 right, 3 justified; -1 not given
    float size = 0;      // points; 0 not given
    int32_t bold = -1, italic = -1, underline = -1;  // 1 on, 0 off, -1 not given
    uint32_t color = 0;  // ARGB; 0 not given (or automatic)
    std::string font;
    float space_before = -1, space_after = -1;  // points; -1 not given
    int32_t indent_left = -1;                   // twentieths of a point; -1 not given
    // Tab stops (position in twentieths of a point; 0 left, 1 centred, 2 right), of the nearest
    // style that sets any.
    std::vector<std::pair<int32_t, int32_t>> tabs;
};

// The run look an w:rPr gives itself (size, bold, italic, underline, colour, font).
StyleLook run_look_of(pugi::xml_node rpr);

// A colour attribute's six hex digits (either case) as 0xRRGGBB; false for anything else, "auto"
// too.
bool rgb_of_hex(std::string_view hex, uint32_t& rgb);

// The tab stops of a w:tabs element, as in StyleLook; cleared and bar stops left out, a decimal
// stop taken as a right one.
std::vector<std::pair<int32_t, int32_t>> tab_stops_of(pugi::xml_node tabs);

class StyleLooks {
public:
    // Reads a styles part; a missing or broken one gives no looks.
    explicit StyleLooks(std::string_view styles_xml);
    // The look of paragraph style `id`; nothing given for an unknown id.
    StyleLook of(const std::string& id) const;
    // The run look of character style `id` (size, bold, italic, underline, colour, font) along its
    // basedOn chain; nothing given for an unknown id.
    StyleLook character(const std::string& id) const;
    // The default paragraph style's own look (font and colour are what the page draws from it).
    const StyleLook& default_look() const { return default_look_; }

private:
    struct Entry {
        StyleLook own;
        std::string based_on;
        bool is_default = false;
    };
    std::unordered_map<std::string, Entry> styles_, characters_;
    StyleLook default_look_;
};

// The looks of a styles part, read once for as long as the same part is asked for (per thread).
const StyleLooks& cached_style_looks(const std::string& part);

}  // namespace kestova::writer::docx_structure

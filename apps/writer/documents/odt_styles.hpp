// The styles of an ODT package: the common and automatic styles of styles.xml and content.xml,
// by family and name, with their parent chains resolved, and the list styles by name.
#pragma once

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "kstv_format.h"

namespace kestova::writer::odt {

// Character properties a style sets; -1 and empty values leave the property to the parent.
struct TextProps {
    int8_t bold = -1, italic = -1, underline = -1, double_underline = -1, strike = -1;
    int8_t position = -1;  // 0 normal, 1 superscript, 2 subscript
    int32_t size_half_points = 0;
    int64_t color = -1;  // 0xFFRRGGBB
    std::string font;

    // Takes every property this one leaves open from `under`.
    void fill_from(const TextProps& under);
    kstv_run_flags flags() const;
};

struct Style {
    std::string parent, display_name, list_style;
    TextProps text;
    int32_t align = 0;          // the tree's alignment code, 0 not set
    int32_t outline_level = 0;  // style:default-outline-level, 0 not set
    int32_t width = 0;          // columns and tables: twentieths of a point
    uint32_t fill = 0;          // cells: background 0xFFRRGGBB
    bool border = false;        // cells: a border drawn on some side
};

// One level of a list style as the tree takes it.
struct ListLevelStyle {
    bool defined = false;
    int32_t format = KSTV_LIST_BULLET;
    int32_t start = 1;
    std::string text;  // "%1." patterns, or the bullet character
    int32_t indent_left = 0, hanging = 0;
};
inline constexpr int32_t kListLevels = 10;
using ListStyle = std::array<ListLevelStyle, kListLevels>;

// A length ("2.5cm", "0.5in", "12pt") in twentieths of a point; 0 when it cannot be read.
int32_t length_twips(std::string_view text);
// "#rrggbb" as 0xFFRRGGBB; -1 for anything else ("transparent" included).
int64_t parse_color(std::string_view text);

class Styles {
public:
    // The styles under a part's root element (office:document-styles or -content); a later part
    // replaces styles of the same family and name.
    void read_part(pugi::xml_node root);

    // The style itself, without its parents; null when unknown.
    const Style* find(std::string_view family, std::string_view name) const;
    // The character properties of a style with those of its parents.
    TextProps text_props(std::string_view family, std::string_view name) const;
    // The first alignment, outline level and list style set along the chain.
    int32_t align(std::string_view name) const;
    int32_t outline_level(std::string_view name) const;
    std::string list_style(std::string_view name) const;
    // The tree's style code of a paragraph style named (or descending from) a heading, title,
    // subtitle or quotation style; 0 for any other.
    int32_t paragraph_code(std::string_view name) const;
    // The character properties of a paragraph style up to the style that gives its code: what
    // the file set on top of a heading's or title's own look.
    TextProps text_props_below_code(std::string_view name) const;
    const ListStyle* list(std::string_view name) const;

private:
    void read_container(pugi::xml_node container);
    void read_font_faces(pugi::xml_node decls);
    // The code a style's own name or shown name gives; 0 for none.
    static int32_t own_code(std::string_view name, const Style& s);
    // Calls `visit` with each style of the chain from `name` up (bounded, cycles stop it) until
    // it returns true.
    template <typename Visit>
    void walk(std::string_view family, std::string_view name, Visit visit) const;

    // Keyed by family, a line feed and the name.
    std::map<std::string, Style, std::less<>> styles_;
    std::map<std::string, ListStyle, std::less<>> lists_;
    std::map<std::string, std::string, std::less<>> font_faces_;  // style:name to its family
    mutable std::map<std::string, TextProps, std::less<>> resolved_;
};

}  // namespace kestova::writer::odt

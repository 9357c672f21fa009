// The styles and the numbering of a .docx as the body reader needs them: a paragraph style's
// code (by the style's name, so localised ids still map) and the list its style puts paragraphs
// in; the numbering definitions with their overrides, as the levels each list number draws.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "kstv_format.h"
#include "package_reader.hpp"

namespace kestova::ooxml::docx {

// Run properties as an w:rPr gives them: each toggle 1 on, 0 off, -1 not given; underline 1
// single, 2 double; vert 0 baseline, 1 superscript, 2 subscript.
struct RunLook {
    int8_t bold = -1, italic = -1, underline = -1, strike = -1, small_caps = -1, shadow = -1, vert = -1;
    bool has_colour = false;
    uint32_t colour = 0;  // ARGB; 0 automatic
    uint32_t highlight = 0;
    std::string font;
    int32_t size = 0;  // half-points; 0 not given
    // What this look does not give, taken from `base`.
    void fill_from(const RunLook& base);
};
RunLook read_run_look(pugi::xml_node rpr);

class StyleSheet {
public:
    // Reads word/styles.xml; a missing or broken part leaves the sheet empty.
    void read(Package& package);
    // Reads a styles part's text (the part a tree keeps); a broken one leaves the sheet empty.
    void read_text(std::string_view xml);
    // The tree's style code of a paragraph style id: by the style's name ("heading 2", "Quote"),
    // else by the id itself; 0 when neither is known.
    int32_t paragraph_code(std::string_view id) const;
    // The list a paragraph style (or a style it is based on) puts its paragraphs in; false when
    // none does. num_id 0 is a style that takes numbering away.
    bool list_of(std::string_view id, int32_t* num_id, int32_t* level) const;
    // The size of runs that give none: the Normal paragraph style's, else the document defaults';
    // 0 when the part gives none.
    int32_t default_size() const { return default_size_; }
    // True when a table style (or one it is based on) draws cell borders.
    bool table_has_borders(std::string_view id) const;
    // The run properties of character style `id` with those of the styles it is based on; null
    // for an id that names no character style.
    const RunLook* character_look(std::string_view id) const;

private:
    void read_root(pugi::xml_node root);
    struct Style {
        std::string name, based_on;
        bool has_num = false, has_level = false;
        int32_t num_id = 0, level = 0;
        bool has_borders = false, borders = false;
        bool character = false;
        RunLook look;
    };
    std::unordered_map<std::string, Style> styles_;
    mutable std::unordered_map<std::string, RunLook> character_looks_;
    int32_t default_size_ = 0;
};

struct ListLevelDef {
    bool present = false;
    int32_t format = KSTV_LIST_DECIMAL;
    int32_t start = 1;
    std::string text, font;
    int32_t indent_left = 0, hanging = 0;
};
using ListLevels = std::array<ListLevelDef, 9>;

class NumberingDefs {
public:
    // Reads word/numbering.xml and finds its abstract definitions and numbers; a number's levels
    // (with its overrides) are worked out when a paragraph first asks, so a part of many numbers
    // costs only those used. A missing or broken part leaves no definition.
    void read(Package& package, const StyleSheet& styles);
    // The levels number num_id draws; null for a number the part does not define.
    const ListLevels* levels(int32_t num_id);
    // The list kind of the import's list callback: 2 for a numbered level, 1 for any other.
    int32_t kind(int32_t num_id, int32_t level);
    // The levels of the numbers used, into the tree.
    void add_levels(kstv_doctree* tree, const std::unordered_set<int32_t>& used);

private:
    struct Abstract {
        pugi::xml_node node;
        std::string style_link;
    };
    pugi::xml_node abstract_of(pugi::xml_node num) const;

    XmlPart part_;
    const StyleSheet* styles_ = nullptr;
    std::unordered_map<int32_t, Abstract> abstracts_;
    std::unordered_map<int32_t, pugi::xml_node> nums_;
    std::unordered_map<int32_t, ListLevels> resolved_;
};

// The tree's list format of a numFmt value; decimal for the formats the tree has no code for.
int32_t list_format_code(std::string_view num_fmt);

}  // namespace kestova::ooxml::docx

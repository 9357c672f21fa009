// Positions, group transforms and colours as the shape-tree walk reads them.
#pragma once

#include <pugixml.hpp>

#include <cstdint>

#include "pptx_import.hpp"

namespace kestova::ooxml::pptx {

struct Rect {
    double x = 0, y = 0, cx = 0, cy = 0;  // slide fractions
};

// Maps the EMU of a group's children into slide EMU: slide = offset + scale x child.
struct Transform {
    double sx = 1, sy = 1, tx = 0, ty = 0;
};

// a:off and a:ext of an a:xfrm or p:xfrm element, through the transform, as slide fractions;
// false without both children.
bool read_xfrm_node(pugi::xml_node xfrm, const Transform& t, double width, double height, Rect& out);
// The same for element/p:spPr/a:xfrm.
bool read_xfrm(pugi::xml_node element, const Transform& t, double width, double height, Rect& out);
// The transform of a group's children: the group's own (off, ext, chOff, chExt) within `parent`.
Transform compose_group(pugi::xml_node group, const Transform& parent);
// The colour of node/a:solidFill: six-digit srgbClr, else the theme's scheme colour; 0 none.
uint32_t read_solid_fill(pugi::xml_node node, const ThemeColors& theme);
// A colour given as a direct child of `node` (a:srgbClr, else a:schemeClr); 0 none.
uint32_t read_color(pugi::xml_node node, const ThemeColors& theme);

}  // namespace kestova::ooxml::pptx

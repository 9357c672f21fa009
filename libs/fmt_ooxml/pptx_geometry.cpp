/*
 * Reads positions and colours out of DrawingML elements. A position is taken in EMU, mapped into
 * slide EMU by the transform passed in, then divided by the slide size and bounded. compose_group
 * folds a group's own mapping into its parent's, so a rectangle inside nested groups still needs
 * one scale and one offset per axis. Colours come out as one 32-bit value with alpha in the top
 * byte, where 0 means no colour.
 */
#include "pptx_geometry.hpp"

#include <algorithm>

#include "pptx_bounds.hpp"
#include "pptx_common.hpp"

namespace kestova::ooxml::pptx {

bool read_xfrm_node(pugi::xml_node xfrm, const Transform& t, double width, double height, Rect& out) {
    const pugi::xml_node off = xfrm.child("a:off");
    const pugi::xml_node ext = xfrm.child("a:ext");
    if (!xfrm || !off || !ext) return false;
    const double x = parse_double(off.attribute("x").value());
    const double y = parse_double(off.attribute("y").value());
    const double cx = parse_double(ext.attribute("cx").value());
    const double cy = parse_double(ext.attribute("cy").value());
    // Offsets take scale and translation, extents take the scale alone. The slide sides are
    // divisors and must not be zero.
    out.x = (t.tx + t.sx * x) / width;
    out.y = (t.ty + t.sy * y) / height;
    out.cx = t.sx * cx / width;
    out.cy = t.sy * cy / height;
    out = bounded_rect(out, width, height);
    return true;
}

bool read_xfrm(pugi::xml_node element, const Transform& t, double width, double height, Rect& out) {
    return read_xfrm_node(element.child("p:spPr").child("a:xfrm"), t, width, height, out);
}

Transform compose_group(pugi::xml_node group, const Transform& parent) {
    const pugi::xml_node xfrm = group.child("p:grpSpPr").child("a:xfrm");
    const pugi::xml_node off = xfrm.child("a:off"), ext = xfrm.child("a:ext");
    const pugi::xml_node ch_off = xfrm.child("a:chOff"), ch_ext = xfrm.child("a:chExt");
    if (!off || !ext || !ch_off || !ch_ext) return parent;
    const double ex = parse_double(ext.attribute("cx").value()), ey = parse_double(ext.attribute("cy").value());
    const double cex = parse_double(ch_ext.attribute("cx").value());
    const double cey = parse_double(ch_ext.attribute("cy").value());
    // With off 1000, ext 2000, chOff 100 and chExt 1000 the scale is 2 and the offset 1000 - 2 x
    // 100 = 800, so a child at 100 lands on 1000. An empty child extent would divide by zero, so
    // it takes scale 1.
    const double sx = cex > 0 ? ex / cex : 1.0;
    const double sy = cey > 0 ? ey / cey : 1.0;
    const double ox = parse_double(off.attribute("x").value()) - sx * parse_double(ch_off.attribute("x").value());
    const double oy = parse_double(off.attribute("y").value()) - sy * parse_double(ch_off.attribute("y").value());
    Transform t;
    t.sx = parent.sx * sx;
    t.sy = parent.sy * sy;
    t.tx = parent.tx + parent.sx * ox;
    t.ty = parent.ty + parent.sy * oy;
    return t;
}


uint32_t read_solid_fill(pugi::xml_node node, const ThemeColors& theme) {
    const pugi::xml_node fill = node.child("a:solidFill");
    return fill ? read_color(fill, theme) : 0;
}

namespace {

// A colour's a:alpha (thousandths of a percent, 100000 opaque) replaces its alpha byte; one that
// is not a number leaves the colour opaque.
uint32_t with_alpha(uint32_t color, pugi::xml_node colour_node) {
    const pugi::xml_node alpha = colour_node.child("a:alpha");
    if (color == 0 || !alpha) return color;
    bool parsed = false;
    const int32_t value = std::clamp(parse_int32(alpha.attribute("val").value(), &parsed), 0, 100000);
    if (!parsed) return color;
    // Adding 50000 rounds to nearest: a value of 50000 gives (12750000 + 50000) / 100000 = 128.
    const auto byte = static_cast<uint32_t>((static_cast<int64_t>(value) * 255 + 50000) / 100000);
    return (byte << 24) | (color & 0xFFFFFFu);
}

}  // namespace

uint32_t read_color(pugi::xml_node node, const ThemeColors& theme) {
    const pugi::xml_node srgb = node.child("a:srgbClr");
    // An srgbClr that yields 0 falls through to the schemeClr.
    if (const uint32_t rgb = parse_hex_color(srgb.attribute("val").value()); rgb != 0) return with_alpha(rgb, srgb);
    const pugi::xml_node scheme = node.child("a:schemeClr");
    return with_alpha(resolve_scheme_color(theme, scheme.attribute("val").value()), scheme);
}

}  // namespace kestova::ooxml::pptx

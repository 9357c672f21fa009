#include "pptx_geometry.hpp"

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

uint32_t read_color(pugi::xml_node node, const ThemeColors& theme) {
    const uint32_t rgb = parse_hex_color(node.child("a:srgbClr").attribute("val").value());
    if (rgb != 0) return rgb;
    return resolve_scheme_color(theme, node.child("a:schemeClr").attribute("val").value());
}

}  // namespace kestova::ooxml::pptx

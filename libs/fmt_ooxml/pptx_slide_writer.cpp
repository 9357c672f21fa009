/*
 * Builds the XML text of slide, layout and notes parts from a request's boxes, shapes, pictures,
 * tables and charts. write_slide and write_layout_art ask drawing_order for the stacking order,
 * then hand each element to its own writer with the next drawing id. Settings beyond the basic
 * records come from export_slots(), matched by an element's address or by its position in the
 * request's array, so elements must be passed as pointers into those arrays and never as copies.
 * Writers that need a picture, chart or external link add it to the RelationshipList on the way,
 * so the finish methods may run only after the part's XML is complete.
 */
#include "pptx_slide_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "part_writer.hpp"
#include "pptx_chart.hpp"
#include "pptx_common.hpp"
#include "pptx_slots.hpp"

namespace kestova::ooxml::pptx {

namespace {

// Namespace of the p14:dur attribute in write_transition. slide_root_namespaces declares it and
// also lists its prefix as ignorable, so a reader that does not know it can skip the attribute.
constexpr const char* kNsP14 = "http://schemas.microsoft.com/office/powerpoint/2010/main";

// Maps every colour role to the theme slot it has by default, spelled out as an override. Slides
// and layouts use it when the export gives no look of its own; with a look they follow the
// master's mapping instead. Notes slides use it in both cases.
constexpr const char* kClrMapOvr =
    "<p:clrMapOvr><a:overrideClrMapping bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
    "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
    "hlink=\"hlink\" folHlink=\"folHlink\"/></p:clrMapOvr>";

// The result starts with a space, so it can be appended straight into an open tag. The prefix must
// be declared on the part's root, which slide_root_namespaces does.
std::string kstv_attr(const char* name, int64_t value) {
    return fmt::format(" {}:{}=\"{}\"", kKestovaPrefix, name, value);
}

// Positions and sizes come as fractions of the slide: x and cx are scaled by its width, y and cy
// by its height. Offsets and extents go through different converters, so the two must not be
// swapped. The caller opens and closes the xfrm element around this body, because rotation and
// flips are attributes of that tag.
void append_xfrm_body(std::string& out, const double x, const double y, const double cx, const double cy,
                      const SlideSize& size) {
    out += "<a:off x=\"" + num(fraction_to_emu(x, size.cx)) + "\" y=\"" + num(fraction_to_emu(y, size.cy)) +
           "\"/><a:ext cx=\"" + num(fraction_to_emu_size(cx, size.cx)) + "\" cy=\"" +
           num(fraction_to_emu_size(cy, size.cy)) + "\"/>";
}

// Kinds 2 and 3 share the line geometry; the arrow of kind 3 is added by write_shape when it
// writes the outline. Any kind not listed becomes a rectangle.
const char* preset_of(int kind) {
    switch (kind) {
        case 1: return "ellipse";
        case 2:
        case 3: return "line";
        default: return "rect";
    }
}

// An alpha byte as a:alpha's thousandths of a percent: the roundest value that reads back as the
// same byte (a file's 50% is kept as 50000, not the byte's 50196).
uint32_t alpha_thousandths(uint32_t alpha) {
    // Reads a value back to a byte, rounded to the nearest; the search below accepts only a
    // candidate that passes this test. Alpha 254 shows why: its exact value is 99608, which rounds
    // to 100000 at step 1000, but that reads back as 255, so step 100 is tried and 99600 is kept.
    auto byte_of = [](uint32_t thousandths) { return (thousandths * 255u + 50000u) / 100000u; };
    const uint32_t exact = (alpha * 100000u + 127u) / 255u;
    for (const uint32_t step : {1000u, 100u, 10u}) {
        // Rounds half up to a multiple of the step. Alpha 1 has the exact value 392: step 1000
        // gives 0, which reads back as byte 0 and is refused, then step 100 gives 400, which reads
        // back as 1.
        const uint32_t round = (exact + step / 2) / step * step;
        if (round <= 100000u && byte_of(round) == alpha) return round;
    }
    return exact;
}

// A colour between clear and opaque keeps its alpha; a clear one is written opaque, as callers
// pass colours without an alpha byte of their own.
std::string solid_fill(uint32_t color) {
    // The alpha sits in the top byte. 0x80FF0000 has alpha 128 and gets an a:alpha of 50000, while
    // 0x00FF0000 and 0xFFFF0000 both go out without one. Callers that take 0 to mean "no colour"
    // must test for it before calling, as a 0 passed here still yields a fill.
    const uint32_t alpha = color >> 24;
    if (alpha == 0 || alpha == 0xFF)
        return "<a:solidFill><a:srgbClr val=\"" + color_hex(color) + "\"/></a:solidFill>";
    return "<a:solidFill><a:srgbClr val=\"" + color_hex(color) + "\"><a:alpha val=\"" +
           std::to_string(alpha_thousandths(alpha)) + "\"/></a:srgbClr></a:solidFill>";
}

const char* dash_name(int32_t code) {
    // The table is indexed by the code itself. Code 0 and codes above 10 give nullptr, on which
    // line_xml leaves the dash element out and the line keeps its default pattern.
    static const char* const names[] = {"solid",  "dash",    "dot",        "dashDot",   "lgDash",       "lgDashDot",
                                        "lgDashDotDot", "sysDash", "sysDot", "sysDashDot", "sysDashDotDot"};
    return code > 0 && code <= 10 ? names[code] : nullptr;
}

// An a:ln of the width in points (0 not given), the colour and the dash code.
// Line ends of the caller's codes (1 triangle, 2 stealth, 3 diamond, 4 oval) as a:headEnd and
// a:tailEnd types.
const char* line_end_name(int32_t code) {
    // Slot 0 only keeps the codes aligned with the table; code 0 and unknown codes give nullptr,
    // and no end element is written.
    static const char* const names[] = {nullptr, "triangle", "stealth", "diamond", "oval"};
    return code > 0 && code <= 4 ? names[code] : nullptr;
}

// The children follow the order the schema demands: fill, dash, head end, tail end. The colour is
// written unconditionally, so callers must leave the whole call out when they want no outline.
std::string line_xml(double width, uint32_t color, int32_t dash, bool arrow, int32_t start = 0, int32_t end = 0) {
    std::string out = "<a:ln";
    if (width > 0) {
        // A point is 12700 EMU, and the added half makes the cast round: 1.5 points become 19050.
        // The cap has to come before the cast, since converting a double beyond the integer's
        // range is undefined. A width of 0, a negative one or NaN skips the attribute.
        double w = width * 12700 + 0.5;
        if (!(w < 20116800.0)) w = 20116800.0;  // the schema's widest line
        out += " w=\"" + num(static_cast<int64_t>(w)) + "\"";
    }
    out += ">" + solid_fill(color);
    if (const char* name = dash_name(dash)) out += std::string("<a:prstDash val=\"") + name + "\"/>";
    if (const char* head = line_end_name(start)) out += std::string("<a:headEnd type=\"") + head + "\"/>";
    // An explicit end code wins over the plain arrow flag, so a line of kind 3 with end code 4
    // gets an oval and not a triangle.
    if (const char* tail = line_end_name(end)) out += std::string("<a:tailEnd type=\"") + tail + "\"/>";
    else if (arrow) out += "<a:tailEnd type=\"triangle\"/>";
    out += "</a:ln>";
    return out;
}

// Points as EMU within 0..1584 points; 0 for what is not a number.
int64_t emu_of_points(double points) {
    // NaN fails the comparison and gives 0, as does a negative value; infinity is cut to 1584
    // points before the cast. For example, 7.2 points give 91440.
    return points > 0 ? static_cast<int64_t>(std::min(points, 1584.0) * 12700 + 0.5) : 0;
}

// The rich records of an element by its position among the request's elements of its kind.
template <class Record, class Element>
const Record* rich_record(const Record* records, int32_t count, const Element* base, const Element* element) {
    // The records run parallel to the request's element array, so the index is the distance of the
    // element from base. Both pointers must belong to the same array, or the subtraction has no
    // defined meaning. Without a base, or with the rich export not in force, the element counts as
    // having no record.
    if (!export_slots().rich_in_force || base == nullptr) return nullptr;
    return ExportSlots::at(records, count, element - base);
}

// Angles are in 60000ths of a degree, so 21600000 is a full turn. The remainder keeps the sign in
// C++, hence the correction: -5400000 becomes 16200000, that is 270 degrees. Zero and whole turns
// give no attribute.
std::string rotation_attr(int32_t rotation) {
    int64_t r = rotation % 21600000;
    if (r < 0) r += 21600000;
    return r != 0 ? " rot=\"" + num(r) + "\"" : std::string();
}

// The a:hlinkClick of a link ("#next" and "#prev" jump between slides, anything else is an
// external hyperlink added to the slide's relationships); empty for none.
std::string click_xml(const char* link, RelationshipList& rels) {
    // The two jumps need no relationship and carry an empty r:id beside their action. An external
    // link adds a new relationship on each call, even for an address used before, so callers that
    // want to share one keep the returned string. The address is escaped here because
    // RelationshipList::add inserts its target unchanged.
    if (link == nullptr || *link == '\0') return {};
    if (std::strcmp(link, "#next") == 0)
        return "<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=nextslide\"/>";
    if (std::strcmp(link, "#prev") == 0)
        return "<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=previousslide\"/>";
    const std::string id = rels.add(rel_type("hyperlink"), xml_escape(link), true);
    return "<a:hlinkClick r:id=\"" + id + "\"/>";
}

// A p:cNvPr's end: its click hyperlink inside, or "/>".
std::string close_props(const char* link, RelationshipList& rels) {
    // The caller must have left the p:cNvPr start tag open. This closes it, so every attribute has
    // to be appended before the call.
    const std::string click = click_xml(link, rels);
    return click.empty() ? std::string("/>") : ">" + click + "</p:cNvPr>";
}

// Draws on three companion records, each of which may be absent: geom for rotation and flips, ext
// for kind, dash and line ends, and style for link, preset and geometry. The ext fields are stored
// as private attributes and partly repeated as ordinary DrawingML, so that other programs draw the
// line ends too.
std::string write_shape(const kstv_pptx_shape& shape, int id, const SlideSize& size, RelationshipList& rels) {
    const ExportSlots& slots = export_slots();
    const kstv_pptx_shape_geom* geom = slots.shape_geom.find(&shape);
    Companions<kstv_pptx_shape, kstv_pptx_shape_ext> ext_lookup{slots.ext_elements, slots.ext_element_count, slots.exts,
                                                               slots.ext_count};
    const kstv_pptx_shape_ext* ext = ext_lookup.find(&shape);
    std::string out;
    out.reserve(512);
    out += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + num(id) + "\" name=\"Shape " + num(id) + "\"";
    if (ext != nullptr) {
        // Arrows and lines name their kind too, so that their ends read back as the caller's own.
        if (ext->shape >= 2) out += kstv_attr("kstvShape", ext->shape);
        if (ext->dash != 0) out += kstv_attr("kstvDash", ext->dash);
        if (ext->arrow_start != 0) out += kstv_attr("kstvArrowS", ext->arrow_start);
        if (ext->arrow_end != 0) out += kstv_attr("kstvArrowE", ext->arrow_end);
    }
    // Styles are found by the shape's position in ext_elements. When that array is not set, the
    // shape has no style, even if the export carries style records.
    const kstv_pptx_shape_style* style = rich_record(slots.rich.shape_styles, slots.rich.shape_style_count,
                                                     slots.ext_elements, &shape);
    out += close_props(style != nullptr ? style->link : nullptr, rels);
    out += "<p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm";
    if (geom != nullptr) {
        if (geom->rotation != 0) out += " rot=\"" + num(geom->rotation) + "\"";
        if (geom->flip_h != 0) out += " flipH=\"1\"";
        if (geom->flip_v != 0) out += " flipV=\"1\"";
    }
    out += ">";
    append_xfrm_body(out, shape.x, shape.y, shape.cx, shape.cy, size);
    out += "</a:xfrm>";
    // The geometry is picked in this order: the style's own geometry, its preset name, then the
    // shape's kind. The own geometry is inserted unchanged, so it must be one complete geometry
    // element in valid XML, whereas the preset is plain text and gets escaped.
    if (style != nullptr && style->geometry != nullptr && *style->geometry) {
        out += style->geometry;
    } else {
        out += "<a:prstGeom prst=\"";
        out += style != nullptr && style->preset != nullptr && *style->preset ? xml_escape(style->preset)
                                                                              : std::string(preset_of(shape.kind));
        out += "\"><a:avLst/></a:prstGeom>";
    }
    // A fill of 0 means no fill, and it is written out as a:noFill so that nothing is inherited. A
    // line of 0 leaves out a:ln altogether.
    out += shape.fill != 0 ? solid_fill(shape.fill) : std::string("<a:noFill/>");
    if (shape.line != 0)
        out += line_xml(shape.line_width, shape.line, style ? style->dash : 0, shape.kind == 3,
                        ext != nullptr ? ext->arrow_start : 0, ext != nullptr ? ext->arrow_end : 0);
    // The shape holds no text, but a text body must contain at least one paragraph, hence the
    // empty a:p.
    out += "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>";
    return out;
}

std::string write_link(const kstv_pptx_box& box, RelationshipList& rels) { return click_xml(box.link, rels); }


// Adding or subtracting a half before the truncating cast rounds ties away from zero: 2.5 gives 3
// and -2.5 gives -3. Infinities and NaN give 0, and the clamp keeps the cast within range.
int64_t round_half_away(double value) {
    if (!std::isfinite(value)) return 0;
    value = std::clamp(value, -2147483647.0, 2147483647.0);
    return static_cast<int64_t>(value > 0 ? value + 0.5 : value - 0.5);
}

int64_t rounded_nonnegative(double value, double top) {
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    // The cut to top comes before the cast, which keeps an infinite input within range.
    if (!(value > 0)) return 0;
    if (value > top) value = top;
    return static_cast<int64_t>(value + 0.5);
}

// Turns an offset into the distance and direction that a:outerShdw wants. Angles there run
// clockwise with y pointing down, so atan2 of the raw offsets already turns the right way. An
// offset of 0 across and 3 points down gives dist 38100 and dir 5400000, a quarter turn.
// Non-finite offsets count as 0, and so does a negative blur.
std::string write_effects(const kstv_pptx_box_fx& fx) {
    const double blur = std::max(std::isfinite(fx.shadow_blur) ? fx.shadow_blur : 0.0, 0.0) * 12700;
    const double dx = std::isfinite(fx.shadow_dx) ? fx.shadow_dx : 0.0;
    const double dy = std::isfinite(fx.shadow_dy) ? fx.shadow_dy : 0.0;
    double angle = std::atan2(dy, dx) * 180.0 / M_PI;
    // atan2 gives -180 to 180 degrees, while the attribute takes no negative angle: dx 3 with dy
    // -3 gives -45, which becomes 315 and is written as 18900000.
    if (angle < 0) angle += 360;
    int64_t dir = rounded_nonnegative(angle * 60000, 21600000.0);
    if (dir >= 21600000) dir -= 21600000;  // the angle type stops short of a full turn
    // rotWithShape="0" keeps the shadow's direction fixed when the shape turns. Unlike solid_fill,
    // this code writes the alpha in every case, so a shadow colour with alpha 0 stays fully clear
    // instead of turning opaque.
    std::string out = "<a:effectLst><a:outerShdw blurRad=\"" + num(rounded_nonnegative(blur, 27273042316900.0)) +
                      "\" dist=\"" + num(rounded_nonnegative(std::sqrt(dx * dx + dy * dy) * 12700, 27273042316900.0)) +
                      "\" dir=\"" + num(dir) + "\" rotWithShape=\"0\"><a:srgbClr val=\"" +
                      fmt::format("{:06X}", fx.shadow_color & 0xFFFFFFu) + "\"><a:alpha val=\"" +
                      num(static_cast<int64_t>(alpha_thousandths(fx.shadow_color >> 24))) +
                      "\"/></a:srgbClr></a:outerShdw></a:effectLst>";
    return out;
}

// fx may be null, and link_xml is a finished a:hlinkClick or empty. The result is a whole a:rPr
// element, or an empty string when nothing is set, so that an unformatted run inherits everything.
std::string write_run_props(const kstv_pptx_box& box, const kstv_pptx_box_fx* fx, const std::string& link_xml) {
    int64_t size = 0;
    // Sizes are in hundredths of a point, so 18 points give 1800, and the cap of 400000 is 4000
    // points. A size that rounds to 0 counts as not set; one from 1 to 99 is raised to 100 below.
    if (box.font_size > 0) size = static_cast<int64_t>(std::min(box.font_size * 100 + 0.5, 400000.0));
    // Baseline comes as a fraction and goes out in thousandths of a percent, so 0.3 becomes 30000
    // and -0.25 becomes -25000. Spacing comes in points and goes out in hundredths. Both can be
    // negative, which is why they use the rounding that treats the two signs alike.
    const int64_t baseline = fx && fx->baseline != 0 ? round_half_away(fx->baseline * 100000) : 0;
    const int64_t spacing = fx && fx->spacing != 0 ? round_half_away(fx->spacing * 100) : 0;
    const bool shadow = fx && fx->shadow != 0;
    const bool has_font = box.font != nullptr && *box.font != '\0';
    const uint32_t highlight = fx ? fx->highlight : 0;
    const bool small_caps = fx && fx->small_caps != 0;
    // This test must name every property written below. One that is missing here would be lost on
    // a run where it is the only setting.
    if (size < 1 && !box.bold && !box.italic && !box.underline && !box.strike && !box.has_color && !has_font &&
        link_xml.empty() && !shadow && baseline == 0 && spacing == 0 && highlight == 0 && !small_caps)
        return {};
    std::string out = "<a:rPr";
    if (size >= 100) out += " sz=\"" + num(size) + "\"";  // the schema's smallest size is one point
    else if (size > 0) out += " sz=\"100\"";
    if (box.bold) out += " b=\"1\"";
    if (box.italic) out += " i=\"1\"";
    if (box.underline) out += box.underline == 2 ? " u=\"dbl\"" : " u=\"sng\"";
    if (box.strike) out += " strike=\"sngStrike\"";
    if (small_caps) out += " cap=\"small\"";
    if (spacing != 0) out += " spc=\"" + num(std::clamp<int64_t>(spacing, -400000, 400000)) + "\"";
    if (baseline != 0) out += " baseline=\"" + num(baseline) + "\"";
    // The children have a fixed order in the schema: fill, effects, highlight, font, link. The
    // condition must cover each of them, since otherwise the element is closed as empty before its
    // children are written. Shadow can be true only when fx is present, so fx is not tested again.
    if (box.has_color || has_font || !link_xml.empty() || shadow || highlight != 0) {
        out += ">";
        if (box.has_color) out += solid_fill(box.color);
        if (shadow) out += write_effects(*fx);
        if (highlight != 0) out += "<a:highlight><a:srgbClr val=\"" + color_hex(highlight) + "\"/></a:highlight>";
        if (has_font) out += "<a:latin typeface=\"" + xml_escape(box.font) + "\"/>";
        out += link_xml;
        out += "</a:rPr>";
    } else {
        out += "/>";
    }
    return out;
}

// Code 0 and unknown codes give nullptr, and callers then leave the attribute out so that the
// alignment is inherited. Text boxes, paragraphs and table cells share these codes.
const char* align_name(int code) {
    switch (code) {
        case 1: return "l";
        case 2: return "ctr";
        case 3: return "r";
        case 4: return "just";
        default: return nullptr;
    }
}

const char* number_scheme_name(int32_t scheme) {
    // The position in the table is the caller's scheme code. Codes outside 0 to 7 fall back to the
    // first scheme, so a numbered list keeps its numbers.
    static const char* const names[] = {"arabicPeriod",  "arabicParenR",  "alphaLcPeriod", "alphaUcPeriod",
                                        "romanLcPeriod", "romanUcPeriod", "alphaLcParenR", "arabicPlain"};
    return scheme >= 0 && scheme <= 7 ? names[scheme] : names[0];
}

// A code point as UTF-8; U+2022 for 0 and for what is not a character.
std::string utf8_of(uint32_t cp) {
    // The replacement happens before encoding, so the branches below see only valid code points.
    // Surrogates have no UTF-8 form, and XML 1.0 forbids nearly all control characters below 0x20.
    // The bullet itself, U+2022, takes the three-byte branch and comes out as E2 80 A2.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0x20) cp = 0x2022;
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// p may be null, which gives level 0, no list and the box's alignment. The level is held to 0 to
// 8, the nine levels DrawingML knows, and list kinds other than 1 and 2 count as no list.
std::string paragraph_props(const kstv_pptx_paragraph* p, int box_align) {
    const int32_t level = p != nullptr ? std::clamp(p->level, 0, 8) : 0;
    const int32_t list = p != nullptr && (p->list == 1 || p->list == 2) ? p->list : 0;
    std::string out = "<a:pPr";
    if (level > 0) out += " lvl=\"" + num(level) + "\"";
    // The negative indent pulls the first line back by the width kept for the bullet, so wrapped
    // lines align with the text after it. A list item of level 1 gets a left margin of 342900 +
    // 400050 = 742950; a plain paragraph of that level gets 400050 and no indent.
    if (list != 0) out += " marL=\"" + num(342900 + int64_t{level} * 400050) + "\" indent=\"-342900\"";
    else if (level > 0) out += " marL=\"" + num(int64_t{level} * 400050) + "\" indent=\"0\"";
    // The paragraph's own alignment comes first; 0 means not given and falls back to the box's.
    const char* algn = align_name(p != nullptr && p->align != 0 ? p->align : box_align);
    if (algn) out += std::string(" algn=\"") + algn + "\"";
    out += ">";
    // Converts points to hundredths, so 12 gives 1200. The cap at 1584 points comes before the
    // cast and also deals with infinity.
    const auto points = [](double value) { return num(static_cast<int64_t>(std::min(value, 1584.0) * 100 + 0.5)); };
    // A fixed line height in points wins over a relative one. The relative one goes out in
    // thousandths of a percent, so 1.5 lines give 150000, with a cap at ten lines. Line spacing,
    // space before, space after and then the bullet is the order the schema demands.
    if (p != nullptr && p->line_points > 0) out += "<a:lnSpc><a:spcPts val=\"" + points(p->line_points) + "\"/></a:lnSpc>";
    else if (p != nullptr && p->line_spacing > 0)
        out += "<a:lnSpc><a:spcPct val=\"" + num(static_cast<int64_t>(std::min(p->line_spacing, 10.0) * 100000 + 0.5)) +
               "\"/></a:lnSpc>";
    if (p != nullptr && p->space_before > 0) out += "<a:spcBef><a:spcPts val=\"" + points(p->space_before) + "\"/></a:spcBef>";
    if (p != nullptr && p->space_after > 0) out += "<a:spcAft><a:spcPts val=\"" + points(p->space_after) + "\"/></a:spcAft>";
    if (list == 1) {
        out += "<a:buFont typeface=\"Arial\"/><a:buChar char=\"" + xml_escape(utf8_of(p->bullet).c_str()) + "\"/>";
    } else if (list == 2) {
        out += std::string("<a:buFont typeface=\"+mj-lt\"/><a:buAutoNum type=\"") + number_scheme_name(p->number_scheme) + "\"";
        // Start values are held to 1 to 32767. A start of 1 is the default and is not written, and
        // 0 or a negative value ends up as 1 as well.
        const int32_t start = std::clamp(p->start_at, 1, 32767);
        if (start != 1) out += " startAt=\"" + num(start) + "\"";
        out += "/>";
    } else {
        // Switches the bullet off explicitly, since a paragraph could otherwise inherit one.
        out += "<a:buNone/>";
    }
    out += "</a:pPr>";
    return out;
}

// Paragraphs from the box's runs: each run in its own format over the box's, a paragraph ending
// at every line feed, paragraph k taking the properties of record k.
std::string write_rich_paragraphs(const kstv_pptx_box& box, const kstv_pptx_box_text& text, const kstv_pptx_box_fx* fx,
                                  const std::string& link, RelationshipList& rels) {
    // The finished runs of the open paragraph gather in runs until close_paragraph wraps them up,
    // so one paragraph can hold pieces of several runs. Runs "A\nB" and "C" give two paragraphs: A
    // with the properties of record 0, then B and C together with those of record 1.
    std::string out, runs;
    int32_t paragraph = 0;
    const auto close_paragraph = [&] {
        // Paragraphs beyond the given records get null, which paragraph_props turns into the box's
        // alignment without a bullet.
        const kstv_pptx_paragraph* props =
            text.paragraphs != nullptr && paragraph < text.paragraph_count ? &text.paragraphs[paragraph] : nullptr;
        out += "<a:p>" + paragraph_props(props, box.align);
        out += runs.empty() ? std::string("<a:endParaRPr lang=\"en-US\"/>") : runs;
        out += "</a:p>";
        runs.clear();
        ++paragraph;
    };
    for (int32_t i = 0; i < text.run_count; ++i) {
        const kstv_pptx_run& run = text.runs[i];
        // Starts from a copy of the box, so size, colour and font stay the box's unless the run
        // sets them. Bold, italic, underline and strike are taken from the run in every case: a
        // bold box does not make its runs bold.
        kstv_pptx_box format = box;
        if (run.font_size > 0) format.font_size = run.font_size;
        format.bold = run.bold;
        format.italic = run.italic;
        format.underline = run.underline;
        format.strike = run.strike;
        if (run.has_color) {
            format.has_color = 1;
            format.color = run.color;
        }
        if (run.font != nullptr && *run.font) format.font = run.font;
        // Made once per run and before the split, so the pieces of a run that spans several lines
        // share one hyperlink relationship. A run without a link takes the box's.
        const std::string props = write_run_props(format, fx, run.link != nullptr && *run.link ? click_xml(run.link, rels) : link);
        const std::string_view all = run.text != nullptr ? std::string_view(run.text) : std::string_view();
        std::size_t start = 0;
        while (true) {
            const std::size_t end = all.find('\n', start);
            std::string_view piece = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            // Drops the carriage return of a CR LF pair, since the search splits at the line feed
            // only.
            if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
            if (!piece.empty()) {
                runs += "<a:r>" + props + "<a:t>";
                append_xml_escaped(runs, piece);
                runs += "</a:t></a:r>";
            }
            if (end == std::string_view::npos) break;
            close_paragraph();
            start = end + 1;
        }
    }
    // Closes what follows the last line feed. It runs even if nothing is pending, so the text body
    // has at least one paragraph, and a trailing line feed leaves an empty one at the end.
    close_paragraph();
    return out;
}

// The body record (direction, columns) and the frame (outline, insets, fit, anchor) are looked up
// separately, and either may be null. Without a frame the box is a plain rectangle that wraps and
// grows with its text.
std::string write_text_box(const kstv_pptx_box& box, int id, const SlideSize& size, RelationshipList& rels) {
    const ExportSlots& slots = export_slots();
    Companions<kstv_pptx_box, kstv_pptx_box_body> body_lookup{slots.body_elements, slots.body_element_count,
                                                              slots.bodies, slots.body_count};
    const kstv_pptx_box_body* body = body_lookup.find(&box);
    const kstv_pptx_box_frame* frame = rich_record(slots.rich.box_frames, slots.rich.box_frame_count,
                                                   slots.body_elements, &box);
    // A box with a fill, an outline or a preset other than "rect" is written as an ordinary shape
    // with text; only a bare one is marked txBox="1".
    const bool shaped = frame != nullptr && (frame->fill != 0 || frame->line != 0 ||
                                             (frame->preset != nullptr && *frame->preset &&
                                              std::strcmp(frame->preset, "rect") != 0));
    std::string out;
    out.reserve(512);
    out += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + num(id) + "\" name=\"TextBox " + num(id) + "\"/>";
    out += shaped ? "<p:cNvSpPr/>" : "<p:cNvSpPr txBox=\"1\"/>";
    out += "<p:nvPr/></p:nvSpPr><p:spPr><a:xfrm";
    if (frame != nullptr) out += rotation_attr(frame->rotation);
    out += ">";
    append_xfrm_body(out, box.x, box.y, box.cx, box.cy, size);
    out += "</a:xfrm><a:prstGeom prst=\"";
    out += frame != nullptr && frame->preset != nullptr && *frame->preset ? xml_escape(frame->preset) : std::string("rect");
    out += "\"><a:avLst/></a:prstGeom>";
    out += frame != nullptr && frame->fill != 0 ? solid_fill(frame->fill) : std::string("<a:noFill/>");
    if (frame != nullptr && frame->line != 0) out += line_xml(frame->line_width, frame->line, frame->dash, false);
    out += "</p:spPr><p:txBody><a:bodyPr wrap=\"";
    out += frame != nullptr && frame->wrap == 0 ? "none\"" : "square\"";
    if (frame != nullptr && frame->has_insets != 0) {
        // The values and the attribute names must stay in the same order: left, top, right,
        // bottom. Table cell margins below use another order.
        const double sides[] = {frame->inset_left, frame->inset_top, frame->inset_right, frame->inset_bottom};
        static const char* const names[] = {"lIns", "tIns", "rIns", "bIns"};
        for (int k = 0; k < 4; ++k)
            out += std::string(" ") + names[k] + "=\"" + num(emu_of_points(sides[k])) + "\"";
    }
    if (frame != nullptr) out += frame->anchor == 1 ? " anchor=\"ctr\"" : frame->anchor == 2 ? " anchor=\"b\"" : " anchor=\"t\"";
    if (body == nullptr) {
        out += " rtlCol=\"0\"";
    } else {
        // Direction 2 turns the text by 270 degrees, and direction 1 lets the columns run from
        // right to left. The column count is written only above 1 and is capped at 16, the
        // schema's limit.
        if (body->direction == 2) out += " vert=\"vert270\" rtlCol=\"0\"";
        else if (body->direction == 1) out += " rtlCol=\"1\"";
        else out += " rtlCol=\"0\"";
        if (body->columns > 1) out += " numCol=\"" + num(std::min(body->columns, 16)) + "\"";
    }
    out += ">";
    // A font scale between 0 and 1 wins over the autofit code: 0.625 is written as 62500, and tiny
    // scales are raised to 1000, that is 1 percent. A frame with neither a scale nor autofit 1 or
    // 2 gets no fit element at all.
    if (frame == nullptr) out += "<a:spAutoFit/>";
    else if (frame->font_scale > 0 && frame->font_scale < 1)
        out += "<a:normAutofit fontScale=\"" + num(std::max<int64_t>(static_cast<int64_t>(frame->font_scale * 100000 + 0.5), 1000)) + "\"/>";
    else if (frame->autofit == 1)
        out += "<a:normAutofit/>";
    else if (frame->autofit == 2)
        out += "<a:spAutoFit/>";
    out += "</a:bodyPr><a:lstStyle/>";
    const char* algn = align_name(box.align);
    // In this scope the name hides the function paragraph_props. The string serves only the plain
    // path below; the rich path builds its properties itself from box.align.
    const std::string paragraph_props = algn ? std::string("<a:pPr algn=\"") + algn + "\"/>" : std::string();
    // Built once, so that all paragraphs of the box share a single hyperlink relationship.
    const std::string link = write_link(box, rels);
    const kstv_pptx_box_fx* fx = export_slots().box_fx.find(&box);
    const kstv_pptx_box_text* rich_text = rich_record(slots.rich.box_texts, slots.rich.box_text_count,
                                                      slots.body_elements, &box);
    // Rich runs replace box.text completely. A record without runs falls back to the plain text,
    // which is split at line feeds in one common format.
    if (rich_text != nullptr && rich_text->runs != nullptr && rich_text->run_count > 0)
        out += write_rich_paragraphs(box, *rich_text, fx, link, rels);
    else
        out += write_paragraphs(box.text, paragraph_props, write_run_props(box, fx, link));
    out += "</p:txBody></p:sp>";
    return out;
}

// The image's relationship must exist already, as rel_id is only inserted here; rels is needed for
// the picture's own click link. style may be null.
std::string write_picture(const kstv_pptx_picture& picture, int id, const std::string& rel_id, const SlideSize& size,
                          const kstv_pptx_picture_style* style, RelationshipList& rels) {
    std::string out = "<p:pic><p:nvPicPr><p:cNvPr id=\"" + num(id) + "\" name=\"Picture " + num(id) + "\"" +
                      close_props(style != nullptr ? style->link : nullptr, rels) +
                      "<p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>"
                      "<p:blipFill><a:blip r:embed=\"" +
                      rel_id + "\"/>";
    if (const kstv_pptx_picture_crop* crop = export_slots().crops.find(&picture)) {
        // Crops are in thousandths of a percent, so 25000 cuts a quarter off that side. All zeros
        // write nothing. The crop has to stand between the a:blip and the a:stretch.
        if (crop->left != 0 || crop->top != 0 || crop->right != 0 || crop->bottom != 0) {
            const auto c = [](int32_t v) { return num(std::clamp(v, 0, 100000)); };
            out += "<a:srcRect l=\"" + c(crop->left) + "\" t=\"" + c(crop->top) + "\" r=\"" + c(crop->right) +
                   "\" b=\"" + c(crop->bottom) + "\"/>";
        }
    }
    out += "<a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm";
    if (style != nullptr) {
        out += rotation_attr(style->rotation);
        if (style->flip_h != 0) out += " flipH=\"1\"";
        if (style->flip_v != 0) out += " flipV=\"1\"";
    }
    out += ">";
    append_xfrm_body(out, picture.x, picture.y, picture.cx, picture.cy, size);
    out += "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
    return out;
}

std::string write_table(const kstv_pptx_table& table, int id, const SlideSize& size) {
    // An empty table gives an empty string. The caller has used up an id by then, which leaves a
    // gap in the numbering; ids need only be unique.
    if (table.rows < 1 || table.cols < 1) return {};
    const int64_t cx = fraction_to_emu_size(table.cx, size.cx);
    const int64_t cy = fraction_to_emu_size(table.cy, size.cy);
    // The even split drops the remainder: a width of 9144000 over 7 columns gives 1306285 each, 5
    // EMU short in total. At least 1 EMU is kept, so a column or row never has size 0.
    const int64_t w = std::max<int64_t>(cx / table.cols, 1);
    const int64_t h = std::max<int64_t>(cy / table.rows, 1);
    const ExportSlots& slots = export_slots();
    const kstv_pptx_table_text* text_colors =
        rich_record(slots.rich.table_texts, slots.rich.table_text_count, slots.tables, &table);
    const kstv_pptx_table_format* formats =
        rich_record(slots.rich.table_formats, slots.rich.table_format_count, slots.tables, &table);
    std::string out;
    // Only an estimate of the length. The product is taken in 64 bits so it cannot overflow, and
    // the cap of 1 << 20 cells keeps a huge table from reserving more than about 100 MB up front.
    out.reserve(static_cast<std::size_t>(std::min<int64_t>(int64_t{table.rows} * table.cols, 1 << 20)) * 96 + 512);
    out += "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + num(id) + "\" name=\"Table " + num(id) +
           "\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm>";
    append_xfrm_body(out, table.x, table.y, table.cx, table.cy, size);
    out += "</p:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
           "<a:tblPr firstRow=\"1\"/><a:tblGrid>";
    // The table's own grid when it gives one for every column (row), else the even split.
    const auto own = [](const double* values, int32_t count, int32_t want) {
        // One missing, zero, negative or non-finite value rejects the whole list, so given sizes
        // and the even split are never mixed within one direction. Columns and rows are judged
        // separately.
        if (values == nullptr || count != want) return false;
        for (int32_t i = 0; i < count; ++i)
            if (!(values[i] > 0) || !std::isfinite(values[i])) return false;
        return true;
    };
    const bool own_columns = formats != nullptr && own(formats->column_widths, formats->column_count, table.cols);
    const bool own_rows = formats != nullptr && own(formats->row_heights, formats->row_count, table.rows);
    // The table's own widths are fractions of the slide's width, not of the table's, and its row
    // heights are fractions of the slide's height. They are written as given and not scaled to the
    // table's own extent.
    for (int c = 0; c < table.cols; ++c)
        out += "<a:gridCol w=\"" +
               num(own_columns ? fraction_to_emu_size(formats->column_widths[c], size.cx) : w) + "\"/>";
    out += "</a:tblGrid>";
    for (int r = 0; r < table.rows; ++r) {
        out += "<a:tr h=\"" + num(own_rows ? fraction_to_emu_size(formats->row_heights[r], size.cy) : h) + "\">";
        for (int c = 0; c < table.cols; ++c) {
            // Cells lie row by row: row 2, column 1 of a four-column table is index 9. The array
            // is read without a count, so it must hold rows times cols entries.
            const kstv_pptx_cell* cell =
                table.cells ? &table.cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(table.cols) +
                                           static_cast<std::size_t>(c)]
                            : nullptr;
            const std::size_t index = static_cast<std::size_t>(r) * static_cast<std::size_t>(table.cols) +
                                      static_cast<std::size_t>(c);
            // Unlike the cells, the formats have a count and may be fewer; cells past the end get
            // none, and a negative count is taken as 0.
            const kstv_pptx_cell_format* format =
                formats != nullptr && formats->cells != nullptr && index < static_cast<std::size_t>(std::max(formats->count, 0))
                    ? &formats->cells[index]
                    : nullptr;
            // Each grid position gets its own a:tc, including those covered by a merge. The merge
            // flags of the covered cells come from their own format records and are not worked out
            // from the spans.
            out += "<a:tc";
            if (format != nullptr) {
                if (format->grid_span > 1) out += " gridSpan=\"" + num(std::min(format->grid_span, table.cols)) + "\"";
                if (format->row_span > 1) out += " rowSpan=\"" + num(std::min(format->row_span, table.rows)) + "\"";
                if (format->h_merge != 0) out += " hMerge=\"1\"";
                if (format->v_merge != 0) out += " vMerge=\"1\"";
            }
            out += "><a:txBody><a:bodyPr/><a:lstStyle/><a:p>";
            const char* cell_align = format != nullptr ? align_name(format->align) : nullptr;
            if (cell_align != nullptr) out += std::string("<a:pPr algn=\"") + cell_align + "\"/>";
            // The text's own size and slant, on its run or on the paragraph's end.
            std::string look;
            if (format != nullptr && format->font_size > 0 && std::isfinite(format->font_size))
                look += " sz=\"" + num(static_cast<int64_t>(std::clamp(format->font_size, 1.0, 4000.0) * 100 + 0.5)) + "\"";
            if (format != nullptr && format->italic != 0) look += " i=\"1\"";
            if (cell && cell->text && *cell->text) {
                out += "<a:r><a:rPr lang=\"en-US\"" + look;
                if (cell->bold) out += " b=\"1\"";
                const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(table.cols) + static_cast<std::size_t>(c);
                // Text colours are a further row-by-row list with its own count. A colour of 0, or
                // a position past the end, leaves the text in its inherited colour.
                const uint32_t color = text_colors != nullptr && text_colors->colors != nullptr &&
                                               at < static_cast<std::size_t>(std::max(text_colors->count, 0))
                                           ? text_colors->colors[at]
                                           : 0;
                if (color != 0) out += ">" + solid_fill(color) + "</a:rPr><a:t>";
                else out += "/><a:t>";
                append_xml_escaped(out, cell->text);
                out += "</a:t></a:r>";
            } else {
                out += "<a:endParaRPr lang=\"en-US\"" + look + "/>";
            }
            out += "</a:p></a:txBody><a:tcPr";
            if (format != nullptr && format->has_margins != 0) {
                // Margins come in the order left, right, top, bottom, the order of the borders
                // too.
                static const char* const names[] = {"marL", "marR", "marT", "marB"};
                for (int k = 0; k < 4; ++k) out += std::string(" ") + names[k] + "=\"" + num(emu_of_points(format->margins[k])) + "\"";
            }
            if (format != nullptr && format->anchor == 1) out += " anchor=\"ctr\"";
            else if (format != nullptr && format->anchor == 2) out += " anchor=\"b\"";
            out += ">";
            // One coloured side is enough to take over all four: sides with colour 0 then become
            // a:noFill, and the cell's simple border is ignored.
            const bool sides = format != nullptr && (format->borders[0] != 0 || format->borders[1] != 0 ||
                                                     format->borders[2] != 0 || format->borders[3] != 0);
            if (sides) {
                static const char* const names[] = {"lnL", "lnR", "lnT", "lnB"};
                for (int k = 0; k < 4; ++k) {
                    out += std::string("<a:") + names[k];
                    if (format->borders[k] == 0) {
                        out += "><a:noFill/></a:" + std::string(names[k]) + ">";
                        continue;
                    }
                    // A width of 0 or less leaves the attribute out, so the default width applies.
                    if (format->border_widths[k] > 0) out += " w=\"" + num(emu_of_points(format->border_widths[k])) + "\"";
                    out += ">" + solid_fill(format->borders[k]) + "</a:" + names[k] + ">";
                }
            } else if (cell && cell->border > 0xFFFFFFu) {
                for (const char* side : {"lnL", "lnR", "lnT", "lnB"})
                    out += std::string("<a:") + side + " w=\"12700\">" + solid_fill(cell->border) + "</a:" + side + ">";
            }
            // The fill must come after the borders, as the schema fixes that order inside a:tcPr.
            if (cell && cell->has_fill && cell->fill > 0xFFFFFFu) out += solid_fill(cell->fill);
            out += "</a:tcPr></a:tc>";
        }
        out += "</a:tr>";
    }
    out += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    return out;
}

// Direction 0 and unknown codes mean left.
const char* direction_name(int direction) {
    switch (direction) {
        case 1: return "r";
        case 2: return "u";
        case 3: return "d";
        default: return "l";
    }
}

}  // namespace

// Type and target are inserted as they are, so text with special characters must be escaped by the
// caller. Ids count up and equal targets are not merged. rId1 is given out by the finish methods,
// so next_id_ has to start above 1.
std::string RelationshipList::add(const std::string& type, const std::string& target, bool external) {
    const std::string id = "rId" + num(next_id_++);
    elements_ += "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"";
    if (external) elements_ += " TargetMode=\"External\"";
    elements_ += "/>";
    return id;
}

// For a layout, rId1 is the link to the slide master. Call it after write_layout_art, as
// relationships added later would be missing from the result.
std::string RelationshipList::finish_layout() const {
    return std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + kNsPackageRels + "\"><Relationship Id=\"rId1\" Type=\"" +
           rel_type("slideMaster") + "\" Target=\"../slideMasters/slideMaster1.xml\"/>" + elements_ + "</Relationships>";
}

// For a slide, rId1 is the link to its layout, whose number goes straight into the file name. Call
// it after write_slide has added the slide's images, charts and links.
std::string RelationshipList::finish_slide(int layout) const {
    std::string out;
    out.reserve(elements_.size() + 512);
    out += kXmlDeclaration;
    out += std::string("<Relationships xmlns=\"") + kNsPackageRels + "\"><Relationship Id=\"rId1\" Type=\"" +
           rel_type("slideLayout") + "\" Target=\"../slideLayouts/slideLayout" + num(layout) + ".xml\"/>";
    out += elements_;
    out += "</Relationships>";
    return out;
}

std::string slide_root_namespaces() {
    // Every prefix named in mc:Ignorable must also be declared here. The list lets programs that
    // do not know the p14 or the private attributes pass over them instead of refusing the part.
    return root_namespaces() + " xmlns:mc=\"" + kNsMarkupCompat + "\" xmlns:p14=\"" + kNsP14 + "\" xmlns:" +
           kKestovaPrefix + "=\"" + kNsKestova + "\" mc:Ignorable=\"p14 " + kKestovaPrefix + "\"";
}

// Both property arguments are finished XML and are repeated for each line. "a\r\n\nb" gives three
// paragraphs, the middle one empty. Null or empty text still gives one empty paragraph, which a
// text body needs.
std::string write_paragraphs(const char* text, const std::string& paragraph_props, const std::string& run_props) {
    const std::string_view all = text ? std::string_view(text) : std::string_view();
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = all.find('\n', start);
        std::string_view piece = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        out += "<a:p>" + paragraph_props;
        if (piece.empty()) {
            out += "<a:endParaRPr/>";
        } else {
            out += "<a:r>" + run_props + "<a:t>";
            append_xml_escaped(out, piece);
            out += "</a:t></a:r>";
        }
        out += "</a:p>";
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

std::string write_transition(int kind, const kstv_pptx_transition* details) {
    // Stands in for missing details: value initialisation sets its fields to zero, so the code
    // below needs no null tests.
    const kstv_pptx_transition none{};
    const kstv_pptx_transition& d = details ? *details : none;
    // With kind 0 the element is written only for an advance time or a blocked click; a duration
    // or a sound alone does not bring it about.
    if (kind == 0 && d.advance_after_ms <= 0 && !d.no_click_advance) return {};
    std::string out = "<p:transition";
    if (d.advance_after_ms > 0) out += " advTm=\"" + num(d.advance_after_ms) + "\"";
    if (d.no_click_advance) out += " advClick=\"0\"";
    // The duration belongs to the 2010 extension namespace, which the slide root marks ignorable.
    if (d.duration_ms > 0) out += " p14:dur=\"" + num(d.duration_ms) + "\"";
    // A kind of 0 without a sound closes the tag at once. The effect, if there is one, must come
    // before the sound action.
    if (kind != 0 || d.has_sound) {
        out += ">";
        if (kind == 1) out += "<p:fade/>";
        else if (kind == 2) out += std::string("<p:push dir=\"") + direction_name(d.direction) + "\"/>";
        else if (kind == 3) out += std::string("<p:wipe dir=\"") + direction_name(d.direction) + "\"/>";
        if (d.has_sound) {
            out += "<p:sndAc><p:stSnd><p:snd r:embed=\"\" name=\"";
            out += xml_escape(d.sound_name);
            out += "\"/></p:stSnd></p:sndAc>";
        }
        out += "</p:transition>";
    } else {
        out += "/>";
    }
    return out;
}

// The id lists come from write_slide and give, for each shape or box in content's order, the
// drawing id it was written with. They are complete only after the whole shape tree has been
// written, so this has to run after it.
std::string write_timing(int slide, const std::vector<int>& shape_ids, const std::vector<int>& box_ids) {
    const ExportSlots& slots = export_slots();
    if (slots.anims == nullptr || slots.anim_count <= 0) return {};
    std::string nodes;
    for (int i = 0; i < slots.anim_count; ++i) {
        const kstv_pptx_anim& a = slots.anims[i];
        if (a.slide != slide) continue;
        // Unknown classes count as an entrance and unknown triggers as a click. A missing or
        // negative duration becomes 500 ms.
        const char* preset = a.anim_class == 1 ? "emph" : a.anim_class == 2 ? "exit" : a.anim_class == 3 ? "path" : "entr";
        const char* trigger = a.trigger == 1 ? "withPrev" : a.trigger == 2 ? "afterPrev" : "onClick";
        const int duration = a.duration_ms > 0 ? a.duration_ms : 500;
        nodes += std::string("<p:par><p:cTn nodeType=\"clickEffect\" presetClass=\"") + preset + "\" dur=\"" +
                 num(duration) + "\"";
        // Keeps the caller's own values as private attributes: trigger, delay, target kind, index,
        // class and effect. A negative delay is stored as 0.
        nodes += fmt::format(" {0}:kstvTrigger=\"{1}\" {0}:kstvDelay=\"{2}\" {0}:kstvBox=\"{3}\" {0}:kstvIndex=\"{4}\" "
                             "{0}:kstvClass=\"{5}\" {0}:kstvEffect=\"{6}\"",
                             kKestovaPrefix, trigger, a.delay_ms < 0 ? 0 : a.delay_ms, a.is_box != 0 ? 1 : 0, a.index,
                             a.anim_class, a.effect);
        if (a.path_count > 0) {
            nodes += std::string(" ") + kKestovaPrefix + ":kstvPath=\"";
            // At most 32 points are read. They are stored as x,y pairs with five decimals, parted
            // by semicolons, such as "0.10000,0.20000;0.50000,0.20000".
            const int points = std::min(a.path_count, 32);
            for (int p = 0; p < points; ++p) {
                if (p > 0) nodes += ';';
                nodes += fmt::format("{:.5f},{:.5f}", a.path[p].x, a.path[p].y);
            }
            nodes += "\"";
        }
        if (a.anim_class == 3) {
            // The behaviour names its target: the id the animated element got on this slide.
            const std::vector<int>& ids = a.is_box != 0 ? box_ids : shape_ids;
            // The index counts within this slide's boxes or shapes in content's order, not in
            // drawing order or across the request. An index out of range falls back to 1, an id
            // that write_slide gives to no element it numbers.
            const int target = a.index >= 0 && static_cast<std::size_t>(a.index) < ids.size()
                                   ? ids[static_cast<std::size_t>(a.index)]
                                   : 1;
            nodes += "><p:childTnLst><p:animMotion origin=\"layout\" path=\"\"><p:cBhvr><p:cTn dur=\"" + num(duration) +
                     "\"/><p:tgtEl><p:spTgt spid=\"" + num(target) +
                     "\"/></p:tgtEl></p:cBhvr></p:animMotion></p:childTnLst></p:cTn></p:par>";
        } else {
            nodes += "/></p:par>";
        }
    }
    // Other slides may have animations while this one has none; then no timing element is written,
    // as its child list must not be empty.
    if (nodes.empty()) return {};
    return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" "
           "nodeType=\"tmRoot\"><p:childTnLst>" +
           nodes + "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
}

namespace {

// The part name as a target from a slide: "../charts/chart1.xml" for parts under ppt/.
std::string target_from_slide(const std::string& part) {
    // Slides and layouts both sit in a folder directly under ppt/, so one step up is right for
    // either. A part outside ppt/ gets an absolute target with a leading slash.
    return part.rfind("ppt/", 0) == 0 ? "../" + part.substr(4) : "/" + part;
}

// The slide's elements bottom to top: the rich order's entries that name an element of this slide,
// then every element not named, in the default order.
struct Element {
    int kind = 0;  // 0 box, 1 shape, 2 picture, 3 table, 4 chart
    std::size_t k = 0;  // position in the slide content's list of that kind
};

// Compares addresses, not contents, so two equal records stay distinct. -1 means that the element
// is not on this slide.
template <class T>
std::ptrdiff_t position_of(const std::vector<const T*>& list, const T* element) {
    const auto found = std::find(list.begin(), list.end(), element);
    return found == list.end() ? -1 : found - list.begin();
}

// Works in two passes over shared placed flags, so each element comes out exactly once. On a slide
// with two boxes and one picture, an order that names only the second box gives box 1, picture 0,
// box 0: named elements lie below the unnamed ones.
std::vector<Element> drawing_order(const SlideContent& content, const kstv_pptx_picture* pictures_base) {
    const ExportSlots& slots = export_slots();
    const std::size_t sizes[5] = {content.boxes.size(), content.shapes.size(), content.media.size(),
                                  content.tables.size(), content.charts.size()};
    std::vector<std::vector<bool>> placed(5);
    for (int kind = 0; kind < 5; ++kind) placed[static_cast<std::size_t>(kind)].assign(sizes[kind], false);
    std::vector<Element> order;
    const kstv_pptx_rich_export& rich = slots.rich;
    for (int32_t i = 0; slots.rich_in_force && rich.order != nullptr && i < rich.order_count; ++i) {
        const kstv_pptx_element& e = rich.order[i];
        // Entries index the request's arrays, not this slide's lists. Those for another slide or
        // with a negative index are skipped here; the cases below look up the position in the
        // slide's list for the rest.
        if (e.slide != content.slide || e.index < 0) continue;
        std::ptrdiff_t k = -1;
        switch (e.kind) {
        case 0:
            if (slots.body_elements && e.index < slots.body_element_count) k = position_of(content.boxes, slots.body_elements + e.index);
            break;
        case 1:
            if (slots.ext_elements && e.index < slots.ext_element_count) k = position_of(content.shapes, slots.ext_elements + e.index);
            break;
        case 2:
            for (std::size_t m = 0; pictures_base && m < content.media.size(); ++m)
                if (content.media[m]->picture == pictures_base + e.index) k = static_cast<std::ptrdiff_t>(m);
            break;
        case 3:
            if (slots.tables && e.index < slots.table_count) k = position_of(content.tables, slots.tables + e.index);
            break;
        case 4:
            for (std::size_t m = 0; rich.charts && e.index < rich.chart_count && m < content.charts.size(); ++m)
                if (content.charts[m]->chart == rich.charts + e.index) k = static_cast<std::ptrdiff_t>(m);
            break;
        default: break;
        }
        // Skips elements that are not on this slide and repeated entries. An unknown kind leaves k
        // at -1, and that test must come first, because e.kind is then no valid index into placed.
        if (k < 0 || placed[static_cast<std::size_t>(e.kind)][static_cast<std::size_t>(k)]) continue;
        placed[static_cast<std::size_t>(e.kind)][static_cast<std::size_t>(k)] = true;
        order.push_back({e.kind, static_cast<std::size_t>(k)});
    }
    // The default order from bottom to top: pictures, shapes, tables, charts, and text boxes last
    // so that they stay readable above the rest.
    for (const int kind : {2, 1, 3, 4, 0})
        for (std::size_t k = 0; k < sizes[kind]; ++k)
            if (!placed[static_cast<std::size_t>(kind)][k]) order.push_back({kind, k});
    return order;
}

bool hidden_slide(int slide) {
    const ExportSlots& slots = export_slots();
    const kstv_pptx_rich_export& rich = slots.rich;
    // Slides past the end of the list, or an export without one, count as visible.
    return slots.rich_in_force && rich.hidden_slides != nullptr && slide >= 0 && slide < rich.hidden_slide_count &&
           rich.hidden_slides[slide] != 0;
}

std::string background_xml(const SlideContent& content, RelationshipList& rels) {
    // A background picture wins over a colour, and its image gets a relationship of its own.
    // Without a picture, and with colour 0 or none given, the result is empty and the slide shows
    // the background it inherits.
    if (const MediaEntry* picture = content.background) {
        const std::string id =
            rels.add(rel_type("image"), "../media/image" + num(picture->number) + "." + picture->ext, false);
        return "<p:bg><p:bgPr><a:blipFill dpi=\"0\" rotWithShape=\"1\"><a:blip r:embed=\"" + id +
               "\"/><a:srcRect/><a:stretch><a:fillRect/></a:stretch></a:blipFill><a:effectLst/></p:bgPr></p:bg>";
    }
    const int slide = content.slide;
    const ExportSlots& slots = export_slots();
    const kstv_pptx_rich_export& rich = slots.rich;
    if (!slots.rich_in_force || rich.slide_backgrounds == nullptr || slide >= rich.slide_background_count) return {};
    const uint32_t color = rich.slide_backgrounds[slide];
    if (color == 0) return {};
    return "<p:bg><p:bgPr>" + solid_fill(color) + "<a:effectLst/></p:bgPr></p:bg>";
}

}  // namespace

// Writes in the order the schema demands: background, shape tree, colour mapping, transition,
// timing. The background comes before the elements, so its image takes an earlier relationship id
// than theirs. pictures_base must be the array that the media entries' picture pointers point
// into, as styles and order are found by position in it.
std::string write_slide(const SlideContent& content, const SlideSize& size, RelationshipList& rels,
                        const kstv_pptx_picture* pictures_base) {
    std::string out;
    out.reserve(1024 + 256 * (content.media.size() + content.shapes.size() + content.boxes.size()));
    out += kXmlDeclaration;
    out += "<p:sld" + slide_root_namespaces() + (hidden_slide(content.slide) ? " show=\"0\"" : "") + "><p:cSld>" +
           background_xml(content, rels) + "<p:spTree>";
    out += kGroupHeader;
    // Ids must be unique within the slide. Counting starts at 2 because 1 is kept out of the
    // numbering for elements, and 1 also serves as the preset value in the id lists.
    int id = 2;
    std::vector<int> shape_ids(content.shapes.size(), 1), box_ids(content.boxes.size(), 1);
    const std::vector<Element> order = drawing_order(content, pictures_base);
    // Shapes of one group go out together where its first member stands.
    const ExportSlots& group_slots = export_slots();
    Companions<kstv_pptx_shape, kstv_pptx_shape_ext> ext_lookup{group_slots.ext_elements, group_slots.ext_element_count,
                                                               group_slots.exts, group_slots.ext_count};
    // Group number per shape, with 0 for none; a shape without an ext record or with a group below
    // 1 stands alone.
    std::vector<int32_t> group_of(content.shapes.size(), 0);
    for (std::size_t k = 0; k < content.shapes.size(); ++k)
        if (const kstv_pptx_shape_ext* ext = ext_lookup.find(content.shapes[k]); ext != nullptr && ext->group > 0)
            group_of[k] = ext->group;
    std::vector<bool> shape_written(content.shapes.size(), false);
    for (const Element& e : order) {
        switch (e.kind) {
        case 0:
            box_ids[e.k] = id;
            out += write_text_box(*content.boxes[e.k], id++, size, rels);
            break;
        case 1: {
            // A shape that already went out with its group is passed over when its own turn comes.
            if (shape_written[e.k]) break;
            std::vector<std::size_t> members{e.k};
            // The other members follow in drawing order. Gathering them moves them down past
            // whatever lay between: shape A, a picture, shape B with A and B in one group comes
            // out as A, B, picture.
            if (group_of[e.k] > 0)
                for (const Element& m : order)
                    if (m.kind == 1 && m.k != e.k && group_of[m.k] == group_of[e.k]) members.push_back(m.k);
            // A group needs at least two members on this slide; a single one is written as a plain
            // shape. The frame is the smallest rectangle around the members' boxes, before any
            // rotation.
            if (members.size() > 1) {
                double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
                for (const std::size_t k : members) {
                    const kstv_pptx_shape& sh = *content.shapes[k];
                    x0 = std::min(x0, sh.x);
                    y0 = std::min(y0, sh.y);
                    x1 = std::max(x1, sh.x + sh.cx);
                    y1 = std::max(y1, sh.y + sh.cy);
                }
                const int64_t gx = fraction_to_emu(x0, size.cx), gy = fraction_to_emu(y0, size.cy);
                const int64_t gcx = fraction_to_emu_size(x1 - x0, size.cx), gcy = fraction_to_emu_size(y1 - y0, size.cy);
                const std::string off = "<a:off x=\"" + num(gx) + "\" y=\"" + num(gy) + "\"/>";
                const std::string ext = "<a:ext cx=\"" + num(gcx) + "\" cy=\"" + num(gcy) + "\"/>";
                // The child offset and extent repeat the group's own, so the inner coordinate
                // system equals the slide's. The members can then keep their slide positions;
                // different values would shift or scale them.
                out += "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"" + num(id) + "\" name=\"Group " + num(id) +
                       "\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>" + off + ext +
                       "<a:chOff x=\"" + num(gx) + "\" y=\"" + num(gy) + "\"/><a:chExt cx=\"" + num(gcx) + "\" cy=\"" +
                       num(gcy) + "\"/></a:xfrm></p:grpSpPr>";
                // The group uses up an id of its own before its members get theirs.
                ++id;
            }
            for (const std::size_t k : members) {
                // Recorded for write_timing, which names animation targets by these ids.
                shape_ids[k] = id;
                shape_written[k] = true;
                out += write_shape(*content.shapes[k], id++, size, rels);
            }
            if (members.size() > 1) out += "</p:grpSp>";
            break;
        }
        case 2: {
            const MediaEntry* media = content.media[e.k];
            const std::string rel_id =
                rels.add(rel_type("image"), "../media/image" + num(media->number) + "." + media->ext, false);
            const ExportSlots& slots = export_slots();
            out += write_picture(*media->picture, id++, rel_id, size,
                                 rich_record(slots.rich.picture_styles, slots.rich.picture_style_count, pictures_base,
                                             media->picture),
                                 rels);
            break;
        }
        case 3: out += write_table(*content.tables[e.k], id++, size); break;
        // Only charts are left here, since drawing_order yields no kinds other than 0 to 4.
        default: {
            const ChartEntry& chart = *content.charts[e.k];
            const std::string rel_id = rels.add(rel_type("chart"), target_from_slide(chart.part), false);
            const kstv_pptx_chart& c = *chart.chart;
            out += write_chart_frame(id++, rel_id, fraction_to_emu(c.x, size.cx), fraction_to_emu(c.y, size.cy),
                                     fraction_to_emu_size(c.cx, size.cx), fraction_to_emu_size(c.cy, size.cy));
            break;
        }
        }
    }
    out += "</p:spTree></p:cSld>";
    const ExportSlots& slots = export_slots();
    // With a look of its own the export relies on the master's colour mapping; otherwise the
    // default mapping is spelled out.
    out += slots.rich_in_force && slots.rich.look != nullptr ? "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>"
                                                             : kClrMapOvr;
    // Transition details are indexed by the slide's number. A slide past the end gets null, and
    // one without a record counts as kind 0.
    const kstv_pptx_transition* details =
        slots.transitions && content.slide < slots.transition_count ? &slots.transitions[content.slide] : nullptr;
    out += write_transition(content.record ? content.record->transition : 0, details);
    out += write_timing(content.slide, shape_ids, box_ids);
    out += "</p:sld>";
    return out;
}

// Follows write_slide, but without groups, transition and timing: shapes that share a group number
// are written one by one. Relative targets work unchanged, as layouts lie just as deep under ppt/
// as slides do.
std::string write_layout_art(const SlideContent& content, int number, const SlideSize& size, RelationshipList& rels,
                             const kstv_pptx_picture* pictures_base) {
    const ExportSlots& slots = export_slots();
    std::string out;
    out += kXmlDeclaration;
    const kstv_pptx_rich_export& rich = slots.rich;
    // Layout numbers start at 1, while the name and background lists start at 0. A missing or
    // empty name becomes "Layout 3" for number 3, and a background of 0 writes none.
    const int k = number - 1;
    const char* own_name = slots.rich_in_force && rich.layout_names != nullptr && k >= 0 && k < rich.layout_name_count
                               ? rich.layout_names[k]
                               : nullptr;
    const uint32_t background = slots.rich_in_force && rich.layout_backgrounds != nullptr && k >= 0 &&
                                        k < rich.layout_background_count
                                    ? rich.layout_backgrounds[k]
                                    : 0;
    const std::string name = own_name != nullptr && own_name[0] != '\0' ? xml_escape(own_name) : "Layout " + num(number);
    out += "<p:sldLayout" + slide_root_namespaces() + " preserve=\"1\"><p:cSld name=\"" + name + "\">";
    if (background != 0) out += "<p:bg><p:bgPr>" + solid_fill(background) + "<a:effectLst/></p:bgPr></p:bg>";
    out += "<p:spTree>";
    out += kGroupHeader;
    int id = 2;
    for (const Element& e : drawing_order(content, pictures_base)) {
        if (e.kind == 3) {
            out += write_table(*content.tables[e.k], id++, size);
        } else if (e.kind == 4) {
            const ChartEntry& chart = *content.charts[e.k];
            const std::string rel_id = rels.add(rel_type("chart"), target_from_slide(chart.part), false);
            const kstv_pptx_chart& c = *chart.chart;
            out += write_chart_frame(id++, rel_id, fraction_to_emu(c.x, size.cx), fraction_to_emu(c.y, size.cy),
                                     fraction_to_emu_size(c.cx, size.cx), fraction_to_emu_size(c.cy, size.cy));
        } else if (e.kind == 0) {
            out += write_text_box(*content.boxes[e.k], id++, size, rels);
        } else if (e.kind == 1) {
            out += write_shape(*content.shapes[e.k], id++, size, rels);
        } else if (e.kind == 2) {
            const MediaEntry* media = content.media[e.k];
            const std::string rel_id =
                rels.add(rel_type("image"), "../media/image" + num(media->number) + "." + media->ext, false);
            out += write_picture(*media->picture, id++, rel_id, size,
                                 rich_record(slots.rich.picture_styles, slots.rich.picture_style_count, pictures_base,
                                             media->picture),
                                 rels);
        }
    }
    out += "</p:spTree></p:cSld>";
    out += slots.rich_in_force && slots.rich.look != nullptr ? "<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr>"
                                                             : kClrMapOvr;
    out += "</p:sldLayout>";
    return out;
}

// Writes a single body placeholder with the notes as plain paragraphs. Its empty p:spPr leaves
// position and size to be inherited. The plain root namespaces are enough, as no p14 or private
// attributes occur here. Null notes give one empty paragraph.
std::string write_notes_slide(const char* notes) {
    std::string out;
    out += kXmlDeclaration;
    out += "<p:notes" + root_namespaces() + "><p:cSld><p:spTree>";
    out += kGroupHeader;
    out += "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Notes Placeholder 2\"/><p:cNvSpPr><a:spLocks "
           "noGrp=\"1\"/></p:cNvSpPr><p:nvPr><p:ph type=\"body\" idx=\"1\"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody>"
           "<a:bodyPr/><a:lstStyle/>";
    out += write_paragraphs(notes, {}, {});
    out += "</p:txBody></p:sp></p:spTree></p:cSld>";
    out += kClrMapOvr;
    out += "</p:notes>";
    return out;
}

}  // namespace kestova::ooxml::pptx

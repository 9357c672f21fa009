// Text boxes on import: the text of a body, the first formatted run, effects and body properties.
#include <cmath>
#include <cstring>

#include "pptx_common.hpp"
#include "pptx_geometry.hpp"
#include "pptx_walk.hpp"

namespace kestova::ooxml::pptx {

namespace {

std::string paragraph_text(pugi::xml_node paragraph) {
    std::string text;
    for (pugi::xml_node child = paragraph.first_child(); child; child = child.next_sibling()) {
        if (is(child, "a:r") || is(child, "a:fld")) text += child.child("a:t").text().get();
        else if (is(child, "a:br")) text += '\n';
    }
    return text;
}

int align_code(const char* algn) {
    if (std::strcmp(algn, "l") == 0) return 1;
    if (std::strcmp(algn, "ctr") == 0) return 2;
    if (std::strcmp(algn, "r") == 0) return 3;
    if (std::strcmp(algn, "just") == 0) return 4;
    return 0;
}

void read_link(pugi::xml_node run_props, const RelationshipMap& rels, std::string& link) {
    const pugi::xml_node click = run_props.child("a:hlinkClick");
    if (!click) return;
    const std::string action = click.attribute("action").value();
    if (action.find("jump=nextslide") != std::string::npos) {
        link = "#next";
        return;
    }
    if (action.find("jump=previousslide") != std::string::npos) {
        link = "#prev";
        return;
    }
    const char* id = click.attribute("r:id").value();
    if (!*id) return;
    const auto found = rels.find(id);
    if (found != rels.end() && found->second.external) link = found->second.target;
}

void read_shadow(pugi::xml_node shadow, kstv_pptx_box_fx& fx) {
    fx.shadow = 1;
    const double blur = parse_double(shadow.attribute("blurRad").value());
    const double dist = parse_double(shadow.attribute("dist").value());
    const double angle = parse_double(shadow.attribute("dir").value()) / 60000.0 * M_PI / 180.0;
    fx.shadow_blur = blur / 12700.0;
    fx.shadow_dx = std::cos(angle) * dist / 12700.0;
    fx.shadow_dy = std::sin(angle) * dist / 12700.0;
    const pugi::xml_node color = shadow.child("a:srgbClr");
    const uint32_t rgb = parse_hex24(color.attribute("val").value());
    uint32_t alpha = 128;
    if (const pugi::xml_node a = color.child("a:alpha")) {
        double value = parse_double(a.attribute("val").value()) / 100000.0 * 255.0 + 0.5;
        if (!(value >= 0)) value = 0;
        if (value > 4294967295.0) value = 4294967295.0;
        alpha = static_cast<uint32_t>(value) & 0xFFu;
    }
    fx.shadow_color = (alpha << 24) | rgb;
}

void read_box_format(pugi::xml_node body, const SlideContext& c, kstv_pptx_box& box, std::string& font,
                     std::string& link, kstv_pptx_box_fx* fx) {
    bool align_open = true, runs_open = true;
    for (pugi::xml_node p = body.child("a:p"); p && (align_open || runs_open); p = p.next_sibling("a:p")) {
        if (align_open) {
            const int code = align_code(p.child("a:pPr").attribute("algn").value());
            if (code != 0) {
                box.align = code;
                align_open = false;
            }
        }
        for (pugi::xml_node r = p.child("a:r"); r && runs_open; r = r.next_sibling("a:r")) {
            const pugi::xml_node rpr = r.child("a:rPr");
            if (!rpr) continue;
            bool applied = false;
            if (const pugi::xml_attribute sz = rpr.attribute("sz")) {
                applied = true;
                const double value = parse_double(sz.value());
                if (value > 0) box.font_size = value / 100.0;
            }
            if (xml_true(rpr.attribute("b").value())) box.bold = applied = true;
            if (xml_true(rpr.attribute("i").value())) box.italic = applied = true;
            const char* u = rpr.attribute("u").value();
            if (*u && std::strcmp(u, "none") != 0) box.underline = applied = true;
            const char* strike = rpr.attribute("strike").value();
            if (*strike && std::strcmp(strike, "noStrike") != 0) box.strike = applied = true;
            if (fx != nullptr) {
                if (const pugi::xml_attribute b = rpr.attribute("baseline")) {
                    const double value = parse_double(b.value());
                    if (value != 0) {
                        fx->baseline = value / 100000.0;
                        applied = true;
                    }
                }
                if (const pugi::xml_attribute s = rpr.attribute("spc")) {
                    const double value = parse_double(s.value());
                    if (value != 0) {
                        fx->spacing = value / 100.0;
                        applied = true;
                    }
                }
                if (const pugi::xml_node shadow = rpr.child("a:effectLst").child("a:outerShdw")) {
                    read_shadow(shadow, *fx);
                    applied = true;
                }
            }
            const uint32_t color = read_solid_fill(rpr, *c.theme);
            if (color != 0) {
                box.has_color = 1;
                box.color = color;
                applied = true;
            }
            const char* typeface = rpr.child("a:latin").attribute("typeface").value();
            if (*typeface) {
                font = typeface;
                applied = true;
            }
            if (link.empty()) {
                read_link(rpr, *c.rels, link);
                if (!link.empty()) applied = true;
            }
            if (applied) runs_open = false;
        }
    }
    box.font = font.empty() ? nullptr : font.c_str();
    box.link = link.empty() ? nullptr : link.c_str();
}

void deliver_body(pugi::xml_node tx_body, const SlideContext& c) {
    if (c.slots->box_body == nullptr) return;
    const pugi::xml_node body_pr = tx_body.child("a:bodyPr");
    kstv_pptx_box_body body{};
    const char* vert = body_pr.attribute("vert").value();
    if (*vert && std::strcmp(vert, "horz") != 0) body.direction = 2;
    else if (std::strcmp(body_pr.attribute("rtlCol").value(), "1") == 0) body.direction = 1;
    const int32_t columns = parse_int32(body_pr.attribute("numCol").value());
    body.columns = columns < 1 ? 1 : (columns > 16 ? 16 : columns);
    c.slots->box_body(&body, c.slots->features_user);
}

}  // namespace

void read_text_box(pugi::xml_node sp, pugi::xml_node tx_body, const std::string& text, const Transform& t,
                   const SlideContext& c) {
    const ImportSlots& slots = *c.slots;
    if (c.callbacks->box == nullptr && slots.box_fx == nullptr) return;
    kstv_pptx_box box{};
    box.slide = c.slide;
    Rect rect;
    if (read_xfrm(sp, t, c.width, c.height, rect) || placeholder_rect(sp, c.placeholders, rect)) {
        box.x = rect.x;
        box.y = rect.y;
        box.cx = rect.cx;
        box.cy = rect.cy;
    }
    box.text = text.c_str();
    std::string font, link;
    if (slots.box_fx != nullptr) {
        kstv_pptx_box_fx fx{};
        read_box_format(tx_body, c, box, font, link, &fx);
        slots.box_fx(&box, &fx, slots.box_fx_user);
    } else {
        read_box_format(tx_body, c, box, font, link, nullptr);
        c.callbacks->box(&box, c.callbacks->box_user);
    }
    ++c.counters->boxes;
    deliver_body(tx_body, c);
}

std::string body_text(pugi::xml_node tx_body) {
    std::string text;
    bool first = true;
    for (pugi::xml_node p = tx_body.child("a:p"); p; p = p.next_sibling("a:p")) {
        if (!first) text += '\n';
        first = false;
        text += paragraph_text(p);
    }
    return text;
}

}  // namespace kestova::ooxml::pptx

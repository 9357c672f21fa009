#include "pptx_walk.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "pptx_common.hpp"

namespace kestova::ooxml::pptx {

namespace {

// Maps the EMU of a group's children into slide EMU: slide = offset + scale x child.
struct Transform {
    double sx = 1, sy = 1, tx = 0, ty = 0;
};

bool is(pugi::xml_node node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Our attribute in its namespace, or the unqualified form of older files.
pugi::xml_attribute kstv_attribute(pugi::xml_node node, const char* name) {
    const std::string qualified = std::string(kKestovaPrefix) + ":" + name;
    const pugi::xml_attribute attr = node.attribute(qualified.c_str());
    return attr ? attr : node.attribute(name);
}

// a:off and a:ext of an xfrm element, through the transform, as slide fractions.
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

std::string placeholder_type(pugi::xml_node ph) {
    const char* type = ph.attribute("type").value();
    return *type ? std::string(type) : std::string("body");
}

bool placeholder_rect(pugi::xml_node shape, const PlaceholderMap* map, Rect& out) {
    if (map == nullptr) return false;
    const pugi::xml_node ph = shape.child("p:nvSpPr").child("p:nvPr").child("p:ph");
    if (!ph) return false;
    const std::string type = placeholder_type(ph);
    const int32_t idx = parse_int32(ph.attribute("idx").value());
    auto found = map->find({type, idx});
    if (found != map->end()) {
        out = found->second;
        return true;
    }
    if (type != "title" && type != "ctrTitle") return false;
    found = map->find({type == "title" ? "ctrTitle" : "title", idx});
    if (found != map->end()) {
        out = found->second;
        return true;
    }
    for (const auto& [key, rect] : *map) {
        if (key.first == "title" || key.first == "ctrTitle") {
            out = rect;
            return true;
        }
    }
    return false;
}

uint32_t read_solid_fill(pugi::xml_node node, const ThemeColors& theme) {
    const pugi::xml_node fill = node.child("a:solidFill");
    if (!fill) return 0;
    const uint32_t rgb = parse_hex_color(fill.child("a:srgbClr").attribute("val").value());
    if (rgb != 0) return rgb;
    return resolve_scheme_color(theme, fill.child("a:schemeClr").attribute("val").value());
}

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

void read_line(pugi::xml_node sp_pr, const ThemeColors& theme, kstv_pptx_shape& shape) {
    const pugi::xml_node ln = sp_pr.child("a:ln");
    if (!ln) return;
    const double w = parse_double(ln.attribute("w").value());
    if (w > 0) shape.line_width = w / 12700.0;
    const uint32_t color = read_solid_fill(ln, theme);
    if (color != 0) shape.line = color;
    if (shape.kind != 2) return;
    const char* tail = ln.child("a:tailEnd").attribute("type").value();
    const char* head = ln.child("a:headEnd").attribute("type").value();
    if ((*tail && std::strcmp(tail, "none") != 0) || (*head && std::strcmp(head, "none") != 0)) shape.kind = 3;
}

kstv_pptx_shape_geom read_geom(pugi::xml_node element) {
    kstv_pptx_shape_geom geom{};
    const pugi::xml_node xfrm = element.child("p:spPr").child("a:xfrm");
    if (!xfrm) return geom;
    geom.rotation = parse_int32(xfrm.attribute("rot").value());
    const auto flag = [](pugi::xml_attribute a) {
        const char first = a.value()[0];
        return a && (first == '1' || first == 'T' || first == 't') ? 1 : 0;
    };
    geom.flip_h = flag(xfrm.attribute("flipH"));
    geom.flip_v = flag(xfrm.attribute("flipV"));
    return geom;
}

kstv_pptx_shape_ext read_shape_ext(pugi::xml_node element) {
    kstv_pptx_shape_ext ext{};
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const pugi::xml_node props = child.child("p:cNvPr");
        if (!props) continue;
        ext.shape = parse_int32(kstv_attribute(props, "kstvShape").value());
        ext.dash = parse_int32(kstv_attribute(props, "kstvDash").value());
        ext.arrow_start = parse_int32(kstv_attribute(props, "kstvArrowS").value());
        ext.arrow_end = parse_int32(kstv_attribute(props, "kstvArrowE").value());
        break;
    }
    return ext;
}

void deliver_shape(pugi::xml_node element, kstv_pptx_shape& shape, bool connector, const SlideContext& c) {
    const ImportSlots& slots = *c.slots;
    if (slots.shape_geom != nullptr) {
        const kstv_pptx_shape_geom geom = read_geom(element);
        slots.shape_geom(&shape, &geom, slots.geom_user);
    } else if (c.callbacks->shape != nullptr) {
        c.callbacks->shape(&shape, c.callbacks->shape_user);
    }
    ++c.counters->shapes;
    if (slots.shape_ext != nullptr) {
        kstv_pptx_shape_ext ext = read_shape_ext(element);
        if (connector) ext.shape = 0;
        slots.shape_ext(&ext, slots.shape_ext_user);
    }
}

bool has_shape_callback(const SlideContext& c) {
    return c.callbacks->shape != nullptr || c.slots->shape_geom != nullptr;
}

void read_shape(pugi::xml_node sp, const Transform& t, const SlideContext& c) {
    if (!has_shape_callback(c)) return;
    const char* tx_box = sp.child("p:nvSpPr").child("p:cNvSpPr").attribute("txBox").value();
    if (tx_box[0] == '1' || std::strcmp(tx_box, "true") == 0) return;
    const std::string prst = sp.child("p:spPr").child("a:prstGeom").attribute("prst").value();
    int kind;
    if (prst == "rect" || prst == "roundRect") kind = 0;
    else if (prst == "ellipse") kind = 1;
    else if (prst == "line" || prst.rfind("straightConnector", 0) == 0) kind = 2;
    else return;
    kstv_pptx_shape shape{};
    shape.slide = c.slide;
    shape.kind = kind;
    Rect rect;
    if (read_xfrm(sp, t, c.width, c.height, rect) || placeholder_rect(sp, c.placeholders, rect)) {
        shape.x = rect.x;
        shape.y = rect.y;
        shape.cx = rect.cx;
        shape.cy = rect.cy;
    }
    const pugi::xml_node sp_pr = sp.child("p:spPr");
    if (sp_pr && !sp_pr.child("a:noFill")) shape.fill = read_solid_fill(sp_pr, *c.theme);
    read_line(sp_pr, *c.theme, shape);
    deliver_shape(sp, shape, false, c);
}

void read_connector(pugi::xml_node cxn, const Transform& t, const SlideContext& c) {
    if (!has_shape_callback(c)) return;
    kstv_pptx_shape shape{};
    shape.slide = c.slide;
    shape.kind = 2;
    Rect rect;
    if (read_xfrm(cxn, t, c.width, c.height, rect)) {
        shape.x = rect.x;
        shape.y = rect.y;
        shape.cx = rect.cx;
        shape.cy = rect.cy;
    }
    read_line(cxn.child("p:spPr"), *c.theme, shape);
    deliver_shape(cxn, shape, true, c);
}

int32_t clamp_crop(pugi::xml_attribute a) {
    const int32_t v = parse_int32(a.value());
    return v < 0 ? 0 : (v > 100000 ? 100000 : v);
}

void read_picture(pugi::xml_node pic, const Transform& t, const SlideContext& c) {
    const ImportSlots& slots = *c.slots;
    if (c.callbacks->picture == nullptr && slots.picture_crop == nullptr) return;
    const pugi::xml_node blip_fill = pic.child("p:blipFill");
    const char* embed = blip_fill.child("a:blip").attribute("r:embed").value();
    if (!*embed) return;
    const auto rel = c.rels->find(embed);
    if (rel == c.rels->end() || rel->second.external) return;
    const PartBytes bytes = c.package->read_part(rel->second.target);
    if (!bytes.ok() || bytes.size == 0 || bytes.size > 2147483647u) return;
    kstv_pptx_picture picture{};
    picture.slide = c.slide;
    Rect rect;
    if (read_xfrm(pic, t, c.width, c.height, rect)) {
        picture.x = rect.x;
        picture.y = rect.y;
        picture.cx = rect.cx;
        picture.cy = rect.cy;
    }
    picture.data = reinterpret_cast<const uint8_t*>(bytes.data.get());
    picture.size = static_cast<int32_t>(bytes.size);
    const std::string ext = path_extension(rel->second.target);
    picture.ext = ext.empty() ? nullptr : ext.c_str();
    if (slots.picture_crop != nullptr) {
        kstv_pptx_picture_crop crop{};
        if (const pugi::xml_node src = blip_fill.child("a:srcRect")) {
            crop.left = clamp_crop(src.attribute("l"));
            crop.top = clamp_crop(src.attribute("t"));
            crop.right = clamp_crop(src.attribute("r"));
            crop.bottom = clamp_crop(src.attribute("b"));
        }
        slots.picture_crop(&picture, &crop, slots.geom_user);
    } else {
        c.callbacks->picture(&picture, c.callbacks->picture_user);
    }
    ++c.counters->pictures;
}

uint32_t cell_color(pugi::xml_node srgb) { return 0xFF000000u | parse_hex24(srgb.attribute("val").value()); }

void read_table(pugi::xml_node frame, const Transform& t, const SlideContext& c) {
    if (c.slots->table == nullptr) return;
    const pugi::xml_node tbl = frame.first_element_by_path("a:graphic/a:graphicData/a:tbl");
    if (!tbl) return;
    int64_t cols = 0, rows = 0;
    for (pugi::xml_node g = tbl.child("a:tblGrid").child("a:gridCol"); g && cols <= kMaxTableCells;
         g = g.next_sibling("a:gridCol"))
        ++cols;
    for (pugi::xml_node r = tbl.child("a:tr"); r && rows <= kMaxTableCells; r = r.next_sibling("a:tr")) ++rows;
    if (cols * rows > kMaxTableCells) return;
    kstv_pptx_table table{};
    table.slide = c.slide;
    Rect rect;
    if (read_xfrm_node(frame.child("p:xfrm"), t, c.width, c.height, rect)) {
        table.x = rect.x;
        table.y = rect.y;
        table.cx = rect.cx;
        table.cy = rect.cy;
    } else if (const pugi::xml_node xfrm = frame.child("p:xfrm")) {
        const pugi::xml_node off = xfrm.child("a:off"), ext = xfrm.child("a:ext");
        table.x = (t.tx + t.sx * parse_double(off.attribute("x").value())) / c.width;
        table.y = (t.ty + t.sy * parse_double(off.attribute("y").value())) / c.height;
        table.cx = t.sx * parse_double(ext.attribute("cx").value()) / c.width;
        table.cy = t.sy * parse_double(ext.attribute("cy").value()) / c.height;
    }
    table.rows = static_cast<int32_t>(rows);
    table.cols = static_cast<int32_t>(cols);
    const std::size_t count = static_cast<std::size_t>(rows * cols);
    std::vector<std::string> texts(count);
    std::vector<kstv_pptx_cell> cells(count);
    for (kstv_pptx_cell& cell : cells) cell.border = 0xFF808080u;
    std::size_t row = 0;
    for (pugi::xml_node tr = tbl.child("a:tr"); tr && row < static_cast<std::size_t>(rows);
         tr = tr.next_sibling("a:tr"), ++row) {
        std::size_t col = 0;
        for (pugi::xml_node tc = tr.child("a:tc"); tc && col < static_cast<std::size_t>(cols);
             tc = tc.next_sibling("a:tc"), ++col) {
            const std::size_t at = row * static_cast<std::size_t>(cols) + col;
            kstv_pptx_cell& cell = cells[at];
            const pugi::xml_node body = tc.child("a:txBody");
            texts[at] = body_text(body);
            cell.text = texts[at].empty() ? nullptr : texts[at].c_str();
            cell.bold = parse_int32(body.child("a:p").child("a:r").child("a:rPr").attribute("b").value());
            const pugi::xml_node tc_pr = tc.child("a:tcPr");
            if (const pugi::xml_node fill = tc_pr.child("a:solidFill").child("a:srgbClr")) {
                cell.has_fill = 1;
                cell.fill = cell_color(fill);
            }
            if (const pugi::xml_node border = tc_pr.child("a:lnL").child("a:solidFill").child("a:srgbClr"))
                cell.border = cell_color(border);
        }
    }
    table.cells = cells.empty() ? nullptr : cells.data();
    c.slots->table(&table, c.slots->features_user);
}

void walk(pugi::xml_node tree, const Transform& t, int depth, const SlideContext& c) {
    for (pugi::xml_node child = tree.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (is(child, "p:sp")) {
            const pugi::xml_node tx_body = child.child("p:txBody");
            const std::string text = body_text(tx_body);
            if (!text.empty()) read_text_box(child, tx_body, text, t, c);
            else read_shape(child, t, c);
        } else if (is(child, "p:cxnSp")) {
            read_connector(child, t, c);
        } else if (is(child, "p:pic")) {
            read_picture(child, t, c);
        } else if (is(child, "p:graphicFrame")) {
            read_table(child, t, c);
        } else if (is(child, "p:grpSp")) {
            if (depth < kMaxGroupDepth) walk(child, compose_group(child, t), depth + 1, c);
        }
    }
}

void collect_placeholders(pugi::xml_node tree, double width, double height, bool layout, PlaceholderMap& map) {
    for (pugi::xml_node sp = tree.child("p:sp"); sp; sp = sp.next_sibling("p:sp")) {
        const pugi::xml_node ph = sp.child("p:nvSpPr").child("p:nvPr").child("p:ph");
        if (!ph) continue;
        Rect rect;
        if (!read_xfrm(sp, Transform{}, width, height, rect)) continue;
        const auto key = std::make_pair(placeholder_type(ph), parse_int32(ph.attribute("idx").value()));
        if (layout) map[key] = rect;
        else map.emplace(key, rect);
    }
}

const Relationship* first_of_type(const RelationshipMap& rels, const char* type) {
    for (const auto& [id, rel] : rels)
        if (!rel.external && rel.type.find(type) != std::string::npos) return &rel;
    return nullptr;
}

}  // namespace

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

PlaceholderMap build_placeholder_map(Package& package, const RelationshipMap& slide_rels, double width,
                                     double height) {
    PlaceholderMap map;
    const Relationship* layout_rel = first_of_type(slide_rels, "slideLayout");
    if (layout_rel == nullptr) return map;
    {
        XmlPart layout;
        package.read_xml(layout_rel->target, layout);
        if (layout.ok())
            collect_placeholders(layout.doc.child("p:sldLayout").child("p:cSld").child("p:spTree"), width, height,
                                 true, map);
    }
    const RelationshipMap layout_rels = read_part_relationships(package, layout_rel->target);
    const Relationship* master_rel = first_of_type(layout_rels, "slideMaster");
    if (master_rel == nullptr) return map;
    XmlPart master;
    package.read_xml(master_rel->target, master);
    if (master.ok())
        collect_placeholders(master.doc.child("p:sldMaster").child("p:cSld").child("p:spTree"), width, height, false,
                             map);
    return map;
}

void walk_shape_tree(pugi::xml_node tree, const SlideContext& context) { walk(tree, Transform{}, 0, context); }

}  // namespace kestova::ooxml::pptx

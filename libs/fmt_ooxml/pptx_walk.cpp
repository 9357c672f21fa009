/*
 * Walks a slide's shape tree depth first and reports what it finds through the caller's callbacks,
 * with each group's transform composed on the way down. A SlideContext carries the callbacks,
 * theme, relationships and placeholder map; groups get a changed copy of it, while the counters
 * behind its pointer are shared by the whole walk. Shapes with no position of their own take one
 * from a placeholder map, built from the slide's layout and master and cached per layout. Layout
 * delivery runs the same walk over the master and then the layout, with placeholders skipped.
 */
#include "pptx_walk.hpp"

#include <cstring>
#include <string_view>

#include "pptx_bounds.hpp"
#include "pptx_common.hpp"
#include "pptx_geometry.hpp"
#include "pptx_import.hpp"

namespace kestova::ooxml::pptx {

namespace {

// A p:ph without a type counts as "body", so map keys and lookups agree on untyped placeholders.
std::string placeholder_type(pugi::xml_node ph) {
    const char* type = ph.attribute("type").value();
    return *type ? std::string(type) : std::string("body");
}

// The colour a shape's style gives for `ref` (a:lnRef, a:fillRef): its colour when the index
// names a theme entry, 0 for index 0 or no style. Without a style, a shape has no line or fill
// but what its own properties give.
uint32_t style_color(pugi::xml_node element, const char* ref, const ThemeColors& theme) {
    const pugi::xml_node node = element.child("p:style").child(ref);
    if (!node || parse_int32(node.attribute("idx").value()) <= 0) return 0;
    return read_color(node, theme);
}

// Expects shape.kind to be set already, since a line (2) becomes an arrow (3) here. An explicit
// a:noFill ends it at once: the line colour stays 0 and arrowheads are not looked at.
void read_line(pugi::xml_node sp_pr, const ThemeColors& theme, kstv_pptx_shape& shape) {
    const pugi::xml_node ln = sp_pr.child("a:ln");
    if (ln.child("a:noFill")) return;
    const uint32_t color = ln ? read_solid_fill(ln, theme) : 0;
    // The style is a sibling of p:spPr, hence the step up to the parent. With no p:spPr the parent
    // is a null node too, and the colour comes out as 0.
    shape.line = color != 0 ? color : style_color(sp_pr.parent(), "a:lnRef", theme);
    if (!ln) return;
    const double w = parse_double(ln.attribute("w").value());
    if (w > 0) shape.line_width = line_points(w);
    if (shape.kind != 2) return;
    const char* tail = ln.child("a:tailEnd").attribute("type").value();
    const char* head = ln.child("a:headEnd").attribute("type").value();
    // Either end is enough: a:tailEnd "triangle" with a:headEnd "none" gives kind 3, while two
    // ends that are missing or "none" leave kind 2.
    if ((*tail && std::strcmp(tail, "none") != 0) || (*head && std::strcmp(head, "none") != 0)) shape.kind = 3;
}

// Reads only the element's own a:xfrm. A shape placed by its placeholder has none, so it reports
// no rotation and no flips.
kstv_pptx_shape_geom read_geom(pugi::xml_node element) {
    kstv_pptx_shape_geom geom{};
    const pugi::xml_node xfrm = element.child("p:spPr").child("a:xfrm");
    if (!xfrm) return geom;
    geom.rotation = wrapped_rotation(xfrm.attribute("rot").value());
    // The first character decides, so "1" and "true" give 1, "0" and "false" give 0. Reading it
    // before testing the attribute is fine, because pugixml returns an empty string for a missing
    // one.
    const auto flag = [](pugi::xml_attribute a) {
        const char first = a.value()[0];
        return a && (first == '1' || first == 'T' || first == 't') ? 1 : 0;
    };
    geom.flip_h = flag(xfrm.attribute("flipH"));
    geom.flip_v = flag(xfrm.attribute("flipV"));
    return geom;
}

// An a:headEnd or a:tailEnd type as the caller's line-end code (an open "arrow" drawn as stealth).
int32_t line_end_code(pugi::xml_node end) {
    static const std::pair<const char*, int32_t> codes[] = {
        {"triangle", 1}, {"stealth", 2}, {"arrow", 2}, {"diamond", 3}, {"oval", 4}};
    const char* type = end.attribute("type").value();
    for (const auto& [name, code] : codes)
        if (std::strcmp(type, name) == 0) return code;
    // A missing type, "none" and an unlisted name all end up here as 0.
    return 0;
}

kstv_pptx_shape_ext read_shape_ext(pugi::xml_node element) {
    kstv_pptx_shape_ext ext{};
    bool own = false;
    // The wrapper around p:cNvPr is named differently for shapes and connectors, so the children
    // are tried in turn and the first one that holds it is used.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const pugi::xml_node props = child.child("p:cNvPr");
        if (!props) continue;
        ext.shape = parse_int32(kstv_attribute(props, "kstvShape").value());
        ext.dash = parse_int32(kstv_attribute(props, "kstvDash").value());
        ext.arrow_start = parse_int32(kstv_attribute(props, "kstvArrowS").value());
        ext.arrow_end = parse_int32(kstv_attribute(props, "kstvArrowE").value());
        // kstvDash does not count here: an element that carries only that attribute still takes
        // its line ends from the outline below.
        own = kstv_attribute(props, "kstvShape") || kstv_attribute(props, "kstvArrowS") ||
              kstv_attribute(props, "kstvArrowE");
        break;
    }
    // Another program's line ends are the outline's own.
    if (!own) {
        const pugi::xml_node ln = element.child("p:spPr").child("a:ln");
        ext.arrow_start = line_end_code(ln.child("a:headEnd"));
        ext.arrow_end = line_end_code(ln.child("a:tailEnd"));
    }
    return ext;
}

// Sends one shape in a fixed order: the shape itself, then its extension, then its style. The
// later callbacks carry no shape index, so the caller has to match them to the shape by this
// order.
void deliver_shape(pugi::xml_node element, kstv_pptx_shape& shape, bool connector, const SlideContext& c) {
    const kstv_pptx_rich_import& rich = c.slots->rich;
    const ImportSlots& slots = *c.slots;
    // shape_geom replaces the plain shape callback when both are set, so a shape is never reported
    // twice.
    if (slots.shape_geom != nullptr) {
        const kstv_pptx_shape_geom geom = read_geom(element);
        slots.shape_geom(&shape, &geom, slots.geom_user);
    } else if (c.callbacks->shape != nullptr) {
        c.callbacks->shape(&shape, c.callbacks->shape_user);
    }
    ++c.counters->shapes;
    if (slots.shape_ext != nullptr) {
        kstv_pptx_shape_ext ext = read_shape_ext(element);
        // A connector always reports shape 0, whatever its kstvShape attribute says.
        if (connector) ext.shape = 0;
        ext.group = c.group;
        slots.shape_ext(&ext, slots.shape_ext_user);
    }
    if (rich.shape_style != nullptr) {
        // The style holds raw pointers into these strings, so they must live until the callback
        // returns. A receiver that wants to keep the text has to copy it.
        std::string preset, geometry, link;
        const kstv_pptx_shape_style style = read_shape_style(element, preset, geometry, *c.rels, link);
        rich.shape_style(&style, rich.user);
    }
}

bool has_shape_callback(const SlideContext& c) {
    return c.callbacks->shape != nullptr || c.slots->shape_geom != nullptr;
}

// Handles a p:sp without text. Kinds are 0 for a rectangle, 1 for an ellipse and 2 for a line,
// which read_line may raise to 3. Other presets, and freeforms with no preset, are reported as
// kind 0 if a style callback can describe them, and dropped otherwise.
void read_shape(pugi::xml_node sp, const Transform& t, const SlideContext& c) {
    if (!has_shape_callback(c)) return;
    const char* tx_box = sp.child("p:nvSpPr").child("p:cNvSpPr").attribute("txBox").value();
    // A text box that reaches this point is empty, so there is nothing to report.
    if (tx_box[0] == '1' || std::strcmp(tx_box, "true") == 0) return;
    const std::string prst = sp.child("p:spPr").child("a:prstGeom").attribute("prst").value();
    int kind;
    if (prst == "rect" || prst == "roundRect") kind = 0;
    else if (prst == "ellipse") kind = 1;
    else if (prst == "line" || prst.rfind("straightConnector", 0) == 0) kind = 2;
    else if (c.slots->rich.shape_style != nullptr) kind = 0;  // the style carries the preset
    else return;
    kstv_pptx_shape shape{};
    shape.slide = c.slide;
    shape.kind = kind;
    Rect rect;
    // The shape's own transform wins over the placeholder's. If neither exists, position and size
    // stay 0 and the shape is still delivered.
    if (read_xfrm(sp, t, c.width, c.height, rect) || placeholder_rect(sp, c.placeholders, rect)) {
        shape.x = rect.x;
        shape.y = rect.y;
        shape.cx = rect.cx;
        shape.cy = rect.cy;
    }
    const pugi::xml_node sp_pr = sp.child("p:spPr");
    if (sp_pr && !sp_pr.child("a:noFill")) {
        shape.fill = read_solid_fill(sp_pr, *c.theme);
        // The style's fill only stands in when the shape names none. A gradient, picture or
        // pattern is a fill of its own, and the style colour must not replace it.
        if (shape.fill == 0 && !sp_pr.child("a:gradFill") && !sp_pr.child("a:blipFill") && !sp_pr.child("a:pattFill"))
            shape.fill = style_color(sp, "a:fillRef", *c.theme);
    }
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

// A group at depth kMaxGroupDepth or deeper is skipped with all its contents, which bounds the
// recursion on deeply nested input.
void walk(pugi::xml_node tree, const Transform& t, int depth, const SlideContext& c) {
    for (pugi::xml_node child = tree.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (c.skip_placeholders && child.first_element_by_path("p:nvSpPr/p:nvPr/p:ph")) continue;
        if (is(child, "p:sp")) {
            const pugi::xml_node tx_body = child.child("p:txBody");
            const std::string text = body_text(tx_body);
            // A p:sp goes to exactly one reader: read_text_box if its body has text, read_shape if
            // not.
            if (!text.empty()) read_text_box(child, tx_body, text, t, c);
            else read_shape(child, t, c);
        } else if (is(child, "p:cxnSp")) {
            read_connector(child, t, c);
        } else if (is(child, "p:pic")) {
            read_picture(child, t, c);
        } else if (is(child, "p:graphicFrame")) {
            // The two kinds of frame are not told apart here; both readers see each one, and each
            // has to ignore what belongs to the other.
            read_table(child, t, c);
            read_chart(child, t, c);
        } else if (is(child, "p:grpSp")) {
            if (depth >= kMaxGroupDepth) continue;
            SlideContext inner = c;
            // Only an outermost group takes a new number, and groups nested in it inherit that
            // number. The number is set on a copy, so siblings after the group keep the outer
            // value. For example, a group within the first group reports 1, and the next top-level
            // group 2.
            if (depth == 0) inner.group = ++c.counters->groups;
            walk(child, compose_group(child, t), depth + 1, inner);
        }
    }
}

// Records the rectangles of the tree's direct p:sp children, keyed by type and idx. The layout
// must be collected before the master: layout entries overwrite, while master entries only fill
// keys still absent.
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

// Matches by substring, because relationship types are long URIs that end in the short name. The
// result points into `rels`, so that map must outlive it.
const Relationship* first_of_type(const RelationshipMap& rels, const char* type) {
    for (const auto& [id, rel] : rels)
        if (!rel.external && rel.type.find(type) != std::string::npos) return &rel;
    return nullptr;
}


}  // namespace

// Slide jumps come first, since they are told by the action and not by a target. Otherwise only an
// external relationship gives a link; an internal one or an unknown id gives an empty string.
std::string click_target(pugi::xml_node click, const RelationshipMap& rels) {
    if (!click) return {};
    const std::string action = click.attribute("action").value();
    if (action.find("jump=nextslide") != std::string::npos) return "#next";
    if (action.find("jump=previousslide") != std::string::npos) return "#prev";
    const char* id = click.attribute("r:id").value();
    if (!*id) return {};
    const auto found = rels.find(id);
    return found != rels.end() && found->second.external ? found->second.target : std::string();
}

std::string element_link(pugi::xml_node element, const RelationshipMap& rels) {
    for (pugi::xml_node nv = element.first_child(); nv; nv = nv.next_sibling()) {
        const std::string_view name = nv.name();
        // Matches the non-visual wrapper of any element kind, such as p:nvSpPr, p:nvCxnSpPr or
        // p:nvPicPr. The first match decides, even if it has no link.
        if (name.size() > 4 && name.substr(0, 4) == "p:nv" && name.substr(name.size() - 2) == "Pr")
            return click_target(nv.child("p:cNvPr").child("a:hlinkClick"), rels);
    }
    return {};
}

// The returned style points into `preset`, `geometry` and `link`, so the caller must keep all
// three alive and unchanged while using it. Absent geometry or link is null, but preset is never
// null.
kstv_pptx_shape_style read_shape_style(pugi::xml_node element, std::string& preset, std::string& geometry,
                                       const RelationshipMap& rels, std::string& link) {
    // Geometry as large as this is a freeform no one draws by hand; it is left out rather than copied.
    constexpr std::size_t kMaxGeometryBytes = 1 << 20;
    kstv_pptx_shape_style style{};
    const pugi::xml_node sp_pr = element.child("p:spPr");
    pugi::xml_node geom = sp_pr.child("a:prstGeom");
    if (geom) preset = geom.attribute("prst").value();
    else geom = sp_pr.child("a:custGeom");
    geometry = node_xml(geom, kMaxGeometryBytes);
    style.preset = preset.c_str();
    style.geometry = geometry.empty() ? nullptr : geometry.c_str();
    style.dash = dash_code(sp_pr.child("a:ln"));
    link = element_link(element, rels);
    style.link = link.empty() ? nullptr : link.c_str();
    return style;
}

// Tries the exact type and idx first. Only titles go further: "title" and "ctrTitle" stand in for
// each other at the same idx, then any title entry will do whatever its idx. On false, `out` is
// untouched.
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
    // Runs even when the layout could not be parsed, so the master's rectangles can still be used.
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

// Slides that share a layout share one map, and slides without a layout share the one under the
// empty key. Width and height are not part of the key, so a cache must serve a single slide size.
// The reference stays valid as the cache grows, because std::map does not move its entries.
const PlaceholderMap& placeholder_map_for(Package& package, const RelationshipMap& slide_rels, double width,
                                          double height, std::map<std::string, PlaceholderMap>& cache) {
    const Relationship* layout_rel = first_of_type(slide_rels, "slideLayout");
    const std::string key = layout_rel != nullptr ? layout_rel->target : std::string();
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, build_placeholder_map(package, slide_rels, width, height)).first;
    return found->second;
}

void walk_shape_tree(pugi::xml_node tree, const SlideContext& context) { walk(tree, Transform{}, 0, context); }

// Brackets the layout with rich.layout calls, 1 to open and 0 to close, for each slide that shows
// it. The contents come between them only the first time a layout name is met; later slides get
// the bare pair and must reuse what was sent under that name.
void deliver_layout(pugi::xml_node sld, const SlideContext& slide, std::set<std::string>& seen) {
    const kstv_pptx_rich_import& rich = slide.slots->rich;
    if (rich.layout == nullptr || std::strcmp(sld.attribute("showMasterSp").value(), "0") == 0) return;
    const Relationship* layout_rel = first_of_type(*slide.rels, "slideLayout");
    if (layout_rel == nullptr) return;
    const std::string name = layout_rel->target;
    rich.layout(slide.slide, name.c_str(), 1, rich.user);
    if (seen.insert(name).second) {
        Package& package = *slide.package;
        XmlPart layout;
        package.read_xml(name, layout);
        const pugi::xml_node root = layout.ok() ? layout.doc.child("p:sldLayout") : pugi::xml_node();
        if (rich.layout_info != nullptr)
            rich.layout_info(root.child("p:cSld").attribute("name").value(),
                             slide.theme != nullptr ? background_of(root.child("p:cSld"), *slide.theme) : 0, rich.user);
        const RelationshipMap layout_rels = read_part_relationships(package, name);
        SlideContext c = slide;
        c.placeholders = nullptr;
        // Placeholders in a layout or master are prompts for the slide to fill, not content to
        // draw.
        c.skip_placeholders = true;
        if (root && std::strcmp(root.attribute("showMasterSp").value(), "0") != 0) {
            if (const Relationship* master_rel = first_of_type(layout_rels, "slideMaster")) {
                XmlPart master;
                package.read_xml(master_rel->target, master);
                const RelationshipMap master_rels = read_part_relationships(package, master_rel->target);
                c.rels = &master_rels;
                // The master goes first so that its shapes lie beneath the layout's.
                if (master.ok()) walk_shape_tree(master.doc.child("p:sldMaster").child("p:cSld").child("p:spTree"), c);
            }
        }
        // Relationship ids are local to each part, so the layout needs its own map. This also
        // drops the pointer to master_rels, which ended with the block above.
        c.rels = &layout_rels;
        if (root) walk_shape_tree(root.child("p:cSld").child("p:spTree"), c);
    }
    rich.layout(slide.slide, name.c_str(), 0, rich.user);
}

}  // namespace kestova::ooxml::pptx

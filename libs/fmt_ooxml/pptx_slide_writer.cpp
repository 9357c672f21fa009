#include "pptx_slide_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "part_writer.hpp"
#include "pptx_common.hpp"
#include "pptx_slots.hpp"

namespace kestova::ooxml::pptx {

namespace {

constexpr const char* kNsP14 = "http://schemas.microsoft.com/office/powerpoint/2010/main";

constexpr const char* kClrMapOvr =
    "<p:clrMapOvr><a:overrideClrMapping bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
    "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
    "hlink=\"hlink\" folHlink=\"folHlink\"/></p:clrMapOvr>";

std::string kstv_attr(const char* name, int64_t value) {
    return fmt::format(" {}:{}=\"{}\"", kKestovaPrefix, name, value);
}

void append_xfrm_body(std::string& out, const double x, const double y, const double cx, const double cy,
                      const SlideSize& size) {
    out += "<a:off x=\"" + num(fraction_to_emu(x, size.cx)) + "\" y=\"" + num(fraction_to_emu(y, size.cy)) +
           "\"/><a:ext cx=\"" + num(fraction_to_emu_size(cx, size.cx)) + "\" cy=\"" +
           num(fraction_to_emu_size(cy, size.cy)) + "\"/>";
}

const char* preset_of(int kind) {
    switch (kind) {
        case 1: return "ellipse";
        case 2:
        case 3: return "line";
        default: return "rect";
    }
}

std::string solid_fill(uint32_t color) { return "<a:solidFill><a:srgbClr val=\"" + color_hex(color) + "\"/></a:solidFill>"; }

std::string write_shape(const kstv_pptx_shape& shape, int id, const SlideSize& size) {
    const ExportSlots& slots = export_slots();
    const kstv_pptx_shape_geom* geom = slots.shape_geom.find(&shape);
    Companions<kstv_pptx_shape, kstv_pptx_shape_ext> ext_lookup{slots.ext_elements, slots.ext_element_count, slots.exts,
                                                               slots.ext_count};
    const kstv_pptx_shape_ext* ext = ext_lookup.find(&shape);
    std::string out;
    out.reserve(512);
    out += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + num(id) + "\" name=\"Shape " + num(id) + "\"";
    if (ext != nullptr) {
        if (ext->shape > 3) out += kstv_attr("kstvShape", ext->shape);
        if (ext->dash != 0) out += kstv_attr("kstvDash", ext->dash);
        if (ext->arrow_start != 0) out += kstv_attr("kstvArrowS", ext->arrow_start);
        if (ext->arrow_end != 0) out += kstv_attr("kstvArrowE", ext->arrow_end);
    }
    out += "/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm";
    if (geom != nullptr) {
        if (geom->rotation != 0) out += " rot=\"" + num(geom->rotation) + "\"";
        if (geom->flip_h != 0) out += " flipH=\"1\"";
        if (geom->flip_v != 0) out += " flipV=\"1\"";
    }
    out += ">";
    append_xfrm_body(out, shape.x, shape.y, shape.cx, shape.cy, size);
    out += "</a:xfrm><a:prstGeom prst=\"";
    out += preset_of(shape.kind);
    out += "\"><a:avLst/></a:prstGeom>";
    out += shape.fill != 0 ? solid_fill(shape.fill) : std::string("<a:noFill/>");
    if (shape.line != 0) {
        out += "<a:ln";
        if (shape.line_width > 0) {
            double w = shape.line_width * 12700 + 0.5;
            if (!(w < 20116800.0)) w = 20116800.0;  // the schema's widest line
            out += " w=\"" + num(static_cast<int64_t>(w)) + "\"";
        }
        out += ">" + solid_fill(shape.line);
        if (shape.kind == 3) out += "<a:tailEnd type=\"triangle\"/>";
        out += "</a:ln>";
    }
    out += "</p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody></p:sp>";
    return out;
}

std::string write_link(const kstv_pptx_box& box, RelationshipList& rels) {
    if (box.link == nullptr || *box.link == '\0') return {};
    if (std::strcmp(box.link, "#next") == 0)
        return "<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=nextslide\"/>";
    if (std::strcmp(box.link, "#prev") == 0)
        return "<a:hlinkClick r:id=\"\" action=\"ppaction://hlinkshowjump?jump=previousslide\"/>";
    const std::string id = rels.add(rel_type("hyperlink"), xml_escape(box.link), true);
    return "<a:hlinkClick r:id=\"" + id + "\"/>";
}

int64_t round_half_away(double value) {
    if (!std::isfinite(value)) return 0;
    value = std::clamp(value, -2147483647.0, 2147483647.0);
    return static_cast<int64_t>(value > 0 ? value + 0.5 : value - 0.5);
}

int64_t rounded_nonnegative(double value, double top) {
    if (!(value > 0)) return 0;
    if (value > top) value = top;
    return static_cast<int64_t>(value + 0.5);
}

std::string write_effects(const kstv_pptx_box_fx& fx) {
    const double blur = std::max(std::isfinite(fx.shadow_blur) ? fx.shadow_blur : 0.0, 0.0) * 12700;
    const double dx = std::isfinite(fx.shadow_dx) ? fx.shadow_dx : 0.0;
    const double dy = std::isfinite(fx.shadow_dy) ? fx.shadow_dy : 0.0;
    double angle = std::atan2(dy, dx) * 180.0 / M_PI;
    if (angle < 0) angle += 360;
    int64_t dir = rounded_nonnegative(angle * 60000, 21600000.0);
    if (dir >= 21600000) dir -= 21600000;  // the angle type stops short of a full turn
    std::string out = "<a:effectLst><a:outerShdw blurRad=\"" + num(rounded_nonnegative(blur, 27273042316900.0)) +
                      "\" dist=\"" + num(rounded_nonnegative(std::sqrt(dx * dx + dy * dy) * 12700, 27273042316900.0)) +
                      "\" dir=\"" + num(dir) + "\" rotWithShape=\"0\"><a:srgbClr val=\"" +
                      fmt::format("{:06X}", fx.shadow_color & 0xFFFFFFu) + "\"><a:alpha val=\"" +
                      num(static_cast<int64_t>((fx.shadow_color >> 24) * 100000u / 255u)) +
                      "\"/></a:srgbClr></a:outerShdw></a:effectLst>";
    return out;
}

std::string write_run_props(const kstv_pptx_box& box, const std::string& link_xml) {
    const kstv_pptx_box_fx* fx = export_slots().box_fx.find(&box);
    int64_t size = 0;
    if (box.font_size > 0) size = static_cast<int64_t>(std::min(box.font_size * 100 + 0.5, 400000.0));
    const int64_t baseline = fx && fx->baseline != 0 ? round_half_away(fx->baseline * 100000) : 0;
    const int64_t spacing = fx && fx->spacing != 0 ? round_half_away(fx->spacing * 100) : 0;
    const bool shadow = fx && fx->shadow != 0;
    const bool has_font = box.font != nullptr && *box.font != '\0';
    if (size < 1 && !box.bold && !box.italic && !box.underline && !box.strike && !box.has_color && !has_font &&
        link_xml.empty() && !shadow && baseline == 0 && spacing == 0)
        return {};
    std::string out = "<a:rPr";
    if (size >= 100) out += " sz=\"" + num(size) + "\"";  // the schema's smallest size is one point
    else if (size > 0) out += " sz=\"100\"";
    if (box.bold) out += " b=\"1\"";
    if (box.italic) out += " i=\"1\"";
    if (box.underline) out += " u=\"sng\"";
    if (box.strike) out += " strike=\"sngStrike\"";
    if (spacing != 0) out += " spc=\"" + num(std::clamp<int64_t>(spacing, -400000, 400000)) + "\"";
    if (baseline != 0) out += " baseline=\"" + num(baseline) + "\"";
    if (box.has_color || has_font || !link_xml.empty() || shadow) {
        out += ">";
        if (box.has_color) out += solid_fill(box.color);
        if (shadow) out += write_effects(*fx);
        if (has_font) out += "<a:latin typeface=\"" + xml_escape(box.font) + "\"/>";
        out += link_xml;
        out += "</a:rPr>";
    } else {
        out += "/>";
    }
    return out;
}

const char* align_name(int code) {
    switch (code) {
        case 1: return "l";
        case 2: return "ctr";
        case 3: return "r";
        case 4: return "just";
        default: return nullptr;
    }
}

std::string write_text_box(const kstv_pptx_box& box, int id, const SlideSize& size, RelationshipList& rels) {
    const ExportSlots& slots = export_slots();
    Companions<kstv_pptx_box, kstv_pptx_box_body> body_lookup{slots.body_elements, slots.body_element_count,
                                                              slots.bodies, slots.body_count};
    const kstv_pptx_box_body* body = body_lookup.find(&box);
    std::string out;
    out.reserve(512);
    out += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + num(id) + "\" name=\"TextBox " + num(id) +
           "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>";
    append_xfrm_body(out, box.x, box.y, box.cx, box.cy, size);
    out += "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr "
           "wrap=\"square\"";
    if (body == nullptr) {
        out += " rtlCol=\"0\"";
    } else {
        if (body->direction == 2) out += " vert=\"vert270\" rtlCol=\"0\"";
        else if (body->direction == 1) out += " rtlCol=\"1\"";
        else out += " rtlCol=\"0\"";
        if (body->columns > 1) out += " numCol=\"" + num(std::min(body->columns, 16)) + "\"";
    }
    out += "><a:spAutoFit/></a:bodyPr><a:lstStyle/>";
    const char* algn = align_name(box.align);
    const std::string paragraph_props = algn ? std::string("<a:pPr algn=\"") + algn + "\"/>" : std::string();
    const std::string link = write_link(box, rels);
    out += write_paragraphs(box.text, paragraph_props, write_run_props(box, link));
    out += "</p:txBody></p:sp>";
    return out;
}

std::string write_picture(const kstv_pptx_picture& picture, int id, const std::string& rel_id, const SlideSize& size) {
    std::string out = "<p:pic><p:nvPicPr><p:cNvPr id=\"" + num(id) + "\" name=\"Picture " + num(id) +
                      "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>"
                      "<p:blipFill><a:blip r:embed=\"" +
                      rel_id + "\"/>";
    if (const kstv_pptx_picture_crop* crop = export_slots().crops.find(&picture)) {
        if (crop->left != 0 || crop->top != 0 || crop->right != 0 || crop->bottom != 0) {
            const auto c = [](int32_t v) { return num(std::clamp(v, 0, 100000)); };
            out += "<a:srcRect l=\"" + c(crop->left) + "\" t=\"" + c(crop->top) + "\" r=\"" + c(crop->right) +
                   "\" b=\"" + c(crop->bottom) + "\"/>";
        }
    }
    out += "<a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm>";
    append_xfrm_body(out, picture.x, picture.y, picture.cx, picture.cy, size);
    out += "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
    return out;
}

std::string write_table(const kstv_pptx_table& table, int id, const SlideSize& size) {
    if (table.rows < 1 || table.cols < 1) return {};
    const int64_t cx = fraction_to_emu_size(table.cx, size.cx);
    const int64_t cy = fraction_to_emu_size(table.cy, size.cy);
    const int64_t w = std::max<int64_t>(cx / table.cols, 1);
    const int64_t h = std::max<int64_t>(cy / table.rows, 1);
    std::string out;
    out.reserve(static_cast<std::size_t>(std::min<int64_t>(int64_t{table.rows} * table.cols, 1 << 20)) * 96 + 512);
    out += "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + num(id) + "\" name=\"Table " + num(id) +
           "\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm>";
    append_xfrm_body(out, table.x, table.y, table.cx, table.cy, size);
    out += "</p:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
           "<a:tblPr firstRow=\"1\"/><a:tblGrid>";
    for (int c = 0; c < table.cols; ++c) out += "<a:gridCol w=\"" + num(w) + "\"/>";
    out += "</a:tblGrid>";
    for (int r = 0; r < table.rows; ++r) {
        out += "<a:tr h=\"" + num(h) + "\">";
        for (int c = 0; c < table.cols; ++c) {
            const kstv_pptx_cell* cell =
                table.cells ? &table.cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(table.cols) +
                                           static_cast<std::size_t>(c)]
                            : nullptr;
            out += "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p>";
            if (cell && cell->text && *cell->text) {
                out += "<a:r><a:rPr lang=\"en-US\"";
                if (cell->bold) out += " b=\"1\"";
                out += "/><a:t>";
                append_xml_escaped(out, cell->text);
                out += "</a:t></a:r>";
            } else {
                out += "<a:endParaRPr lang=\"en-US\"/>";
            }
            out += "</a:p></a:txBody><a:tcPr>";
            if (cell && cell->border > 0xFFFFFFu) {
                for (const char* side : {"lnL", "lnR", "lnT", "lnB"})
                    out += std::string("<a:") + side + " w=\"12700\">" + solid_fill(cell->border) + "</a:" + side + ">";
            }
            if (cell && cell->has_fill && cell->fill > 0xFFFFFFu) out += solid_fill(cell->fill);
            out += "</a:tcPr></a:tc>";
        }
        out += "</a:tr>";
    }
    out += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    return out;
}

const char* direction_name(int direction) {
    switch (direction) {
        case 1: return "r";
        case 2: return "u";
        case 3: return "d";
        default: return "l";
    }
}

}  // namespace

std::string RelationshipList::add(const std::string& type, const std::string& target, bool external) {
    const std::string id = "rId" + num(next_id_++);
    elements_ += "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"";
    if (external) elements_ += " TargetMode=\"External\"";
    elements_ += "/>";
    return id;
}

std::string RelationshipList::finish_slide() const {
    std::string out;
    out.reserve(elements_.size() + 512);
    out += kXmlDeclaration;
    out += std::string("<Relationships xmlns=\"") + kNsPackageRels + "\"><Relationship Id=\"rId1\" Type=\"" +
           rel_type("slideLayout") + "\" Target=\"../slideLayouts/slideLayout1.xml\"/>";
    out += elements_;
    out += "</Relationships>";
    return out;
}

std::string slide_root_namespaces() {
    return root_namespaces() + " xmlns:mc=\"" + kNsMarkupCompat + "\" xmlns:p14=\"" + kNsP14 + "\" xmlns:" +
           kKestovaPrefix + "=\"" + kNsKestova + "\" mc:Ignorable=\"p14 " + kKestovaPrefix + "\"";
}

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
    const kstv_pptx_transition none{};
    const kstv_pptx_transition& d = details ? *details : none;
    if (kind == 0 && d.advance_after_ms <= 0 && !d.no_click_advance) return {};
    std::string out = "<p:transition";
    if (d.advance_after_ms > 0) out += " advTm=\"" + num(d.advance_after_ms) + "\"";
    if (d.no_click_advance) out += " advClick=\"0\"";
    // The duration belongs to the 2010 extension namespace, which the slide root marks ignorable.
    if (d.duration_ms > 0) out += " p14:dur=\"" + num(d.duration_ms) + "\"";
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

std::string write_timing(int slide, int first_shape_id, int shape_count, int first_box_id, int box_count) {
    const ExportSlots& slots = export_slots();
    if (slots.anims == nullptr || slots.anim_count <= 0) return {};
    std::string nodes;
    for (int i = 0; i < slots.anim_count; ++i) {
        const kstv_pptx_anim& a = slots.anims[i];
        if (a.slide != slide) continue;
        const char* preset = a.anim_class == 1 ? "emph" : a.anim_class == 2 ? "exit" : a.anim_class == 3 ? "path" : "entr";
        const char* trigger = a.trigger == 1 ? "withPrev" : a.trigger == 2 ? "afterPrev" : "onClick";
        const int duration = a.duration_ms > 0 ? a.duration_ms : 500;
        nodes += std::string("<p:par><p:cTn nodeType=\"clickEffect\" presetClass=\"") + preset + "\" dur=\"" +
                 num(duration) + "\"";
        nodes += fmt::format(" {0}:kstvTrigger=\"{1}\" {0}:kstvDelay=\"{2}\" {0}:kstvBox=\"{3}\" {0}:kstvIndex=\"{4}\" "
                             "{0}:kstvClass=\"{5}\" {0}:kstvEffect=\"{6}\"",
                             kKestovaPrefix, trigger, a.delay_ms < 0 ? 0 : a.delay_ms, a.is_box != 0 ? 1 : 0, a.index,
                             a.anim_class, a.effect);
        if (a.path_count > 0) {
            nodes += std::string(" ") + kKestovaPrefix + ":kstvPath=\"";
            const int points = std::min(a.path_count, 32);
            for (int p = 0; p < points; ++p) {
                if (p > 0) nodes += ';';
                nodes += fmt::format("{:.5f},{:.5f}", a.path[p].x, a.path[p].y);
            }
            nodes += "\"";
        }
        if (a.anim_class == 3) {
            // The behaviour names its target: the id the animated element got on this slide.
            const bool is_box = a.is_box != 0;
            const int count = is_box ? box_count : shape_count;
            const int target = a.index >= 0 && a.index < count ? (is_box ? first_box_id : first_shape_id) + a.index : 1;
            nodes += "><p:childTnLst><p:animMotion origin=\"layout\" path=\"\"><p:cBhvr><p:cTn dur=\"" + num(duration) +
                     "\"/><p:tgtEl><p:spTgt spid=\"" + num(target) +
                     "\"/></p:tgtEl></p:cBhvr></p:animMotion></p:childTnLst></p:cTn></p:par>";
        } else {
            nodes += "/></p:par>";
        }
    }
    if (nodes.empty()) return {};
    return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" "
           "nodeType=\"tmRoot\"><p:childTnLst>" +
           nodes + "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
}

std::string write_slide(const SlideContent& content, const SlideSize& size, RelationshipList& rels) {
    std::string out;
    out.reserve(1024 + 256 * (content.media.size() + content.shapes.size() + content.boxes.size()));
    out += kXmlDeclaration;
    out += "<p:sld" + slide_root_namespaces() + "><p:cSld><p:spTree>";
    out += kGroupHeader;
    int id = 2;
    for (const MediaEntry* media : content.media) {
        const std::string rel_id =
            rels.add(rel_type("image"), "../media/image" + num(media->number) + "." + media->ext, false);
        out += write_picture(*media->picture, id++, rel_id, size);
    }
    const int first_shape_id = id;
    for (const kstv_pptx_shape* shape : content.shapes) out += write_shape(*shape, id++, size);
    for (const kstv_pptx_table* table : content.tables) out += write_table(*table, id++, size);
    const int first_box_id = id;
    for (const kstv_pptx_box* box : content.boxes) out += write_text_box(*box, id++, size, rels);
    out += "</p:spTree></p:cSld>";
    out += kClrMapOvr;
    const ExportSlots& slots = export_slots();
    const kstv_pptx_transition* details =
        slots.transitions && content.slide < slots.transition_count ? &slots.transitions[content.slide] : nullptr;
    out += write_transition(content.record ? content.record->transition : 0, details);
    out += write_timing(content.slide, first_shape_id, static_cast<int>(content.shapes.size()), first_box_id,
                        static_cast<int>(content.boxes.size()));
    out += "</p:sld>";
    return out;
}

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

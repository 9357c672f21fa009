/*
 * Reads the pictures, charts and shapes of a sheet's drawing into records for callbacks, and
 * builds the drawing and its related parts from such records. Reading follows relationships from
 * sheet to drawing to object part, with one walker per sheet that holds the ids, the object order
 * and the count. Kinds it cannot report go to the unread callback as a number. Writing puts charts
 * first, then pictures and shapes by their order, collecting relationships on the way because the
 * drawing's text needs their ids. Parts, media and the sheet's link to the drawing end up in the
 * sheet's attachments.
 */
#include "xlsx_drawings.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "lenient_number.hpp"
#include "part_writer.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_charts.hpp"
#include "xlsx_write_text.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

namespace {

// ---- Reading ------------------------------------------------------------------------------------

constexpr std::string_view kChartUri = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr std::string_view kDiagramUri = "http://schemas.openxmlformats.org/drawingml/2006/diagram";

// Gives the extension in lower case without its dot. The dot must come after the last slash, so
// "xl/media/Image1.PNG" gives "png" and "a.b/c" gives nothing.
std::string part_format(const std::string& part) {
    const std::size_t dot = part.rfind('.');
    const std::size_t slash = part.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = part.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

int64_t marker_number(pugi::xml_node parent, std::string_view name) {
    return lenient_int64(child_element(parent, kNsSheetDrawing, name).child_value());
}

// Cells clamped to the sheet and offsets to 0 or more: a caller that adds up column widths up to a
// column must not loop two thousand million times.
void read_drawing_marker(pugi::xml_node marker, int32_t& col, int32_t& col_off, int32_t& row, int32_t& row_off) {
    col = clamp_to(marker_number(marker, "col"), 0, kMaxCol);
    col_off = clamp_to(marker_number(marker, "colOff"), 0, INT32_MAX);
    row = clamp_to(marker_number(marker, "row"), 0, kMaxRow);
    row_off = clamp_to(marker_number(marker, "rowOff"), 0, INT32_MAX);
}

int32_t extent_of(pugi::xml_node ext, const char* name) {
    // Negative values become 0 and large ones are cut to what the 32-bit record fields can hold.
    return clamp_to(lenient_int64(ext.attribute(name).value()), 0, INT32_MAX);
}

kstv_xlsx_anchor read_anchor(pugi::xml_node anchor) {
    // Starting from zeros matters, since each kind of anchor fills only its own fields. A reader
    // of the record tells them apart by two_cell: when it is 0, the size is in width and height
    // and the end marker is unused.
    kstv_xlsx_anchor a{};
    const std::string_view kind = local_name(anchor.name());
    if (kind == "absoluteAnchor") {
        // A position in EMU from the sheet's corner: offsets within the first cell.
        const pugi::xml_node pos = child_element(anchor, kNsSheetDrawing, "pos");
        // The position is read with the helper for sizes, so a negative one becomes 0. The cell
        // fields stay at 0.
        a.from_col_off = extent_of(pos, "x");
        a.from_row_off = extent_of(pos, "y");
    } else {
        read_drawing_marker(child_element(anchor, kNsSheetDrawing, "from"), a.from_col, a.from_col_off, a.from_row,
                    a.from_row_off);
    }
    if (kind == "twoCellAnchor") {
        read_drawing_marker(child_element(anchor, kNsSheetDrawing, "to"), a.to_col, a.to_col_off, a.to_row, a.to_row_off);
        a.two_cell = 1;
    } else {
        const pugi::xml_node ext = child_element(anchor, kNsSheetDrawing, "ext");
        a.width_emu = extent_of(ext, "cx");
        a.height_emu = extent_of(ext, "cy");
    }
    return a;
}

// An object's own extent (its shape properties' transform) stands for its size.
void take_own_extent(pugi::xml_node sp_pr, kstv_xlsx_anchor& a) {
    const pugi::xml_node ext = descend(sp_pr, kNsDrawingMain, {"xfrm", "ext"});
    if (!ext) return;
    const int64_t cx = lenient_int64(ext.attribute("cx").value()), cy = lenient_int64(ext.attribute("cy").value());
    // A missing or zero extent must not wipe out the size taken from the anchor. The two
    // directions are judged separately, so one may be replaced while the other stays.
    if (cx >= 1) a.width_emu = clamp_to(cx, 1, INT32_MAX);
    if (cy >= 1) a.height_emu = clamp_to(cy, 1, INT32_MAX);
}

uint32_t solid_color(pugi::xml_node parent) {
    const pugi::xml_node rgb = descend(parent, kNsDrawingMain, {"solidFill", "srgbClr"});
    const std::string_view v = rgb.attribute("val").value();
    // Only a colour given as six hex digits is resolved; a theme colour gives 0, which stands for
    // none.
    if (v.size() != 6) return 0;
    uint32_t value = 0;
    for (const char c : v) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return 0;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    // Setting the alpha bits keeps black apart from "none": "000000" gives 0xFF000000, and
    // "FF8000" gives 0xFFFF8000.
    return 0xFF000000u | value;
}

std::string shape_text(pugi::xml_node tx_body) {
    std::string out;
    // A flag is needed rather than a test for empty output, since an empty first paragraph must
    // still give its line break: an empty one followed by "B" reads "\nB". append_shape splits at
    // the same character, so paragraphs survive a round trip, while a break inside a paragraph
    // comes back as a new paragraph.
    bool first = true;
    for (pugi::xml_node p : elements(tx_body, kNsDrawingMain, "p")) {
        if (!first) out += '\n';
        first = false;
        for (pugi::xml_node r = p.first_child(); r; r = r.next_sibling()) {
            if (is_element(r, kNsDrawingMain, "r") || is_element(r, kNsDrawingMain, "fld"))
                out += child_element(r, kNsDrawingMain, "t").child_value();
            else if (is_element(r, kNsDrawingMain, "br"))
                out += '\n';
        }
    }
    return out;
}

// The content types of the package, looked up when a chart's related part needs one.
class ContentTypes {
public:
    explicit ContentTypes(Package& package) : package_(package) {}
    std::string of(const std::string& part) {
        load();
        // An entry for the exact part wins over the one for its extension. Part names in the
        // content types start with a slash, while the names used here do not, so one is added for
        // the lookup.
        if (const auto o = overrides_.find("/" + part); o != overrides_.end()) return o->second;
        if (const auto d = defaults_.find(part_format(part)); d != defaults_.end()) return d->second;
        return "application/octet-stream";
    }

private:
    void load() {
        if (loaded_) return;
        // Set before reading, so that a missing or damaged part is tried once and later lookups
        // fall through to the general type.
        loaded_ = true;
        XmlPart types;
        package_.read_xml("[Content_Types].xml", types);
        if (!types.ok()) return;
        const pugi::xml_node root = child_element(types.doc, kNsContentTypes, "Types");
        // With emplace, the first of two entries for one part stays.
        for (pugi::xml_node o : elements(root, kNsContentTypes, "Override"))
            overrides_.emplace(o.attribute("PartName").value(), o.attribute("ContentType").value());
        for (pugi::xml_node d : elements(root, kNsContentTypes, "Default")) {
            std::string ext = d.attribute("Extension").value();
            // Extensions are folded as part_format does it, or "PNG" in the table would not be
            // found for "png".
            for (char& c : ext)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            defaults_.emplace(ext, d.attribute("ContentType").value());
        }
    }
    Package& package_;
    bool loaded_ = false;
    std::unordered_map<std::string, std::string> overrides_, defaults_;
};

// Walks the drawing of one sheet. It keeps references to the package, the sheet entry and the
// callbacks, so these must outlive it. The relationships, the order and the count build up during
// run, which is meant to be called once for each object.
class DrawingWalk {
public:
    DrawingWalk(Package& package, int32_t sheet, const XlsxSheetEntry& entry, const DrawingCallbacks& cb)
        : package_(package), sheet_(sheet), entry_(entry), cb_(cb), types_(package) {}

    int64_t run(const std::vector<XlsxRelationship>& sheet_rels) {
        drawing_part_ = related_part(entry_.part, sheet_rels, "drawing");
        // A sheet without a drawing is normal, so nothing is reported.
        if (drawing_part_.empty()) return 0;
        XmlPart drawing;
        package_.read_xml(drawing_part_, drawing);
        if (!drawing.ok()) {
            if (drawing.status != PartStatus::refused)
                package_.report().skipped("drawing of sheet '" + entry_.name + "' (" + drawing_part_ + ") " +
                                          status_text(drawing.status));
            return 0;
        }
        // The relationships must be in place before the walk, since pictures and charts name their
        // parts by id.
        for (const XlsxRelationship& rel : read_relationships(package_, relationships_part_name(drawing_part_)))
            rels_.emplace(rel.id, rel);
        const pugi::xml_node root = child_element(drawing.doc, kNsSheetDrawing, "wsDr");
        for (pugi::xml_node anchor = root.first_child(); anchor; anchor = anchor.next_sibling()) {
            if (anchor.type() != pugi::node_element || namespace_of(anchor) != kNsSheetDrawing) continue;
            const std::string_view kind = local_name(anchor.name());
            // Other children of the root are passed over before the order moves, so they do not
            // affect the objects' places.
            if (kind != "twoCellAnchor" && kind != "oneCellAnchor" && kind != "absoluteAnchor") continue;
            object(anchor, read_anchor(anchor));
            // Counts an anchor even if its object could not be reported. The order may thus have
            // gaps, but it still tells which of two objects comes first in the file.
            ++order_;
        }
        return reported_;
    }

private:
    void unread(int32_t what) {
        // The set lets each kind of unread object through once per sheet, however many there are.
        // It stays untouched when no callback is given.
        if (cb_.unread && seen_.insert(what).second) cb_.unread(sheet_, what, cb_.user);
    }

    const XlsxRelationship* rel(std::string_view id) const {
        const auto found = rels_.find(std::string(id));
        // The pointer leads into the map, which run fills beforehand and nothing changes during
        // the walk. An unknown id gives null.
        return found == rels_.end() ? nullptr : &found->second;
    }

    // The one object an anchor holds (the first element after its markers).
    void object(pugi::xml_node anchor, kstv_xlsx_anchor a) {
        // The markers and the extent come first and match none of the names below, so the loop
        // passes over them. The first object that is recognised ends the search.
        for (pugi::xml_node o = anchor.first_child(); o; o = o.next_sibling()) {
            if (o.type() != pugi::node_element) continue;
            const std::string_view name = local_name(o.name());
            // Wrapped content does not end the search, so a plain object that follows it in the
            // same anchor is still read.
            if (namespace_of(o) != kNsSheetDrawing) {
                // Objects wrapped for other programs (controls, embedded documents).
                if (name == "AlternateContent") unread(3);
                continue;
            }
            if (name == "pic") return picture(o, a);
            if (name == "graphicFrame") return frame(o, a);
            if (name == "sp") return shape(o, a);
            if (name == "grpSp") return unread(1);
            if (name == "cxnSp") return unread(2);
            if (name == "contentPart") return unread(3);
        }
    }

    void picture(pugi::xml_node pic, kstv_xlsx_anchor a) {
        const pugi::xml_node blip = descend(pic, kNsSheetDrawing, {"blipFill"});
        const pugi::xml_node b = child_element(blip, kNsDrawingMain, "blip");
        const std::string_view embed = attribute_ns(b, kNsRelationships, "embed").value();
        // A picture with a link but no embedded image lies outside the package and is reported as
        // unread kind 6. One with neither is dropped without a report.
        if (embed.empty()) {
            if (attribute_ns(b, kNsRelationships, "link")) unread(6);
            return;
        }
        const XlsxRelationship* r = rel(embed);
        // An external target cannot be read from the package even if its id is known, so it is
        // treated like an unknown one.
        if (r == nullptr || r->target.empty() || r->mode == "External") {
            package_.report().skipped("picture of sheet '" + entry_.name + "' (no part for " + std::string(embed) + ")");
            return;
        }
        const std::string part = resolve_part_target(drawing_part_, r->target);
        const PartBytes bytes = package_.read_part(part);
        if (!bytes.ok()) {
            // Only a missing part is noted here; other failures just end this picture.
            if (bytes.status == PartStatus::missing)
                package_.report().skipped("picture of sheet '" + entry_.name + "' (" + part + ") missing");
            return;
        }
        // The picture's own size replaces the one from the anchor, and the cells and offsets stay.
        take_own_extent(child_element(pic, kNsSheetDrawing, "spPr"), a);
        const std::string format = part_format(part);
        const std::string name = descend(pic, kNsSheetDrawing, {"nvPicPr", "cNvPr"}).attribute("name").value();
        // The two callbacks get the same bytes in different records, and the picture counts once
        // even if both are set. The bytes and strings belong to this call, so a callback must copy
        // what it wants to keep.
        if (cb_.picture) {
            const kstv_xlsx_picture p{sheet_, reinterpret_cast<const uint8_t*>(bytes.data.get()),
                                      static_cast<int32_t>(bytes.size), format.c_str(), name.c_str(), a, order_};
            cb_.picture(&p, cb_.user);
        }
        // This record carries the anchor field by field and has neither a name nor an order.
        if (cb_.image) {
            const kstv_xlsx_image image{reinterpret_cast<const uint8_t*>(bytes.data.get()),
                                        static_cast<int32_t>(bytes.size),
                                        format.c_str(),
                                        a.from_col,
                                        a.from_row,
                                        a.from_col_off,
                                        a.from_row_off,
                                        a.to_col,
                                        a.to_row,
                                        a.to_col_off,
                                        a.to_row_off,
                                        a.width_emu,
                                        a.height_emu,
                                        a.two_cell};
            cb_.image(sheet_, &image, cb_.user);
        }
        ++reported_;
    }

    void frame(pugi::xml_node frame, kstv_xlsx_anchor a) {
        const pugi::xml_node data = descend(frame, kNsDrawingMain, {"graphic", "graphicData"});
        const std::string_view uri = data.attribute("uri").value();
        // Diagrams and unknown content are reported before the chart callback is looked at, so
        // they show up even for a caller that wants no charts.
        if (uri == kDiagramUri) return unread(7);
        if (uri != kChartUri) return unread(3);
        // Without a receiver the chart part is not even opened, and the chart is left out of the
        // count.
        if (!cb_.chart) return;
        const std::string_view id = attribute_ns(child_element(data, kNsChart, "chart"), kNsRelationships, "id").value();
        const XlsxRelationship* r = rel(id);
        if (r == nullptr || r->target.empty() || r->mode == "External") {
            package_.report().skipped("chart of sheet '" + entry_.name + "' (no part for " + std::string(id) + ")");
            return;
        }
        const std::string part = resolve_part_target(drawing_part_, r->target);
        XmlPart chart;
        package_.read_xml(part, chart);
        if (!chart.ok()) {
            if (chart.status != PartStatus::refused)
                package_.report().skipped("chart of sheet '" + entry_.name + "' (" + part + ") " + status_text(chart.status));
            return;
        }
        // The parse worked in place: the bytes as stored come again, for the record.
        const PartBytes bytes = package_.read_part(part);
        if (!bytes.ok()) return;
        const ChartRead read = read_chart(chart.doc, entry_.name);
        // These three lists run in step: one index names a relationship, its bytes and its content
        // type.
        std::vector<PartBytes> related_bytes;
        std::vector<XlsxRelationship> related_rels;
        std::vector<std::string> related_types;
        for (const XlsxRelationship& cr : read_relationships(package_, relationships_part_name(part))) {
            if (cr.mode == "External") {
                // An external relationship has no part, but it still needs an empty entry in the
                // other two lists to keep the indexes aligned.
                related_rels.push_back(cr);
                related_bytes.emplace_back();
                related_types.emplace_back();
                continue;
            }
            const std::string target = resolve_part_target(part, cr.target);
            PartBytes b = package_.read_part(target);
            // Leaving before the first push keeps the lists even when a related part cannot be
            // read. The chart itself is still delivered, without that part.
            if (!b.ok()) continue;
            related_rels.push_back(cr);
            related_bytes.push_back(std::move(b));
            related_types.push_back(types_.of(target));
        }
        std::vector<kstv_xlsx_related_part> related;
        // The records point into the three lists, so they are made only after those have stopped
        // growing. Growth may move the strings and leave earlier pointers stale.
        for (std::size_t i = 0; i < related_rels.size(); ++i) {
            const bool external = related_rels[i].mode == "External";
            related.push_back({related_rels[i].id.c_str(), related_rels[i].type.c_str(), related_rels[i].target.c_str(),
                               related_types[i].c_str(),
                               external ? nullptr : reinterpret_cast<const uint8_t*>(related_bytes[i].data.get()),
                               external ? 0 : static_cast<int32_t>(related_bytes[i].size), external ? 1 : 0});
        }
        // The record joins what read_chart could make out with the part's raw bytes and related
        // parts. A chart that is only partly understood can thus be written back from its own
        // part.
        const kstv_xlsx_chart c{sheet_, read.kind, read.first_row, read.first_col, read.last_row, read.last_col,
                                read.first_col_labels, read.title.c_str(), read.show_legend, a,
                                reinterpret_cast<const uint8_t*>(bytes.data.get()), static_cast<int32_t>(bytes.size),
                                related.empty() ? nullptr : related.data(), static_cast<int32_t>(related.size())};
        cb_.chart(&c, cb_.user);
        ++reported_;
    }

    void shape(pugi::xml_node sp, kstv_xlsx_anchor a) {
        if (!cb_.shape) return;
        const pugi::xml_node sp_pr = child_element(sp, kNsSheetDrawing, "spPr");
        // Must come before the record is built, as that copies the anchor.
        take_own_extent(sp_pr, a);
        // A shape with a free-form outline has no preset name and gives an empty string, for which
        // append_shape writes a rectangle.
        const std::string geometry = child_element(sp_pr, kNsDrawingMain, "prstGeom").attribute("prst").value();
        const pugi::xml_node c_nv = descend(sp, kNsSheetDrawing, {"nvSpPr", "cNvSpPr"});
        const std::string_view tx_box = c_nv.attribute("txBox").value();
        const std::string text = shape_text(child_element(sp, kNsSheetDrawing, "txBody"));
        const kstv_xlsx_shape s{sheet_,
                                geometry.c_str(),
                                tx_box == "1" || tx_box == "true" ? 1 : 0,
                                text.c_str(),
                                solid_color(sp_pr),
                                solid_color(child_element(sp_pr, kNsDrawingMain, "ln")),
                                a,
                                order_};
        cb_.shape(&s, cb_.user);
        ++reported_;
    }

    Package& package_;
    int32_t sheet_;
    const XlsxSheetEntry& entry_;
    const DrawingCallbacks& cb_;
    ContentTypes types_;
    std::string drawing_part_;
    std::unordered_map<std::string, XlsxRelationship> rels_;
    std::unordered_set<int32_t> seen_;
    int64_t reported_ = 0;
    int32_t order_ = 0;  // the anchor's place in the drawing
};

// ---- Writing ------------------------------------------------------------------------------------

constexpr const char* kDrawingContentType = "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr const char* kImageRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Applies the same limits as reading does, so a record filled in by a caller cannot name a cell
// outside the sheet. The format fixes the order of the four elements: column, its offset, row, its
// offset.
void append_drawing_marker(std::string& x, const char* name, int32_t col, int32_t col_off, int32_t row, int32_t row_off) {
    x += "<xdr:";
    x += name;
    x += "><xdr:col>";
    append_int(x, std::clamp(col, 0, kMaxCol));
    x += "</xdr:col><xdr:colOff>";
    append_int(x, std::max(col_off, 0));
    x += "</xdr:colOff><xdr:row>";
    append_int(x, std::clamp(row, 0, kMaxRow));
    x += "</xdr:row><xdr:rowOff>";
    append_int(x, std::max(row_off, 0));
    x += "</xdr:rowOff></xdr:";
    x += name;
    x += '>';
}

// A two-cell anchor, or one cell and an extent (at least one EMU each way).
void anchor_start(std::string& x, const kstv_xlsx_anchor& a) {
    if (a.two_cell != 0) {
        // The editAs value lets the object move with its first cell without being resized when
        // columns or rows change.
        x += "<xdr:twoCellAnchor editAs=\"oneCell\">";
        append_drawing_marker(x, "from", a.from_col, a.from_col_off, a.from_row, a.from_row_off);
        append_drawing_marker(x, "to", a.to_col, a.to_col_off, a.to_row, a.to_row_off);
        return;
    }
    x += "<xdr:oneCellAnchor>";
    append_drawing_marker(x, "from", a.from_col, a.from_col_off, a.from_row, a.from_row_off);
    x += "<xdr:ext cx=\"";
    append_int(x, std::max(a.width_emu, 1));
    x += "\" cy=\"";
    append_int(x, std::max(a.height_emu, 1));
    x += "\"/>";
}

// Needs the same anchor as anchor_start, as two_cell decides which tag is closed. The client data
// element must be the last one inside the anchor.
void anchor_end(std::string& x, const kstv_xlsx_anchor& a) {
    x += a.two_cell != 0 ? "<xdr:clientData/></xdr:twoCellAnchor>" : "<xdr:clientData/></xdr:oneCellAnchor>";
}

// The extent written here is what take_own_extent reads back, so the size of a two-cell object is
// kept as well. A negative size is written as 0.
void append_xfrm(std::string& x, const kstv_xlsx_anchor& a) {
    x += "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"";
    append_int(x, std::max(a.width_emu, 0));
    x += "\" cy=\"";
    append_int(x, std::max(a.height_emu, 0));
    x += "\"/></a:xfrm>";
}

void append_object_name(std::string& x, int64_t id, const std::string& name) {
    x += "<xdr:cNvPr id=\"";
    append_int(x, id);
    x += "\" name=\"";
    append_xml_escaped(x, name);
    x += "\"/>";
}

void append_solid_fill(std::string& x, uint32_t color) {
    x += "<a:solidFill><a:srgbClr val=\"" + rgb_hex(color) + "\"/></a:solidFill>";
}

bool known_geometry(const char* geometry) { return geometry != nullptr && geometry[0] != '\0'; }

// The result becomes part of a file name, so only lower-case ASCII letters and digits pass: "png"
// stays, while "x/y", an empty text and null become "bin".
std::string part_extension(const char* format) {
    std::string ext = format != nullptr ? format : "";
    bool plain = !ext.empty();
    for (const char c : ext) plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    return plain ? ext : "bin";
}

void append_shape(std::string& x, const kstv_xlsx_shape& s, int64_t id) {
    anchor_start(x, s.anchor);
    x += "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr>";
    // The id also goes into the visible name, so id 3 gives "Shape 3" or "TextBox 3".
    append_object_name(x, id, (s.text_box != 0 ? "TextBox " : "Shape ") + std::to_string(id));
    x += s.text_box != 0 ? "<xdr:cNvSpPr txBox=\"1\"/>" : "<xdr:cNvSpPr/>";
    x += "</xdr:nvSpPr><xdr:spPr>";
    append_xfrm(x, s.anchor);
    x += "<a:prstGeom prst=\"";
    append_xml_escaped(x, known_geometry(s.geometry) ? s.geometry : "rect");
    x += "\"><a:avLst/></a:prstGeom>";
    // A text box without a fill says so outright, while another shape leaves it open. The format
    // wants the fill before the outline.
    if (s.fill != 0) append_solid_fill(x, s.fill);
    else if (s.text_box != 0) x += "<a:noFill/>";
    if (s.line != 0) {
        x += "<a:ln>";
        append_solid_fill(x, s.line);
        x += "</a:ln>";
    }
    x += "</xdr:spPr>";
    const std::string text = s.text != nullptr ? s.text : "";
    x += "<xdr:txBody><a:bodyPr wrap=\"square\"/><a:lstStyle/>";
    std::size_t start = 0;
    // The loop runs at least once because a text body must hold a paragraph, even an empty one.
    // "A\n\nB" gives three paragraphs, the middle one without a run, and a text that ends in a
    // line break gets an empty last one.
    do {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        x += "<a:p>";
        if (!line.empty()) {
            x += "<a:r><a:t>";
            append_xml_escaped(x, line);
            x += "</a:t></a:r>";
        }
        x += "</a:p>";
        start = end == std::string::npos ? std::string::npos : end + 1;
    } while (start != std::string::npos);
    x += "</xdr:txBody></xdr:sp>";
    anchor_end(x, s.anchor);
}

}  // namespace

int64_t read_sheet_drawing(Package& package, int32_t sheet_index, const XlsxSheetEntry& sheet,
                           const std::vector<XlsxRelationship>& sheet_rels, const DrawingCallbacks& callbacks) {
    DrawingWalk walk(package, sheet_index, sheet, callbacks);
    return walk.run(sheet_rels);
}

// Expects the extension in lower case without a dot, as part_extension gives it. The "bin" used
// for unknown formats ends up with the general type.
std::string picture_content_type(const std::string& format) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {"png", "image/png"},   {"jpeg", "image/jpeg"}, {"jpg", "image/jpeg"},   {"gif", "image/gif"},
        {"bmp", "image/bmp"},   {"tif", "image/tiff"},  {"tiff", "image/tiff"},  {"emf", "image/x-emf"},
        {"wmf", "image/x-wmf"}, {"svg", "image/svg+xml"}, {"webp", "image/webp"},
    };
    for (const auto& [ext, type] : kTypes)
        if (format == ext) return type;
    return "application/octet-stream";
}

void add_drawing_parts(int32_t sheet, const XlsxSheetSettings& settings, const std::vector<std::string>& sheet_names,
                       AttachmentCounters& counters, SheetAttachments& out) {
    // Returning before the counter moves keeps a sheet without objects from using up a drawing
    // number.
    if (settings.pictures.empty() && settings.charts.empty() && settings.shapes.empty()) return;
    const std::string drawing = "drawing" + std::to_string(++counters.drawings) + ".xml";
    SheetAttachments drawing_rels;  // the drawing's own relationships
    std::string x(kXmlDeclaration);
    x += "<xdr:wsDr xmlns:xdr=\"";
    x += kNsSheetDrawing;
    x += "\" xmlns:a=\"";
    x += kNsDrawingMain;
    x += "\" xmlns:r=\"";
    x += kNsRelationships;
    x += "\" xmlns:c=\"";
    x += kNsChart;
    x += "\">";
    int64_t id = 1;
    // The sheet index must be within the list of names; it is not checked here. The name goes to
    // charts that are built anew.
    const std::string& sheet_name = sheet_names[static_cast<std::size_t>(sheet)];
    for (const kstv_xlsx_chart* c : settings.charts) {
        const bool own_part = c->part != nullptr && c->part_size > 0;
        // The kind matters only for a chart that must be built. One with its own part is written
        // as stored, even if its kind was not recognised and is -1.
        if (!own_part && (c->kind < 0 || c->kind > 8)) continue;
        const int32_t n = ++counters.charts;
        const std::string chart = "chart" + std::to_string(n) + ".xml";
        ExtraPart part{"xl/charts/" + chart, kChartContentType,
                       own_part ? std::string(reinterpret_cast<const char*>(c->part), static_cast<std::size_t>(c->part_size))
                                : build_chart_xml(*c, sheet_name)};
        if (own_part && c->related_count > 0 && c->related != nullptr) {
            // The chart's text names its related parts by id: the ids stay, the parts get new names.
            SheetAttachments chart_rels;
            for (int32_t k = 0; k < c->related_count; ++k) {
                const kstv_xlsx_related_part& r = c->related[k];
                const std::string id_text = r.id != nullptr ? r.id : "";
                if (r.external != 0) {
                    // An external target is passed on unchanged and needs no part.
                    chart_rels.relationships.push_back({id_text, r.type != nullptr ? r.type : "", r.target != nullptr ? r.target : "", true});
                    continue;
                }
                // A related part without bytes is left out together with its relationship, so that
                // no relationship points at a part that is not there.
                if (r.data == nullptr || r.size <= 0) continue;
                std::string ext = r.target != nullptr ? part_extension(part_format(r.target).c_str()) : "bin";
                // The chart number keeps names apart between charts, and k between the parts of
                // one: the first part of chart 2 with an xlsx target is "chart2_part1.xlsx". The
                // bare name works as a target because the part lies in the same folder as the
                // chart.
                const std::string name = "chart" + std::to_string(n) + "_part" + std::to_string(k + 1) + "." + ext;
                chart_rels.relationships.push_back({id_text, r.type != nullptr ? r.type : "", name, false});
                out.parts.push_back({"xl/charts/" + name,
                                     r.content_type != nullptr && r.content_type[0] != '\0' ? r.content_type
                                                                                             : "application/octet-stream",
                                     std::string(reinterpret_cast<const char*>(r.data), static_cast<std::size_t>(r.size))});
            }
            // The builder made for sheets is reused for the text alone; the part gets its name on
            // the next line. Packages look for relationships in a _rels folder beside the part,
            // under its name plus ".rels".
            ExtraPart rels = build_sheet_relationships(0, chart_rels);
            out.parts.push_back({"xl/charts/_rels/" + chart + ".rels", "", std::move(rels.data)});
        }
        out.parts.push_back(std::move(part));
        const std::string rid = drawing_rels.relate(kChartRelType, "../charts/" + chart);
        anchor_start(x, c->anchor);
        x += "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr>";
        // The count starts at 1 and is raised before use, so the first object gets 2. Charts,
        // pictures and shapes share it, which keeps the ids unique in the drawing.
        append_object_name(x, ++id, "Chart " + std::to_string(n));
        // The frame's own position and size stay at zero, since the anchor decides both.
        x += "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/>"
             "</xdr:xfrm><a:graphic><a:graphicData uri=\"";
        x += kChartUri;
        x += "\"><c:chart r:id=\"" + rid + "\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
        anchor_end(x, c->anchor);
    }
    // Pictures and shapes by their order, the list order where it ties.
    std::vector<std::pair<const kstv_xlsx_picture*, const kstv_xlsx_shape*>> drawn;
    // Exactly one of the two pointers in a pair is set, and both the sorting and the writing below
    // rely on that.
    for (const kstv_xlsx_picture* p : settings.pictures) drawn.emplace_back(p, nullptr);
    for (const kstv_xlsx_shape* s : settings.shapes) drawn.emplace_back(nullptr, s);
    // Later objects are drawn over earlier ones. Pictures of order 0 and 2 with a shape of order 1
    // come out as picture, shape, picture. On a tie the stable sort puts pictures first, as they
    // were added first.
    std::stable_sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
        return (a.first ? a.first->order : a.second->order) < (b.first ? b.first->order : b.second->order);
    });
    for (const auto& [p, s] : drawn) {
        if (s != nullptr) {
            append_shape(x, *s, ++id);
            continue;
        }
        // Skipped before the counters move, so an empty picture uses up neither a media number nor
        // an object id.
        if (p->data == nullptr || p->size <= 0) continue;
        const std::string ext = part_extension(p->format);
        // The media counter runs on between sheets when the caller passes the same counters, so
        // names do not collide. Equal images are not merged; each gets a part.
        const std::string media = "image" + std::to_string(++counters.media) + "." + ext;
        out.parts.push_back({"xl/media/" + media, picture_content_type(ext),
                             std::string(reinterpret_cast<const char*>(p->data), static_cast<std::size_t>(p->size))});
        const std::string rid = drawing_rels.relate(kImageRelType, "../media/" + media);
        anchor_start(x, p->anchor);
        x += "<xdr:pic><xdr:nvPicPr>";
        // Raised in a statement of its own because the next call uses the id twice, and the order
        // in which arguments are evaluated is not fixed.
        ++id;
        append_object_name(x, id, p->name != nullptr && p->name[0] != '\0' ? p->name : "Picture " + std::to_string(id));
        x += "<xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"" +
             rid + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>";
        append_xfrm(x, p->anchor);
        x += "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>";
        anchor_end(x, p->anchor);
    }
    x += "</xdr:wsDr>";
    out.parts.push_back({"xl/drawings/" + drawing, kDrawingContentType, std::move(x)});
    // A drawing made of shapes alone refers to no other part and gets no relationships part.
    if (!drawing_rels.empty()) {
        ExtraPart rels = build_sheet_relationships(0, drawing_rels);
        out.parts.push_back({"xl/drawings/_rels/" + drawing + ".rels", "", std::move(rels.data)});
    }
    // The worksheet names its drawing by this id, which stays unset for a sheet that returned
    // early.
    out.drawing_id = out.relate(kDrawingRelType, "../drawings/" + drawing);
}

}  // namespace kestova::ooxml

// Pictures and tables on import.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pptx_bounds.hpp"
#include "pptx_common.hpp"
#include "pptx_geometry.hpp"
#include "pptx_walk.hpp"

namespace kestova::ooxml::pptx {

namespace {

// Turns picture and table elements into plain C structs and passes them to the callbacks that are
// set. Positions go through the transform of the surrounding groups and come out as fractions of
// the slide. Pointers in the structs refer to local buffers, so they hold only while a callback
// runs. A table is delivered in up to three calls, cells first, then text colours, then formats,
// and the per-cell arrays share one row-major order.
int32_t clamp_crop(pugi::xml_attribute a) {
    const int32_t v = parse_int32(a.value());
    return v < 0 ? 0 : (v > 100000 ? 100000 : v);
}

// The top byte is set to make the colour opaque, which also keeps black apart from 0, the value
// for no colour: "000000" gives 0xFF000000.
uint32_t cell_color(pugi::xml_node srgb) { return 0xFF000000u | parse_hex24(srgb.attribute("val").value()); }

// The fill and text colour a table style gives one part of a table (a:wholeTbl, a:firstRow, ...).
struct StylePart {
    // 0 means the style gives no colour for this part.
    uint32_t fill = 0, text = 0;
};

StylePart style_part(pugi::xml_node style, const char* name, const ThemeColors& theme) {
    const pugi::xml_node part = style.child(name);
    StylePart out;
    // The two lookups differ because a:fill wraps a fill element, while a:tcTxStyle holds the
    // colour element directly.
    out.fill = read_solid_fill(part.child("a:tcStyle").child("a:fill"), theme);
    out.text = read_color(part.child("a:tcTxStyle"), theme);
    return out;
}

// The header row and the body of the table's style, from ppt/tableStyles.xml.
struct TableStyle {
    StylePart whole, first_row;
};

// Looks up the table's style by id and resolves its colours through the theme. A table without an
// id, an unreadable styles part or an unknown id gives all zeros, which the caller reads as no
// styling.
TableStyle read_table_style(pugi::xml_node tbl, const SlideContext& c) {
    TableStyle out;
    const std::string id = tbl.child("a:tblPr").child("a:tableStyleId").text().get();
    if (id.empty()) return out;
    XmlPart styles;
    c.package->read_xml("ppt/tableStyles.xml", styles);
    if (!styles.ok()) return out;
    for (pugi::xml_node style = styles.doc.child("a:tblStyleLst").child("a:tblStyle"); style;
         style = style.next_sibling("a:tblStyle")) {
        if (id != style.attribute("styleId").value()) continue;
        out.whole = style_part(style, "a:wholeTbl", *c.theme);
        // The header colours are read only if the table turns its first row on; otherwise they
        // stay 0 and row 0 is treated as body.
        if (xml_true(tbl.child("a:tblPr").attribute("firstRow").value()))
            out.first_row = style_part(style, "a:firstRow", *c.theme);
        break;
    }
    return out;
}

// A cell side (a:lnL ...): its colour and width; a side without a solid line gives none.
void read_cell_side(pugi::xml_node ln, const ThemeColors& theme, uint32_t& color, double& width) {
    // Returning early leaves both outputs as they were, so the caller must pass them in zeroed.
    if (!ln || ln.child("a:noFill")) return;
    color = read_solid_fill(ln, theme);
    if (color == 0) return;
    const double w = parse_double(ln.attribute("w").value());
    // A width that is not positive becomes 0 while the colour stands, so a side can have a colour
    // and no width.
    width = w > 0 ? line_points(w) : 0;
}

kstv_pptx_cell_format read_cell_format(pugi::xml_node tc, const ThemeColors& theme) {
    kstv_pptx_cell_format out{};
    // Clamping makes the span at least 1 even for a zero or negative value, and the upper bound
    // limits what a damaged file can claim.
    out.grid_span = std::clamp(parse_int32(tc.attribute("gridSpan").value()), 1, 1 << 20);
    out.row_span = std::clamp(parse_int32(tc.attribute("rowSpan").value()), 1, 1 << 20);
    out.h_merge = xml_true(tc.attribute("hMerge").value()) ? 1 : 0;
    out.v_merge = xml_true(tc.attribute("vMerge").value()) ? 1 : 0;
    const pugi::xml_node pr = tc.child("a:tcPr");
    const std::string anchor = pr.attribute("anchor").value();
    // Anything other than "ctr" or "b", including a missing anchor, counts as 0, the top.
    out.anchor = anchor == "ctr" ? 1 : anchor == "b" ? 2 : 0;
    static const char* const margins[] = {"marL", "marR", "marT", "marB"};
    // Defaults in points, equal to 91440 and 45720 EMU at 12700 EMU per point.
    static const double defaults[] = {7.2, 7.2, 3.6, 3.6};
    for (int k = 0; k < 4; ++k) {
        out.margins[k] = defaults[k];
        const pugi::xml_attribute a = pr.attribute(margins[k]);
        if (!a) continue;
        // Set as soon as one margin is given, even if it is 0, so the receiver can tell explicit
        // margins from defaults.
        out.has_margins = 1;
        const double points = parse_double(a.value()) / 12700.0;
        // Negative and NaN values both fail the comparison and become 0; very large ones stop at
        // kMaxLinePoints.
        out.margins[k] = points > 0 ? std::min(points, kMaxLinePoints) : 0;
    }
    static const char* const sides[] = {"a:lnL", "a:lnR", "a:lnT", "a:lnB"};
    for (int k = 0; k < 4; ++k) read_cell_side(pr.child(sides[k]), theme, out.borders[k], out.border_widths[k]);
    // Only the first paragraph and its first run speak for the cell; formatting further on is not
    // looked at.
    const pugi::xml_node p = tc.child("a:txBody").child("a:p");
    const std::string algn = p.child("a:pPr").attribute("algn").value();
    out.align = algn == "l" ? 1 : algn == "ctr" ? 2 : algn == "r" ? 3 : algn == "just" ? 4 : 0;
    pugi::xml_node run_pr = p.child("a:r").child("a:rPr");
    // An empty paragraph has no run, so its end mark supplies the size and italics.
    if (!p.child("a:r")) run_pr = p.child("a:endParaRPr");
    // The size is stored in hundredths of a point: 1800 gives 18. Below, 0 stands for no usable
    // size, and others are kept between 1 and 4000.
    const double size = parse_double(run_pr.attribute("sz").value()) / 100.0;
    out.font_size = std::isfinite(size) && size > 0 ? std::clamp(size, 1.0, 4000.0) : 0;
    out.italic = xml_true(run_pr.attribute("i").value()) ? 1 : 0;
    return out;
}

}  // namespace

void read_picture(pugi::xml_node pic, const Transform& t, const SlideContext& c) {
    const ImportSlots& slots = *c.slots;
    // Leaves before the image is read when neither picture receiver is set. It also guarantees
    // that callbacks->picture is set in the else branch further down.
    if (c.callbacks->picture == nullptr && slots.picture_crop == nullptr) return;
    const pugi::xml_node blip_fill = pic.child("p:blipFill");
    BlipPicture found;
    if (!read_blip(*c.package, blip_fill.child("a:blip"), *c.rels, found)) return;
    const PartBytes& bytes = found.bytes;
    const std::string& ext = found.ext;
    kstv_pptx_picture picture{};
    picture.slide = c.slide;
    Rect rect;
    // If no position can be read, the rectangle stays all zero and the picture is still delivered.
    if (read_xfrm(pic, t, c.width, c.height, rect)) {
        picture.x = rect.x;
        picture.y = rect.y;
        picture.cx = rect.cx;
        picture.cy = rect.cy;
    }
    picture.data = reinterpret_cast<const uint8_t*>(bytes.data.get());
    picture.size = static_cast<int32_t>(bytes.size);
    picture.ext = ext.empty() ? nullptr : ext.c_str();
    // The crop callback replaces the plain one, so a picture is never delivered twice. Without an
    // a:srcRect it gets a crop of zeros.
    if (slots.picture_crop != nullptr) {
        kstv_pptx_picture_crop crop{};
        if (const pugi::xml_node src = blip_fill.child("a:srcRect")) {
            // Crop values are thousandths of a percent, so 25000 cuts a quarter from that side.
            // Values outside 0 to 100000 are pulled to the nearer end.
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
    const kstv_pptx_rich_import& rich = slots.rich;
    // Sent straight after the picture it belongs to; the fields filled here do not identify that
    // picture, so the order of the two calls matters.
    if (rich.picture_style != nullptr) {
        const pugi::xml_node xfrm = pic.child("p:spPr").child("a:xfrm");
        kstv_pptx_picture_style style{};
        style.rotation = wrapped_rotation(xfrm.attribute("rot").value());
        style.flip_h = xml_true(xfrm.attribute("flipH").value()) ? 1 : 0;
        style.flip_v = xml_true(xfrm.attribute("flipV").value()) ? 1 : 0;
        const std::string link = element_link(pic, *c.rels);
        style.link = link.empty() ? nullptr : link.c_str();
        rich.picture_style(&style, rich.user);
    }
}

void read_table(pugi::xml_node frame, const Transform& t, const SlideContext& c) {
    if (c.slots->table == nullptr) return;
    const pugi::xml_node tbl = frame.first_element_by_path("a:graphic/a:graphicData/a:tbl");
    if (!tbl) return;
    // Counted whole (the nodes are parsed already), so a skipped table is reported at its size.
    int64_t cols = 0, rows = 0;
    for (pugi::xml_node g = tbl.child("a:tblGrid").child("a:gridCol"); g; g = g.next_sibling("a:gridCol")) ++cols;
    for (pugi::xml_node r = tbl.child("a:tr"); r; r = r.next_sibling("a:tr")) ++rows;
    // The product is taken in 64 bits and checked before any per-cell buffer is allocated.
    if (cols * rows > kMaxTableCells) {
        c.package->report().skipped("table on slide " + std::to_string(c.slide + 1) + " (" + std::to_string(rows) +
                                    " rows x " + std::to_string(cols) + " columns) over the cell cap");
        return;
    }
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
        const Rect bounded = bounded_rect(Rect{table.x, table.y, table.cx, table.cy}, c.width, c.height);
        table.x = bounded.x;
        table.y = bounded.y;
        table.cx = bounded.cx;
        table.cy = bounded.cy;
    }
    table.rows = static_cast<int32_t>(rows);
    table.cols = static_cast<int32_t>(cols);
    const std::size_t count = static_cast<std::size_t>(rows * cols);
    // Sized once and never grown, because the cells keep c_str() pointers into these strings and a
    // reallocation could leave them dangling.
    std::vector<std::string> texts(count);
    std::vector<kstv_pptx_cell> cells(count);
    // Mid-grey is the border of a cell that gives no RGB colour of its own, and of grid positions
    // with no a:tc.
    for (kstv_pptx_cell& cell : cells) cell.border = 0xFF808080u;
    const kstv_pptx_rich_import& rich = c.slots->rich;
    // Left empty when nobody wants text colours; the loop below uses that emptiness as its switch.
    std::vector<uint32_t> text_colors(rich.table_text != nullptr ? count : 0);
    std::vector<kstv_pptx_cell_format> formats(rich.table_format != nullptr ? count : 0);
    // Grid positions that a short row never reaches still need a span of 1.
    for (kstv_pptx_cell_format& f : formats) f.grid_span = f.row_span = 1;
    const TableStyle style = rich.table_text != nullptr ? read_table_style(tbl, c) : TableStyle{};
    std::size_t row = 0;
    for (pugi::xml_node tr = tbl.child("a:tr"); tr && row < static_cast<std::size_t>(rows);
         tr = tr.next_sibling("a:tr"), ++row) {
        std::size_t col = 0;
        // Cells beyond the declared grid columns are dropped, which keeps the index inside the
        // row; a short row leaves its remaining cells at their defaults.
        for (pugi::xml_node tc = tr.child("a:tc"); tc && col < static_cast<std::size_t>(cols);
             tc = tc.next_sibling("a:tc"), ++col) {
            // Row-major: with 4 columns, row 2, column 1 lands at 9.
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
            // The left side alone supplies the single border colour of the basic cell; all four
            // sides are in the format record.
            if (const pugi::xml_node border = tc_pr.child("a:lnL").child("a:solidFill").child("a:srgbClr"))
                cell.border = cell_color(border);
            if (!formats.empty()) formats[at] = read_cell_format(tc, *c.theme);
            // Theme and table-style colours are worked out only for a receiver of text colours.
            // Without one, a cell keeps just its literal RGB fill.
            if (text_colors.empty()) continue;
            if (!cell.has_fill && (cell.fill = read_solid_fill(tc_pr, *c.theme)) != 0) cell.has_fill = 1;
            // Row 0 uses the header style only if that style gives at least one colour; otherwise
            // it falls back to the whole-table style.
            const bool header = row == 0 && (style.first_row.fill != 0 || style.first_row.text != 0);
            const StylePart& part = header ? style.first_row : style.whole;
            // The cell's own fill wins, and an explicit a:noFill also keeps the style's fill out.
            if (!cell.has_fill && part.fill != 0 && !tc_pr.child("a:noFill")) {
                cell.has_fill = 1;
                cell.fill = part.fill;
            }
            const uint32_t own = read_solid_fill(body.child("a:p").child("a:r").child("a:rPr"), *c.theme);
            // The first run's own colour comes before the style's; 0 is left when neither gives
            // one.
            text_colors[at] = own != 0 ? own : part.text;
        }
    }
    // A table without grid columns has no cells; it is still delivered, with a null pointer.
    table.cells = cells.empty() ? nullptr : cells.data();
    c.slots->table(&table, c.slots->features_user);
    if (rich.table_text != nullptr) {
        const kstv_pptx_table_text text{text_colors.empty() ? nullptr : text_colors.data(),
                                        static_cast<int32_t>(text_colors.size())};
        rich.table_text(&text, rich.user);
    }
    if (rich.table_format != nullptr) {
        // The grid in the slide's fractions, through the transform of the groups around it.
        std::vector<double> widths, heights;
        const auto extent = [](const char* v, double scale, double side) {
            // Converts a length to a fraction of the slide side: 1828800 at scale 1 on a side of
            // 9144000 gives 0.2. Non-finite or non-positive results become 0, and the cap is 64
            // slide sides.
            const double e = parse_double(v) * scale / side;
            return std::isfinite(e) && e > 0 ? std::min(e, 64.0) : 0.0;
        };
        for (pugi::xml_node g = tbl.child("a:tblGrid").child("a:gridCol"); g; g = g.next_sibling("a:gridCol"))
            widths.push_back(extent(g.attribute("w").value(), t.sx, c.width));
        for (pugi::xml_node r = tbl.child("a:tr"); r; r = r.next_sibling("a:tr"))
            heights.push_back(extent(r.attribute("h").value(), t.sy, c.height));
        const kstv_pptx_table_format format{formats.empty() ? nullptr : formats.data(),
                                            static_cast<int32_t>(formats.size()),
                                            widths.empty() ? nullptr : widths.data(),
                                            static_cast<int32_t>(widths.size()),
                                            heights.empty() ? nullptr : heights.data(),
                                            static_cast<int32_t>(heights.size())};
        rich.table_format(&format, rich.user);
    }
}

}  // namespace kestova::ooxml::pptx

// Pictures anchored in the first drawing of each worksheet.
#include <spdlog/spdlog.h>

#include <cstring>
#include <unordered_map>

#include "lenient_number.hpp"
#include "opened_package.hpp"
#include "package_reader.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_import.hpp"
#include "xlsx_workbook.hpp"

namespace kestova::ooxml {

namespace {

// The drawing relationship type ends in "/drawing", and that is its first "/drawing".
bool is_drawing_type(const std::string& type) {
    const std::size_t at = type.find("/drawing");
    return at != std::string::npos && at + std::strlen("/drawing") == type.size();
}

std::string format_of(const std::string& part) {
    const std::size_t dot = part.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = part.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

int64_t number_of(pugi::xml_node node) { return lenient_int64(node.child_value()); }

// Anchor cells are clamped to the sheet and offsets to 0 or more: a caller that adds up column
// widths up to `to_col` must not loop two thousand million times.
void read_marker(pugi::xml_node marker, int32_t& col, int32_t& col_off, int32_t& row, int32_t& row_off) {
    col = clamp_to(number_of(marker.child("xdr:col")), 0, kMaxCol);
    col_off = clamp_to(number_of(marker.child("xdr:colOff")), 0, INT32_MAX);
    row = clamp_to(number_of(marker.child("xdr:row")), 0, kMaxRow);
    row_off = clamp_to(number_of(marker.child("xdr:rowOff")), 0, INT32_MAX);
}

int32_t extent(pugi::xml_node node, const char* name) {
    return clamp_to(lenient_int64(node.attribute(name).value()), 0, INT32_MAX);
}

// The first relationship of each id: a drawing may hold many anchors and many relationships,
// and a search per anchor would grow with their product.
std::unordered_map<std::string_view, const XlsxRelationship*> by_id(const std::vector<XlsxRelationship>& rels) {
    std::unordered_map<std::string_view, const XlsxRelationship*> map;
    for (const XlsxRelationship& rel : rels) map.emplace(rel.id, &rel);
    return map;
}

// Returns the number of pictures reported for one sheet.
int64_t sheet_images(Package& package, int32_t i, const XlsxSheetEntry& sheet, kstv_xlsx_image_fn on_image,
                     void* user) {
    const auto sheet_rels = read_relationships(package, relationships_part_name(sheet.part));
    const XlsxRelationship* drawing_rel = nullptr;
    for (const XlsxRelationship& rel : sheet_rels)
        if (is_drawing_type(rel.type)) {
            drawing_rel = &rel;
            break;
        }
    if (drawing_rel == nullptr) return 0;
    const std::string drawing_part = resolve_part_target(sheet.part, drawing_rel->target);
    XmlPart drawing;
    package.read_xml(drawing_part, drawing);
    if (!drawing.ok()) return 0;
    const auto drawing_rels = read_relationships(package, relationships_part_name(drawing_part));
    const auto rel_of = by_id(drawing_rels);
    int64_t reported = 0;
    for (pugi::xml_node anchor = drawing.doc.child("xdr:wsDr").first_child(); anchor; anchor = anchor.next_sibling()) {
        const std::string_view kind = anchor.name();
        const bool two_cell = kind == "xdr:twoCellAnchor";
        if (!two_cell && kind != "xdr:oneCellAnchor") continue;
        const pugi::xml_node pic = anchor.child("xdr:pic");
        if (!pic) continue;
        const std::string_view embed = pic.child("xdr:blipFill").child("a:blip").attribute("r:embed").value();
        if (embed.empty()) continue;
        const auto found = rel_of.find(embed);
        if (found == rel_of.end() || found->second->target.empty()) continue;
        const XlsxRelationship* rel = found->second;
        const std::string picture_part = resolve_part_target(drawing_part, rel->target);
        const PartBytes bytes = package.read_part(picture_part);
        if (!bytes.ok()) continue;
        const std::string format = format_of(picture_part);
        kstv_xlsx_image image{};
        image.data = reinterpret_cast<const uint8_t*>(bytes.data.get());
        image.size = static_cast<int32_t>(bytes.size);  // parts are capped at 256 MiB
        image.format = format.c_str();
        read_marker(anchor.child("xdr:from"), image.from_col, image.from_col_off, image.from_row, image.from_row_off);
        if (two_cell) {
            read_marker(anchor.child("xdr:to"), image.to_col, image.to_col_off, image.to_row, image.to_row_off);
            image.two_cell = 1;
        } else {
            image.width_emu = extent(anchor.child("xdr:ext"), "cx");
            image.height_emu = extent(anchor.child("xdr:ext"), "cy");
        }
        if (const pugi::xml_node ext = pic.child("xdr:spPr").child("a:xfrm").child("a:ext")) {
            const int64_t cx = lenient_int64(ext.attribute("cx").value());
            const int64_t cy = lenient_int64(ext.attribute("cy").value());
            if (cx >= 1) image.width_emu = clamp_to(cx, 1, INT32_MAX);
            if (cy >= 1) image.height_emu = clamp_to(cy, 1, INT32_MAX);
        }
        on_image(i, &image, user);
        ++reported;
    }
    return reported;
}

}  // namespace

ImportOutcome import_images(const char* path, kstv_xlsx_image_fn on_image, void* user) {
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, kCannotOpen};
    ImportReport report;
    Package package(archive.get(), report);
    const std::vector<XlsxSheetEntry> sheets = list_sheets(package);
    int64_t reported = 0;
    for (std::size_t s = 0; s < sheets.size(); ++s)
        reported += sheet_images(package, static_cast<int32_t>(s), sheets[s], on_image, user);
    archive.close();
    spdlog::info("kstv_ooxml: imported {} embedded image(s) from {}", reported, path);
    return {KSTV_OK, report.message()};
}

}  // namespace kestova::ooxml

/*
 * Gathers a worksheet's relationships and the parts behind them, then writes the relationships
 * part. Gathering comes first, because the worksheet quotes the ids given here.
 */
#include "xlsx_write_attachments.hpp"

#include "part_writer.hpp"
#include "xlsx_comments.hpp"
#include "xlsx_drawings.hpp"
#include "xlsx_hyperlinks.hpp"
#include "xlsx_write_text.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

// The id comes from the list's length, so entries may only be appended; removing one would let a
// later id repeat.
std::string SheetAttachments::relate(std::string type, std::string target, bool external) {
    std::string id = "rId" + std::to_string(relationships.size() + 1);
    relationships.push_back({id, std::move(type), std::move(target), external});
    return id;
}

SheetAttachments build_sheet_attachments(int32_t sheet, const XlsxSheetSettings& settings,
                                         const std::vector<std::string>& sheet_names, AttachmentCounters& counters) {
    SheetAttachments out;
    // This order fixes the ids: links, then drawings, then notes. The counters carry on from sheet
    // to sheet.
    add_link_relationships(settings, out);
    add_drawing_parts(sheet, settings, sheet_names, counters, out);
    add_comment_parts(sheet, settings, counters, out);
    return out;
}

ExtraPart build_sheet_relationships(int32_t sheet, const SheetAttachments& attachments) {
    std::string x(kXmlDeclaration);
    x += "<Relationships xmlns=\"";
    x += kNsPackageRelationships;
    x += "\">";
    for (const SheetRelationship& r : attachments.relationships) {
        x += "<Relationship Id=\"";
        x += r.id;
        x += "\" Type=\"";
        x += r.type;
        x += "\" Target=\"";
        // Targets can be outside addresses containing "&", hence the escaping.
        append_xml_escaped(x, r.target);
        x += r.external ? "\" TargetMode=\"External\"/>" : "\"/>";
    }
    x += "</Relationships>";
    // Sheet 0 gives "sheet1.xml.rels", matching its worksheet's part name.
    return {"xl/worksheets/_rels/sheet" + std::to_string(sheet + 1) + ".xml.rels",
            "application/vnd.openxmlformats-package.relationships+xml", std::move(x)};
}

}  // namespace kestova::ooxml

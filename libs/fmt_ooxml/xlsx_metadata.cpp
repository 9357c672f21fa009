/*
 * Finds out which cell-metadata entries mark a formula as a dynamic array, and builds the metadata
 * part that states such a mark. Reading follows a chain: the number of the XLDAPR type, the flags
 * of its future-metadata blocks, then the cell entries that refer to both by number. The result is
 * one flag per cell entry, in document order. The written part has exactly one link of each kind,
 * so reading it back gives a single true flag.
 */
#include "xlsx_metadata.hpp"

#include "lenient_number.hpp"
#include "part_writer.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

namespace {

constexpr std::string_view kNsDynamicArray = "http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray";
constexpr std::string_view kDynamicArrayType = "XLDAPR";
// Cell-metadata entries kept; a cell's `cm` beyond them is plain.
constexpr std::size_t kMaxEntries = 65536;

// Without a sheetMetadata relationship the usual part name is tried.
std::string metadata_part(Package& package) {
    for (const XlsxRelationship& rel : read_relationships(package, "xl/_rels/workbook.xml.rels"))
        if (relationship_type_is(rel.type, "sheetMetadata")) return resolve_part_target("xl/workbook.xml", rel.target);
    return kMetadataPart;
}

// Per block of the dynamic-array future metadata: whether it says the formula is dynamic. A block
// without the property counts as dynamic: the type alone marks the formula.
std::vector<bool> dynamic_blocks(pugi::xml_node root) {
    std::vector<bool> blocks;
    for (pugi::xml_node future : elements(root, kNsSpreadsheet, "futureMetadata")) {
        if (std::string_view(future.attribute("name").value()) != kDynamicArrayType) continue;
        for (pugi::xml_node bk : elements(future, kNsSpreadsheet, "bk")) {
            // Blocks past the limit are ignored, which bounds the memory a large part can take.
            if (blocks.size() >= kMaxEntries) break;
            bool dynamic = true;
            for (pugi::xml_node ext : elements(child_element(bk, kNsSpreadsheet, "extLst"), kNsSpreadsheet, "ext"))
                if (pugi::xml_node p = child_element(ext, kNsDynamicArray, "dynamicArrayProperties"))
                    dynamic = lenient_double(p.attribute("fDynamic").value()) != 0 ||
                              std::string_view(p.attribute("fDynamic").value()) == "true";
            blocks.push_back(dynamic);
        }
        // Only the first matching futureMetadata counts, as the block numbers used by cells refer
        // to a single list.
        break;
    }
    return blocks;
}

}  // namespace

DynamicArrayMarks read_dynamic_array_marks(Package& package) {
    DynamicArrayMarks marks;
    XmlPart part;
    const std::string name = metadata_part(package);
    package.read_xml(name, part);
    // A missing part is not noted and just leaves the marks empty.
    if (part.status == PartStatus::malformed) package.report().skipped(name + " not well-formed");
    if (!part.ok()) return marks;
    const pugi::xml_node root = child_element(part.doc, kNsSpreadsheet, "metadata");
    // Types are numbered from 1 in document order.
    int64_t type_number = 0, dynamic_type = -1;
    for (pugi::xml_node t : elements(child_element(root, kNsSpreadsheet, "metadataTypes"), kNsSpreadsheet,
                                     "metadataType")) {
        ++type_number;
        if (std::string_view(t.attribute("name").value()) == kDynamicArrayType) {
            dynamic_type = type_number;
            break;
        }
    }
    // Without the type no entry can refer to it, so the empty marks are final.
    if (dynamic_type < 0) return marks;
    const std::vector<bool> blocks = dynamic_blocks(root);
    std::vector<bool> dynamic;
    for (pugi::xml_node bk : elements(child_element(root, kNsSpreadsheet, "cellMetadata"), kNsSpreadsheet, "bk")) {
        if (dynamic.size() >= kMaxEntries) break;
        bool is_dynamic = false;
        for (pugi::xml_node rc : elements(bk, kNsSpreadsheet, "rc")) {
            // If XLDAPR is the second metadataType, only records with t="2" are looked at.
            if (lenient_int64(rc.attribute("t").value()) != dynamic_type) continue;
            const int64_t v = lenient_int64(rc.attribute("v").value());
            // v counts from 0: with two blocks, v="1" takes the second and v="3" gives false. With
            // no blocks at all the type alone decides and the entry is dynamic.
            is_dynamic = v >= 0 && static_cast<uint64_t>(v) < blocks.size() ? blocks[static_cast<std::size_t>(v)]
                                                                           : blocks.empty();
        }
        // Entries that are not dynamic are added too, because a flag is found by its position.
        dynamic.push_back(is_dynamic);
    }
    marks.set(std::move(dynamic));
    return marks;
}

// The counts and the references t="1" and v="0" are literals that fit one type and one block;
// adding an element means changing them as well.
std::string build_dynamic_array_metadata() {
    std::string x(kXmlDeclaration);
    x += "<metadata xmlns=\"";
    x += kNsSpreadsheet;
    x += "\" xmlns:xda=\"";
    x += kNsDynamicArray;
    x += "\"><metadataTypes count=\"1\"><metadataType name=\"XLDAPR\" minSupportedVersion=\"120000\" copy=\"1\" "
         "pasteAll=\"1\" pasteValues=\"1\" merge=\"1\" splitFirst=\"1\" rowColShift=\"1\" clearFormats=\"1\" "
         "clearComments=\"1\" assign=\"1\" coerce=\"1\" cellMeta=\"1\"/></metadataTypes>"
         "<futureMetadata name=\"XLDAPR\" count=\"1\"><bk><extLst><ext uri=\"{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}\">"
         "<xda:dynamicArrayProperties fDynamic=\"1\" fCollapsed=\"0\"/></ext></extLst></bk></futureMetadata>"
         "<cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk></cellMetadata></metadata>";
    return x;
}

}  // namespace kestova::ooxml

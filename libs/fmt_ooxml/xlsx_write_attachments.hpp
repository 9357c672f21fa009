// The parts a worksheet relates to (its notes and their drawing, its drawing with pictures and
// charts), made before the worksheet so that it can name them, and written beside it with the
// worksheet's relationships part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xlsx_write_worksheet.hpp"

namespace kestova::ooxml {

// One part of the package beyond the workbook's fixed ones: text or bytes, with its content type.
struct ExtraPart {
    std::string name;  // "xl/..."
    std::string content_type;
    std::string data;
};

struct SheetRelationship {
    std::string id;  // "rId1" ...
    std::string type;
    std::string target;  // relative to the worksheet's folder, or the address of an external one
    bool external = false;
};

// The numbers the parts of all sheets take, so that no two sheets' parts share a name.
struct AttachmentCounters {
    int32_t comments = 0, vml = 0, drawings = 0, charts = 0, media = 0;
};

struct SheetAttachments {
    std::vector<SheetRelationship> relationships;
    std::vector<ExtraPart> parts;
    std::string drawing_id;         // r:id of <drawing>, "" none
    std::string legacy_drawing_id;  // r:id of <legacyDrawing>, "" none
    // Per link of the settings, in order: its r:id ("" for a place in the workbook).
    std::vector<std::string> link_ids;

    // Adds a relationship and gives its id.
    std::string relate(std::string type, std::string target, bool external = false);
    bool empty() const { return relationships.empty(); }
};

// Everything sheet `sheet` (zero-based) relates to; `sheet_names` as the workbook writes them.
SheetAttachments build_sheet_attachments(int32_t sheet, const XlsxSheetSettings& settings,
                                         const std::vector<std::string>& sheet_names, AttachmentCounters& counters);

// The worksheet's relationships part, named after it.
ExtraPart build_sheet_relationships(int32_t sheet, const SheetAttachments& attachments);

}  // namespace kestova::ooxml

// Notes of a sheet: the comments part (authors and one comment per cell) and the legacy drawing
// that spreadsheet programs show them through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "package_reader.hpp"
#include "xlsx_write_attachments.hpp"

namespace kestova::ooxml {

inline constexpr const char* kCommentsRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
inline constexpr const char* kVmlDrawingRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing";

// Reports the notes of the sheet's comments part (the first its relationships name). A note at a
// reference outside the sheet, or a part that cannot be read, is left out and noted.
void read_sheet_notes(Package& package, int32_t sheet_index, const std::string& sheet_name,
                      const std::string& sheet_part, const std::vector<XlsxRelationship>& sheet_rels,
                      kstv_xlsx_note_fn on_note, void* user);

// The comments part and legacy drawing of a sheet with notes, related to the sheet.
void add_comment_parts(int32_t sheet, const XlsxSheetSettings& settings, AttachmentCounters& counters,
                       SheetAttachments& out);

}  // namespace kestova::ooxml

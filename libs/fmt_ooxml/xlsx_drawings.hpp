// The drawing of a worksheet: pictures (their parts' bytes as stored), charts (their parts) and
// shapes anchored to cells, read by namespace whatever prefixes the part uses, and written as one
// drawing part with the media and chart parts it relates to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "package_reader.hpp"
#include "xlsx_workbook.hpp"
#include "xlsx_write_attachments.hpp"

namespace kestova::ooxml {

inline constexpr const char* kDrawingRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";

// What a drawing walk reports; every callback may be null. `image` serves the older picture pass.
struct DrawingCallbacks {
    kstv_xlsx_picture_fn picture = nullptr;
    kstv_xlsx_chart_fn chart = nullptr;
    kstv_xlsx_shape_fn shape = nullptr;
    kstv_xlsx_image_fn image = nullptr;
    kstv_xlsx_unread_fn unread = nullptr;
    void* user = nullptr;
};

// The objects of the sheet's first drawing; returns the number reported. A picture whose part is
// missing and a chart part that is not well-formed are left out and noted.
int64_t read_sheet_drawing(Package& package, int32_t sheet_index, const XlsxSheetEntry& sheet,
                           const std::vector<XlsxRelationship>& sheet_rels, const DrawingCallbacks& callbacks);

// The drawing part of a sheet with pictures, charts or shapes, with its media and chart parts,
// related to the sheet.
void add_drawing_parts(int32_t sheet, const XlsxSheetSettings& settings, const std::vector<std::string>& sheet_names,
                       AttachmentCounters& counters, SheetAttachments& out);

// The content type of a picture part by its format ("png" ...), "application/octet-stream" for
// formats without a type of their own.
std::string picture_content_type(const std::string& format);

}  // namespace kestova::ooxml

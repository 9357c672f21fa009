// Hyperlinks of a worksheet: <hyperlinks> with their addresses in the sheet's relationships (as
// external targets) and places inside the workbook as locations.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "package_reader.hpp"
#include "xlsx_write_attachments.hpp"

namespace kestova::ooxml {

inline constexpr const char* kHyperlinkRelType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// Reports the links of a <hyperlinks> element; links at references outside the sheet are left out
// and noted.
void read_hyperlinks(pugi::xml_node hyperlinks, int32_t sheet_index, const std::string& sheet_name,
                     const std::vector<XlsxRelationship>& sheet_rels, ImportReport& report, kstv_xlsx_link_fn on_link,
                     void* user);

// Relationships for the links' addresses; SheetAttachments::link_ids gets one entry per link.
void add_link_relationships(const XlsxSheetSettings& settings, SheetAttachments& out);
// Whether a link is written: a range inside the sheet and an address or a place.
bool link_valid(const kstv_xlsx_link& link);

}  // namespace kestova::ooxml

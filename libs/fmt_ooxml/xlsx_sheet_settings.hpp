// Per-sheet settings read from a worksheet part: column spans, merged ranges, rows with their own
// height, and the page setup.
#pragma once

#include <pugixml.hpp>

#include <vector>

#include "kstv_fmt_ooxml.h"
#include "xlsx_workbook.hpp"

namespace kestova::ooxml {

// `worksheet` is the part's root element.
std::vector<kstv_xlsx_col> read_columns(pugi::xml_node worksheet, double& default_width);
std::vector<kstv_xlsx_merge> read_merges(pugi::xml_node worksheet);
std::vector<kstv_xlsx_row> read_rows(pugi::xml_node worksheet, double& default_height);
kstv_xlsx_pagesetup read_page_setup(pugi::xml_node worksheet, const XlsxPrintArea& print_area);

}  // namespace kestova::ooxml

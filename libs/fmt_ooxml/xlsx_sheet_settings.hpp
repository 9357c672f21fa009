// Per-sheet settings read from a worksheet part: column spans, merged ranges, rows with their own
// height, and the page setup.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "xlsx_workbook.hpp"

namespace kestova::ooxml {

// A page setup before anything is read: zeros, pages across and down not given.
kstv_xlsx_pagesetup initial_page_setup();

// `worksheet` is the part's root element. Column and row records carry their raw style index in
// `styled` until the caller resolves it.
std::vector<kstv_xlsx_col> read_columns(pugi::xml_node worksheet, double& default_width);
std::vector<kstv_xlsx_merge> read_merges(pugi::xml_node worksheet);
std::vector<kstv_xlsx_row> read_rows(pugi::xml_node worksheet, double& default_height);
kstv_xlsx_pagesetup read_page_setup(pugi::xml_node worksheet, const XlsxPrintArea& print_area);
// The gridLines and headings switches of <printOptions>.
void read_print_switches(pugi::xml_node worksheet, int32_t& grid_lines, int32_t& headings);

}  // namespace kestova::ooxml

namespace kestova::ooxml {

class SheetDataCells;

// Everything of a worksheet part but its cells, from one streaming pass over UTF-8 text.
struct WorksheetSettings {
    bool is_worksheet = false;  // the root element is <worksheet>
    double default_col_width = 0;
    double default_row_height = 0;
    std::vector<kstv_xlsx_col> cols;
    std::vector<kstv_xlsx_merge> merges;
    std::vector<kstv_xlsx_row> rows;
    kstv_xlsx_pagesetup setup = initial_page_setup();  // print area left to the caller
    int32_t print_grid_lines = 0, print_headings = 0;
    std::vector<std::string_view> conditional_formats;  // each <conditionalFormatting> element whole
    // The first <hyperlinks>, <dataValidations>, <sheetPr>, <autoFilter>, <headerFooter> and <sheetProtection> elements whole, "" when
    // none, and the namespace declarations of the root's start tag, under which they are read.
    std::string_view hyperlinks, data_validations, sheet_properties, auto_filter, header_footer, sheet_protection;
    std::string root_namespaces;
};

// A scanned element of the worksheet as a document of its own, under the root's declarations:
// false when it is not well-formed. The element is the first child of `doc`'s first child.
bool parse_worksheet_fragment(const WorksheetSettings& settings, std::string_view element, pugi::xml_document& doc);

// False when the part is not well-formed XML. Rows are collected only when asked for; the cells
// of the first <sheetData> go to `cells` in the same pass.
bool scan_worksheet(std::string_view bytes, bool want_rows, WorksheetSettings& out, SheetDataCells& cells);

}  // namespace kestova::ooxml

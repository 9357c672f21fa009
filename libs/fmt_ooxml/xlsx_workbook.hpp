// The workbook part: which sheets there are, where their parts lie, and their print areas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package_reader.hpp"

namespace kestova::ooxml {

// Each <sheet> becomes a sheet at the caller; a package may list a million of them.
inline constexpr std::size_t kMaxSheets = 4096;

struct XlsxSheetEntry {
    std::string name;
    std::string part;  // part name, no leading "/"
    int32_t state = 0; // 0 visible, 1 hidden, 2 very hidden
};

// -1 in all four fields: no print area.
struct XlsxPrintArea {
    int32_t first_col = -1;
    int32_t first_row = -1;
    int32_t last_col = -1;
    int32_t last_row = -1;
};

// The sheets in workbook order, at most kMaxSheets (more is noted as a partial import); never
// empty: without a readable workbook part, one "Sheet1" in "xl/worksheets/sheet1.xml".
std::vector<XlsxSheetEntry> list_sheets(Package& package);
// The first worksheet's part name, "xl/worksheets/sheet1.xml" when it cannot be found.
std::string first_sheet_part(Package& package);
// One entry per sheet of `sheets`, from the "_xlnm.Print_Area" defined names.
std::vector<XlsxPrintArea> read_print_areas(Package& package, const std::vector<XlsxSheetEntry>& sheets);

}  // namespace kestova::ooxml

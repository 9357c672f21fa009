// The workbook's defined names: read from xl/workbook.xml, written back into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "package_reader.hpp"

namespace kestova::ooxml {

struct WorkbookName {
    std::string name;
    int32_t sheet = -1;  // -1 the workbook
    std::string definition;  // without "=", in the spreadsheet's form (no file prefixes)
    bool hidden = false;
};

// Every <definedName> of the workbook part in file order (at most kMaxDefinedNames; more make a
// partial import). A localSheetId outside the sheets, or none, is the workbook; a name without
// a name or a text is skipped.
inline constexpr std::size_t kMaxDefinedNames = 65536;
std::vector<WorkbookName> read_defined_names(Package& package, std::size_t sheet_count);

// The <definedName> elements of `names` for the workbook part, after the print areas: the first
// of two with one name (ignoring ASCII case) in one scope, no _xlnm.Print_Area for a sheet in
// `print_area_sheets` and no _xlnm._FilterDatabase for one in `filter_sheets` (their records
// give those). Definitions get the file's function prefixes.
std::string defined_name_elements(const std::vector<WorkbookName>& names, int32_t sheet_count,
                                  const std::vector<int32_t>& print_area_sheets,
                                  const std::vector<int32_t>& filter_sheets = {});

}  // namespace kestova::ooxml

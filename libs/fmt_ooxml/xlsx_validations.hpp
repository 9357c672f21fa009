// Data validations of a worksheet: <dataValidations> read into validation records and written
// from them, rules alike in everything but their range sharing one element.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "import_report.hpp"
#include "kstv_fmt_ooxml.h"
#include "xlsx_write_worksheet.hpp"

namespace kestova::ooxml {

// Validations reported per sheet at most: each range of a reference list is one.
inline constexpr std::size_t kMaxValidations = 65536;

void read_validations(pugi::xml_node data_validations, int32_t sheet_index, const std::string& sheet_name,
                      ImportReport& report, kstv_xlsx_validation_fn on_validation, void* user);

void append_validations(std::string& x, const XlsxSheetSettings& settings);

}  // namespace kestova::ooxml

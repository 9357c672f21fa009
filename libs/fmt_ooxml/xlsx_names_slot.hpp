// The names and tables armed for the workbook exports of this thread
// (kstv_xlsx_export_names_arm), and how an export takes them in.
#pragma once

#include <vector>

#include "xlsx_defined_names.hpp"
#include "xlsx_table_parts.hpp"

namespace kestova::ooxml {

struct ArmedNames {
    std::vector<WorkbookName> names;
    std::vector<WorkbookTable> tables;
};

// This thread's slot.
ArmedNames& armed_names();

struct XlsxWorkbookInput;
// Puts the armed names and tables into an export's input: the names and tables themselves, and the
// ids by which each sheet's worksheet names its table parts.
void take_armed_names(XlsxWorkbookInput& input);

}  // namespace kestova::ooxml

// The tables of a workbook: table parts (xl/tables/tableN.xml) read through each worksheet's
// relationships, and written back with the worksheet's relationship part and its <tableParts>.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "package_reader.hpp"
#include "xlsx_autofilter.hpp"
#include "xlsx_write_attachments.hpp"

namespace kestova::ooxml {

struct WorkbookTableColumn {
    std::string name;
    std::string totals_function;  // "" none
    std::string totals_label;     // "" none
};

struct WorkbookTable {
    int32_t sheet = 0;
    std::string name;  // what formulas use: the file's displayName
    int32_t first_col = 0, first_row = 0, last_col = 0, last_row = 0;
    int32_t header_rows = 1, totals_rows = 0;
    std::vector<WorkbookTableColumn> columns;
    std::string style;
    bool show_first_column = false, show_last_column = false, show_row_stripes = true, show_column_stripes = false;
    bool autofilter = true;
    // Writing: the sheet's filter whose conditions the table's filter takes (null none), valid
    // for the export's call.
    const kstv_xlsx_autofilter* filter = nullptr;
};

inline constexpr std::size_t kMaxTablesPerSheet = 4096;

// One column per column of the range, header and totals rows of 0 or 1 that leave no negative
// count of data rows, a range inside the grid and a name.
bool valid_table(const WorkbookTable& table);

// The tables the worksheet part `sheet_part` (of sheet index `sheet`) relates to, in relationship
// order. Parts that are missing or do not read, and tables that are not valid, are skipped and
// noted in the report.
std::vector<WorkbookTable> read_sheet_tables(Package& package, const std::string& sheet_part, int32_t sheet);

// The filter of a sheet's tables as one filter of the sheet: that of the first table whose filter
// has a condition that reads, over the table's header and data rows (present() false when none).
// `left_out` tells that a condition of any table was not read: one the reader cannot hold, one
// outside its table, or one of a later filtered table.
struct SheetTableFilter {
    AutoFilterRead filter;
    bool left_out = false;
};
// `rels` are the sheet's relationships.
SheetTableFilter read_sheet_table_filter(Package& package, const std::string& sheet_part,
                                         const std::vector<XlsxRelationship>& rels);

// "xl/tables/tableN.xml" and its text.
std::string table_part_name(int32_t number);
std::string build_table_part(const WorkbookTable& table, int32_t number);
// Each valid table as a part its sheet relates to, numbered in list order from 1; `sheets` holds
// one entry per sheet of the workbook, and tables of other sheets are skipped.
void add_table_attachments(const std::vector<WorkbookTable>& tables, std::vector<SheetAttachments>& sheets);
// The <tableParts> element of a worksheet; "" for none.
std::string table_parts_element(const std::vector<std::string>& relation_ids);

}  // namespace kestova::ooxml

// The tables of a workbook: table parts (xl/tables/tableN.xml) read through each worksheet's
// relationships, and written back with the worksheet's relationship part and its <tableParts>.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package_reader.hpp"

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
};

inline constexpr std::size_t kMaxTablesPerSheet = 4096;

// One column per column of the range, header and totals rows of 0 or 1 that leave no negative
// count of data rows, a range inside the grid and a name.
bool valid_table(const WorkbookTable& table);

// The tables the worksheet part `sheet_part` (of sheet index `sheet`) relates to, in relationship
// order. Parts that are missing or do not read, and tables that are not valid, are skipped and
// noted in the report.
std::vector<WorkbookTable> read_sheet_tables(Package& package, const std::string& sheet_part, int32_t sheet);

// Where the tables of an export go: part names by workbook order from 1, and per sheet the ids
// its relationship part gives them.
struct TablePartPlan {
    struct Entry {
        const WorkbookTable* table;
        int32_t number;        // tableN
        std::string relation;  // the id in the sheet's relationship part
    };
    std::vector<std::vector<Entry>> by_sheet;
    bool empty() const;
};
TablePartPlan plan_table_parts(const std::vector<WorkbookTable>& tables, int32_t sheet_count);

// "xl/tables/tableN.xml" and its text.
std::string table_part_name(int32_t number);
std::string build_table_part(const WorkbookTable& table, int32_t number);
// The relationship part of worksheet `sheet` (zero-based) naming its tables.
std::string sheet_relationships_part_name(int32_t sheet);
std::string build_sheet_table_relationships(const std::vector<TablePartPlan::Entry>& entries);
// The <tableParts> element of a worksheet; "" for none.
std::string table_parts_element(const std::vector<std::string>& relation_ids);
// The content-type overrides of the table parts, put into a [Content_Types].xml text.
void add_table_content_types(std::string& content_types, const TablePartPlan& plan);

}  // namespace kestova::ooxml

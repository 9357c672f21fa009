// A workbook's defined names and tables between the grid and its .xlsx files. On open they are read
// in a pass of their own and defined on the new sheets before their cells are set, so that the
// first calculation finds them; a save gathers them from the engine. The file's print titles
// (_xlnm.Print_Titles) are the sheets' print titles; its print areas are the page setup's; the
// filter range (_xlnm._FilterDatabase) of a sheet with an AutoFilter is the filter's. A table's
// range, rows and columns live in the engine, what else the file keeps of it in the grid's table
// looks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kstv_compute.h"
#include "kstv_fmt_ooxml.h"
#include "sheet_state.hpp"

namespace kestova::calc {

class CellGrid;

struct WorkbookName {
    std::string name;
    int32_t sheet = -1;  // the sheet it belongs to; -1 for the workbook
    std::string definition;
    bool hidden = false;
};

struct WorkbookTable {
    int32_t sheet = 0;
    std::string name;
    int32_t first_col = 0, first_row = 0, last_col = 0, last_row = 0;
    int32_t header_rows = 1, totals_rows = 0;
    std::vector<std::string> columns;
    TableLook look;
};

struct WorkbookNames {
    std::vector<WorkbookName> names;
    std::vector<WorkbookTable> tables;
    std::string partial;  // a "partial import:" note of the reader, "" when all was read
};

// The names of the workbook at `path`; false when the package does not open.
bool read_workbook_names(const std::string& path, WorkbookNames& out);

// Removes every name and table of the engine's registries (the workbook being replaced).
void clear_engine_names();

// Defines the names and tables on the new sheets (in workbook order, made and named already),
// gives each sheet the print titles the file sets for it and `looks` each table's look. Built-in
// names other than the print titles, print areas and the filter ranges of sheets with an
// AutoFilter (made before) are kept as names; a name or table the engine refuses is skipped.
void apply_workbook_names(const WorkbookNames& names, std::vector<std::unique_ptr<SheetState>>& sheets,
                          std::map<std::string, TableLook>& looks);

// The names a save writes: the engine's names, scoped to their sheets' indices, and each sheet's
// print titles as _xlnm.Print_Titles. The engine's name "Print_Titles", which the print titles
// command keeps, is the sheet's record and is not written on its own.
std::vector<WorkbookName> gather_workbook_names(const CellGrid& grid);

// The tables a save writes: each of the engine's tables on a sheet of the workbook, its columns
// named as its header row shows them (as the engine keeps them where a header cell is empty or
// repeats a name), with its look.
std::vector<WorkbookTable> gather_workbook_tables(const CellGrid& grid);

// "$1:$3" and "$A:$C" of a _xlnm.Print_Titles definition, after any sheet name and in either
// order, into first row, last row, first column and last column (-1 where none); false when
// neither reads.
bool read_print_titles(const std::string& definition, Span4& titles);

// The definition of a sheet's print titles: 'Name'!$1:$3,'Name'!$A:$C; "" when none.
std::string print_titles_definition(const std::string& sheet_name, const Span4& titles);

// Records for the writer, valid while `names` lives.
std::vector<kstv_xlsx_defined_name> defined_name_records(const std::vector<WorkbookName>& names);

// Records for the writer, valid while `tables` and `columns` live (`columns` is filled here).
std::vector<kstv_xlsx_table> table_records(const std::vector<WorkbookTable>& tables,
                                           std::vector<std::vector<kstv_xlsx_table_column>>& columns);

}  // namespace kestova::calc

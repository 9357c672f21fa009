// A workbook's defined names between the grid and its .xlsx files. On open they are read in a pass
// of their own and defined on the new sheets before their cells are set, so that the first
// calculation finds them; a save gathers them from the engine. The file's print titles
// (_xlnm.Print_Titles) are the sheets' print titles; its print areas are the page setup's.
#pragma once

#include <cstdint>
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

struct WorkbookNames {
    std::vector<WorkbookName> names;
    std::string partial;  // a "partial import:" note of the reader, "" when all was read
};

// The names of the workbook at `path`; false when the package does not open.
bool read_workbook_names(const std::string& path, WorkbookNames& out);

// Removes every name of the engine's registry (the workbook being replaced).
void clear_engine_names();

// Defines the names on the new sheets (in workbook order, made and named already) and gives each
// sheet the print titles the file sets for it. Built-in names other than the print titles and
// areas are kept as names; a name the engine refuses is skipped.
void apply_workbook_names(const WorkbookNames& names, std::vector<std::unique_ptr<SheetState>>& sheets);

// The names a save writes: the engine's names, scoped to their sheets' indices, and each sheet's
// print titles as _xlnm.Print_Titles. The engine's name "Print_Titles", which the print titles
// command keeps, is the sheet's record and is not written on its own.
std::vector<WorkbookName> gather_workbook_names(const CellGrid& grid);

// "$1:$3" and "$A:$C" of a _xlnm.Print_Titles definition, after any sheet name and in either
// order, into first row, last row, first column and last column (-1 where none); false when
// neither reads.
bool read_print_titles(const std::string& definition, Span4& titles);

// The definition of a sheet's print titles: 'Name'!$1:$3,'Name'!$A:$C; "" when none.
std::string print_titles_definition(const std::string& sheet_name, const Span4& titles);

// Records for the writer, valid while `names` lives.
std::vector<kstv_xlsx_defined_name> defined_name_records(const std::vector<WorkbookName>& names);

}  // namespace kestova::calc

// The workbook-file operations that commands and shortcuts route to, each replaceable by a test;
// an unset entry is the grid's own operation. Routing keeps one rule: Save writes the workbook in
// its own format, so no file is ever replaced by one of another format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::calc {

class CellGrid;

struct FileCommands {
    // Writes the active sheet's used range as CSV at the path ("" means the default path).
    // Unset: CellGrid::save_csv.
    void (*save_csv)(CellGrid& grid, const std::string& path) = nullptr;
    // Writes the workbook as .xlsx, asking for a path when save_as is set or none is known.
    // Unset: CellGrid::save_xlsx.
    void (*save_xlsx)(CellGrid& grid, bool save_as) = nullptr;
    // Answers a file dialog in place of the toolkit (tests): kind 0 open a workbook, 1 save .xlsx
    // (or CSV), 2 save CSV, 3 import CSV, 4 save HTML, 5 export PDF; "" is a cancel. Unset: the
    // toolkit's dialogs.
    std::string (*ask_path)(CellGrid& grid, int32_t kind, const std::string& suggested) = nullptr;
    // Answers a yes-or-no question in place of the toolkit (tests). Unset: a form with one check
    // box; without a window the answer is no.
    bool (*ask_yes_no)(CellGrid& grid, const std::string& question) = nullptr;
    // Answers a choice among `choices` in place of the toolkit (tests): the index, -1 for Cancel.
    // Unset: a list dialog titled `title`; without a window the answer is -1.
    int32_t (*ask_choice)(CellGrid& grid, const std::string& title, const std::vector<std::string>& choices) = nullptr;
    // Called on the saving thread right before a workbook or CSV file is written (tests hold a
    // save there).
    void (*before_write)(const std::string& path) = nullptr;
};

// The process's entries; tests replace them.
FileCommands& file_commands();

// "file.save" and Ctrl+S: the workbook in its own format. An .xlsx workbook is saved in place; a
// new one asks for an .xlsx name; one that came from a CSV file asks, the first time, whether to
// keep it CSV (its active sheet, values as shown) or save it as .xlsx; any other (TSV) asks for
// an .xlsx name.
void save_in_own_format(CellGrid& grid);

// Ctrl+S: with Shift "file.savexlsx", without it save_in_own_format.
void save_shortcut(CellGrid& grid, bool shift);

// "file.savexlsx" (save_as off) and "file.saveas" (on).
void save_xlsx_command(CellGrid& grid, bool save_as);

}  // namespace kestova::calc

// The workbook-file operations that commands and shortcuts route to, each replaceable by a test;
// an unset entry is the grid's own operation. Routing keeps one rule: a workbook that came from
// another format is never overwritten with CSV.
#pragma once

#include <string>

namespace kestova::calc {

class CellGrid;

struct FileCommands {
    // Writes the active sheet's used range as CSV at the path ("" means the default path).
    // Unset: CellGrid::save_csv.
    void (*save_csv)(CellGrid& grid, const std::string& path) = nullptr;
    // Writes the workbook as .xlsx, asking for a path when save_as is set or none is known.
    // Unset: CellGrid::save_xlsx.
    void (*save_xlsx)(CellGrid& grid, bool save_as) = nullptr;
    // Asks for the path of a CSV file to write, offering `suggested`; "" when cancelled. Unset:
    // the toolkit's save dialog (nothing without a window).
    std::string (*ask_csv_path)(CellGrid& grid, const std::string& suggested) = nullptr;
    // Answers a file dialog in place of the toolkit (tests): kind 0 open .xlsx, 1 save .xlsx,
    // 2 save CSV, 3 open CSV, 4 save HTML, 5 export PDF; "" is a cancel. Unset: the toolkit's dialogs.
    std::string (*ask_path)(CellGrid& grid, int32_t kind, const std::string& suggested) = nullptr;
    // Answers a yes-or-no question in place of the toolkit (tests). Unset: a form with one check
    // box; without a window the answer is no.
    bool (*ask_yes_no)(CellGrid& grid, const std::string& question) = nullptr;
    // Called on the saving thread right before a workbook or CSV file is written (tests hold a
    // save there).
    void (*before_write)(const std::string& path) = nullptr;
};

// The process's entries; tests replace them.
FileCommands& file_commands();

// Whether the path's extension is .csv (any letter case).
bool is_csv_path(const std::string& path);

// "Save CSV": the workbook's own path when it is a CSV file or none is known; otherwise a CSV path
// asked for, which always ends in ".csv".
void save_csv_command(CellGrid& grid);

// Ctrl+S: with Shift the .xlsx save; without it the workbook's own format: CSV for a CSV workbook
// or one without a path, .xlsx in place for an .xlsx workbook, and for any other file a Save As,
// so a workbook read from another format is never replaced by one it was not.
void save_shortcut(CellGrid& grid, bool shift);

// "file.savexlsx" (save_as off) and "file.saveas" (on).
void save_xlsx_command(CellGrid& grid, bool save_as);

}  // namespace kestova::calc

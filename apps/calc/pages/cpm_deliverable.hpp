// The "--deliverable-cpm" sample: a critical-path schedule of 24 activities built in the open
// workbook (sheets "CPM", "Gantt (Timing)" and "Resumen"), with formulas, styles, merges, charts,
// a conditional format, taught phrases, an .xlsx copy and a plain-text report; and the helpers it
// builds the workbook with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "sheet_state.hpp"

namespace kestova::calc {

class CellGrid;

// Builds the sample in the grid, writes it as .xlsx at the path and writes the report
// "kstv-calc-cpm-learn.txt" beside it; the first sheet is active afterwards. Answers the report.
std::string run_cpm_deliverable(CellGrid& grid, const std::string& xlsx_path);

// Every run of decimal digits as one number, in order ("3, 5;7" gives 3, 5, 7; "12-3" 12, 3). A
// run too long for 64 bits saturates.
std::vector<int64_t> parse_int_list(const char* text);

// A new sheet with the engine's sheet and the host service, made active; false, with the sheets
// unchanged, when the engine sheet cannot be made.
bool deliverable_add_sheet(CellGrid& grid, const std::string& name, uint32_t tab_color);
// Column letters (0 "A", 27 "AB", 702 "AAA") and an A1 reference (row + 1).
std::string deliverable_col_letters(int32_t col);
std::string deliverable_cell_ref(int32_t col, int32_t row);
// Text into the active sheet, as typed.
void deliverable_set_cell(CellGrid& grid, int32_t col, int32_t row, const std::string& text);
// Records a merged range under its first cell (replacing one that starts there); the last row.
int32_t deliverable_add_merge(CellGrid& grid, int32_t c1, int32_t r1, int32_t c2, int32_t r2);
// Width 7.4 x length + 18 pixels, within 46..340, of the longest of the header and the texts.
void deliverable_fit_column(CellGrid& grid, int32_t col, const std::string& header,
                            const std::vector<std::string>& texts);
// The export library's style block of a cell style: bold, italic, colours, size, alignments
// (justify as left), wrap, underline, strike, and each border side as a thin line.
kstv_xlsx_style style_to_export_cell(const CellStyle& style);

// The fixed schedule: per activity its predecessors and the CPM values (weeks).
struct CpmActivity {
    int32_t id = 0, phase = 0, duration = 0;
    const char* name = "";
    const char* predecessors = "-";
    int32_t es = 0, ef = 0, ls = 0, lf = 0, slack = 0;
    bool critical = false;
};
// The 24 activities with the forward and backward pass done (project end 42 weeks).
std::vector<CpmActivity> cpm_activities();

}  // namespace kestova::calc

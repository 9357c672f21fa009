// Saves in the background. A save builds its job on the UI thread and hands it to a worker; the
// worker writes the file and fills the SaveOutcome the grid keeps. The grid applies a finished
// outcome on the UI thread (CellGrid::finish_saves): only then do the workbook's path, the recent
// list and the sidecar change, and a failure is shown. Saves of one path never overlap: the
// worker holds that path's lock while it writes.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app_shell/write_outcome.hpp"
#include "huge_page_allocator.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_task.h"
#include "kstv_ui.h"
#include "workbook_names.hpp"
#include "sheet_state.hpp"

namespace kestova::calc {

class CellGrid;

struct SaveOutcome : app::WriteOutcome {
    bool workbook = false;  // an .xlsx save: success changes the path, recent list and sidecar
    std::string sidecar;    // the sidecar to write after success; "" deletes it
    std::string loss_note;  // what the .xlsx file does not keep, named once per workbook
    uint64_t changes = 0;   // the workbook's change count when the save began
};

// Which texts of SaveXlsxJob::texts a cell has: its formula, its text (a text cell's, or a
// formula's text or error result).
inline constexpr uint8_t kSavedText = 1, kSavedFormula = 2;

struct SaveXlsxJob {
    std::string path;
    std::vector<kstv_xlsx_cell_ms, HugePageAllocator<kstv_xlsx_cell_ms>> cells;
    std::vector<std::string> texts;      // in cell order: a cell's formula, then its text
    std::vector<uint8_t> text_kinds;     // per cell: kSavedFormula and kSavedText bits
    std::vector<int32_t> font_indexes;   // per cell: into font_names, or -1
    std::vector<int32_t> code_indexes;   // per cell: into format_codes, or -1
    std::vector<std::string> format_codes;
    std::string default_font_name;       // the workbook's; "" Calibri
    double default_font_size = 0;        // 0 11 points
    std::string theme_part;              // the workbook's theme part; "" none
    std::vector<std::string> sheet_names;
    std::vector<std::string> font_names;
    std::vector<kstv_xlsx_range_ms> merges;
    std::vector<kstv_xlsx_colw_ms> col_widths;
    std::vector<kstv_xlsx_rowh_ms> row_heights;
    std::vector<kstv_xlsx_hidden_ms> hidden;
    std::vector<kstv_xlsx_pagesetup_ms> page_setups;
    std::vector<kstv_xlsx_range_ms> print_areas;
    int32_t frozen_rows = 0, frozen_cols = 0;  // the active sheet's panes
    int32_t active_sheet = 0;
    std::vector<kstv_xlsx_freeze_ms> other_freezes;  // the panes of the other sheets
    std::string header, footer;
    std::vector<kstv_xlsx_cf_rule> cf_rules;
    std::vector<std::string> cf_texts;  // one per rule; the rule's text is set when written
    std::vector<WorkbookName> names;    // the defined names, print titles included
    std::vector<WorkbookTable> tables;
    // The sheets' objects; their texts live in object_texts (which never moves an element) and
    // their bytes in the shared buffers the job holds.
    std::deque<std::string> object_texts;
    std::vector<kstv_xlsx_note> notes;
    std::vector<kstv_xlsx_validation> validations;
    std::vector<kstv_xlsx_link> links;
    std::vector<kstv_xlsx_picture> pictures;
    std::vector<kstv_xlsx_shape> shapes;
    std::vector<kstv_xlsx_chart> charts;
    std::deque<std::vector<kstv_xlsx_related_part>> chart_related;  // per chart with its own part, in order
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> object_bytes;
    std::vector<std::shared_ptr<const ChartSource>> chart_sources;
    std::vector<kstv_xlsx_tab_color> tab_colors;
    std::vector<kstv_xlsx_autofilter> autofilters;
    std::vector<kstv_xlsx_sheet_state> sheet_states;
    std::vector<kstv_xlsx_paper_ms> papers;
    std::vector<std::pair<int32_t, SheetState::FilePrint>> prints;  // sheet, what its file printed
    std::vector<kstv_xlsx_line_style> line_styles;  // texts in object_texts
    std::vector<kstv_xlsx_sheet_view> views;
    std::vector<kstv_xlsx_fit_ms> fits;
    // Sheet, and the protection its file stated.
    std::vector<std::pair<int32_t, std::vector<std::pair<std::string, std::string>>>> protections;
    // Per filter its columns' conditions, per list condition its values (texts in object_texts).
    std::deque<std::vector<kstv_xlsx_filter_column>> filter_columns;
    std::deque<std::vector<const char*>> filter_values;
    std::shared_ptr<SaveOutcome> outcome;
};

// What a save cannot keep of the workbook beside what its file held unread.
struct SaveLosses {
    bool charts = false, wordart = false, equations = false, embedded = false, shapes = false;
    bool filter_conditions = false;
    // The names of the losses and of the grid's unread content, in the UI language; "" none.
    std::string names(const CellGrid& grid) const;
};

struct CsvSaveJob {
    std::string path;
    std::string text;
    std::shared_ptr<SaveOutcome> outcome;
};

// Writes the job's workbook; the export's result (0 on success).
int32_t write_xlsx_job(SaveXlsxJob& job, kstv_error* error);
// Task functions: write, fill the outcome, free the job; the export's or writer's result.
int32_t save_xlsx_task(kstv_cancel_token* token, void* user);
int32_t save_csv_task(kstv_cancel_token* token, void* user);

// The header or footer code of a page text: "&C" and the text with "&" doubled; the professional
// footers "Page N of M" and "Página N de M" become page fields.
std::string header_footer_code(const std::string& text);

}  // namespace kestova::calc

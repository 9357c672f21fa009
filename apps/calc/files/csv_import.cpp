// CSV and TSV files: the file is streamed row by row inside one bulk update, into the active sheet
// (the streaming import) or into the one sheet of a new workbook (opening the file). A byte-order
// mark at the start is dropped; rows and columns past the sheet's size are cut, and the user is
// told which.
#include <algorithm>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "kstv_io.h"
#include "number_format.hpp"
#include "text_helpers.hpp"
#include "xlsx_staging.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int64_t kRowLimit = 1048576;
constexpr uint64_t kColLimit = 16384;
constexpr int32_t kReadBufferKb = 65536;


struct CsvImportState {
    CellGrid* grid = nullptr;
    kstv_sheet* sheet = nullptr;
    int64_t loaded = 0, seen = 0;
    uint64_t widest = 0;    // fields of the widest row, before the cut
    int32_t formulas = -1;  // -1 not asked yet, 0 kept as text, 1 accepted
};

int32_t csv_load_row(uint64_t row, const char* const* fields, uint64_t count, void* user) {
    auto& state = *static_cast<CsvImportState*>(user);
    ++state.seen;
    if (row >= static_cast<uint64_t>(kRowLimit)) return 1;
    state.widest = std::max(state.widest, count);
    if (count > kColLimit) count = kColLimit;
    for (uint64_t i = 0; i < count; ++i) {
        const char* field = fields[i];
        if (field[0] == '\0') continue;
        const auto col = static_cast<int32_t>(i);
        const auto r = static_cast<int32_t>(row);
        if (field[0] == '=') {
            // A formula from a file may call out to the network: once per import the user decides.
            if (state.formulas < 0)
                state.formulas = ask_yes_no(*state.grid, ui_text_c(state.grid->spanish, "file_holds_formulas_run"))
                                     ? 1
                                     : 0;
            if (state.formulas == 1) {
                kstv_sheet_set_cell(state.sheet, col, r, field, nullptr);
                continue;
            }
            kstv_sheet_set_cell(state.sheet, col, r, (std::string("'") + field).c_str(), nullptr);
            continue;
        }
        kstv_sheet_set_cell(state.sheet, col, r, field, nullptr);
    }
    ++state.loaded;
    return 0;
}

// Streams the file into `target` inside one bulk update; the reader's result, `err` its message.
kstv_result stream_csv(CellGrid& grid, kstv_sheet* target, const std::string& path, char delimiter,
                       CsvImportState& state, kstv_error& err) {
    state.grid = &grid;
    state.sheet = target;
    uint64_t rows = 0;
    kstv_sheet_begin_bulk(target);
    const kstv_result r = kstv_io_csv_read_streaming_v2(path.c_str(), delimiter, kReadBufferKb, KSTV_CSV_SKIP_BOM,
                                                        csv_load_row, &state, &rows, &err);
    kstv_sheet_end_bulk(target);
    return r;
}

}  // namespace

void CellGrid::report_csv_load(int64_t loaded_rows, int64_t seen_rows, uint64_t widest) {
    const std::string loaded = std::to_string(loaded_rows), seen = std::to_string(seen_rows);
    std::string status = fill_ui_text(ui_text(spanish, loaded_rows < seen_rows ? "csv_loaded_part" : "csv_loaded"),
                                      {{"loaded", loaded}, {"seen", seen}});
    std::string cut;
    if (loaded_rows < seen_rows) cut = ui_text_c(spanish, "csv_rows_cut");
    if (widest > kColLimit) {
        std::string columns = ui_text_c(spanish, "csv_columns_cut");
        columns.replace(columns.find("%s"), 2, format_number(static_cast<double>(widest), kFormatThousands, 0));
        cut += (cut.empty() ? "" : " ") + columns;
        status += "; " + columns;
    }
    set_status(status);
    if (!cut.empty() && window != nullptr)
        kstv_ui_message_box(window, ui_text_c(spanish, "open_csv"), cut.c_str());
    cursor_col = cursor_row = anchor_col = anchor_row = 0;
    ensure_cursor_visible();
    request_repaint();
}

bool CellGrid::import_csv(const std::string& path, char delimiter) {
    if (sheet == nullptr) return false;
    CsvImportState state;
    kstv_error err{};
    if (stream_csv(*this, sheet, path, delimiter, state, err) != KSTV_OK) {
        open_error = err.message[0] != '\0' ? err.message : "(unknown)";
        set_status(std::string(ui_text_c(spanish, "csv_read_error")) + open_error);
        request_repaint();
        return false;
    }
    report_csv_load(state.loaded, state.seen, state.widest);
    return true;
}

bool CellGrid::open_csv(const std::string& path, char delimiter) {
    if (sheet == nullptr) return false;
    cancel_edit();
    std::unique_ptr<SheetState> fresh = make_sheet("Sheet1", false);
    if (!fresh) {
        open_error = "sheet create failed";
        return false;
    }
    CsvImportState state;
    kstv_error err{};
    if (stream_csv(*this, fresh->sheet, path, delimiter, state, err) != KSTV_OK) {
        // The rows read so far go with the new sheet: the workbook stays as it was.
        kstv_sheet_destroy(fresh->sheet);
        open_error = err.message[0] != '\0' ? err.message : "(unknown)";
        return false;
    }
    std::vector<std::unique_ptr<SheetState>> replacement;
    replacement.push_back(std::move(fresh));
    replace_sheets(std::move(replacement));
    kstv_sheet_set_name(sheet, sheets[0]->name.c_str());
    // Formulas read while the old sheets still held the names see the new sheet from now on.
    if (state.formulas == 1) kstv_sheet_recalc_all(sheet);
    load_properties(path);
    report_csv_load(state.loaded, state.seen, state.widest);
    return true;
}

void CellGrid::import_csv_dialog() {
    if (sheet == nullptr) return;
    commit_edit();
    const std::string path = ask_file_path(*this, 3, "");
    if (path.empty()) return;
    import_csv(path, file_extension(path) == "tsv" ? '\t' : ',');
}

}  // namespace kestova::calc

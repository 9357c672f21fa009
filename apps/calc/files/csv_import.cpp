// CSV and TSV import: the file is streamed row by row into the active sheet inside one bulk update.
#include "cell_grid.hpp"
#include "file_support.hpp"
#include "kstv_io.h"
#include "xlsx_staging.hpp"

namespace kestova::calc {

namespace {

constexpr int64_t kRowLimit = 1048576;
constexpr uint64_t kColLimit = 16384;
constexpr int32_t kReadBufferKb = 65536;

struct CsvImportState {
    CellGrid* grid = nullptr;
    kstv_sheet* sheet = nullptr;
    int64_t loaded = 0, seen = 0;
    int32_t formulas = -1;  // -1 not asked yet, 0 kept as text, 1 accepted
};

int32_t csv_load_row(uint64_t row, const char* const* fields, uint64_t count, void* user) {
    auto& state = *static_cast<CsvImportState*>(user);
    ++state.seen;
    if (row >= static_cast<uint64_t>(kRowLimit)) return 1;
    if (count > kColLimit) count = kColLimit;
    for (uint64_t i = 0; i < count; ++i) {
        const char* field = fields[i];
        if (field[0] == '\0') continue;
        const auto col = static_cast<int32_t>(i);
        const auto r = static_cast<int32_t>(row);
        if (field[0] == '=') {
            // A formula from a file may call out to the network: once per import the user decides.
            if (state.formulas < 0)
                state.formulas = ask_yes_no(*state.grid, state.grid->spanish_text(
                                                             "The file holds formulas. Run them as formulas?",
                                                             "El archivo contiene fórmulas. ¿Ejecutarlas como fórmulas?"))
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

}  // namespace

bool CellGrid::import_csv(const std::string& path, char delimiter) {
    if (sheet == nullptr) return false;
    CsvImportState state;
    state.grid = this;
    state.sheet = sheet;
    kstv_error err{};
    uint64_t rows = 0;
    kstv_sheet_begin_bulk(sheet);
    const kstv_result r = kstv_io_csv_read_streaming(path.c_str(), delimiter, kReadBufferKb, csv_load_row, &state, &rows, &err);
    kstv_sheet_end_bulk(sheet);
    if (r != KSTV_OK) {
        set_status(std::string(spanish_text("CSV read error: ", "Error al leer CSV: ")) +
                   (err.message[0] != '\0' ? err.message : "(unknown)"));
        request_repaint();
        return false;
    }
    const std::string loaded = std::to_string(state.loaded), seen = std::to_string(state.seen);
    if (state.loaded < state.seen)
        set_status(spanish ? "CSV: " + loaded + " filas cargadas (archivo tiene " + seen + "+)"
                           : "CSV: " + loaded + " rows loaded (file has " + seen + "+)");
    else set_status(spanish ? "CSV cargado: " + loaded + " filas" : "CSV loaded: " + loaded + " rows");
    cursor_col = cursor_row = anchor_col = anchor_row = 0;
    ensure_cursor_visible();
    request_repaint();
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
